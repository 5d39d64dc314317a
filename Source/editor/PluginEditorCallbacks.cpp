// Knob, switch, settings, theme, advanced-only and time-window handlers.

#include "editor/PluginEditor.h"
#include "editor/EditorMeters.h"

#include "displays/FFTVisualizer.h"
#include "displays/WaveformComponent.h"
#include "processor/PluginProcessor.h"
#include "settings/LanguageManager.h"

namespace
{
constexpr int shortestTimeWindowMs = 100;
constexpr int longestTimeWindowMs = 1200;
// The side panel's upper limit is lower than the waveform's: 1100 ms passes
// handleWaveformTimeWindowChanged, but handleSidePanelTimeWindowChanged logs and refuses it.
constexpr int longestPanelTimeWindowMs = 1000;
constexpr int shortImageHeight = 128;
constexpr int shortImageBelowMs = 256;
constexpr int tallestImage = 512;
constexpr int spectrogramWidth = 512;
constexpr juce::uint32 themedButtonOn = 0xFFFF8800;
constexpr juce::uint32 knobCaptionColour = 0xFFB8860B;
constexpr juce::uint32 readOutValueColour = 0xFFFFC896;
} // namespace

//==============================================================================
void PluginEditor::handleAdvancedOnlyState (bool advancedOnly)
{
    const auto t = LanguageManager::getUITexts (languageIndex);
    advancedButton.setVisible (true);
    // Set without notification, so showing the state doesn't set off the button's own listeners
    // and start another change.
    advancedButton.setToggleState (advancedOnly, juce::dontSendNotification);
    advancedButton.setButtonText (advancedOnly ? t.advanced : t.basic);
    audioProcessor.faderButtonState = advancedOnly;
    audioProcessor.faderIsAdvanced = advancedOnly;
    updateKnobVisibility (advancedOnly);

    // The session follows the global setting through a whole gesture, and only when it differs.
    {
        // The braces end the guard's life here, so the write is over before resized() lays the
        // editor out.
        const ScopedEditorWrite writing (*this);
        writeParameterIfChanged ("advancedOnly", advancedOnly ? 1.0f : 0.0f);
    }
    // Layout comes last because updateKnobVisibility has by then settled which knobs are shown.
    resized();
}

// Colours are set on the components themselves, where they take precedence over those of a
// look-and-feel. A new button or label has to be added to the right list here, or it keeps the
// colours it was set up with.
void PluginEditor::updateTheme (ThemeType)
{
    for (auto* b : { &bypassButton, &reverseButton, &focusButton, &freezeButton, &advancedButton, &analyzerButton,
                     &sidechainButton, &utilityButton, &hintButton, &ambienceButton, &languageButton })
        b->setLookAndFeel (&buttonLookAndFeel);

    languageButton.setColour (juce::TextButton::buttonColourId, juce::Colours::darkgrey);
    languageButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);

    for (auto* b : { &bypassButton, &reverseButton, &focusButton, &freezeButton, &advancedButton, &analyzerButton,
                     &sidechainButton, &utilityButton, &hintButton })
    {
        b->setColour (juce::TextButton::buttonColourId, juce::Colours::darkgrey);
        b->setColour (juce::TextButton::buttonOnColourId, juce::Colour (themedButtonOn));
        b->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        b->setColour (juce::TextButton::textColourOnId, juce::Colours::black);
    }

    // On and off colours are the same for these two, so their toggle state doesn't show as a
    // colour change. ambienceButton is left out of the orange list above for that reason.
    for (auto* b : { &oversamplingButton, &ambienceButton })
    {
        b->setColour (juce::TextButton::buttonColourId, juce::Colours::darkgrey);
        b->setColour (juce::TextButton::buttonOnColourId, juce::Colours::darkgrey);
        b->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        b->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    }

    for (auto* l : { &kneeLabel, &thresholdLabel, &rangeLabel, &attackLabel, &accentLabel, &hysteresisLabel, &holdLabel,
                     &releaseLabel, &curveLabel, &inputGainLabel, &outputGainLabel, &actGainLabel, &ambienceLabel,
                     &detectionModeLabel })
        l->setColour (juce::Label::textColourId, juce::Colour (knobCaptionColour));

    for (auto* l : { &peakHoldTitleLabel, &signalTimeTitleLabel, &thresholdTitleLabel })
        l->setColour (juce::Label::textColourId, juce::Colours::lightgrey);
    for (auto* l : { &peakHoldValueLabel, &signalTimeValueLabel, &thresholdValueLabel })
        l->setColour (juce::Label::textColourId, juce::Colour (readOutValueColour));
    for (auto* l : { &peakHoldUnitLabel, &signalTimeUnitLabel, &thresholdUnitLabel, &timeSpanLabel, &timeScrollHintLabel })
        l->setColour (juce::Label::textColourId, juce::Colours::grey);

    updateTimespanLabel();
    repaint();
}

// The caption shows the window held by the processor, not a value passed in, so call this after
// waveformTimeWindow has been stored.
void PluginEditor::updateTimespanLabel()
{
    timeSpanLabel.setText ("Time Span: " + juce::String (audioProcessor.waveformTimeWindow.load()) + "ms",
                           juce::dontSendNotification);
}

