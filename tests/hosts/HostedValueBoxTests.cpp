// A knob's value box in the shipped VST3 and LV2 in the test host with a window manager (openbox)
// on the display: the value typed after a double-click and Return is the value the host hears,
// through one gesture, knob after knob and with the editor closed and opened again between, and
// keys typed at once after the double-click go into the box however long the manager holds it.

#include "hosts/TestHostRun.h"
#include "helpers/DisplayLock.h"
#include "hosts/WindowManager.h"

#include <gtest/gtest.h>

#include <map>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace hosted_value_box_tests
{

namespace
{
using namespace quillmarsh::test;

// Where the knob row's slots 1 and 2 sit in the editor's full layout (1000 x 600), in its own pixels.
constexpr const char* thresholdKnob = "188,533";
constexpr const char* rangeKnob = "257,533";
constexpr const char* attackKnob = "326,533";
constexpr const char* holdKnob = "533,533";
constexpr const char* releaseKnob = "602,533";
// A person's pace between steps; the keys wait for the box to open, as the window manager
// holds a click back while it handles it and keys typed meanwhile would overtake it.
constexpr const char* stepSettleMs = "100";
// What the plug-in logs as a knob's box opens.
constexpr const char* boxOpened = "Knob double-clicked: entering value input mode";

struct Entry
{
    const char* knob;
    const char* id;
    const char* typed;
};

// One editor open per row: each knob gets a value the one before did not have.
const std::vector<std::vector<Entry>> opens {
    { { thresholdKnob, "threshold", "-25" }, { rangeKnob, "range", "-30" } },
    { { rangeKnob, "range", "-45" }, { thresholdKnob, "threshold", "-31.5" } },
    { { thresholdKnob, "threshold", "-40" }, { rangeKnob, "range", "-20" } },
};

// What the host heard of one parameter, step after step, from its starting value: a value it
// already had is no change (an LV2 plug-in announces its values again when its editor opens).
[[nodiscard]] juce::String changesHeard (const TestHostRun& run, const juce::String& id, const juce::String& start)
{
    juce::StringArray events;
    auto current = "value=" + start;
    for (const auto& line : run.lines)
    {
        const auto fields = juce::StringArray::fromTokens (line, " ", "");
        if (fields.size() <= 3 || fields[0] != "heard" || fields[2] != id)
            continue;
        for (int i = 3; i < fields.size(); ++i)
        {
            if (fields[i] == current)
                continue;
            events.add (fields[i]);
            if (fields[i].startsWith ("value="))
                current = fields[i];
        }
    }
    return events.joinIntoString (" ");
}
} // namespace

class HostedValueBox : public ::testing::TestWithParam<HostedFormat>
{
};

TEST_P (HostedValueBox, TheValueTypedIntoAKnobsBoxIsSetUnderAWindowManagerInEveryOpen)
{
    const auto format = formatArgument (GetParam());
    const auto folder = freshTestFolder ("hosted-value-box-" + format);

    juce::StringArray steps { "--print-only", "--open-editor", "--log-traffic", "--step-settle", stepSettleMs };
    for (size_t open = 0; open < opens.size(); ++open)
    {
        if (open > 0)
            steps.add ("--reopen-editor");
        for (const auto& entry : opens[open])
            steps.addArray ({ "--double-click", entry.knob, "--await-log", boxOpened, "--type", entry.typed, "--key", "Return" });
    }

    const DisplayLock turn;
    const WindowManager manager (folder);
    ASSERT_TRUE (manager.failure.isEmpty()) << manager.failure;
    const auto run = runTestHost (GetParam(), steps, folder);
    ASSERT_TRUE (run.status.succeeded()) << run.summary();

    // Each Return is one change to the typed value, one gesture each (an LV2 host hears values
    // only); a busy host may hear it during the step after, so the whole run is read in order.
    for (const auto& [id, start] : std::map<juce::String, juce::String> { { "threshold", "-12" }, { "range", "0" } })
    {
        juce::StringArray wanted;
        for (const auto& open : opens)
            for (const auto& entry : open)
                if (id == entry.id)
                    wanted.add (GetParam() == HostedFormat::vst3 ? "begin value=" + juce::String (entry.typed) + " end"
                                                                 : "value=" + juce::String (entry.typed));
        EXPECT_EQ (changesHeard (run, id, start), wanted.joinIntoString (" ")) << run.summary();
    }
}

TEST_P (HostedValueBox, TheValueTypedAtOnceAfterADoubleClickFromAnotherWindowIsSetOnThatKnob)
{
    const auto format = formatArgument (GetParam());
    const auto folder = freshTestFolder ("hosted-value-box-elsewhere-" + format);

    // Each value as a person coming back from another window types it: the focus in a window of
    // the host's own, a double-click on the knob and the keys as soon as the box opens (keys
    // typed before the window manager has passed the click on have no box to go to). Each value
    // is heard before the next begins, so a late commit cannot pass for a lost one.
    const std::vector<Entry> entries { { thresholdKnob, "threshold", "-25" }, { rangeKnob, "range", "-30" },
                                       { thresholdKnob, "threshold", "-40" }, { rangeKnob, "range", "-45" },
                                       { thresholdKnob, "threshold", "-31.5" }, { rangeKnob, "range", "-20" },
                                       { thresholdKnob, "threshold", "-50" }, { rangeKnob, "range", "-35" } };
    juce::StringArray steps { "--print-only", "--open-editor", "--log-traffic", "--step-settle", "0" };
    for (const auto& entry : entries)
        steps.addArray ({ "--focus-elsewhere", "--double-click", entry.knob, "--await-log", boxOpened, "--type", entry.typed,
                          "--key", "Return", "--await-value", juce::String (entry.id) + "=" + entry.typed });

    const DisplayLock turn;
    const WindowManager manager (folder);
    ASSERT_TRUE (manager.failure.isEmpty()) << manager.failure;
    const auto run = runTestHost (GetParam(), steps, folder);
    ASSERT_TRUE (run.status.succeeded()) << run.summary();

    // Nothing else reached either knob: no old value committed, no value set on the other knob.
    for (const auto& [id, start] : std::map<juce::String, juce::String> { { "threshold", "-12" }, { "range", "0" } })
    {
        juce::StringArray wanted;
        for (const auto& entry : entries)
            if (id == entry.id)
                wanted.add (GetParam() == HostedFormat::vst3 ? "begin value=" + juce::String (entry.typed) + " end"
                                                             : "value=" + juce::String (entry.typed));
        EXPECT_EQ (changesHeard (run, id, start), wanted.joinIntoString (" ")) << run.summary();
    }
}

// Keys typed in the same moment as the double-click, with no wait for the box: the window
// manager holds each click back while it handles it and lets the keys through meanwhile. It is
// stopped for some of the values, as a busy machine keeps it from running, so that every key,
// Return and Escape included, reaches the editor before the click that opens the box.
TEST_P (HostedValueBox, KeysTypedAtOnceAfterTheDoubleClickGoIntoTheBoxHoweverLongTheClickIsHeld)
{
    const auto format = formatArgument (GetParam());
    const auto folder = freshTestFolder ("hosted-value-box-at-once-" + format);

    struct Typed
    {
        const char* knob;
        const char* id;
        const char* text;
        const char* key; // Return sets the value, Escape leaves it
        bool managerHeld;
    };
    const std::vector<Typed> typed { { holdKnob, "hold", "204", "Return", true },
                                     { releaseKnob, "release", "405", "Return", true },
                                     { thresholdKnob, "threshold", "-31.2", "Return", true },
                                     { holdKnob, "hold", "99", "Escape", true },
                                     { holdKnob, "hold", "104", "Return", true },
                                     { attackKnob, "attack", "3.3", "Return", false },
                                     { thresholdKnob, "threshold", "-44.5", "Return", false },
                                     { releaseKnob, "release", "205", "Return", false } };

    const DisplayLock turn;
    const WindowManager manager (folder);
    ASSERT_TRUE (manager.failure.isEmpty()) << manager.failure;
    const auto wm = juce::String (manager.processId());

    juce::StringArray steps { "--print-only", "--open-editor", "--log-traffic", "--step-settle", "0" };
    for (const auto& t : typed)
    {
        if (t.managerHeld)
            steps.addArray ({ "--stop-process", wm });
        steps.addArray ({ "--double-click", t.knob, "--type", t.text, "--key", t.key });
        if (t.managerHeld)
            steps.addArray ({ "--continue-process", wm });
        // The box has opened (and taken what was typed) before the next value begins.
        steps.addArray ({ "--await-log", boxOpened });
        if (juce::String (t.key) == "Return")
            steps.addArray ({ "--await-value", juce::String (t.id) + "=" + t.text });
    }
    const auto run = runTestHost (GetParam(), steps, folder);
    ASSERT_TRUE (run.status.succeeded()) << run.summary();

    // Each Return set its value on its own knob, each Escape nothing, and no key went elsewhere.
    for (const auto& [id, start] : std::map<juce::String, juce::String> {
             { "hold", "50" }, { "release", "50" }, { "threshold", "-12" }, { "attack", "1" } })
    {
        juce::StringArray wanted;
        for (const auto& t : typed)
            if (id == t.id && juce::String (t.key) == "Return")
                wanted.add (GetParam() == HostedFormat::vst3 ? "begin value=" + juce::String (t.text) + " end"
                                                             : "value=" + juce::String (t.text));
        EXPECT_EQ (changesHeard (run, id, start), wanted.joinIntoString (" ")) << id << "\n" << run.summary();
    }
}

namespace
{
// Rows typed with the window manager stopped, as a busy machine keeps it from running: each knob
// clicked with `click` and its value typed at once, Return after the row's last, then the manager
// goes on. Only each row's last value is set, as one change on its own knob; no box stays open.
void expectEachRowSetsOnlyItsLastValue (HostedFormat format, const char* click, const std::vector<std::vector<Entry>>& rows)
{
    const auto folder = freshTestFolder ("hosted-value-box-held" + juce::String (click) + "-" + formatArgument (format));

    const DisplayLock turn;
    const WindowManager manager (folder);
    ASSERT_TRUE (manager.failure.isEmpty()) << manager.failure;
    const auto wm = juce::String (manager.processId());

    juce::StringArray steps { "--print-only", "--open-editor", "--log-traffic", "--step-settle", "0" };
    for (const auto& row : rows)
    {
        steps.addArray ({ "--stop-process", wm });
        for (const auto& entry : row)
            steps.addArray ({ click, entry.knob, "--type", entry.typed });
        steps.addArray ({ "--key", "Return", "--continue-process", wm, "--await-value",
                          juce::String (row.back().id) + "=" + row.back().typed });
    }
    const auto run = runTestHost (format, steps, folder);
    ASSERT_TRUE (run.status.succeeded()) << run.summary();

    for (const auto& [id, start] : std::map<juce::String, juce::String> {
             { "hold", "50" }, { "release", "50" }, { "threshold", "-12" }, { "range", "0" }, { "attack", "1" } })
    {
        juce::StringArray wanted;
        for (const auto& row : rows)
            if (id == row.back().id)
                wanted.add (format == HostedFormat::vst3 ? "begin value=" + juce::String (row.back().typed) + " end"
                                                         : "value=" + juce::String (row.back().typed));
        EXPECT_EQ (changesHeard (run, id, start), wanted.joinIntoString (" ")) << id << "\n" << run.summary();
    }
    // The last box took its Return: no box is left open over a knob.
    EXPECT_FALSE (run.errors.contains ("Invalid value")) << run.summary();
}
} // namespace

// Several boxes in a row: every click reaches the editor after the keys typed behind it, so the
// box still open is offered the keys of the next one. Each key goes to the box its double-click
// opened, and a box left without Return sets nothing.
TEST_P (HostedValueBox, KeysTypedBehindTheNextDoubleClickGoIntoItsBoxNotTheOneOpenBefore)
{
    expectEachRowSetsOnlyItsLastValue (GetParam(), "--double-click",
                                       { { { holdKnob, "hold", "-5" }, { releaseKnob, "release", "235" } },
                                         { { attackKnob, "attack", "25" } },
                                         { { thresholdKnob, "threshold", "-20" }, { rangeKnob, "range", "-33" } },
                                         { { holdKnob, "hold", "104" }, { releaseKnob, "release", "205" } } });
}

// The third click of a quick run reaches the editor after its double-click has opened the box, and
// after the keys typed behind it: it leaves the box's text selected whole, so the keys replace it
// rather than land beside a caret that click put there, and it opens no second box over the knob.
TEST_P (HostedValueBox, AThirdClickHeldBackWithTheKeysLeavesTheBoxTextToBeReplaced)
{
    expectEachRowSetsOnlyItsLastValue (GetParam(), "--triple-click",
                                       { { { releaseKnob, "release", "235" } }, { { attackKnob, "attack", "25" } }, { { rangeKnob, "range", "-33" } } });
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedValueBox, ::testing::Values (HostedFormat::vst3, HostedFormat::lv2),
                          [] (const auto& info) { return formatArgument (info.param).toStdString(); });

} // namespace hosted_value_box_tests
