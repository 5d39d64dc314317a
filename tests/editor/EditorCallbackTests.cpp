// The editor's handlers and sync: what the host sees of each write (whole gestures, only on a
// change), the A-Gain mode cycle, the time window, settings, theme and the full sync.

#include "helpers/EditorHarness.h"
#include "helpers/XTestInput.h"

#include "displays/FFTVisualizer.h"
#include "displays/NoiseGateGraphComponent.h"
#include "displays/WaveformComponent.h"
#include "processor/PluginProcessor.h"
#include "settings/GlobalSettings.h"

#include <gtest/gtest.h>

#include <thread>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace editor_callback_tests
{

namespace
{
using quillmarsh::test::EditorHarness;
using quillmarsh::test::ParameterRecorder;
using quillmarsh::test::pumpMessages;
using quillmarsh::test::pumpUntil;
using quillmarsh::test::undoSettles;
using quillmarsh::test::XTestInput;

// Reads the live value in the parameter's own units, not the host's 0 to 1 range: -24 for a
// threshold of -24 dB. JUCE returns a null pointer for an id it doesn't know, so pass only ids
// that exist in the layout.
float raw (PluginProcessor& p, const char* id) { return p.apvts.getRawParameterValue (id)->load(); }

// A mode click swaps the amount the knob shows; "actGain" keeps its value, and the host hears
// nothing, until the knob is next moved.
TEST (EditorCallbacks, AGainModeCycleSwapsTheKnobAndWritesNothing)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    EditorHarness open;
    auto& e = open.editor();
    auto& p = open.processor();
    e.handleAdvancedOnlyState (true); // the toggle is enabled in the advanced set
    open.harness.set ("actGain", 5.0f);
    // Let the debounce of that change pass.
    ASSERT_TRUE (undoSettles (e));

    // Attached after the change to 5 has settled, so the recorder hears only what the clicks
    // cause.
    ParameterRecorder recorder (*p.apvts.getParameter ("actGain"));
    // Counted after the settle, so a snapshot from the change to 5 is already included.
    const auto before = e.undoHistory.size();
    // The click is aimed in the editor's coordinates, so the button's centre is converted from its
    // own space first.
    const auto toggleCentre = e.getLocalPoint (&e.aGainModeButton, e.aGainModeButton.getLocalBounds().getCentre());

    struct Step
    {
        const char* caption;
        int mode;
        float knob;
    };
    // The first switch to Saturation shows 0; Overdrive shares Saturation's value; Linear
    // brings back the 5 it had.
    const Step steps[] = { { "S", 1, 0.0f }, { "O", 2, 0.0f }, { "L", 0, 5.0f } };
    // Both variables carry over from step to step: the first click must record the starting mode,
    // the second mode 1, the third mode 2.
    size_t snapshots = before;
    int modeBefore = p.aGainMode.load();
    for (const auto& step : steps)
    {
        input.click (e, toggleCentre);
        // Only a hung run ends the wait: a loaded machine takes its time over the click.
        ASSERT_TRUE (pumpUntil ([&] { return e.aGainModeButton.getButtonText() == step.caption; }, 60000)) << step.caption;
        // Settling first means a snapshot or a host write that comes late is still caught by the
        // checks below.
        ASSERT_TRUE (undoSettles (e)) << step.caption;
        EXPECT_EQ (p.aGainMode.load(), step.mode);
        // The knob and the parameter part ways here: in Saturation the knob reads 0 while
        // "actGain" stays at 5.
        EXPECT_NEAR (e.actGainKnob.getValue(), step.knob, 1e-4) << step.caption;
        EXPECT_NEAR (raw (p, "actGain"), 5.0f, 1e-4) << step.caption;
        EXPECT_EQ (recorder.summary(), "") << step.caption;
        // The click's snapshot (kept unless the newest holds the same) is its only undo step.
        ASSERT_FALSE (e.undoHistory.empty());
        EXPECT_LE (e.undoHistory.size(), snapshots + 1) << step.caption;
        EXPECT_EQ (e.undoHistory.back().aGainMode, modeBefore) << "the newest step holds the mode before the click";
        // Taken from the real size, because a click may add no entry, and the next step's limit
        // must start from what is there.
        snapshots = e.undoHistory.size();
        modeBefore = step.mode;
    }
    // Read after the last step, so this is the knob's upper end in Linear mode.
    EXPECT_EQ (e.actGainKnob.getMaximum(), 20.0);
}

// The switch is thrown in the global settings, and the parameter, the fader flag, the button and
// the knobs are checked without pumping messages in between. The whole chain must therefore run
// inside the setter call.
TEST (EditorCallbacks, AdvancedOnlyReachesTheSessionOnceInsideAGesture)
{
    EditorHarness open;
    auto& e = open.editor();
    auto& p = open.processor();
    ParameterRecorder recorder (*p.apvts.getParameter ("advancedOnly"));
    auto& settings = GlobalSettings::getInstance();

    settings.setGlobalAdvancedOnly (true);
    EXPECT_EQ (recorder.summary(), "begin value end");
    EXPECT_EQ (raw (p, "advancedOnly"), 1.0f);
    EXPECT_TRUE (p.faderIsAdvanced);
    EXPECT_TRUE (e.advancedButton.getToggleState());
    EXPECT_EQ (e.advancedButton.getButtonText(), "ADVANCED");
    EXPECT_TRUE (e.kneeKnob.isEnabled());
    EXPECT_EQ (e.kneeKnob.getAlpha(), 1.0f);

    // Emptied so that the next summary covers the repeated call alone.
    recorder.events.clear();
    e.handleAdvancedOnlyState (true);
    EXPECT_EQ (recorder.summary(), "") << "an unchanged value is not written again";

    // Going back is a real change again, so it needs its own complete gesture. It also leaves the
    // process-wide settings object at false.
    settings.setGlobalAdvancedOnly (false);
    EXPECT_EQ (recorder.summary(), "begin value end");
    EXPECT_EQ (raw (p, "advancedOnly"), 0.0f);
    // Dimmed, never hidden.
    EXPECT_TRUE (e.kneeKnob.isVisible());
    EXPECT_FALSE (e.kneeKnob.isEnabled());
    // JUCE keeps a component's alpha as a byte; 0.4 * 255 is exactly 102, so 0.4 survives the
    // round trip within this small tolerance.
    EXPECT_NEAR (e.kneeKnob.getAlpha(), 0.4f, 1e-6f);
    // The threshold belongs to the basic set and must stay usable while the knee is dimmed.
    EXPECT_TRUE (e.thresholdKnob.isEnabled());
}

TEST (EditorCallbacks, ReverseRepairIsOneGestureAndTheEngineFollows)
{
    EditorHarness open;
    auto& e = open.editor();
    auto& p = open.processor();
    ParameterRecorder recorder (*p.apvts.getParameter ("reverse"));

    // Set silently so the button's own handler stays out of it: the gesture recorded below can
    // come only from the explicit sync call.
    e.reverseButton.setToggleState (true, juce::dontSendNotification);
    e.syncReverseButtonWithDSP();
    EXPECT_EQ (recorder.summary(), "begin value end");
    EXPECT_EQ (raw (p, "reverse"), 1.0f);
    EXPECT_TRUE (p.reverseMode.load());

    recorder.events.clear();
    // The parameter already agrees with the button, so a second sync must find nothing to write.
    e.syncReverseButtonWithDSP();
    EXPECT_EQ (recorder.summary(), "");
}

TEST (EditorCallbacks, TimeWindowHandlers)
{
    EditorHarness open;
    auto& e = open.editor();
    auto& p = open.processor();
    auto& view = *e.sidePanel.fftVisualizer;
    ParameterRecorder recorder (*p.apvts.getParameter ("timeWindow"));

    // For a refused span the image height is a mere placeholder; the loop moves on before reading
    // it.
    struct Case
    {
        int ms;
        bool accepted;
        int imageHeight;
    };
    // The heights fit half the span held between 128 and 512: 1100 gives 550, cut to 512; 800
    // gives 400; 200 gives 100, raised to 128. 99 and 1201 must be refused. The accepted spans all
    // differ, because a repeated one would write nothing and fail the gesture check.
    for (const auto c : { Case { 1100, true, 512 }, Case { 800, true, 400 }, Case { 200, true, 128 }, Case { 99, false, 0 },
                          Case { 1201, false, 0 } })
    {
        recorder.events.clear();
        // The window and the label are remembered so a refused span can be shown to leave both
        // alone.
        const int windowBefore = p.waveformTimeWindow.load();
        const auto labelBefore = e.timeSpanLabel.getText();
        e.handleWaveformTimeWindowChanged (c.ms);
        if (! c.accepted)
        {
            EXPECT_EQ (recorder.summary(), "") << c.ms;
            EXPECT_EQ (p.waveformTimeWindow.load(), windowBefore) << c.ms;
            EXPECT_EQ (e.timeSpanLabel.getText(), labelBefore) << c.ms;
            continue;
        }
        // Once, although the side panel's handler runs from the waveform's for spans up to 1000 ms.
        EXPECT_EQ (recorder.summary(), "begin value end") << c.ms;
        EXPECT_EQ (p.waveformTimeWindow.load(), c.ms);
        // The parameter is a float and may be off by up to half a millisecond; the processor's
        // integer copy above must match exactly.
        EXPECT_NEAR (raw (p, "timeWindow"), (float) c.ms, 0.5f);
        EXPECT_EQ (view.historyMs, c.ms);
        EXPECT_EQ (view.spectrogramImage.getHeight(), c.imageHeight) << c.ms;
        EXPECT_EQ (e.timeSpanLabel.getText(), "Time Span: " + juce::String (c.ms) + "ms");

        recorder.events.clear();
        e.handleWaveformTimeWindowChanged (c.ms);
        EXPECT_EQ (recorder.summary(), "") << c.ms << " again changes nothing";
    }
}

TEST (EditorCallbacks, SettingsAndThemeHandlers)
{
    EditorHarness open;
    auto& e = open.editor();
    auto& p = open.processor();
    auto& settings = GlobalSettings::getInstance();

    // Values outside 0 to 1 are pulled to the nearer end: -0.5 is stored as 0 and 1.7 as 1, while
    // 0.6 passes unchanged.
    for (const auto& [given, stored] : { std::pair { -0.5f, 0.0f }, std::pair { 1.7f, 1.0f }, std::pair { 0.6f, 0.6f } })
    {
        settings.onFaderOpacityChanged (given);
        EXPECT_FLOAT_EQ (e.waveform->traceOpacity.load(), stored);
    }

    settings.onDensityChanged (VertexDensityHigh);
    // Waited for, unlike the opacity above, so the density may reach the waveform through the
    // message loop.
    EXPECT_TRUE (pumpUntil ([&] { return e.waveform->vertexDensityMode == VertexDensityHigh; }));

    int themeCalls = 0;
    settings.onThemeChanged (Theme5);
    EXPECT_EQ (p.themeManager.currentTheme.load(), 5);
    // Installed after the change to Theme5, so the count covers only the side panel's choice
    // below. Assigning it replaces any callback the manager held before.
    p.themeManager.onThemeChanged = [&] (ThemeType) { ++themeCalls; };
    e.sidePanel.onThemeSelected (7);
    EXPECT_EQ (p.themeManager.currentTheme.load(), 7);
    EXPECT_EQ (themeCalls, 1);

    // Every theme gives the same fixed colours.
    e.updateTheme (Theme9);
    EXPECT_EQ (e.bypassButton.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xFFFF8800));
    EXPECT_EQ (e.kneeLabel.findColour (juce::Label::textColourId), juce::Colour (0xFFB8860B));

    // The synchronous notification runs the knob's handler before the call returns, so the
    // processor can be read at once. The knob's 5 becomes a wet level of 0.5.
    e.ambienceKnob.setValue (5.0, juce::sendNotificationSync);
    EXPECT_NEAR (p.getAmbienceParameters().wetLevel, 0.5f, 1e-6f);

    e.sidePanel.onSidechainSourceSelected (2);
    EXPECT_EQ (p.currentSidechainSource.load(), 2);
}