void PluginEditor::handleThemeSelected (int theme)
{
    // Stored before the callback runs, so a listener that reads currentTheme already finds the new
    // one. The callback is tested first because calling an empty std::function throws.
    audioProcessor.themeManager.currentTheme = theme;
    if (audioProcessor.themeManager.onThemeChanged)
        audioProcessor.themeManager.onThemeChanged ((ThemeType) theme);
    if (waveform != nullptr)
        waveform->repaint();
}

//==============================================================================
void PluginEditor::handleWaveformTimeWindowChanged (int v)
{
    // No exception leaves this handler: it is caught and logged at the end. Steps finished before
    // the throw stay in force, so the parameter may have changed while the view has not.
    try
    {
        // Values out of range are refused, not clamped: 99 and 1201 change nothing, while 100 and
        // 1200 are accepted.
        if (v < shortestTimeWindowMs || v > longestTimeWindowMs)
        {
            juce::Logger::writeToLog ("PluginEditor::waveform.onTimeWindowChanged - Invalid value: " + juce::String (v));
            return;
        }

        // Written only when it changes: the side-panel handler, which the spectrum view's
        // callback runs from here, must not write the same value a second time.
        if (audioProcessor.apvts.getParameter ("timeWindow") != nullptr)
        {
            writeParameterIfChanged ("timeWindow", (float) v);
            audioProcessor.waveformTimeWindow = v;
        }

        // The comparison with historyMs also stops an echo: when the view already shows v, its
        // image, callback and repaint are skipped.
        if (auto* view = sidePanel.fftVisualizer.get(); view != nullptr && view->historyMs != v)
        {
            // Stored before onTimeWindowChanged is called, so a call that comes back here with the
            // same v finds nothing left to do.
            view->historyMs = v;
            if (view->displayMode == 1)
            {
                // One row for every two milliseconds, within limits: 200 ms gives 128 rows, 600 ms
                // gives 300, and 1200 ms would give 600 but is held at 512. At 256 ms the halving
                // yields 128 too, so the height doesn't jump there.
                const int height = v < shortImageBelowMs ? shortImageHeight : juce::jmin (v / 2, tallestImage);
                // An image of the right height is kept with what is drawn in it. Going from 100 to
                // 200 ms needs 128 rows both times, so nothing is erased.
                if (! view->spectrogramImage.isValid() || view->spectrogramImage.getHeight() != height)
                {
                    // The last argument leaves the new pixels uninitialised, so the black fill on
                    // the next line is needed before anything is shown.
                    view->spectrogramImage = juce::Image (juce::Image::ARGB, spectrogramWidth, height, false);
                    view->spectrogramImage.clear (view->spectrogramImage.getBounds(), juce::Colours::black);
                }
            }
            if (view->onTimeWindowChanged)
                view->onTimeWindowChanged (v);
            view->repaint();
        }

        updateTimespanLabel();
    }
    catch (...)
    {
        juce::Logger::writeToLog ("PluginEditor::waveform.onTimeWindowChanged - Error");
    }
}

// Takes a window chosen in the side panel to the parameter, the processor and the waveform. It can
// also run nested inside handleWaveformTimeWindowChanged; the parameter then already holds v and
// isn't written again.
void PluginEditor::handleSidePanelTimeWindowChanged (int v)
{
    try
    {
        if (v < shortestTimeWindowMs || v > longestPanelTimeWindowMs)
        {
            juce::Logger::writeToLog ("PluginEditor::sidePanel.onTimeWindowChanged - Invalid value: " + juce::String (v));
            return;
        }

        if (audioProcessor.apvts.getParameter ("timeWindow") != nullptr)
        {
            writeParameterIfChanged ("timeWindow", (float) v);
            audioProcessor.waveformTimeWindow = v;
        }

        if (waveform != nullptr)
        {
            // The lock covers both the change to windowSamples and the update that follows, so
            // code taking bufferLock can't see one without the other. It is re-entrant, so the
            // same thread may take it again inside updateWindowSize.
            const juce::ScopedLock sl (waveform->bufferLock);
            // A floor applied before the update: 40 becomes 100, while 4800 stays as it is.
            waveform->windowSamples = juce::jmax (waveform->windowSamples, 100);
            waveform->updateWindowSize();
        }
    }
    catch (...)
    {
        juce::Logger::writeToLog ("PluginEditor::sidePanel.onTimeWindowChanged - Error");
    }
}

