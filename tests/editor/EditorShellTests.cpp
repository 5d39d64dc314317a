// The real editor on the display: construction, second stage, knobs and switch under real
// pointer events, the timer loop, the undo debounce and the session it must leave alone.

#include "helpers/EditorHarness.h"
#include "helpers/XTestInput.h"

#include "displays/FFTVisualizer.h"
#include "displays/WaveformComponent.h"
#include "displays/WaveformMath.h"
#include "processor/PluginProcessor.h"
#include "editor/EditorMeters.h"
#include "platform/UserFolders.h"
#include "settings/GlobalSettings.h"

#include <gtest/gtest.h>
#include <limits>

#include <X11/keysym.h>

#include <thread>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace editor_shell_tests
{

namespace
{
using quillmarsh::test::EditorHarness;
using quillmarsh::test::ParameterRecorder;
using quillmarsh::test::pumpMessages;
using quillmarsh::test::pumpUntil;
using quillmarsh::test::undoSettles;
using quillmarsh::test::XTestInput;

// Converts a control's own centre into the editor's coordinates, because the pointer helper is
// given the editor and a point inside it. Going through getLocalPoint keeps this right for a
// control nested in another component as well.
juce::Point<int> centreOf (juce::Component& c, juce::Component& editor)
{
    return editor.getLocalPoint (&c, c.getLocalBounds().getCentre());
}

// Opens an editor with the switch already on or off, then takes the mini one back to the full
// layout. Both cases must end with the same threshold knob bounds, so a layout pass that depends
// on the mode before it shows up here.
TEST (EditorConstruction, MiniModeAtStartFollowsTheParameter)
{
    struct Case
    {
        float miniMode;
        bool mini;
    };
    // "miniMode" is a switch: its raw value is 1 or 0, so 0.5 cannot reach the editor.
    for (const auto c : { Case { 1.0f, true }, Case { 0.0f, false } })
    {
        EditorHarness open ({ true, 48000.0, [&] (auto& h) { h.set ("miniMode", c.miniMode); } });
        auto& e = open.editor();
        EXPECT_EQ (e.isMiniMode, c.mini) << c.miniMode;
        // The mode changes the height alone: 180 or 600, with the width at 1000 either way.
        EXPECT_EQ (e.getHeight(), c.mini ? 180 : 600) << c.miniMode;
        EXPECT_EQ (e.getWidth(), 1000);
        EXPECT_EQ (e.miniButton.getToggleState(), c.mini);
        EXPECT_EQ (e.waveform->isVisible(), ! c.mini);
        // FREEZE starts hidden and disabled in both layouts, unlike REVERSE, which depends on the
        // mode.
        EXPECT_FALSE (e.freezeButton.isVisible());
        EXPECT_FALSE (e.freezeButton.isEnabled());
        EXPECT_EQ (e.reverseButton.isVisible(), ! c.mini);
        EXPECT_TRUE (e.bypassButton.isVisible());
        if (c.mini)
        {
            // The knob under this toggle is at x 710 (20 + 10 * 69) and y 72 in the mini row; the
            // toggle's offset of 46, 44 gives 756, 116.
            EXPECT_EQ (e.aGainModeButton.getBounds(), juce::Rectangle<int> (756, 116, 12, 14));
            EXPECT_EQ (e.bypassButton.getBounds(), juce::Rectangle<int> (140, 150, 72, 20));
            // The mini pass puts this button 5 pixels further right than the full layout, where it
            // is at 360.
            EXPECT_EQ (e.nextPresetButton.getX(), 365);
            EXPECT_FALSE (e.peakHoldValueLabel.isVisible());

            // Back to the full layout: the waveform, REVERSE, FOCUS and the read-outs return.
            e.setMiniModeFromParameter (false);
            EXPECT_EQ (e.getHeight(), 600);
            EXPECT_TRUE (e.waveform->isVisible());
            EXPECT_TRUE (e.reverseButton.isVisible());
            EXPECT_TRUE (e.focusButton.isVisible());
            EXPECT_TRUE (e.peakHoldValueLabel.isVisible());
            EXPECT_EQ (e.thresholdKnob.getBounds(), juce::Rectangle<int> (158, 503, 60, 60));
        }
        else
        {
            // Slot 2 at the design width: 20 + 2 * 69 = 158, the same bounds the mini case must
            // come back to.
            EXPECT_EQ (e.thresholdKnob.getBounds(), juce::Rectangle<int> (158, 503, 60, 60));
            EXPECT_EQ (e.waveform->getBounds(), juce::Rectangle<int> (0, 30, 1000, 441));
        }
    }
}

// Tries an index above the supported range and one below it. The correction has to reach the
// shared settings as well as the editor, or the next editor would start from the bad value again.
TEST (EditorConstruction, InvalidLanguageIsForcedToEnglishAndStored)
{
    auto& settings = GlobalSettings::getInstance();
    for (const int stored : { 6, -1 })
    {
        // Written straight to the field, so the bad index is what the editor finds when it is
        // built.
        settings.globalLanguageIndex = stored;
        EditorHarness open;
        EXPECT_EQ (open.editor().languageIndex, 0) << stored;
        EXPECT_EQ (settings.globalLanguageIndex, 0) << stored;
        EXPECT_EQ (open.editor().languageButton.getButtonText(), "EN");
    }
    // The settings object outlives this test, so the index is put back even when an expectation
    // above has failed.
    settings.globalLanguageIndex = 0;
}

// Checks what the second stage hands out: the processor's links to the displays, the delay line
// sizes, and the entries in the shared callback lists. The inner block closes the editor before
// the last two checks, which need its entries gone.
TEST (EditorSecondStage, LinksTheDisplaysAndAlignsTheDelayLines)
{
    auto& settings = GlobalSettings::getInstance();
    // The lists belong to a shared object, so the test compares against the counts found at the
    // start rather than assuming they are empty.
    const int languageEntries = settings.languageCallbacks.size();
    const int advancedEntries = settings.advancedOnlyCallbacks.size();
    {
        EditorHarness open;
        auto& e = open.editor();
        auto& p = open.processor();
        // Compares addresses: the processor must feed the very views this editor owns, not others
        // of the same type.
        EXPECT_EQ (p.waveformComponent.get(), e.waveform.get());
        EXPECT_EQ (p.analyzerFFT.get(), e.sidePanel.fftVisualizer.get());
        EXPECT_EQ (p.sidechainFFT.get(), e.sidePanel.fftVisualizer2.get());
        EXPECT_EQ (e.waveform->sampleRate, 48000);
        // 2160 samples are 45 ms at 48000 Hz. The input, output and fader lines need equal
        // lengths, or the traces would be shifted against one another.
        EXPECT_EQ (e.waveform->inputDelayLine.size(), 2160);
        EXPECT_EQ (e.waveform->outputDelayLine.size(), 2160);
        EXPECT_EQ (e.waveform->pendingFaderTrace.size(), 2160);
        EXPECT_EQ (e.getTickIntervalMs(), 50);
        EXPECT_EQ (settings.languageCallbacks.size(), languageEntries + 1);
        EXPECT_EQ (settings.advancedOnlyCallbacks.size(), advancedEntries + 1);
        EXPECT_TRUE ((bool) p.themeManager.onThemeChanged);
        EXPECT_EQ (e.getParentComponent(), nullptr);
        EXPECT_EQ (e.sidePanel.getParentComponent(), &e);
        EXPECT_FALSE (e.sidePanel.isVisible());
        // Every knob but the detection switch and HOLD shows a value box.
        EXPECT_EQ (e.holdKnob.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ (e.detectionSwitch.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ (e.thresholdKnob.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_EQ (e.outputMeterLabel.getText(), "OUTPUT");
        EXPECT_EQ (e.inputMeterLabel.getText(), "");
        EXPECT_EQ (e.gainReductionMeterLabel.getText(), "");
        // The first layout pass made the user folder the preset library uses.
        EXPECT_TRUE (e.buttonOrderLoaded);
        EXPECT_TRUE (quillmarsh::UserFolders::documentsFolder().isDirectory());
    }
    EXPECT_EQ (settings.languageCallbacks.size(), languageEntries);
    EXPECT_EQ (settings.advancedOnlyCallbacks.size(), advancedEntries);
}

// An editor may be opened before the host has given a sample rate. It then has empty delay lines
// and the minimum window, and must pick up the real sizes once the processor is prepared.
TEST (EditorSecondStage, AnEditorOpenedBeforeThePrepareGetsItsWindowAfterIt)
{
    EditorHarness::Options unprepared;
    unprepared.prepare = false;
    EditorHarness open (unprepared);
    auto& e = open.editor();
    EXPECT_EQ (e.waveform->sampleRate, 0);
    EXPECT_EQ (e.waveform->inputDelayLine.size(), 0);
    EXPECT_EQ (e.waveform->windowSamples, quillmarsh::waveform::minimumWindowSamples);

    // The second rate covers a prepare that replaces an earlier one, with the same editor still
    // open and linked.
    for (const double rate : { 48000.0, 96000.0 })
    {
        open.harness.prepare (rate, 512);
        // The new rate reaches the display through the message loop, not within prepare itself,
        // hence the wait before the sizes are read.
        ASSERT_TRUE (pumpUntil ([&] { return e.waveform->sampleRate == (int) rate; }));
        // The sizes are read under the display's buffer lock, so they cannot be seen halfway
        // through a resize made under that lock.
        const juce::ScopedLock sl (e.waveform->bufferLock);
        EXPECT_EQ (e.waveform->inputDelayLine.size(), quillmarsh::waveform::alignmentDelayFor (rate)) << rate;
        EXPECT_EQ (e.waveform->windowSamples, quillmarsh::waveform::windowSamplesFor ((int) rate, e.waveform->timeWindowMs))
            << rate;
        EXPECT_EQ (open.processor().waveformComponent.get(), e.waveform.get());
    }
}

// Building the controls must not write their starting values into the parameters. The session has
// a detection step and REVERSE set beforehand; the raw values, the controls and a saved state are
// then all checked for them.
TEST (EditorSecondStage, OpeningTheEditorLeavesTheSessionAlone)
{
    EditorHarness open ({ true, 48000.0, [] (auto& h) {
                             h.set ("detect", 3.0f);
                             h.set ("reverse", 1.0f);
                             h.render (quillmarsh::test::makeConstant (2, 512, 0.0f)); // the engine publishes the code
                         } });
    auto& e = open.editor();
    auto& p = open.processor();
    EXPECT_EQ (p.apvts.getRawParameterValue ("detect")->load(), 3.0f);
    EXPECT_EQ (p.apvts.getRawParameterValue ("reverse")->load(), 1.0f);
    EXPECT_EQ (p.apvts.getRawParameterValue ("advancedOnly")->load(), 0.0f);
    EXPECT_TRUE (p.reverseMode.load());
    EXPECT_EQ (e.detectionSwitch.getValue(), 3.0);
    EXPECT_TRUE (e.reverseButton.getToggleState());
    EXPECT_EQ (e.reverseButton.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xFFFF6B35));
    EXPECT_FALSE (e.focusButton.getToggleState());
    EXPECT_FALSE (e.waveform->focusMode.load());

    // The saved session still says so.
    juce::MemoryBlock state;
    p.getStateInformation (state);
    // Loading the saved state into a second processor shows what a host would get back,
    // independent of anything the first one still holds in memory.
    PluginProcessor other;
    other.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (other.apvts.getRawParameterValue ("detect")->load(), 3.0f);
    EXPECT_EQ (other.apvts.getRawParameterValue ("reverse")->load(), 1.0f);
}

// Checks the ranges the knobs have once attached to their parameters, then that a real Alt-click
// returns a moved knob to its set value, both for knobs with a parameter and for AMBIENCE, which
// is checked through the reverb's wet level.
TEST (EditorKnobs, RangesAfterAttachmentAndAltClickValues)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    EditorHarness open ({ true, 48000.0, [] (auto&) { GlobalSettings::getInstance().advancedOnly = true; } });
    // The flag is needed just while the editor opens, to start it with the advanced knob set. It
    // is cleared at once, so a failed assertion further down cannot leave it on for other tests.
    GlobalSettings::getInstance().advancedOnly = false;
    auto& e = open.editor();
    auto& p = open.processor();

    EXPECT_EQ (e.kneeKnob.getMinimum(), -20.0);
    EXPECT_EQ (e.kneeKnob.getMaximum(), 0.0);
    EXPECT_EQ (e.hysteresisKnob.getMinimum(), -20.0);
    EXPECT_EQ (e.rel1Knob.getMaximum(), 1500.0);
    // AMBIENCE shows the reverb's wet level on its 0 to 10 scale.
    EXPECT_NEAR (e.ambienceKnob.getValue(), p.getAmbienceParameters().wetLevel * 10.0f, 1e-4);

    struct Case
    {
        const char* id;
        KnobWithMeter* knob;
        float moved, altClick;
    };
    // The moved value differs from the Alt-click value in each row, so a click that does nothing
    // cannot pass: the threshold, for example, goes to -30 and must come back to -12.
    const Case cases[] = { { "threshold", &e.thresholdKnob, -30.0f, -12.0f },
                           { "release", &e.rel1Knob, 400.0f, 50.0f },
                           { "attack", &e.attackKnob, 20.0f, 1.0f } };
    for (const auto& c : cases)
    {
        open.harness.set (c.id, c.moved);
        pumpMessages (30);
        ASSERT_NEAR (c.knob->getValue(), c.moved, 0.01) << c.id;
        // Eight pixels above the centre keeps the click on the dial, clear of the value box below
        // it.
        input.clickHolding (e, centreOf (*c.knob, e) - juce::Point<int> (0, 8), { XK_Alt_L });
        EXPECT_TRUE (pumpUntil ([&] { return std::abs (p.apvts.getRawParameterValue (c.id)->load() - c.altClick) < 0.01f; }))
            << c.id << " " << p.apvts.getRawParameterValue (c.id)->load();
    }

    // On the knob's 0 to 10 scale, 6 is a wet level of 0.6, so the return to 0 is a real change.
    e.ambienceKnob.setValue (6.0);
    input.clickHolding (e, centreOf (e.ambienceKnob, e) - juce::Point<int> (0, 8), { XK_Alt_L });
    EXPECT_TRUE (pumpUntil ([&] { return e.ambienceKnob.getValue() == 0.0; }));
    EXPECT_NEAR (p.getAmbienceParameters().wetLevel, 0.0f, 1e-6f);
}

// Drags the switch with the real pointer and follows the result through the parameter, the gesture
// a host records, the detection code and the saved state.
TEST (EditorKnobs, DetectionSwitchDragWritesDetectInsideOneGesture)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    EditorHarness open;
    auto& e = open.editor();
    e.handleAdvancedOnlyState (true); // the switch is enabled in the advanced set
    auto& p = open.processor();
    // Attached after the advanced set is switched on, so that what it records comes from the drag.
    ParameterRecorder recorder (*p.apvts.getParameter ("detect"));

    const auto centre = centreOf (e.detectionSwitch, e);
    input.press (e, centre);
    // Screen y grows downwards, so subtracting 120 drags upwards, which raises the step.
    input.dragTo (e, centre - juce::Point<int> (0, 120), 12);
    input.release();
    pumpMessages (50);

    const float detect = p.apvts.getRawParameterValue ("detect")->load();
    EXPECT_GT (detect, 1.0f);
    EXPECT_EQ (e.detectionSwitch.getValue(), detect);
    // The value change must lie between one begin and one end; a write outside the gesture or a
    // second gesture would give another summary.
    EXPECT_EQ (recorder.summary(), "begin value end");
    // The test renders no block after the drag, so the published code has to follow from the
    // change of step itself.
    EXPECT_EQ (p.currentDetectionMode.load(), quillmarsh::editormeters::detectionCodeForStep ((int) detect));

    // The state the host saves has it too.
    juce::MemoryBlock state;
    p.getStateInformation (state);
    PluginProcessor other;
    other.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (other.apvts.getRawParameterValue ("detect")->load(), detect);
}

// Writes the processor's published levels directly and checks what a timer tick makes of them,
// without any audio.
TEST (EditorTick, RingsMetersAndReadOutsFollowTheProcessor)
{
    EditorHarness open;
    auto& e = open.editor();
    auto& p = open.processor();

    struct Case
    {
        bool playing;
        float input, output, blend, aGain, peak, aboveMs;
        int code;
        float inputRing, outputRing, hysteresisRing, actGainRing, inputMeter, grMeter;
        const char *peakText, *peakUnit, *timeText, *detectValue, *detectUnit;
        double step;
    };
    // The input and output rings span 80 dB and the input meter 60 dB. For 0.5, about -6.02 dB,
    // the ring is 73.98 / 80 = 0.9247 and the meter 53.98 / 60 = 0.8997. The second row is
    // stopped: those rings and both meters fall to 0, while the hysteresis and A-GAIN rings still
    // follow their values. In the third, a peak of 0.0001 is -80 dB and shows no text.
    const Case cases[] = {
        { true, 0.5f, 0.25f, 0.5f, 1.0f, 0.5f, 2.5f, 40, 0.9247f, 0.8495f, 0.5f, 1.0f, 0.8997f, 1.0f, "-6.0", "dBFS", "2.5",
          "40", "Sample", 2.0 },
        { false, 0.5f, 0.25f, 0.25f, 0.1f, 0.0f, 0.0f, 4, 0.0f, 0.0f, 0.25f, 0.6667f, 0.0f, 0.0f, "", "", "", "10", "ms", 4.0 },
        // A code no block publishes: the read-out still names the step the switch shows.
        { true, 0.1f, 0.1f, 0.0f, 0.0f, 0.0001f, 0.0f, 2, 0.75f, 0.75f, 0.0f, 0.0f, 0.6667f, 1.0f, "", "", "", "40", "Sample", 2.0 },
    };
    for (const auto& c : cases)
    {
        e.waveform->isPlaying = c.playing;
        p.inputLevel = c.input;
        p.outputLevel = c.output;
        p.aGainBlend = c.blend;
        p.aGainLevel = c.aGain;
        p.peakHoldLevel = c.peak;
        p.lastAboveThresholdMs = c.aboveMs;
        // Storing through the raw pointer does not notify parameter listeners, so the switch and
        // the read-out have to catch up from the tick reading the value.
        p.currentDetectionMode = c.code;
        // The code a block publishes for the "detect" it ran; the switch and the read-out show "detect".
        p.apvts.getRawParameterValue ("detect")->store ((float) c.step);
        // One tick applies them all; wait for it, however loaded the machine is.
        EXPECT_TRUE (pumpUntil ([&] {
            // Set again at each poll, so the case's playing state holds for the tick that is being
            // waited for.
            e.waveform->isPlaying = c.playing;
            return e.detectionValueLabel.getText() == c.detectValue && e.signalTimeValueLabel.getText() == c.timeText
                   && std::abs (e.inputGainKnob.meterLevel - c.inputRing) < 0.002f
                   && std::abs (e.hysteresisKnob.meterLevel - c.hysteresisRing) < 0.002f;
        }));
        // The wait above looks at just four of the results. Another 60 ms is longer than the 50 ms
        // tick interval, which lets the rest arrive and shows that the values stay.
        pumpMessages (60);

        EXPECT_NEAR (e.inputGainKnob.meterLevel, c.inputRing, 0.002f) << c.playing;
        EXPECT_NEAR (e.thresholdKnob.meterLevel, c.inputRing, 0.002f);
        EXPECT_NEAR (e.outputGainKnob.meterLevel, c.outputRing, 0.002f);
        EXPECT_NEAR (e.hysteresisKnob.meterLevel, c.hysteresisRing, 0.002f);
        EXPECT_NEAR (e.actGainKnob.meterLevel, c.actGainRing, 0.002f);
        EXPECT_NEAR (e.inputMeterSlider.getMeterLevel(), c.inputMeter, 0.002f);
        EXPECT_NEAR (e.gainReductionMeterSlider.getMeterLevel(), c.grMeter, 0.002f);
        EXPECT_EQ (e.peakHoldValueLabel.getText(), c.peakText);
        EXPECT_EQ (e.peakHoldUnitLabel.getText(), c.peakUnit);
        EXPECT_EQ (e.signalTimeValueLabel.getText(), c.timeText);
        EXPECT_EQ (e.detectionValueLabel.getText(), c.detectValue);
        EXPECT_EQ (e.detectionUnitLabel.getText(), c.detectUnit);
        EXPECT_EQ (e.detectionSwitch.getValue(), c.step);
    }
}

// Starts the two timed preview effects by hand from one common time stamp: the preview values end
// after a second, the REVERSE blink after two. They are waited for in that order, so the blink
// must still be running when the first ends.
TEST (EditorTick, PreviewEffectsEndOnTime)
{
    EditorHarness open;
    auto& e = open.editor();
    const auto now = juce::Time::currentTimeMillis();
    e.isPreviewMode = true;
    e.previewBlinkCounter = 0;
    e.reverseBlinkActive = true;
    e.reverseBlinkOn = false;
    e.reverseBlinkStartMs = now;
    e.previewTextActive = true;
    e.previewTextStartMs = now;
    e.reverseButton.setToggleState (true, juce::dontSendNotification);
    // One knob the end of the preview resets and one it leaves alone, to show that the reset is
    // limited to its own set.
    for (auto* k : { &e.thresholdKnob, &e.accentKnob })
        k->showPreviewValue = true;

    EXPECT_TRUE (pumpUntil ([&] { return ! e.previewTextActive; }));
    EXPECT_GE (juce::Time::currentTimeMillis() - now, 1000);
    EXPECT_FALSE (e.thresholdKnob.showPreviewValue);
    EXPECT_TRUE (e.accentKnob.showPreviewValue); // not among the ten
    EXPECT_TRUE (e.reverseBlinkActive);

    EXPECT_TRUE (pumpUntil ([&] { return ! e.reverseBlinkActive; }));
    EXPECT_GE (juce::Time::currentTimeMillis() - now, 2000);
    // The button was switched on before the blink, so finding it off in its plain colour shows
    // that the end of the blink restores it.
    EXPECT_FALSE (e.reverseButton.getToggleState());
    EXPECT_EQ (e.reverseButton.findColour (juce::TextButton::buttonColourId), juce::Colours::darkgrey);
}

TEST (EditorTick, TickerScrollsOnlyATextWiderThanItself)
{
    EditorHarness open;
    auto& ticker = open.editor().scrollingMessageLabel;

    // Set directly instead of through showMessageText, which would move the offset to the right
    // edge and hide whether a short text stays at 0.
    ticker.messageText = "short";
    ticker.scrollOffset = 0.0f;
    pumpMessages (200);
    EXPECT_EQ (ticker.scrollOffset, 0.0f);

    ticker.showMessageText (juce::String::repeatedString ("[Server] a notice that does not fit | ", 6));
    const float start = ticker.scrollOffset; // a new text enters from the right edge
    EXPECT_TRUE (pumpUntil ([&] { return ticker.scrollOffset < start; }));

    // Its end passes the left edge: it enters again at the right.
    ticker.scrollOffset = -(float) ticker.getMessageTextWidth() + 0.5f;
    // The offset was put half a pixel before the point where the text has fully left, so a small
    // step to the left is enough to make it wrap to a positive value.
    EXPECT_TRUE (pumpUntil ([&] { return ticker.scrollOffset > 0.0f; }));
    // Five pixels of slack, because the text may already have moved left again by the time the
    // wait notices the wrap.
    EXPECT_GE (ticker.scrollOffset, (float) ticker.getWidth() - 5.0f);
}

// Changes "saturation" (no knob) three times, 100 ms apart, on every processor; each editor
// then takes exactly one debounced snapshot, about 500 ms after the last change, with the state
// shown before the burst one step behind it (kept as the burst starts). A machine that
// stalls between two changes for most of the debounce has the editors rightly take a snapshot in
// between: such a round shows nothing, and the changes are made again.
void expectOneDebouncedSnapshot (std::vector<EditorHarness*> open)
{
    // Below the debounce of about 500 ms by a margin, and well above the intended gap of 100 ms: a
    // round is dropped before a snapshot between two changes could be mistaken for a fault.
    constexpr juce::uint32 stalledGapMs = 350;
    constexpr int roundsAtMost = 20;
    for (int round = 0; round < roundsAtMost; ++round)
    {
        std::vector<size_t> before;
        std::vector<float> shown;
        for (auto* o : open)
        {
            // A snapshot still pending from earlier would be counted as part of this burst, so the
            // history has to be at rest before its size is noted.
            ASSERT_TRUE (undoSettles (o->editor()));
            before.push_back (o->editor().undoHistory.size());
            shown.push_back (o->harness.get ("saturation"));
        }
        // Other values each round, so that every change is one.
        const float first = (float) (1 + 3 * (round % 2)), last = first + 2.0f;
        bool stalled = false;
        auto lastChange = juce::Time::getMillisecondCounter();
        // Round 0 sets 1, 2, 3 and round 1 sets 4, 5, 6, then it alternates, so a repeated round
        // never begins with the value the last one ended on.
        for (int i = 0; i < 3; ++i)
        {
            if (i > 0)
            {
                pumpMessages (100);
                stalled = stalled || juce::Time::getMillisecondCounter() - lastChange >= stalledGapMs;
            }
            for (auto* o : open)
                o->harness.set ("saturation", first + (float) i);
            lastChange = juce::Time::getMillisecondCounter();
        }
        // The next round waits for the history to settle again, so snapshots from the dropped
        // round end up in its starting count.
        if (stalled)
            continue;
        // Reads the value from the snapshot fromBack steps before the newest. With too short a
        // history it gives NaN, which equals nothing, so the comparisons fail without reading
        // outside the history.
        const auto saturationAt = [&open] (size_t editor, size_t fromBack) {
            const auto& history = open[editor]->editor().undoHistory;
            return history.size() > fromBack
                       ? (float) history[history.size() - 1 - fromBack].state.getChildWithProperty ("id", "saturation").getProperty ("value")
                       : std::numeric_limits<float>::quiet_NaN();
        };
        for (size_t i = 0; i < open.size(); ++i)
        {
            ASSERT_TRUE (pumpUntil ([&] { return saturationAt (i, 0) == last; })) << "editor " << i;
            // A little under the nominal 500 ms to allow for timer granularity. A snapshot taken
            // at the first or second change, or right at the last, would arrive too soon.
            EXPECT_GE (juce::Time::getMillisecondCounter() - lastChange, 450u) << "too early, editor " << i;
        }
        // Waits once more, so that a surplus snapshot arriving late is in the history before it is
        // counted.
        for (auto* o : open)
            ASSERT_TRUE (undoSettles (o->editor()));
        // A history of 5 may grow to 7 at most: the state before the burst, if it was not already
        // the newest, and the result. The values in between must not appear, so one step back from
        // the last value is the one shown before.
        for (size_t i = 0; i < open.size(); ++i)
        {
            // One more when the history did not end with the state shown before.
            EXPECT_LE (open[i]->editor().undoHistory.size(), before[i] + 2) << "one snapshot only, editor " << i;
            EXPECT_EQ (saturationAt (i, 0), last) << "editor " << i;
            EXPECT_EQ (saturationAt (i, 1), shown[i]) << "the state before the burst, editor " << i;
        }
        return;
    }
    // Reached when no round ran without a stall; that is reported as a failure, so the test cannot
    // pass without having checked anything.
    FAIL() << "every round stalled between two changes";
}

TEST (EditorUndo, OneDebouncedSnapshotAfterTheLastChange)
{
    EditorHarness one;
    expectOneDebouncedSnapshot ({ &one });
}

// Both processors change in the same burst. Each editor must keep its own debounce and history, so
// neither takes the other's snapshot nor delays it.
TEST (EditorUndo, OneDebouncedSnapshotEachWithTwoEditorsOpen)
{
    EditorHarness one, two;
    expectOneDebouncedSnapshot ({ &one, &two });
}
} // namespace

} // namespace editor_shell_tests