TEST (EditorSync, FullSyncSetsControlsWithoutFeedback)
{
    EditorHarness open;
    auto& e = open.editor();
    auto& p = open.processor();
    // A snapshot still pending from the opening would land later and spoil the count taken next.
    ASSERT_TRUE (pumpUntil ([&] { return ! e.undoPending.load(); }));
    const auto snapshots = e.undoHistory.size();

    {
        // The block limits the guard to these four writes; it has ended by the time the full sync
        // is called.
        const PluginEditor::ScopedEditorWrite writing (e); // as a preset load does
        open.harness.set ("threshold", -33.0f);
        open.harness.set ("detect", 3.0f);
        open.harness.set ("reverse", 1.0f);
        open.harness.set ("bypass", 1.0f);
    }
    // Puts the knob silently out of step with its parameter. Only a sync that reads the parameter
    // again can bring it from -10 back to -33.
    e.thresholdKnob.setValue (-10.0, juce::dontSendNotification);
    e.updateUIFromParametersComplete();

    EXPECT_NEAR (e.thresholdKnob.getValue(), -33.0, 0.01);
    EXPECT_EQ (e.detectionSwitch.getValue(), 3.0);
    EXPECT_TRUE (e.reverseButton.getToggleState());
    EXPECT_TRUE (e.bypassButton.getToggleState());
    EXPECT_TRUE (p.reverseMode.load());
    EXPECT_EQ (e.reverseButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xFFFF6B35));
    EXPECT_EQ (e.reverseButton.findColour (juce::TextButton::textColourOnId), juce::Colours::black);
    EXPECT_FALSE (e.freezeButton.getToggleState());
    // An undo step is recorded with a delay, so the count proves nothing until the debounce has
    // passed.
    ASSERT_TRUE (undoSettles (e));
    EXPECT_EQ (e.undoHistory.size(), snapshots) << "a full sync records no undo step";

    e.updateReverseButtonColors (false);
    EXPECT_EQ (e.reverseButton.findColour (juce::TextButton::buttonColourId), juce::Colours::darkgrey);
}

