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

} // namespace lv2_report_tests
