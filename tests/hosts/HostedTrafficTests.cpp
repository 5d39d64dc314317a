// What a host hears of the shipped VST3's and LV2's parameters while a person uses the editor
// with real pointer and key events: each action gives each parameter it changes one begin,
// its values and one end, and an action that changes nothing tells the host nothing. The
// same for a host's own program change. JUCE's
// LV2 wrapper sends no gestures, so an LV2 host hears the values alone.
//
// And the pointer: a host that closes the editor while a knob is held leaves nothing pressed
// behind, so the reopened editor takes its first click.

#include "hosts/TestHostRun.h"
#include "helpers/DisplayLock.h"

#include <gtest/gtest.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace hosted_traffic_tests
{

namespace
{
using namespace quillmarsh::test;

// Where the controls sit in the editor's full layout (1000 x 600), in its own pixels: the
// knob row's slots 0, 2 and 3, the A-Gain mode button, the bottom bar, the preset bar's
// "next" and the middle of the waveform display.
constexpr const char* detectionSwitch = "50,533";
constexpr const char* thresholdKnob = "188,533";
constexpr const char* rangeKnob = "257,533";
constexpr const char* aGainModeButton = "762,556";
constexpr const char* advancedButton = "252,580";
constexpr const char* reverseButton = "328,580";
constexpr const char* nextPresetButton = "370,17";
constexpr const char* slotAButton = "125,17";
constexpr const char* slotBButton = "160,17";
constexpr const char* waveform = "500,250";
const juce::String thresholdDown = juce::String (thresholdKnob) + ",188,493";

// What an LV2 host hears of an action: its values, without gestures.
juce::String withoutGestures (const juce::String& events)
{
    auto tokens = juce::StringArray::fromTokens (events, " ", "");
    tokens.removeString ("begin");
    tokens.removeString ("end");
    tokens.removeDuplicates (false);
    return tokens.joinIntoString (" ");
}

juce::String describe (const std::map<juce::String, juce::String>& heard)
{
    juce::String text;
    for (const auto& [id, events] : heard)
        text << id << ": " << events << "; ";
    return text.isEmpty() ? juce::String ("nothing") : text;
}

class HostedTraffic : public ::testing::TestWithParam<HostedFormat>
{
protected:
    // The host's window and pointer events need the display to themselves.
    [[nodiscard]] TestHostRun open (const juce::String& name, const juce::StringArray& options)
    {
        const DisplayLock turn;
        juce::StringArray all { "--print-only", "--open-editor", "--log-traffic" };
        all.addArray (options);
        return runTestHost (GetParam(), all, freshTestFolder (name + "-" + formatArgument (GetParam())));
    }

    [[nodiscard]] juce::String expected (const juce::String& vst3Events) const
    {
        return GetParam() == HostedFormat::vst3 ? vst3Events : withoutGestures (vst3Events);
    }

    // One input of a session, and what the host must hear of it.
    struct Step
    {
        const char* what;
        juce::StringArray options;
        std::map<juce::String, juce::String> heard; // VST3's events; nothing else may be heard
    };

    [[nodiscard]] static juce::StringArray optionsOf (const std::vector<Step>& steps)
    {
        juce::StringArray options;
        for (const auto& step : steps)
            options.addArray (step.options);
        return options;
    }

    // The run's traffic after each step (numbered from 1) is exactly what the step's row says.
    void expectEachStepHeard (const TestHostRun& run, const std::vector<Step>& steps) const
    {
        int number = 0;
        for (const auto& step : steps)
        {
            const auto heard = run.heard (juce::String (++number));
            std::map<juce::String, juce::String> wanted;
            for (const auto& [id, events] : step.heard)
                wanted[id] = expected (events);
            EXPECT_EQ (heard, wanted) << step.what << ": heard " << describe (heard);
        }
    }
};

// One session, one input after another; the table gives what the host must hear of each.
TEST_P (HostedTraffic, EachInputKindGivesOneGesturePerChangedParameter)
{
    const std::vector<Step> steps {
        { "ADVANCED (a view of the editor's own)", { "--click", advancedButton }, {} },
        { "A-Gain mode button", { "--click", aGainModeButton }, {} },
        { "knob drag", { "--drag", juce::String (thresholdKnob) + ",188,493" }, { { "threshold", "begin value end" } } },
        { "knob wheel", { "--wheel", juce::String (thresholdKnob) + ",1" }, { { "threshold", "begin value end" } } },
        { "Ctrl+wheel on the waveform", { "--ctrl-wheel", juce::String (waveform) + ",-1" }, { { "timeWindow", "begin value end" } } },
        { "knob double click (opens the value box)", { "--double-click", rangeKnob }, {} },
        { "typing into the value box", { "--type", "-30" }, {} },
        { "Return in the value box", { "--key", "Return" }, { { "range", "begin value end" } } },
        { "Alt+click (reset to the default)", { "--alt-click", thresholdKnob }, { { "threshold", "begin value end" } } },
        { "Alt+click on a knob at its default", { "--alt-click", thresholdKnob }, {} },
        { "detection switch drag", { "--drag", juce::String (detectionSwitch) + ",50,420" }, { { "detect", "begin value end" } } },
        { "detection switch click without a move", { "--click", detectionSwitch }, {} },
        { "plain knob click", { "--click", thresholdKnob }, {} },
    };

    juce::StringArray options { "--set", "actGain=6.6" };
    options.addArray (optionsOf (steps));
    // Last, as its values are many: the next preset.
    options.addArray ({ "--click", nextPresetButton });

    const auto run = open ("hosted-traffic", options);
    ASSERT_TRUE (run.status.succeeded()) << run.summary();
    // (JUCE's LV2 wrapper reports every value with its first block, which here comes as the
    // editor opens.)
    if (GetParam() == HostedFormat::vst3)
    {
        EXPECT_TRUE (run.heard ("0").empty()) << "opening the editor: " << describe (run.heard ("0"));
    }

    expectEachStepHeard (run, steps);

    // The preset load: every parameter it changes in one whole gesture of its own; those it
    // leaves as they were (the next factory preset keeps these at their defaults) unheard.
    const auto load = run.heard (juce::String ((int) steps.size() + 1));
    EXPECT_FALSE (load.empty()) << "the next preset changes the gate";
    for (const auto& [id, events] : load)
        EXPECT_EQ (events, expected ("begin value end")) << "preset load, " << id;
    for (const auto* unchanged : { "knee", "hysteresis", "accent", "inputGain", "outputGain", "saturation", "reverse", "bypass" })
        EXPECT_EQ (load.count (unchanged), 0u) << "preset load, " << unchanged << ": " << describe (load);

    EXPECT_TRUE (run.heard ("close").empty()) << "closing the editor: " << describe (run.heard ("close"));
}

// A/B and paste write to the host only the values that differ from those running: a round of
// A/B with nothing changed is silent, and a THRESH move brought back by A or by a paste is
// the one value the host hears, once.
TEST_P (HostedTraffic, SlotSwitchesAndPasteWriteOnlyWhatChanges)
{
    const std::map<juce::String, juce::String> threshold { { "threshold", "begin value end" } };
    const std::vector<Step> steps {
        { "B (first visit)", { "--click", slotBButton }, {} },
        { "A (first visit)", { "--click", slotAButton }, {} },
        { "B", { "--click", slotBButton }, {} },
        { "A", { "--click", slotAButton }, {} },
        { "B again", { "--click", slotBButton }, {} },
        { "THRESH moved on B", { "--drag", thresholdDown }, threshold },
        { "A brings THRESH back", { "--click", slotAButton }, threshold },
        // A click that changes nothing gives the plug-in's window the keys, as a person's does.
        { "plain click on THRESH", { "--click", thresholdKnob }, {} },
        { "Ctrl+C", { "--key", "Control+c" }, {} },
        { "Return closes the copy's message", { "--key", "Return" }, {} },
        { "THRESH moved", { "--drag", thresholdDown }, threshold },
        { "plain click on THRESH again", { "--click", "188,493" }, {} },
        { "Ctrl+V brings THRESH back", { "--key", "Control+v" }, threshold },
    };

    const auto run = open ("hosted-slots-paste", optionsOf (steps));
    ASSERT_TRUE (run.status.succeeded()) << run.summary();

    expectEachStepHeard (run, steps);
    EXPECT_EQ (run.valueOf ("threshold"), -12.0f) << run.summary();
    EXPECT_EQ (run.valueOf ("timeWindow"), 1000.0f) << run.summary();
}

// The mode button swaps what the A-GAIN knob shows; "actGain" keeps the value the host knows.
TEST_P (HostedTraffic, AGainModeClicksWriteNothingToTheHost)
{
    const auto run = open ("hosted-again-mode", { "--set", "actGain=6.6", "--click", advancedButton, "--click", aGainModeButton,
                                                  "--click", aGainModeButton, "--click", aGainModeButton });
    ASSERT_TRUE (run.status.succeeded()) << run.summary();
    for (const auto* step : { "2", "3", "4" })
        EXPECT_TRUE (run.heard (step).empty()) << "mode click " << step << ": " << describe (run.heard (step));
    ASSERT_TRUE (run.valueOf ("actGain").has_value()) << run.summary();
    EXPECT_NEAR (*run.valueOf ("actGain"), 6.6f, 1.0e-4f);
}

// Held on a knob while the host closes the editor; let go; the reopened editor's first click
// on REVERSE switches it.
TEST_P (HostedTraffic, TheFirstClickAfterAClosedDragCounts)
{
    const auto run = open ("hosted-closed-drag", { "--press", thresholdKnob, "--move", "188,500", "--close-editor", "--release",
                                                   "--reopen-editor", "--click", reverseButton });
    ASSERT_TRUE (run.status.succeeded()) << run.summary();
    EXPECT_EQ (run.valueOf ("reverse"), 1.0f) << run.summary();
    // The drag's gesture ends with the editor, not later.
    const auto atClose = GetParam() == HostedFormat::vst3 ? std::map<juce::String, juce::String> { { "threshold", "end" } }
                                                          : std::map<juce::String, juce::String> {};
    EXPECT_EQ (run.heard ("3"), atClose) << describe (run.heard ("3"));
}

// A VST3 host's program change: the host hears of each value the program changes, and not a
// word about those it leaves as they are. ("Hard Gate" keeps hold, knee, hysteresis, accent,
// A-Gain, detect, the gains and reverse at a new instance's values.)
TEST (HostedProgramTraffic, AProgramChangeTouchesOnlyTheValuesItChanges)
{
    const auto run = runTestHost (HostedFormat::vst3, { "--print-only", "--log-traffic", "--program-name", "Hard Gate" },
                                  freshTestFolder ("hosted-program-traffic"));
    ASSERT_TRUE (run.status.succeeded()) << run.summary();

    // JUCE's VST3 wrapper passes on no gestures made inside a program change; whatever it
    // passes, each changed value comes with its new value, and a begun gesture ends.
    const auto heard = run.heard ("program");
    juce::StringArray ids;
    for (const auto& [id, events] : heard)
    {
        ids.add (id);
        EXPECT_TRUE (events.contains ("value")) << id << ": " << events;
        EXPECT_EQ (events.contains ("begin"), events.contains ("end")) << id << ": " << events;
    }
    ids.sort (false);
    EXPECT_EQ (ids, juce::StringArray ({ "attack", "curve", "range", "release", "threshold" })) << describe (heard);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedTraffic, ::testing::Values (HostedFormat::vst3, HostedFormat::lv2),
                          [] (const auto& test) { return formatArgument (test.param).toStdString(); });
} // namespace

} // namespace hosted_traffic_tests
