// The shipped LV2 in a small host of its own built on lilv, as hosts that are not built on
// JUCE load it: which values the plug-in reports through patch:Set when it starts, after a
// restore of its saved state, and while nothing changes.

#include "hosts/Lv2Host.h"

#include <gtest/gtest.h>

#include <string>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace lv2_report_tests
{

using namespace quillmarsh::test;

namespace
{
constexpr int numParameters = 35;

std::string propertyOf (const char* id)
{
    return std::string (QUILLMARSH_LV2_URI) + ":" + id;
}
} // namespace

TEST (Lv2Reports, EveryValueAtStartAndAfterEachRestoreNothingWhileNothingChanges)
{
    Lv2Host host;
    ASSERT_TRUE (host.isRunning()) << "the shipped LV2 did not load";

    // A host learns every value with the first block, the defaults among them.
    const auto atStart = host.runBlock();
    EXPECT_EQ ((int) atStart.size(), numParameters);
    EXPECT_FLOAT_EQ (atStart.count (propertyOf ("threshold")) ? atStart.at (propertyOf ("threshold")) : 0.0f, -12.0f);
    EXPECT_FLOAT_EQ (atStart.count (propertyOf ("timeWindow")) ? atStart.at (propertyOf ("timeWindow")) : 0.0f, 1000.0f);

    // The host's enabled port stays on: no block reports "bypass" again.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE (host.runBlock().empty()) << "block " << i;

    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE (host.saveAndRestoreState());
        const auto afterRestore = host.runBlock();
        EXPECT_EQ ((int) afterRestore.size(), numParameters) << "restore " << round;
        EXPECT_TRUE (host.runBlock().empty());
    }
}

// A host that asks by patch:Get (Ardour's generic editor, Qtractor after a preset or a reopened
// session) learns the current values, a value it set among them, and after a restore the
// restored ones, in a block where the plug-in had nothing of its own to report.
TEST (Lv2Reports, PatchGetIsAnsweredWithTheCurrentValues)
{
    Lv2Host host;
    ASSERT_TRUE (host.isRunning()) << "the shipped LV2 did not load";
    (void) host.runBlock();
    host.setParameter ("threshold", -30.0f);
    (void) host.runBlock();

    const auto value = [] (const std::map<std::string, float>& reported, const char* id)
    { return reported.count (propertyOf (id)) ? reported.at (propertyOf (id)) : 0.0f; };
    for (int round = 0; round < 2; ++round)
    {
        host.requestValues();
        const auto all = host.runBlock();
        EXPECT_EQ ((int) all.size(), numParameters) << "round " << round;
        EXPECT_FLOAT_EQ (value (all, "threshold"), -30.0f) << "round " << round;
        EXPECT_FLOAT_EQ (value (all, "timeWindow"), 1000.0f) << "round " << round;

        host.requestValues ("hold");
        const auto one = host.runBlock();
        EXPECT_EQ ((int) one.size(), 1) << "round " << round;
        EXPECT_FLOAT_EQ (value (one, "hold"), 50.0f) << "round " << round;

        ASSERT_TRUE (host.saveAndRestoreState());
        (void) host.runBlock();
    }
}

} // namespace lv2_report_tests
