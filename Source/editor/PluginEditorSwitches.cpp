// The top-bar switches BYPASS, REVERSE, FOCUS and the knob set, and the controls that follow
// their parameters.

#include "editor/PluginEditor.h"
#include "editor/EditorLayout.h"

#include "displays/FFTVisualizer.h"
#include "displays/NoiseGateGraphComponent.h"
#include "displays/WaveformComponent.h"
#include "presets/PresetValues.h"
#include "processor/PluginProcessor.h"
#include "settings/HintSystem.h"
#include "settings/LanguageManager.h"

namespace
{
constexpr float onThreshold = 0.5f;
// As the knobs that basic mode leaves out: there, but not what decides the sound.
constexpr float hostSwitchedOffAlpha = 0.4f;

// What BYPASS means while the host has the plug-in switched off, in each language.
// One sentence a line: the hint box cuts a line that is wider than the editor allows.
const char* const hostSwitchedOffNotes[] = {
    "The host has switched the plug-in off: the sound is bypassed whatever BYPASS says.\n"
    "BYPASS keeps your setting for when the host switches the plug-in on again.",
    "호스트가 플러그인을 꺼 두었습니다.\n"
    "BYPASS 설정과 관계없이 소리가 바이패스됩니다.\n"
    "BYPASS는 호스트가 플러그인을 다시 켤 때를 위해 설정을 그대로 유지합니다.",
    "ホストがプラグインをオフにしています。\n"
    "BYPASSの設定に関係なく音はバイパスされます。\n"
    "BYPASSの設定は、ホストがプラグインを再びオンにするときのために保持されます。",
    "宿主已关闭此插件。\n"
    "无论 BYPASS 如何设置，声音都被旁路。\n"
    "BYPASS 会保留您的设置，供宿主重新开启插件时使用。",
    "El host ha desactivado el plug-in: el sonido pasa sin procesar, diga lo que diga BYPASS.\n"
    "BYPASS conserva su ajuste para cuando el host vuelva a activar el plug-in.",
    "L'hôte a désactivé le plug-in : le son est contourné, quel que soit BYPASS.\n"
    "BYPASS garde votre réglage pour le moment où l'hôte réactivera le plug-in.",
};

[[nodiscard]] juce::String onOff (bool on)
{
    return on ? "ON" : "OFF";
}
} // namespace

void PluginEditor::updateBypassButtonState (bool on)
{
    bypassButton.setToggleState (on, juce::dontSendNotification);
    juce::Logger::writeToLog ("updateBypassButtonState: BYPASS button updated to " + juce::String (on ? "ON" : "OFF"));
}

void PluginEditor::showReverseFromParameter (bool on)
{
    // A preview shows the previewed preset's REVERSE; its end shows the parameter again.
    if (isPreviewMode)
        return;

    reverseButton.setToggleState (on, juce::dontSendNotification);
    updateReverseButtonColors (on);
    reverseButton.repaint();
    if (waveform != nullptr)
        waveform->setReverseMode (on);
}

void PluginEditor::showHostSwitchOnBypass()
{
    const bool off = audioProcessor.isSwitchedOffByHost();
    if (off == hostSwitchShownOff)
        return;

    hostSwitchShownOff = off;
    bypassButton.setAlpha (off ? hostSwitchedOffAlpha : 1.0f);
    HintSystem::removeHint (&bypassButton);
    HintSystem::addHint (&bypassButton, bypassHintText (languageIndex));
    juce::Logger::writeToLog (off ? "BYPASS: the host has switched the plug-in off" : "BYPASS: the host has switched the plug-in on");
}

juce::String PluginEditor::bypassHintText (int language) const
{
    const auto hint = LanguageManager::getHintTexts (language).bypass;
    if (! hostSwitchShownOff)
        return hint;
    const bool known = juce::isPositiveAndBelow (language, (int) std::size (hostSwitchedOffNotes));
    return juce::String::fromUTF8 (hostSwitchedOffNotes[known ? language : 0]) + "\n\n" + hint;
}

void PluginEditor::syncDetectionSwitchFromParameter()
{
    const auto* detect = audioProcessor.apvts.getRawParameterValue ("detect");
    if (audioProcessor.apvts.getParameter ("detect") == nullptr || detect == nullptr)
        return;

    const float value = detect->load();
    const int step = (int) value;
    detectionSwitch.setValue ((double) step, juce::dontSendNotification);
    juce::Logger::writeToLog ("DetectionSwitch UI synced: detect parameter=" + juce::String (value) + ", step="
                              + juce::String (step));
}

void PluginEditor::handleBypassClick()
{
    // Values the editor writes itself are one step, taken by the writer.
    if (editorWritingValues > 0)
        return;

    // The attachment has already written the new value; the undo step must bring back the old one.
    const bool on = bypassButton.getToggleState();
    auto snapshot = captureUndoState();
    juce::ValueTree bypass;
    for (const auto& child : snapshot.state)
        if (child.getProperty ("id").toString() == "bypass")
            bypass = child;
    const bool recordedOn = bypass.isValid() && (float) bypass.getProperty ("value") > onThreshold;
    if (snapshot.bypassOn == on && bypass.isValid() && recordedOn == on)
    {
        snapshot.bypassOn = ! on;
        bypass.setProperty ("value", on ? 0.0f : 1.0f, nullptr);
    }
    recordUndoState (std::move (snapshot));
}

