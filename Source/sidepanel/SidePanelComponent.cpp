// Construction, page selection, dragging, the double-click reset, the repaint timer and
// teardown of the side panel; the Analyzer page's views.

#include "sidepanel/SidePanelComponent.h"

#include "displays/FFTVisualizer.h"
#include "displays/WaveformComponent.h"
#include "platform/FontPicker.h"
#include "processor/PluginProcessor.h"


namespace
{
constexpr int shortestTimeWindowMs = 100;
constexpr int longestTimeWindowMs = 10000;
constexpr int plainFontHeightLarge = 14;
constexpr float aboutFontHeight = 11.0f;
} // namespace

SidePanelComponent::SidePanelComponent (juce::AudioProcessorValueTreeState& parameterTree, PluginProcessor* processorToUse)
    : apvts (parameterTree), processor (processorToUse)
{
    // Every default-look text of the panel draws in an installed face.
    setLookAndFeel (&installedFontLook);
    // It fills itself with an opaque colour: docked over the waveform, what lies under it is
    // neither drawn nor asked to be.
    setOpaque (true);

    buildViews();

    setupSidechainUI();
    setSidechainUIVisibility (false);

    for (auto* c : std::initializer_list<juce::Component*> { &advancedOnlyToggle, &faderOpacityLabel, &faderOpacitySlider, &aboutLabel })
        addAndMakeVisible (c);

    setMode (SidePanelMode::Analyzer);
    setVisible (false);
    setInterceptsMouseClicks (true, true);

    setupUtilityControls();
    registerHints();

    for (auto* b : { &hpfSoloButton, &lpfSoloButton, &loadPresetButton, &savePresetButton, &deletePresetButton })
        b->setLookAndFeel (&customSliderLookAndFeel);
    advancedOnlyToggle.setLookAndFeel (nullptr);
    densityLabel.setFont (quillmarsh::makeFont (quillmarsh::FontOptions ((float) plainFontHeightLarge)));
    densityCombo.setLookAndFeel (&customSliderLookAndFeel);
    bufferSizeLabel.setFont (quillmarsh::makeFont (quillmarsh::FontOptions ((float) plainFontHeightLarge)));
    bufferSizeCombo.setLookAndFeel (&customSliderLookAndFeel);
    faderOpacityLabel.setFont (quillmarsh::makeFont (quillmarsh::FontOptions ((float) plainFontHeightLarge)));
    aboutLabel.setFont (quillmarsh::makeFont (quillmarsh::FontOptions (aboutFontHeight)));
    aboutLabel.setColour (juce::Label::textColourId, juce::Colours::lightgrey);
    aboutLabel.setJustificationType (juce::Justification::bottomRight);

    comboTextPassThrough.attach (densityCombo);
    comboTextPassThrough.attach (bufferSizeCombo);
    followShownParameters();

    startTimer (repaintIntervalMs);

    // Last: the news block with its own feed (it reads the built-in feed as it is made).
    addAndMakeVisible (newsPanel);
}

SidePanelComponent::~SidePanelComponent()
{
    setEnabled (false);
    setVisible (false);

    onLoadPreset = nullptr;
    onSavePreset = nullptr;
    onDeletePreset = nullptr;
    onGetPresetNames = nullptr;
    onTimeWindowChanged = nullptr;

    stopTimer();

    if (presetTree.getRootItem() != nullptr)
        presetTree.setRootItem (nullptr);
    presetTreeRoot.reset();

    // The audio thread may still be writing into the views: unlink them first; a reset waits
    // for the block that borrows a view.
    if (processor != nullptr)
    {
        for (auto* link : { &processor->analyzerFFT, &processor->sidechainFFT, &processor->popupAnalyzerFFT,
                            &processor->popupSidechainFFT })
            if (link->get() != nullptr && (link->get() == fftVisualizer.get() || link->get() == fftVisualizer2.get()))
                link->reset();

        if (panelWaveform != nullptr && processor->waveformComponent.get() == panelWaveform.get())
            processor->waveformComponent.reset();
    }

    fftVisualizer.reset();
    presetManager = nullptr;

    // An open message window goes with the panel.
    welcomePopup.reset();
    isWelcomePopupOpen = false;

    // The widgets go before the looks they use (declared after them); the panel itself
    // outlives its members, so it lets go of its look here.
    setLookAndFeel (nullptr);
}

std::array<juce::Component*, 3> SidePanelComponent::views() noexcept
{
    return { fftVisualizer.get(), fftVisualizer2.get(), panelWaveform.get() };
}

void SidePanelComponent::setMode (SidePanelMode mode)
{
    currentMode = mode;

    setVisibleAll (views(), false);
    setVisibleAll (std::initializer_list<juce::Component*> { &highBandSoloButton, &hpfSoloButton, &lpfSoloButton, &sourceLabel,
                                                             &filterTypeLabel, &hpfLabel, &lpfLabel },
                   false);

    const std::initializer_list<juce::Component*> utilityHideList { &youtubeButton, &forumButton, &aboutLabel, &manualButton,
                                                                    &advancedOnlyToggle, &bufferSizeLabel, &bufferSizeCombo,
                                                                    &densityLabel, &densityCombo, &faderOpacityLabel,
                                                                    &faderOpacitySlider, &themeLabel, &themeSlider, &copyrightButton };

    switch (mode)
    {
        case SidePanelMode::Utility:
            setVisibleAll (std::initializer_list<juce::Component*> { &advancedOnlyToggle, &manualButton, &youtubeButton, &forumButton,
                                                                     &faderOpacityLabel, &faderOpacitySlider, &aboutLabel, &themeLabel,
                                                                     &themeSlider },
                           true);
            copyrightButton.setVisible (false);
            setVisibleAll (std::initializer_list<juce::Component*> { &bufferSizeLabel, &bufferSizeCombo, &densityLabel, &densityCombo }, true);
            setSidechainUIVisibility (false);
            break;

        case SidePanelMode::Sidechain:
            setSidechainUIVisibility (true);
            setVisibleAll (views(), false);
            highBandSoloButton.setVisible (false);
            setVisibleAll (utilityHideList, false);
            break;

        case SidePanelMode::Analyzer:
            if (fftVisualizer != nullptr)
                fftVisualizer->setVisible (true);
            setVisibleAll (utilityHideList, false);
            break;

        case SidePanelMode::Presets:
        default:
            break;
    }

    resized();
}

