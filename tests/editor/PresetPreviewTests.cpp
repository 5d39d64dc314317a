// Preview mode under real clicks on the preset tree: a stored preset shown on the knobs, the
// detection switch, REVERSE, the ticks and the fader trace while the parameters, the saved
// session, the A/B slots and the undo history stay as they were; its timed displays; the
// double click that makes the preview the settings in force.

#include "editor/PresetWorkflowFixture.h"

#include "helpers/LogCapture.h"
#include "helpers/PixelProbe.h"
#include "helpers/XTestInput.h"

#include "displays/WaveformComponent.h"

#include <limits>
#include <regex>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace preset_preview_tests
{

using namespace quillmarsh::test;

namespace
{
const char* const presetIds[] = { "threshold", "range",   "attack",    "hold",       "release", "curve",
                                  "knee",      "hysteresis", "accent", "actGain",    "inputGain", "outputGain",
                                  "detect",    "reverse", "saturation", "bypass" };

constexpr const char* rootText = "Select Factory or User";
// Only ends a hung run: the blink's steps and the tree's closing come however slowly.
constexpr int hungRunMs = 30000;

bool onlyWholeGestures (const juce::StringArray& events)
{
    return std::regex_match (events.joinIntoString (" ").toStdString(), std::regex ("^((begin( value)+ end) ?)*$"));
}

// What a preview must leave alone: the values in force, the session and the undo history.
struct LiveState
{
    std::map<juce::String, float> raw;
    juce::MemoryBlock session;
    size_t undoSteps = 0;
    bool reverseMode = false;
    int detectionMode = 0;

    static LiveState of (PluginEditor& e, PluginProcessor& p)
    {
        LiveState s;
        for (auto* id : presetIds)
            s.raw[id] = p.apvts.getRawParameterValue (id)->load();
        p.getStateInformation (s.session);
        s.undoSteps = e.undoHistory.size();
        s.reverseMode = p.reverseMode.load();
        s.detectionMode = p.currentDetectionMode.load();
        return s;
    }

    void expectSame (const LiveState& other) const
    {
        for (const auto& [id, value] : raw)
            EXPECT_EQ (value, other.raw.at (id)) << id;
        EXPECT_TRUE (session == other.session);
        EXPECT_EQ (undoSteps, other.undoSteps);
        EXPECT_EQ (reverseMode, other.reverseMode);
        EXPECT_EQ (detectionMode, other.detectionMode);
    }
};

class PresetPreview : public PresetWorkflowTest
{
protected:
    // Waits until the undo debounce of earlier changes has run and nothing re-arms it (the
    // editor's state watch arms it a tick after a change), however slowly the machine runs.
    static void settleUndo (PluginEditor& e)
    {
        const auto quiet = [&e] {
            return ! e.undoPending.load() && ! e.pendingUndoArm.load();
        };
        for (int round = 0; round < 2; ++round)
        {
            pumpMessages (150);
            EXPECT_TRUE (pumpUntil (quiet, 10000));
        }
    }

    // The preview's clock held still until released: a loaded machine's slow click cannot end
    // what a preview shows (the value texts, the blink) before the test has looked at it.
    void holdPreviewClock (PluginEditor& e)
    {
        clockHeldAt = juce::Time::currentTimeMillis();
        clockHeld = true;
        e.previewClock = [this] { return clockHeld ? clockHeldAt : juce::Time::currentTimeMillis(); };
    }
    void releasePreviewClock() { clockHeld = false; }

    bool clockHeld = false;
    juce::int64 clockHeldAt = 0;

    // A preset held only in the preset list, with values of any kind (text, flags).
    void addPreset (const juce::String& name, std::initializer_list<std::pair<const char*, juce::var>> values)
    {
        juce::ValueTree state ("PRESET");
        state.setProperty ("category", "User", nullptr);
        for (const auto& [id, value] : values)
            state.setProperty (id, value, nullptr);
        ASSERT_TRUE (library().savePreset (name, state));
        listPresets.add (name);
    }

    // The tree with one row per preset under its root row, made visible as a browser of the
    // presets would show it.
    static void showRows (PluginEditor& e, const juce::StringArray& names)
    {
        e.presetTree.setRootItem (nullptr);
        e.presetTreeRoot = std::make_unique<PluginEditor::PresetTreeItem> (rootText, names.isEmpty() ? "Empty" : "Root");
        for (const auto& name : names)
            e.presetTreeRoot->addSubItem (new PluginEditor::PresetTreeItem (name, "Preset"));
        e.presetTree.setRootItem (e.presetTreeRoot.get());
        e.presetTree.setRootItemVisible (true);
        e.presetTreeRoot->setOpen (true);
        showTree (e);
    }

    static void showTree (PluginEditor& e)
    {
        e.presetTree.setVisible (true);
        e.presetTree.toFront (false);
        pumpMessages (20);
    }

    [[nodiscard]] static juce::Point<int> rowCentre (PluginEditor& e, const juce::String& text)
    {
        for (int i = 0; i < e.presetTree.getNumRowsInTree(); ++i)
            if (auto* row = dynamic_cast<PluginEditor::PresetTreeItem*> (e.presetTree.getItemOnRow (i)); row != nullptr && row->itemName == text)
                return e.getLocalPoint (&e.presetTree, row->getItemPosition (true).getCentre());
        ADD_FAILURE() << "no row " << text;
        return {};
    }

    // A person's click on the row.
    void clickRow (PluginEditor& e, const juce::String& text)
    {
        if (! e.presetTree.isVisible())
            showTree (e);
        input.click (e, rowCentre (e, text));
        ASSERT_TRUE (pumpUntil ([&] { return ! e.presetTree.isVisible(); }, hungRunMs)) << text;
    }

    [[nodiscard]] static std::vector<KnobWithMeter*> tenTextKnobs (PluginEditor& e)
    {
        return { &e.thresholdKnob, &e.rangeKnob,  &e.attackKnob,     &e.holdKnob,      &e.rel1Knob,
                 &e.curveKnob,     &e.kneeKnob,   &e.hysteresisKnob, &e.inputGainKnob, &e.outputGainKnob };
    }

    XTestInput input;
};

//==============================================================================
TEST_F (PresetPreview, TheRootRowEntersPreviewWithItsTextAndMovesNoControl)
{
    ASSERT_TRUE (input.isAvailable());
    auto& e = openEditor();
    set ("threshold", -41.0f);
    set ("detect", 4.0f);
    settleUndo (e);
    // The tree is built hidden and nothing shows it: the test does.
    EXPECT_FALSE (e.presetTree.isVisible());
    if (e.presetTreeRoot == nullptr)
        showRows (e, {});
    showTree (e);

    const auto knobValues = [&e] {
        juce::StringArray values;
        for (auto* k : { &e.thresholdKnob, &e.rangeKnob, &e.attackKnob, &e.rel1Knob, &e.kneeKnob, &e.detectionSwitch })
            values.add (juce::String (k->getValue()));
        values.add (e.reverseButton.getToggleState() ? "on" : "off");
        return values;
    };
    const auto before = knobValues();
    const auto live = LiveState::of (e, processor());

    LogCapture log;
    clickRow (e, rootText);
    EXPECT_TRUE (e.isPreviewMode);
    EXPECT_EQ (e.presetDropdown.getText(), rootText);
    EXPECT_FALSE (e.presetTree.isVisible());
    EXPECT_FALSE (e.previewState.isValid());
    EXPECT_EQ (knobValues(), before);
    EXPECT_FALSE (e.thresholdKnob.previewTickVisible);
    EXPECT_TRUE (log.contains ("Preset tree view hidden"));
    settleUndo (e);
    live.expectSame (LiveState::of (e, processor()));
}

TEST_F (PresetPreview, FactoryAndUserPreviewsShowThePresetAndLeaveEverythingInForce)
{
    ASSERT_TRUE (input.isAvailable());
    addPreset ("Night Verb", { { "threshold", -33.0 }, { "range", -48.0 }, { "attack", 7.0 }, { "knee", 2.0 },
                               { "detect", 3.0 }, { "reverse", true } });
    struct Case
    {
        const char* name;
        float threshold, range, hold, release, detect;
        bool reverse;
    };
    const Case cases[] = {
        { "Kick Drum", -12.0f, -70.0f, 60.0f, 120.0f, 1.0f, false },
        { "Night Verb", -33.0f, -48.0f, 50.0f, 50.0f, 3.0f, true }, // missing hold and release: the preview's 50
    };

    auto& e = openEditor();
    showRows (e, { "Kick Drum", "Night Verb" });
    for (const auto& [id, value] : { std::pair { "threshold", -7.0f }, { "range", -90.0f }, { "hold", 300.0f },
                                     { "release", 700.0f }, { "detect", 5.0f }, { "inputGain", 4.5f } })
        set (id, value);
    e.handleSlotBClick(); // both slots hold the live settings
    e.saveUndoState();
    settleUndo (e);
    e.presetDropdown.setText ("Current: Live", juce::dontSendNotification);

    const auto live = LiveState::of (e, processor());
    const auto slotA = processor().abSlots.copySlotForRecall (ABSlotStore::Slot::A);
    const auto slotB = processor().abSlots.copySlotForRecall (ABSlotStore::Slot::B);
    ASSERT_TRUE (slotA.isValid() && slotB.isValid());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        clickRow (e, c.name);
        EXPECT_TRUE (e.isPreviewMode);
        EXPECT_EQ (e.presetDropdown.getText(), c.name);
        EXPECT_NEAR (e.thresholdKnob.getValue(), c.threshold, 0.01);
        EXPECT_NEAR (e.rangeKnob.getValue(), c.range, 0.01);
        EXPECT_NEAR (e.holdKnob.getValue(), c.hold, 0.01);
        EXPECT_NEAR (e.rel1Knob.getValue(), c.release, 0.01);
        EXPECT_EQ (e.detectionSwitch.getValue(), c.detect);
        EXPECT_EQ (e.reverseButton.getToggleState(), c.reverse);
        EXPECT_TRUE (e.thresholdKnob.previewTickVisible);
        EXPECT_NEAR (e.thresholdKnob.previewValue, c.threshold, 0.01);
        EXPECT_NEAR (e.rel1Knob.previewValue, c.release, 0.01);
        EXPECT_EQ (e.inputGainKnob.previewValue, 4.5); // the gain knobs' tick sits on the live value
        EXPECT_EQ (e.inputGainKnob.getValue(), 4.5);

        settleUndo (e);
        live.expectSame (LiveState::of (e, processor()));
        EXPECT_TRUE (processor().abSlots.copySlotForRecall (ABSlotStore::Slot::A).isEquivalentTo (slotA));
        EXPECT_TRUE (processor().abSlots.copySlotForRecall (ABSlotStore::Slot::B).isEquivalentTo (slotB));
    }

    e.exitPreviewMode();
    EXPECT_FALSE (e.isPreviewMode);
    EXPECT_EQ (e.presetDropdown.getText(), "Current: Live");
    EXPECT_EQ (e.thresholdKnob.getValue(), -7.0);
    EXPECT_EQ (e.detectionSwitch.getValue(), 5.0);
    EXPECT_FALSE (e.reverseButton.getToggleState());
    EXPECT_FALSE (e.thresholdKnob.previewTickVisible);
    EXPECT_TRUE (e.previewState.isValid()); // the last preview's tree is kept
    live.expectSame (LiveState::of (e, processor()));
}

TEST_F (PresetPreview, PreviewingBDuringAPutsBackTheTextFromBeforeA)
{
    ASSERT_TRUE (input.isAvailable());
    auto& e = openEditor();
    showRows (e, { "Kick Drum", "Vocal Gate" });
    e.presetDropdown.setText ("Current: Mine", juce::dontSendNotification);

    clickRow (e, "Kick Drum");
    clickRow (e, "Vocal Gate");
    EXPECT_EQ (e.presetDropdown.getText(), "Vocal Gate");
    EXPECT_EQ (e.presetNameBeforePreview, "Current: Mine");
    EXPECT_NEAR (e.thresholdKnob.getValue(), -20.0, 0.01);
    EXPECT_EQ (e.holdKnob.getValue(), 60.0);
    EXPECT_EQ (e.rangeKnob.getValue(), -20.0);

    e.exitPreviewMode();
    EXPECT_EQ (e.presetDropdown.getText(), "Current: Mine");
}

// The blink steps as the timer takes them, each probed on the button's own picture.
TEST_F (PresetPreview, ReverseBlinksOrangeOnlyWhileOffAndEndsAfterTwoSecondsTheTextAfterOne)
{
    ASSERT_TRUE (input.isAvailable());
    // "yes" shows REVERSE off yet blinks; true shows it on, where the off colour never shows.
    addPreset ("Blink Yes", { { "threshold", -30.0 }, { "reverse", "yes" } });
    addPreset ("Blink On", { { "threshold", -30.0 }, { "reverse", true } });
    struct Case
    {
        const char* name;
        bool shownOn;
    };
    auto& e = openEditor();
    showRows (e, { "Blink Yes", "Blink On" });

    const auto isOrange = [] (juce::Colour c) {
        return c.getSaturation() > 0.6f && c.getHue() > 0.05f && c.getHue() < 0.16f && c.getBrightness() > 0.5f;
    };
    const auto orangeShown = [&e, &isOrange] {
        const auto image = renderComponent (e.reverseButton);
        int orange = 0, all = 0;
        for (int y = 2; y < image.getHeight() - 2; ++y)
            for (int x = 2; x < image.getWidth() - 2; ++x, ++all)
                orange += isOrange (image.getPixelAt (x, y)) ? 1 : 0;
        return orange * 4 > all;
    };

    for (const auto& c : { Case { "Blink Yes", false }, Case { "Blink On", true } })
    {
        SCOPED_TRACE (c.name);
        LogCapture log;
        holdPreviewClock (e);
        clickRow (e, c.name);
        // The editor's own start times: any delay in seeing an end only adds to what is measured.
        const auto textStart = e.previewTextStartMs, blinkStart = e.reverseBlinkStartMs;
        ASSERT_TRUE (e.reverseBlinkActive);
        EXPECT_EQ (e.reverseButton.getToggleState(), c.shownOn);
        EXPECT_FALSE (orangeShown());
        for (auto* k : tenTextKnobs (e))
            EXPECT_TRUE (k->showPreviewValue);
        EXPECT_FALSE (e.accentKnob.showPreviewValue);
        releasePreviewClock();

        int litSteps = 0, orangeSteps = 0;
        bool textEnded = false;
        while (e.reverseBlinkActive)
        {
            const bool lit = e.reverseBlinkOn;
            ASSERT_TRUE (pumpUntil ([&] { return e.reverseBlinkOn != lit || ! e.reverseBlinkActive; }, hungRunMs));
            if (! textEnded && log.contains ("Preview value text display ended - back to live values"))
            {
                textEnded = true;
                EXPECT_GE (juce::Time::currentTimeMillis() - textStart, 1000);
                for (auto* k : tenTextKnobs (e))
                    EXPECT_FALSE (k->showPreviewValue);
            }
            if (! e.reverseBlinkActive)
                break;
            const bool orange = orangeShown();
            litSteps += e.reverseBlinkOn ? 1 : 0;
            orangeSteps += orange ? 1 : 0;
            EXPECT_EQ (orange, e.reverseBlinkOn && ! e.reverseButton.getToggleState());
        }
        EXPECT_GE (juce::Time::currentTimeMillis() - blinkStart, 2000);
        EXPECT_TRUE (log.contains ("Preview mode: Reverse button blinking ended - forced to OFF"));
        EXPECT_TRUE (textEnded || log.contains ("Preview value text display ended - back to live values"));
        EXPECT_GE (litSteps, 1);
        EXPECT_EQ (orangeSteps > 0, ! c.shownOn);
        EXPECT_FALSE (e.reverseButton.getToggleState());
        EXPECT_FALSE (orangeShown());
        EXPECT_TRUE (e.isPreviewMode); // no time-out ends the preview itself
        EXPECT_FALSE (processor().reverseMode.load());
        EXPECT_EQ (raw ("reverse"), 0.0f);
        e.exitPreviewMode();
    }
}

TEST_F (PresetPreview, ALoadEndsThePreview)
{
    ASSERT_TRUE (input.isAvailable());
    addPreset ("Soft Pad", { { "threshold", -45.0 }, { "curve", 0.3 } });
    auto& e = openEditor();
    showRows (e, { "Soft Pad" });
    clickRow (e, "Soft Pad");
    ASSERT_TRUE (e.isPreviewMode);

    e.loadFactoryPreset ("Vocal Gate");
    EXPECT_FALSE (e.isPreviewMode);
    EXPECT_FALSE (e.reverseBlinkActive);
    EXPECT_EQ (raw ("threshold"), -20.0f);
    EXPECT_EQ (e.thresholdKnob.getValue(), -20.0);
    for (auto* k : tenTextKnobs (e))
    {
        EXPECT_FALSE (k->previewTickVisible);
        EXPECT_FALSE (k->previewActive);
        EXPECT_EQ (k->previewColour, juce::Colours::transparentBlack);
    }
}

TEST_F (PresetPreview, DoubleClickAppliesThroughGesturesIntoTheActiveSlotAsOneUndoStep)
{
    ASSERT_TRUE (input.isAvailable());
    addPreset ("Tight Room", { { "threshold", -27.0 }, { "range", -36.0 }, { "hold", 20.0 }, { "detect", 4.0 },
                               { "reverse", true } });
    auto& e = openEditor();
    showRows (e, { "Tight Room" });
    set ("inputGain", 5.0f);
    e.handleSlotBClick(); // B is the active slot
    settleUndo (e);
    const auto undoBefore = e.undoHistory.size();

    std::vector<std::unique_ptr<ParameterRecorder>> recorders;
    for (auto* id : presetIds)
        recorders.push_back (std::make_unique<ParameterRecorder> (*processor().apvts.getParameter (id)));

    // The first click previews and hides the tree; shown again at once, the second click is
    // the double click.
    LogCapture log;
    const auto at = rowCentre (e, "Tight Room");
    // A person's double click, with room for a loaded machine between the two clicks: the
    // preview the first click starts takes seconds in the sanitizer build beside other tests.
    // (Only clicks within a few pixels of each other count together, so the clicks before these
    // two are no part of it.) The second is a tap, whose release no busy message loop delays.
    constexpr int loadedMachineMs = 10000;
    const auto usualTimeout = juce::MouseEvent::getDoubleClickTimeout();
    juce::MouseEvent::setDoubleClickTimeout (loadedMachineMs);
    const juce::ScopeGuard restoreTimeout { [usualTimeout] { juce::MouseEvent::setDoubleClickTimeout (usualTimeout); } };
    input.click (e, at);
    ASSERT_TRUE (pumpUntil ([&] { return ! e.presetTree.isVisible(); }, loadedMachineMs));
    e.presetTree.setVisible (true);
    input.tap (e, at);
    ASSERT_TRUE (pumpUntil ([&] { return log.contains ("Loaded preset from preview: Tight Room"); }, loadedMachineMs));
    settleUndo (e);

    EXPECT_FALSE (e.isPreviewMode);
    EXPECT_EQ (e.presetDropdown.getText(), "Current: Tight Room");
    for (size_t i = 0; i < recorders.size(); ++i)
        EXPECT_TRUE (onlyWholeGestures (recorders[i]->events)) << presetIds[i] << ": " << recorders[i]->summary();
    EXPECT_EQ (recorders[0]->summary(), "begin value end");
    EXPECT_EQ (e.undoHistory.size(), undoBefore + 1);

    const std::pair<const char*, float> expected[] = { { "threshold", -27.0f }, { "range", -36.0f }, { "hold", 20.0f },
                                                       { "release", 50.0f },    { "detect", 4.0f },   { "reverse", 1.0f },
                                                       { "inputGain", 0.0f } }; // missing: as a user preset load
    juce::MemoryBlock session;
    processor().getStateInformation (session);
    ProcessorHarness reopened;
    reopened.processor().setStateInformation (session.getData(), (int) session.getSize());
    for (const auto& [id, value] : expected)
    {
        EXPECT_EQ (raw (id), value) << id;
        EXPECT_EQ (reopened.get (id), value) << id;
    }
    EXPECT_TRUE (processor().reverseMode.load());
    EXPECT_TRUE (e.reverseButton.getToggleState());
    EXPECT_EQ (e.thresholdKnob.getValue(), -27.0);

    const auto slotB = processor().abSlots.copySlotForRecall (ABSlotStore::Slot::B);
    EXPECT_EQ ((float) slotB.getProperty ("threshold"), -27.0f);
    EXPECT_EQ ((float) slotB.getProperty ("detect"), 4.0f);
}

TEST_F (PresetPreview, ClosingTheEditorWhileAPreviewBlinksIsClean)
{
    ASSERT_TRUE (input.isAvailable());
    addPreset ("Blink Close", { { "reverse", true } });
    auto& e = openEditor();
    showRows (e, { "Blink Close" });
    // Caught as the click starts the blink, before the editor's next tick: then made to look as a
    // message thread too busy to step within the blink's two seconds finds it. It still lights
    // once, and the editor closes while it does.
    input.click (e, rowCentre (e, "Blink Close"));
    ASSERT_TRUE (pumpUntil ([&] { return e.reverseBlinkActive; }, hungRunMs));
    e.reverseBlinkStartMs -= 60000;
    ASSERT_TRUE (pumpUntil ([&] { return e.reverseBlinkOn; }, hungRunMs));
    ASSERT_TRUE (e.reverseBlinkActive);
    open.reset();
    pumpMessages (300);
}

//==============================================================================
using PreviewTrace = PresetPreview;

TEST_F (PreviewTrace, TheThresholdSetsEveryPointOfTheTrace)
{
    auto& e = openEditor();
    ASSERT_NE (e.waveform, nullptr);
    const auto trace = [&e] { return e.waveform->copyTraces().faderTrace; };

    // Nothing previewed yet: nothing is computed, nothing logged.
    {
        LogCapture log;
        const auto before = trace();
        e.updateFaderGraphFromPreviewParameters();
        EXPECT_EQ (trace(), before);
        EXPECT_TRUE (log.lines().isEmpty());
    }

    struct Case
    {
        const char* what;
        juce::var threshold;
        float gain;
    };
    const Case cases[] = {
        { "missing", juce::var(), 0.1f },      { "-20 dB", -20.0, 0.1f },      { "0 dB", 0.0, 1.0f },
        { "-100 dB", -100.0, 0.0f },           { "-130 dB", -130.0, 0.0f },   { "text -6", "-6.0", 0.50118723f },
        { "text not a number", "loud", 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::ValueTree preset ("PRESET");
        preset.setProperty ("range", -60.0, nullptr); // takes no part in the trace
        if (! c.threshold.isVoid())
            preset.setProperty ("threshold", c.threshold, nullptr);
        e.previewState = preset;
        LogCapture log;
        e.updateFaderGraphFromPreviewParameters();
        const auto points = trace();
        ASSERT_EQ (points.size(), 2000u);
        EXPECT_TRUE (std::all_of (points.begin(), points.end(), [&c] (float p) { return std::abs (p - c.gain) < 1e-6f; }));
        EXPECT_EQ (log.lines().size(), 1);
        EXPECT_TRUE (log.lines()[0].contains ("range=-60dB"));
    }
}

TEST_F (PreviewTrace, TheLiveGraphBuildsTheSameTraceFromTheParameters)
{
    auto& e = openEditor();
    for (const auto& [threshold, gain] : { std::pair { 0.0f, 1.0f }, { -20.0f, 0.1f }, { -60.0f, 0.001f } })
    {
        set ("threshold", threshold);
        e.updateFaderGraphFromParameters();
        const auto points = e.waveform->copyTraces().faderTrace;
        ASSERT_EQ (points.size(), 2000u);
        EXPECT_TRUE (std::all_of (points.begin(), points.end(), [g = gain] (float p) { return std::abs (p - g) < 1e-6f; }))
            << threshold;
    }
}

//==============================================================================
using KnobPreview = PresetPreview;

TEST_F (KnobPreview, TicksFollowThePreviewTreeAndTheGainKnobsTheirLiveValues)
{
    auto& e = openEditor();
    set ("inputGain", -3.5f);
    set ("outputGain", 6.0f);
    pumpMessages (30);
    const auto eleven = std::vector<KnobWithMeter*> { &e.thresholdKnob, &e.rangeKnob, &e.attackKnob, &e.holdKnob,
                                                      &e.rel1Knob,      &e.curveKnob, &e.kneeKnob,   &e.hysteresisKnob,
                                                      &e.accentKnob,    &e.actGainKnob, &e.detectionSwitch };
    const auto ten = tenTextKnobs (e);
    const juce::Colour blue (0xff4a90e2);

    // No valid tree: previewing, blue, but no tick and no value moved.
    for (auto* k : ten)
        k->previewValue = 123.0;
    {
        LogCapture log;
        e.previewState = {};
        e.updateKnobsPreviewMode (true);
        for (auto* k : eleven)
            EXPECT_TRUE (k->previewActive);
        for (auto* k : ten)
        {
            EXPECT_TRUE (k->previewActive);
            EXPECT_EQ (k->previewColour, blue);
            EXPECT_FALSE (k->previewTickVisible);
            EXPECT_EQ (k->previewValue, 123.0);
        }
        EXPECT_TRUE (log.lines().isEmpty());
    }

    // Missing knee and release take the preview's -3 and 50; 0.1 is kept in single precision.
    juce::ValueTree preset ("PRESET");
    preset.setProperty ("threshold", "-18.5", nullptr);
    preset.setProperty ("curve", 0.1, nullptr);
    preset.setProperty ("range", -40.0, nullptr);
    // A damaged value that is no number shows the default, never a "nan" knob.
    preset.setProperty ("hysteresis", std::numeric_limits<double>::quiet_NaN(), nullptr);
    e.previewState = preset;
    {
        LogCapture log;
        e.updateKnobsPreviewMode (true);
        const std::pair<KnobWithMeter*, double> ticks[] = {
            { &e.thresholdKnob, -18.5 }, { &e.rangeKnob, -40.0 }, { &e.attackKnob, 1.0 },    { &e.holdKnob, 50.0 },
            { &e.rel1Knob, 50.0 },       { &e.curveKnob, (double) 0.1f }, { &e.kneeKnob, -3.0 }, { &e.hysteresisKnob, 0.0 },
            { &e.inputGainKnob, -3.5 },  { &e.outputGainKnob, 6.0 },
        };
        for (const auto& [k, value] : ticks)
        {
            EXPECT_EQ (k->previewValue, value) << k->getName();
            EXPECT_TRUE (k->previewTickVisible) << k->getName();
            EXPECT_EQ (k->previewColour, blue);
        }
        EXPECT_TRUE (log.contains ("Preview values - Threshold: -18.5, Range: -40, Attack: 1, Hold: 50, Release: 50, "
                                   "Curve: 0.1, Knee: -3, Hysteresis: 0"));
        EXPECT_TRUE (log.contains ("Set preview values - Threshold: -18.5, Range: -40, Attack: 1, Hold: 50, Release: 50, "
                                   "Curve: 0.1, Knee: -3, Hysteresis: 0"));
    }

    // Off: ticks and colour cleared, the values kept.
    e.updateKnobsPreviewMode (false);
    for (auto* k : eleven)
        EXPECT_FALSE (k->previewActive);
    for (auto* k : ten)
    {
        EXPECT_FALSE (k->previewTickVisible);
        EXPECT_EQ (k->previewColour, juce::Colours::transparentBlack);
    }
    EXPECT_EQ (e.thresholdKnob.previewValue, -18.5);
    EXPECT_EQ (e.curveKnob.previewValue, (double) 0.1f);
}

//==============================================================================
using PresetPreviewLooks = PresetPreview;

TEST_F (PresetPreviewLooks, TreePreviewTicksAndOrangeReverse)
{
    ASSERT_TRUE (input.isAvailable());
    addPreset ("Looks Yes", { { "threshold", -36.0 }, { "range", -30.0 }, { "attack", 20.0 }, { "hold", 200.0 },
                              { "release", 400.0 }, { "knee", 4.0 }, { "reverse", "yes" } });
    auto& e = openEditor();
    set ("threshold", -10.0f);
    set ("range", -80.0f);
    pumpMessages (50);

    if (e.presetTreeRoot == nullptr)
        showRows (e, {});
    showTree (e);
    EXPECT_TRUE (writePng (renderComponent (e), "preset-bar/tree-root.png"));

    showRows (e, { "Looks Yes" });
    holdPreviewClock (e);
    clickRow (e, "Looks Yes");
    EXPECT_TRUE (e.thresholdKnob.showPreviewValue);
    releasePreviewClock();

    // The reverse button blinks for two seconds from the click: its orange picture first, while
    // it lasts (the ticks stay for the whole preview, however long a loaded machine draws).
    ASSERT_TRUE (pumpUntil ([&] { return e.reverseBlinkOn; }, hungRunMs));
    const auto around = e.getLocalArea (&e.reverseButton, e.reverseButton.getLocalBounds()).expanded (60, 20)
                            .getIntersection (e.getLocalBounds());
    const auto whole = renderComponent (e, 2.0f);
    EXPECT_TRUE (writePng (whole.getClippedImage (around * 2), "preset-bar/reverse-orange.png"));

    ASSERT_TRUE (e.isPreviewMode);
    EXPECT_TRUE (writePng (renderComponent (e), "preset-bar/preview-ticks.png"));
}
} // namespace

} // namespace preset_preview_tests
