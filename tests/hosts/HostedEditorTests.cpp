// The shipped VST3's own editor, opened by the test host on the display while audio runs and
// driven by real pointer events: opening it leaves the session alone, and a drag on the
// detection switch reaches the host and the state it saves.

#include "hosts/TestHostRun.h"
#include "helpers/DisplayLock.h"

#include <gtest/gtest.h>

namespace
{
using namespace quillmarsh::test;

float valueOf (const TestHostRun& run, const juce::String& id)
{
    for (const auto& p : run.parameters())
        if (p.id == id)
            return p.value;
    ADD_FAILURE() << "no parameter " << id << "\n" << run.summary();
    return -1.0f;
}

float restoredValueOf (const TestHostRun& run, const juce::String& id)
{
    return run.lineStartingWith ("restored " + id + " ").fromLastOccurrenceOf (" ", false, false).getFloatValue();
}

TEST (HostedEditor, OpeningItKeepsDetectAndReverse)
{
    const DisplayLock turn; // the host's window and pointer events need the display to themselves
    const auto run = runTestHost (HostedFormat::vst3,
                                  { "--print-only", "--set", "detect=3", "--set", "reverse=1", "--open-editor" },
                                  freshTestFolder ("hosted-editor-open"));
    ASSERT_TRUE (run.status.succeeded()) << run.summary();
    EXPECT_EQ (run.lineStartingWith ("editor "), "editor 1000x600");
    EXPECT_EQ (valueOf (run, "detect"), 3.0f);
    EXPECT_EQ (valueOf (run, "reverse"), 1.0f);
    EXPECT_EQ (valueOf (run, "advancedOnly"), 0.0f);
    EXPECT_EQ (restoredValueOf (run, "detect"), 3.0f);
    EXPECT_EQ (restoredValueOf (run, "reverse"), 1.0f);
    EXPECT_EQ (run.lineStartingWith ("state round trip:"), "state round trip: all 35 parameters match");
}

TEST (HostedEditor, ADragOnTheDetectionSwitchReachesTheHostAndTheSavedState)
{
    const DisplayLock turn;
    // ADVANCED first (the switch belongs to the advanced set), then the switch dragged upwards.
    const auto run = runTestHost (HostedFormat::vst3,
                                  { "--print-only", "--set", "detect=2", "--click", "252,580", "--drag", "50,530,50,420" },
                                  freshTestFolder ("hosted-editor-drag"));
    ASSERT_TRUE (run.status.succeeded()) << run.summary();
    const float detect = valueOf (run, "detect");
    EXPECT_GT (detect, 2.0f) << run.summary();
    EXPECT_EQ (restoredValueOf (run, "detect"), detect);
    EXPECT_EQ (run.lineStartingWith ("state round trip:"), "state round trip: all 35 parameters match");
}
} // namespace