TEST (EditorSync, FaderAndGateGraphsFollowTheGate)
{
    EditorHarness open;
    auto& e = open.editor();
    auto& wf = *e.waveform;

    // Changed while focus mode is off, so the fader copies must keep their -20 even through the
    // explicit update below.
    open.harness.set ("threshold", -24.0f);
    open.harness.set ("range", -40.0f);
    e.updateFaderGraphFromParameters();
    EXPECT_EQ (wf.faderThreshold, -20.0f) << "outside focus mode the fader copies stay";

    e.handleFocusClick();
    ASSERT_TRUE (wf.focusMode.load());
    ASSERT_TRUE (e.gateGraph->isVisible());
    EXPECT_TRUE (e.gateGraph->showGraph);
    EXPECT_EQ (e.gateGraph->getBounds(), juce::Rectangle<int> (710, 180, 240, 240));
    // Gives the message loop time to bring the fader copies up to date after focus mode is
    // switched on.
    pumpMessages (50);
    EXPECT_EQ (wf.faderThreshold, -24.0f);
    EXPECT_EQ (wf.faderRange, -40.0f);
    EXPECT_FLOAT_EQ (e.gateGraph->threshold, -24.0f);
    EXPECT_FLOAT_EQ (e.gateGraph->range, -40.0f);

    // The notification is synchronous, so the graph must already show -30 on the next line.
    e.thresholdKnob.setValue (-30.0, juce::sendNotificationSync); // a knob change refreshes the graph
    EXPECT_FLOAT_EQ (e.gateGraph->threshold, -30.0f);

    // The second click leaves focus mode. The knob then moves to -40 while the hidden graph keeps
    // the -30 it last showed.
    e.handleFocusClick();
    EXPECT_FALSE (e.gateGraph->isVisible());
    e.thresholdKnob.setValue (-40.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (e.gateGraph->threshold, -30.0f) << "a hidden graph is left alone";
}

TEST (EditorListener, ChangesFromAnAudioThreadOnlyLeaveFlagsForTheTick)
{
    EditorHarness open;
    auto& e = open.editor();
    // Undo work left from the opening must be finished, or it could pass for the result of the
    // thread's changes.
    ASSERT_TRUE (undoSettles (e));
    const auto snapshots = e.undoHistory.size();

    // Five different values, -20 down to -24, so each pass is a real change and the listener runs
    // on this thread.
    std::thread audio ([&] {
        for (int i = 0; i < 5; ++i)
            open.harness.set ("threshold", -20.0f - (float) i);
    });
    // Joined without pumping messages: the message thread has had no chance to run a tick, so both
    // flags must still be set when read below.
    audio.join();
    // Nothing ran on that thread but the two flags; the next tick takes them.
    EXPECT_TRUE (e.pendingFaderGraphRefresh.load());
    EXPECT_TRUE (e.pendingUndoArm.load());
    EXPECT_TRUE (pumpUntil ([&] { return ! e.pendingFaderGraphRefresh.load() && ! e.pendingUndoArm.load(); }));
    // The tick only arms the undo, and the snapshot follows later, hence the second wait. The test
    // asks for growth, not for one entry per change.
    EXPECT_TRUE (pumpUntil ([&] { return e.undoHistory.size() > snapshots; }));
}
} // namespace

} // namespace editor_callback_tests