//==============================================================================
void PluginEditor::handleAGainModeClick()
{
    // Recorded before anything changes, so the undo step is taken with the old mode still running.
    saveUndoState();
    juce::Logger::writeToLog ("A-Gain Toggle Button clicked, current text: " + aGainModeButton.getButtonText());

    // The step goes from the mode the processor runs, not from the caption, which another view,
    // undo or a recall may have left behind.
    const int running = audioProcessor.aGainMode.load();

    // Read before the mode, the knob's scale and its value change below; later it would no longer
    // be the amount of the mode being left.
    const float current = (float) actGainKnob.getValue();
    int mode = AGainLinear;
    float restored = 0.0f;
    // Clicks go from linear to saturation to overdrive and back. Linear has its own remembered
    // amount; the other two share one. With linear at 6 and the shared amount at 3, the first
    // click shows 3. Moved to 4, the knob stays at 4 in overdrive, and the third click brings back
    // 6.
    if (running == AGainLinear)
    {
        savedLinearActGain = current;
        aGainModeButton.setButtonText ("S");
        mode = AGainSaturation;
        juce::Logger::writeToLog ("Switching to SATURATION mode, saved LINEAR value: " + juce::String (current));
        restored = savedShapedActGain;
    }
    else if (running == AGainSaturation)
    {
        savedShapedActGain = current;
        aGainModeButton.setButtonText ("O");
        mode = AGainOverdrive;
        juce::Logger::writeToLog ("Switching to OVERDRIVE mode, saved SATURATION value: " + juce::String (current));
        restored = savedShapedActGain;
    }
    else
    {
        // Any mode other than linear or saturation lands here, so an unexpected value also leads
        // back to linear.
        savedShapedActGain = current;
        aGainModeButton.setButtonText ("L");
        mode = AGainLinear;
        juce::Logger::writeToLog ("Switching to LINEAR mode, saved OVERDRIVE value: " + juce::String (current));
        restored = savedLinearActGain;
    }

    audioProcessor.aGainMode = mode;
    juce::Logger::writeToLog ("A-Gain mode set to: " + juce::String (mode));

    // The knob shows the amount remembered for the mode, set without notification: "actGain"
    // keeps its value until the knob is next moved, so a mode click tells the host nothing.
    updateActGainKnobForMode (mode, juce::dontSendNotification);
    // Comes after the scale has been set for the mode, so the remembered amount is the last value
    // given to the knob.
    actGainKnob.setValue (restored, juce::dontSendNotification);
    juce::Logger::writeToLog ((mode == AGainLinear ? "Restored LINEAR value: " : "Restored SATURATION/OVERDRIVE value: ")
                              + juce::String (restored));
    juce::Logger::writeToLog ("A-Gain knob updated for mode: " + juce::String (mode));
}

void PluginEditor::handleDetectionSwitchChange()
{
    // Two numberings are in play: the processor gets the code looked up for the step, while
    // "detect" gets the step itself. Keep them apart when changing either.
    const int step = (int) detectionSwitch.getValue();
    const int code = quillmarsh::editormeters::detectionCodeForStep (step);
    audioProcessor.currentDetectionMode = code;

    // "detect" changes as a host would see a user's change, inside the gesture of the action
    // under way, so host, engine and saved session agree.
    if (auto* param = audioProcessor.apvts.getParameter ("detect"))
    {
        if (detectGesture != nullptr)
            detectGesture->write (param->convertTo0to1 ((float) step));
        juce::Logger::writeToLog ("Detection switch changed: step=" + juce::String (step)
                                  + ", detect parameter=" + juce::String (step));
    }

    // A burst of changes makes one undo step: the first finds the timer idle and records, and
    // those that follow while it runs only arm it again.
    if (undoDebounceTimer->isTimerRunning())
    {
        armUndoDebounce();
    }
    else
    {
        saveUndoState();
        armUndoDebounce();
    }

    if (waveform != nullptr)
        waveform->repaint();
}

void PluginEditor::handleAmbienceChange()
{
    // The whole set is read, one field changed and the set written back, so the other ambience
    // settings keep their values.
    auto parameters = audioProcessor.getAmbienceParameters();
    parameters.wetLevel = (float) ambienceKnob.getValue() / ambienceKnobPerWetLevel;
    audioProcessor.setAmbienceParameters (parameters);
}

// The inverse of handleAmbienceChange, using the same factor. It is silent, so showing the level
// doesn't write it back to the processor or record an undo step.
void PluginEditor::showAmbienceWetLevel()
{
    ambienceKnob.setValue (audioProcessor.getAmbienceParameters().wetLevel * ambienceKnobPerWetLevel,
                           juce::dontSendNotification);
}

// Brings controls that no parameter link covers into line with the processor, for use after its
// state has changed beneath the editor. Nothing here notifies, so showing a state doesn't alter
// it.
void PluginEditor::showSoundSettings()
{
    showAmbienceWetLevel();
    updateAmbienceButtonText();
    const int mode = audioProcessor.aGainMode.load();
    aGainModeButton.setButtonText (aGainModeCaption (mode));
    updateActGainKnobForMode (mode, juce::dontSendNotification);

    // The key filter lives in the processor, not in parameters: each side panel, docked or
    // floating, reads what the session restored.
    sidePanel.showRunningSettings();
    // A popup may not exist, or may hold some other content; the null test and the cast pass over
    // both.
    for (auto* popup : { analyzerPopup.get(), sidechainPopup.get(), utilityPopup.get() })
        if (popup != nullptr)
            if (auto* panel = dynamic_cast<SidePanelComponent*> (popup->getContentComponent()))
                panel->showRunningSettings();
}