void SidePanelComponent::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;

    mouseDownPosition = e.getEventRelativeTo (this).getPosition();
    lastScreenPosition = e.getScreenPosition();
}

void SidePanelComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;

    const auto screen = e.getScreenPosition();
    juce::Point<int> topLeft;

    // With a parent the pressed point stays under the pointer; alone, the panel follows the
    // pointer's movement since the last event.
    if (auto* parent = getParentComponent())
        topLeft = parent->getLocalPoint (nullptr, screen - mouseDownPosition);
    else
        topLeft = getPosition() + (screen - lastScreenPosition);

    setBounds (topLeft.x, topLeft.y, getWidth(), getHeight());
    lastScreenPosition = screen;
}

void SidePanelComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The key sliders' rectangles count only while their page shows, so a double-click on an
    // empty spot of another page resets nothing the user cannot see.
    if (! e.mods.isLeftButtonDown() || currentMode != SidePanelMode::Sidechain)
        return;

    const auto at = e.getEventRelativeTo (this).getPosition();

    if (hpfFreqSlider.getBounds().contains (at))
    {
        hpfFreqSlider.setValue (hpfResetHz, juce::sendNotificationAsync);
        if (processor != nullptr)
            processor->setSidechainHpfFreq ((float) hpfResetHz);
    }
    else if (lpfFreqSlider.getBounds().contains (at))
    {
        lpfFreqSlider.setValue (lpfResetHz, juce::sendNotificationAsync);
        if (processor != nullptr)
            processor->setSidechainLpfFreq ((float) lpfResetHz);
    }
    else if (sidechainGainSlider.getBounds().contains (at))
    {
        sidechainGainSlider.setValue (keyGainResetDb, juce::sendNotificationAsync);
        if (processor != nullptr)
            processor->sidechainLevelDb.exchange ((float) keyGainResetDb);
    }
    else
    {
        return;
    }

    repaint();
}

void SidePanelComponent::showRunningSettings()
{
    showProcessorKeySettings();
    showUtilitySettings();
}

void SidePanelComponent::followShownParameters()
{
    // Only the showing side of an attachment: the pages' own handlers write the user's choices.
    for (const char* id : { "sidechainSource", "vertexDensity", "bufferSize", "faderOpacity" })
        if (auto* parameter = apvts.getParameter (id))
            shownParameters.push_back (std::make_unique<quillmarsh::ParameterFollower> (
                *parameter, [this, key = juce::String (id) == "sidechainSource"] (float value) {
                    // The key source from the value itself: the processor may hear of it later.
                    if (key)
                    {
                        showKeySource (juce::roundToInt (value));
                        return;
                    }
                    showUtilitySettings();
                    drawEditorWaveformAsShown();
                }));
}

void SidePanelComponent::timerCallback()
{
    // Picks up a theme changed elsewhere within a second.
    repaint();
}

//==============================================================================
// Combo boxes whose text lets the pointer through.

SidePanelComponent::ComboTextPassThrough::~ComboTextPassThrough()
{
    for (auto& combo : combos)
        if (combo != nullptr)
            combo->removeComponentListener (this);
}

void SidePanelComponent::ComboTextPassThrough::attach (juce::ComboBox& combo)
{
    combos.emplace_back (&combo);
    combo.addComponentListener (this);
    letThrough (combo);
}

void SidePanelComponent::ComboTextPassThrough::componentChildrenChanged (juce::Component& combo)
{
    letThrough (combo);
}

void SidePanelComponent::ComboTextPassThrough::letThrough (juce::Component& combo)
{
    for (auto* part : combo.getChildren())
        if (dynamic_cast<juce::Label*> (part) != nullptr)
            part->setInterceptsMouseClicks (false, false);
}

//==============================================================================
// Analyzer page.

void SidePanelComponent::buildViews()
{
    for (auto* slot : { &fftVisualizer, &fftVisualizer2 })
    {
        *slot = std::make_unique<FFTVisualizer>();
        (*slot)->setVisible (true);
        addChildComponent (slot->get());
        (*slot)->onTimeWindowChanged = [this] (int milliseconds) { forwardTimeWindow (milliseconds); };
    }

    if (processor != nullptr)
    {
        panelWaveform = std::make_unique<WaveformComponent> (*processor);
        addAndMakeVisible (*panelWaveform);
        {
            const juce::ScopedLock lock (panelWaveform->bufferLock);
            panelWaveform->updateWindowSize();
        }
        panelWaveform->showOutputWaveform = false;
        panelWaveform->showFaderTrace = true;
        panelWaveform->hoverCursorEnabled = false;
    }
}

void SidePanelComponent::forwardTimeWindow (int milliseconds)
{
    if (onTimeWindowChanged == nullptr)
        return;
    if (milliseconds < shortestTimeWindowMs || milliseconds > longestTimeWindowMs)
        return;
    onTimeWindowChanged (milliseconds);
}
