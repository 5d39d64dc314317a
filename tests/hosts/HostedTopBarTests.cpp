// The shipped VST3's and LV2's editor in the test host: a real click on MINI reaches the
// host's view of "miniMode" and the state it saves, and the host's window follows the
// editor's mini size.

#include "hosts/TestHostRun.h"
#include "helpers/DisplayLock.h"

#include <gtest/gtest.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace hosted_top_bar_tests
{

namespace
{
using namespace quillmarsh::test;

// Whether this test host can open the plug-in's editor and click on it.
bool hostClicksOnTheEditor()
{
    const auto run = runTestHost (HostedFormat::vst3, { "--show-usage-only" }, freshTestFolder ("hosted-usage"));
    return run.errors.contains ("--click") || run.lines.joinIntoString ("\n").contains ("--click");
}

float valueOf (const TestHostRun& run, const juce::String& id)
{
    for (const auto& p : run.parameters())
        if (p.id == id)
            return p.value;
    ADD_FAILURE() << "no parameter " << id << "\n" << run.summary();
    return -1.0f;
}

class HostedTopBar : public ::testing::TestWithParam<HostedFormat>
{
};

TEST_P (HostedTopBar, AClickOnMiniReachesTheHostAndTheSavedState)
{
    if (! hostClicksOnTheEditor())
        GTEST_SKIP() << "this test host opens no editor";

    const DisplayLock turn;
    // MINI is the first button of the top row (10, 10, 50, 15).
    const auto run = runTestHost (GetParam(), { "--print-only", "--click", "35,17" },
                                  freshTestFolder ("hosted-editor-mini-" + formatArgument (GetParam())));
    ASSERT_TRUE (run.status.succeeded()) << run.summary();
    EXPECT_EQ (valueOf (run, "miniMode"), 1.0f) << run.summary();
    EXPECT_EQ (run.lineStartingWith ("editor after gestures "), "editor after gestures 1000x180");
    const auto restored = run.lineStartingWith ("restored miniMode ").fromLastOccurrenceOf (" ", false, false);
    EXPECT_EQ (restored.getFloatValue(), 1.0f) << run.summary();
    EXPECT_EQ (run.lineStartingWith ("state round trip:"), "state round trip: all 35 parameters match");
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedTopBar, ::testing::Values (HostedFormat::vst3, HostedFormat::lv2),
                          [] (const auto& test) { return formatArgument (test.param).toStdString(); });
} // namespace

} // namespace hosted_top_bar_tests
