// The top-bar switches BYPASS, REVERSE, FOCUS and the knob set, and the controls that follow
// their parameters.

#include "editor/PluginEditor.h"

#include "displays/FFTVisualizer.h"
#include "displays/NoiseGateGraphComponent.h"
#include "displays/WaveformComponent.h"
#include "processor/PluginProcessor.h"
#include "settings/LanguageManager.h"

namespace
{
constexpr int gateGraphSize = 240;
constexpr int gateGraphRightOffset = 290;
} // namespace

void PluginEditor::updateBypassButtonState (bool on)
{
    bypassButton.setToggleState (on, juce::dontSendNotification);
    juce::Logger::writeToLog ("updateBypassButtonState: BYPASS button updated to " + juce::String (on ? "ON" : "OFF"));
}

void PluginEditor::handleBypassClick()
{
    saveUndoState();
}

void PluginEditor::handleReverseClick()
{
    const bool on = reverseButton.getToggleState();
    updateReverseButtonColors (on);
    if (waveform != nullptr)
        waveform->setReverseMode (on);

    if (isPreviewMode && previewState.isValid())
        previewState.setProperty ("reverse", on ? 1.0f : 0.0f, nullptr);
    else
        writeParameterIfChanged ("reverse", on ? 1.0f : 0.0f); // the engine's flag follows the parameter
    juce::Logger::writeToLog ("Reverse mode updated: " + juce::String (on ? "ON" : "OFF"));
}

void PluginEditor::handleFocusClick()
{
    saveUndoState();
    if (waveform == nullptr)
        return;

    waveform->setFocusMode (! waveform->focusMode.load());
    const bool on = waveform->focusMode.load();
    focusButton.setToggleState (on, juce::dontSendNotification);

    if (gateGraph != nullptr)
    {
        gateGraph->setVisible (on);
        gateGraph->showGraph = on;
        if (on)
        {
            gateGraph->setBounds (getWidth() - gateGraphRightOffset, (getHeight() - gateGraphSize) / 2, gateGraphSize,
                                  gateGraphSize);
            gateGraph->toFront (false);
            juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<PluginEditor> (this)] {
                if (safe != nullptr && ! safe->isEditorClosing.load())
                    safe->updateGateGraphParameters();
            });
        }
        gateGraph->repaint();
    }
    if (on)
        updateFaderGraphFromParameters();
    freezeButton.setVisible (false);
    freezeButton.setEnabled (false);
    juce::Logger::writeToLog ("Focus Mode: " + juce::String (on ? "ON" : "OFF"));
}

void PluginEditor::handleAdvancedClick()
{
    const bool advanced = advancedButton.getToggleState();
    const auto t = LanguageManager::getUITexts (languageIndex);
    advancedButton.setButtonText (advanced ? t.advanced : t.basic);
    audioProcessor.faderButtonState = advanced;
    audioProcessor.faderIsAdvanced = advanced;
    updateKnobVisibility (advanced);
}
