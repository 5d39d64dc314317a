// Mode buttons, the docked side panel, floating panels and mini mode.

#include "editor/PluginEditor.h"

#include "displays/FFTVisualizer.h"
#include "displays/NoiseGateGraphComponent.h"
#include "displays/WaveformComponent.h"
#include "presets/PresetManager.h"
#include "presets/PresetUtilityComponent.h"
#include "processor/PluginProcessor.h"
#include "settings/LanguageManager.h"

namespace
{
constexpr int gateGraphSize = 240;
constexpr int gateGraphRightOffset = 290;
constexpr int popupWidth = 400;
constexpr int popupHeight = 300;
constexpr int dropdownRowPitch = 25;
constexpr int dropdownPadding = 10;
constexpr int dropdownWidth = 120;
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

void PluginEditor::togglePanel (SidePanelMode mode)
{
    const bool hide = sidePanel.isVisible() && currentPanelMode == mode;
    currentPanelMode = mode;
    audioProcessor.lastSidePanelMode = (int) mode;
    sidePanel.setMode (mode);
    sidePanel.setVisible (! hide);
    if (! hide)
        sidePanel.toFront (false);
    audioProcessor.analyzerFFT = sidePanel.fftVisualizer.get();
    if (sidePanel.fftVisualizer2 != nullptr)
        audioProcessor.sidechainFFT = sidePanel.fftVisualizer2.get();
}

void PluginEditor::handlePanelButtonClick (SidePanelMode mode)
{
    if (mode != SidePanelMode::Utility)
        saveUndoState();

    if (! isMiniMode)
    {
        togglePanel (mode);
        const std::pair<juce::TextButton*, SidePanelMode> buttons[] = { { &analyzerButton, SidePanelMode::Analyzer },
                                                                        { &sidechainButton, SidePanelMode::Sidechain },
                                                                        { &utilityButton, SidePanelMode::Utility } };
        for (auto [button, page] : buttons)
            if (page != mode)
                button->setToggleState (false, juce::dontSendNotification);
        return;
    }

    auto& popup = mode == SidePanelMode::Analyzer ? analyzerPopup : mode == SidePanelMode::Sidechain ? sidechainPopup : utilityPopup;
    bool& open = mode == SidePanelMode::Analyzer ? analyzerPopupOpen : mode == SidePanelMode::Sidechain ? sidechainPopupOpen : utilityPopupOpen;
    const juce::String title = mode == SidePanelMode::Analyzer ? "Analyzer" : mode == SidePanelMode::Sidechain ? "Sidechain" : "Utility";

    if (popup == nullptr)
    {
        auto panel = std::make_unique<SidePanelComponent> (audioProcessor.apvts, &audioProcessor);
        panel->setMode (mode);
        popup = std::make_unique<SidePanelPopup> (title, std::move (panel));
        popup->centreAroundComponent (this, popupWidth, popupHeight);
        popup->onClose = [this, &open] { open = false; };
        if (mode == SidePanelMode::Analyzer)
            audioProcessor.popupAnalyzerFFT = popup->getPanel()->fftVisualizer.get();
        else if (mode == SidePanelMode::Sidechain)
            audioProcessor.popupSidechainFFT = popup->getPanel()->fftVisualizer.get();
    }

    open = ! open;
    if (open)
    {
        popup->addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowHasCloseButton);
        popup->setVisible (true);
        popup->toFront (true);
    }
    else
    {
        popup->setVisible (false);
    }
}

void PluginEditor::handleLanguageButtonClick()
{
    auto& list = *languageDropdown;
    if (! list.isOpen)
    {
        const int height = dropdownRowPitch * list.items.size() + dropdownPadding;
        list.setBounds (languageButton.getX(), languageButton.getY() - height, dropdownWidth, height);
        addAndMakeVisible (list);
        list.isOpen = true;
        list.setVisible (true);
        list.toFront (false);
    }
    else
    {
        list.isOpen = false;
        list.setVisible (false);
        removeChildComponent (&list);
    }
}

void PluginEditor::handlePresetMenuClick()
{
    if (newPresetController == nullptr)
        return;
    juce::Logger::writeToLog ("Showing new preset UI");
    if (presetUtility == nullptr)
    {
        presetUtility = std::make_unique<PresetUtilityComponent> (PresetManager::getInstance(), audioProcessor.apvts);
        addChildComponent (*presetUtility);
    }
    presetUtility->setVisible (true);
    presetUtility->toFront (false);
}

void PluginEditor::setMiniModeFromParameter (bool mini)
{
    if (waveform != nullptr)
        waveform->suspended = true;
    isMiniMode = mini;
    miniButton.setToggleState (mini, juce::dontSendNotification);
    if (mini)
        sidePanel.setVisible (false);
    setSize (getWidth(), mini ? miniHeight : defaultHeight);
    resized();
    updateMiniModeLayout();
    // The mini layout hid the read-outs; the full one shows them again once they exist.
    if (! mini && isInitialised)
        for (auto* l : { &peakHoldValueLabel, &peakHoldUnitLabel, &peakHoldTitleLabel, &signalTimeValueLabel,
                         &signalTimeUnitLabel, &signalTimeTitleLabel, &detectionValueLabel, &detectionUnitLabel,
                         &detectionTitleLabel })
            l->setVisible (true);
    if (waveform != nullptr)
    {
        waveform->suspended = false;
        waveform->needsRepaint = true;
    }
}
