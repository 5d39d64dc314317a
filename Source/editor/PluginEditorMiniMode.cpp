// Mini mode, the docked side panel's pages and the floating side-panel windows.

#include "editor/PluginEditor.h"

#include "displays/FFTVisualizer.h"
#include "displays/NoiseGateGraphComponent.h"
#include "displays/WaveformComponent.h"
#include "processor/PluginProcessor.h"
#include "settings/LanguageManager.h"

namespace
{
constexpr int popupWidth = 400;
constexpr int popupHeight = 300;
} // namespace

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
        popup->setSize (popupWidth, popupHeight);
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
    if (waveform != nullptr)
    {
        waveform->suspended = false;
        waveform->needsRepaint = true;
    }
}
