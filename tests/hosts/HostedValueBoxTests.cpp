// A knob's value box in the shipped VST3 and LV2 in the test host with a window manager (openbox)
// on the display: the value typed after a double-click and Return is the value the host hears,
// through one gesture, knob after knob and with the editor closed and opened again between.

#include "hosts/TestHostRun.h"
#include "helpers/DisplayLock.h"
#include "hosts/WindowManager.h"

#include <gtest/gtest.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace hosted_value_box_tests
{

namespace
{
using namespace quillmarsh::test;

// Where the knob row's slots 1 and 2 sit in the editor's full layout (1000 x 600), in its own pixels.
constexpr const char* thresholdKnob = "188,533";
constexpr const char* rangeKnob = "257,533";
// Long enough for a double-click's box to open; what the host hears is checked per step.
constexpr const char* stepSettleMs = "100";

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
} // namespace

class HostedValueBox : public ::testing::TestWithParam<HostedFormat>
{
};

TEST_P (HostedValueBox, TheValueTypedIntoAKnobsBoxIsSetUnderAWindowManagerInEveryOpen)
{
    const auto format = formatArgument (GetParam());
    const auto folder = freshTestFolder ("hosted-value-box-" + format);

    // Steps are numbered from 1 as the host logs them; the Return steps are the ones that set.
    juce::StringArray steps { "--print-only", "--open-editor", "--log-traffic", "--step-settle", stepSettleMs };
    std::vector<std::pair<int, juce::String>> returnSteps;
    int step = 0;
    for (size_t open = 0; open < opens.size(); ++open)
    {
        if (open > 0)
        {
            steps.add ("--reopen-editor");
            ++step;
        }
        for (const auto& entry : opens[open])
        {
            steps.addArray ({ "--double-click", entry.knob, "--type", entry.typed, "--key", "Return" });
            step += 3;
            returnSteps.emplace_back (step, entry.id);
        }
    }

    const DisplayLock turn;
    const WindowManager manager (folder);
    ASSERT_TRUE (manager.failure.isEmpty()) << manager.failure;
    const auto run = runTestHost (GetParam(), steps, folder);
    ASSERT_TRUE (run.status.succeeded()) << run.summary();

    // An LV2 host hears values only, no gestures.
    const juce::String oneChange = GetParam() == HostedFormat::vst3 ? "begin value end" : "value";
    for (const auto& [number, id] : returnSteps)
    {
        const std::map<juce::String, juce::String> wanted { { id, oneChange } };
        EXPECT_EQ (run.heard (juce::String (number)), wanted) << "Return of step " << number << " (" << id << ")";
    }
    for (const auto& entry : opens.back())
        EXPECT_EQ (run.valueOf (entry.id), juce::String (entry.typed).getFloatValue()) << entry.id;
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedValueBox, ::testing::Values (HostedFormat::vst3, HostedFormat::lv2),
                          [] (const auto& info) { return formatArgument (info.param).toStdString(); });

} // namespace hosted_value_box_tests
