// What the shipped VST3 and LV2 show a host: their parameters in layout order with their
// names and defaults, their saved state carried into a fresh instance, and the test host's
// own failure reporting.

#include "hosts/TestHostRun.h"

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace shipped_report_tests
{

using namespace quillmarsh::test;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int channels = 2;
constexpr float valueTolerance = 1.0e-4f;
constexpr int maximumNameLength = 1024;

// Renders one silent block with a connected key, so the parameter checks do not depend on
// how a format treats a disabled sidechain bus (the render tests cover that).
TestHostRun reportOf (HostedFormat format, const juce::String& name, const juce::StringArray& extraOptions)
{
    const auto folder = freshTestFolder (name);
    const auto silence = makeConstant (channels, blockSize, 0.0f);
    writeFloatWav (folder.getChildFile ("in.wav"), silence, sampleRate);
    writeFloatWav (folder.getChildFile ("key.wav"), silence, sampleRate);

    juce::StringArray options { "--input", folder.getChildFile ("in.wav").getFullPathName(),
                                "--sidechain", folder.getChildFile ("key.wav").getFullPathName(),
                                "--output", folder.getChildFile ("out.wav").getFullPathName() };
    options.addArray (extraOptions);
    return runTestHost (format, options, folder);
}

class ShippedReport : public ::testing::TestWithParam<HostedFormat>
{
protected:
    PluginProcessor reference; // the layout: IDs, names, ranges and defaults in host order
};

TEST_P (ShippedReport, ListsEveryParameterInLayoutOrderWithItsDefault)
{
    const auto run = reportOf (GetParam(), "defaults" + formatArgument (GetParam()), {});
    ASSERT_TRUE (run.status.succeeded()) << run.summary();

    const auto& expected = reference.getParameters();
    const auto listed = run.parameters();
    ASSERT_EQ ((int) listed.size(), expected.size());
    ASSERT_EQ (expected.size(), 35);

    for (int i = 0; i < expected.size(); ++i)
    {
        const auto* p = dynamic_cast<const juce::RangedAudioParameter*> (expected[i]);
        ASSERT_NE (p, nullptr);
        SCOPED_TRACE (p->getParameterID());
        EXPECT_EQ (listed[(size_t) i].index, i);
        EXPECT_EQ (listed[(size_t) i].id, p->getParameterID());
        EXPECT_EQ (listed[(size_t) i].name, p->getName (maximumNameLength));
        EXPECT_NEAR (listed[(size_t) i].value, p->convertFrom0to1 (p->getDefaultValue()), valueTolerance);
    }
    EXPECT_EQ (run.lineStartingWith ("state round trip:"), "state round trip: all 35 parameters match");
}

TEST_P (ShippedReport, CarriesChangedValuesIntoAFreshInstance)
{
    // One of each kind: float, snapped float, continuous cutoff, choice, bool, int.
    const std::pair<const char*, float> changes[] { { "threshold", -31.5f }, { "range", -40.0f },
                                                    { "sidechainHPFFreq", 1234.5f }, { "sidechainSource", 2.0f },
                                                    { "reverse", 1.0f }, { "timeWindow", 700.0f } };
    juce::StringArray options;
    for (const auto& [id, value] : changes)
        options.addArray ({ "--set", juce::String (id) + "=" + juce::String (value) });

    const auto run = reportOf (GetParam(), "changed" + formatArgument (GetParam()), options);
    ASSERT_TRUE (run.status.succeeded()) << run.summary();
    EXPECT_EQ (run.lineStartingWith ("state round trip:"), "state round trip: all 35 parameters match");

    const auto listed = run.parameters();
    for (const auto& [id, value] : changes)
    {
        const auto found = std::find_if (listed.begin(), listed.end(), [id = id] (const auto& p) { return p.id == id; });
        ASSERT_NE (found, listed.end()) << id;
        EXPECT_NEAR (found->value, value, valueTolerance * std::abs (value)) << id;
    }
}

TEST_P (ShippedReport, StateValueThatIsNoNumberLeavesTheRunningValue)
{
    const auto folder = freshTestFolder ("nan-state" + formatArgument (GetParam()));
    const auto stateFile = folder.getChildFile ("state.xml");
    ASSERT_TRUE (stateFile.replaceWithText (
        "<Parameters><PARAM id=\"threshold\" value=\"nan\"/><PARAM id=\"range\" value=\"-30\"/></Parameters>"));

    const auto run = runTestHost (GetParam(),
                                  { "--print-only", "--set", "threshold=-20", "--set", "range=-40", "--state-text",
                                    stateFile.getFullPathName() },
                                  folder);
    ASSERT_TRUE (run.status.succeeded()) << run.summary();
    EXPECT_EQ (run.lineStartingWith ("state text restored:"), "state text restored: state.xml");

    // The running value stays; the state saved afterwards restores it in a fresh instance.
    const auto listed = run.parameters();
    const auto valueOf = [&listed] (const char* id) {
        const auto found = std::find_if (listed.begin(), listed.end(), [id] (const auto& p) { return p.id == id; });
        return found != listed.end() ? found->value : std::numeric_limits<float>::quiet_NaN();
    };
    EXPECT_NEAR (valueOf ("threshold"), -20.0f, valueTolerance * 20.0f);
    EXPECT_NEAR (valueOf ("range"), -30.0f, valueTolerance * 30.0f);
    EXPECT_EQ (run.lineStartingWith ("state round trip:"), "state round trip: all 35 parameters match");
}

INSTANTIATE_TEST_SUITE_P (Formats, ShippedReport, ::testing::Values (HostedFormat::vst3, HostedFormat::lv2),
                          [] (const auto& test) { return formatArgument (test.param).toStdString(); });

// The test host must say when it could not do its job, or the tests above prove nothing.
struct FailureCase
{
    const char* name;
    HostedFormat format;
    std::vector<const char*> options;
    int exitCode;
    const char* message;
};

void PrintTo (const FailureCase& c, std::ostream* os) { *os << c.name; }

class TestHostFailure : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P (TestHostFailure, ExitsNonZeroWithAReason)
{
    const auto& c = GetParam();
    juce::StringArray options;
    for (const auto* o : c.options)
        options.add (o);

    const auto run = runTestHost (c.format, options, freshTestFolder (c.name));
    EXPECT_TRUE (run.status.exited) << run.summary();
    EXPECT_EQ (run.status.code, c.exitCode) << run.summary();
    EXPECT_TRUE (run.errors.contains (c.message)) << run.errors;
}

const FailureCase failureCases[] {
    { "UnknownParameter", HostedFormat::vst3, { "--print-only", "--set", "thresh=-10" }, 1, "unknown parameter ID \"thresh\"" },
    { "ValueOutOfRange", HostedFormat::vst3, { "--print-only", "--set", "range=6" }, 1, "outside the range of \"range\"" },
    { "NoSuchProgram", HostedFormat::vst3, { "--print-only", "--program", "26" }, 1, "there is no program 26" },
    { "DoubleOnLv2", HostedFormat::lv2, { "--print-only", "--double" }, 1, "does not offer double precision" },
    { "MissingOutput", HostedFormat::vst3, { "--input", "in.wav" }, 2, "--input and --output are required" },
};

INSTANTIATE_TEST_SUITE_P (Cases, TestHostFailure, ::testing::ValuesIn (failureCases),
                          [] (const auto& test) { return std::string (test.param.name); });
} // namespace

} // namespace shipped_report_tests