void PluginEditor::handleReverseClick()
{
    const bool on = reverseButton.getToggleState();
    saveUndoState();

    // Through the parameter object, so host, engine and saved session agree; the processor's
    // own listener keeps the engine's reverse flag.
    if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (audioProcessor.apvts.getParameter ("reverse")))
    {
        const float before = parameter->convertFrom0to1 (parameter->getValue());
        {
            const ScopedEditorWrite writing (*this);
            quillmarsh::presets::setParameterNotifyingHost (*parameter, on ? 1.0 : 0.0, before);
        }
        juce::Logger::writeToLog ("updateReverseMode: DSP parameter changed from " + juce::String (before, 1) + " to "
                                  + (on ? "1.0" : "0.0"));
    }

    audioProcessor.reverseMode = on;
    juce::Logger::writeToLog ("Reverse mode updated: " + onOff (on) + " - DSP parameter updated");

    updateReverseButtonColors (on);
    reverseButton.repaint();

    if (waveform != nullptr)
    {
        waveform->setReverseMode (on);
        juce::Logger::writeToLog (juce::String::fromUTF8 ("updateReverseMode: 페이더 그래프 리버스 모드 ")
                                  + onOff (on));
    }

    if (isPreviewMode && previewState.isValid())
    {
        previewState.setProperty ("reverse", on, nullptr);
        juce::Logger::writeToLog ("Preview mode: Reverse parameter updated to " + juce::String (on ? "true" : "false"));
    }

    syncReverseButtonWithDSP();
}

void PluginEditor::handleFocusClick()
{
    if (waveform == nullptr)
        return;

    // The click has flipped the button already: the step holds the mode from before it, which
    // the display still has.
    const bool focusBefore = waveform->focusMode.load();
    if (editorWritingValues == 0)
    {
        auto before = captureUndoState();
        before.focusOn = focusBefore;
        recordUndoState (std::move (before));
    }
    waveform->setFocusMode (! focusBefore);
    const bool focus = waveform->focusMode.load();
    focusButton.setToggleState (focus, juce::dontSendNotification);
    showGateGraph (focus);

    freezeButton.setVisible (false);
    freezeButton.setEnabled (false);
    if (! focus)
        freezeButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    juce::Logger::writeToLog ("Focus Mode: " + onOff (focus));
}

void PluginEditor::showGateGraph (bool focus)
{
    if (gateGraph == nullptr)
        return;

    gateGraph->setVisible (focus);
    gateGraph->showGraph = focus;
    gateGraph->repaint();
    if (! focus)
        return;

    gateGraph->setBounds (quillmarsh::editorlayout::gateGraphBounds (getWidth(), layoutHeight(), sidePanel.isVisible()));
    gateGraph->toFront (false);
    keepGateGraphClearOfPanel();
    // The editor may be gone before the posted call runs: test the pointer before the flag.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<PluginEditor> (this)] {
        if (safe != nullptr && ! safe->isEditorClosing.load() && safe->gateGraph != nullptr)
            safe->updateGateGraphParameters();
    });
}

void PluginEditor::keepGateGraphClearOfPanel()
{
    if (gateGraph == nullptr || ! gateGraph->isVisible() || ! sidePanel.isVisible())
        return;

    // The graph and the docked panel share the space: the graph moves beside the panel
    // (a place the user dragged it to stays while it covers nothing), and the panel stays
    // above it wherever it is dragged later.
    if (gateGraph->getBounds().intersects (sidePanel.getBounds()))
        gateGraph->setBounds (quillmarsh::editorlayout::gateGraphBounds (getWidth(), layoutHeight(), true));
    gateGraph->toBehind (&sidePanel);
}

void PluginEditor::followFocusModeWithGateGraph()
{
    // Focus mode has several masters (the button, undo, slot and preview recalls, mini mode):
    // the graph follows the display's own flag, whoever set it.
    if (waveform == nullptr || gateGraph == nullptr)
        return;
    const bool focus = waveform->focusMode.load();
    if (gateGraph->isVisible() != focus || gateGraph->showGraph != focus)
        showGateGraph (focus);
}

void PluginEditor::handleAdvancedClick()
{
    const bool advanced = advancedButton.getToggleState();
    saveUndoState();
    audioProcessor.faderButtonState = advanced;
    audioProcessor.faderIsAdvanced = advanced;

    const auto texts = LanguageManager::getUITexts (languageIndex);
    advancedButton.setButtonText (advanced ? texts.advanced : texts.basic);
    updateKnobVisibility (advanced);

    // Silently: the panel's own handler would write the global "AdvancedOnly" setting.
    sidePanel.advancedOnlyToggle.setToggleState (advanced, juce::dontSendNotification);
}
