// The shipped plug-ins' program lists and their robustness against damaged state, as a
// host sees them; and a host that holds a lock of its own around each call it makes into the
// plug-in and takes it again in each call the plug-in makes back, as Ardour does: a program
// chosen from its menu and a parameter it writes, with the editor open (which makes the host's
// thread the plug-in's message thread), return before the plug-in calls back.

#include "hosts/TestHostRun.h"
#include "helpers/DisplayLock.h"

#include "processor/PluginProcessor.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace shipped_program_tests
{

using namespace quillmarsh::test;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int channels = 2;

// Renders tone bursts (with a silent key connected) into the folder's "out.wav".
TestHostRun renderBursts (HostedFormat format, const juce::File& folder, const juce::StringArray& extraOptions)
{
    writeFloatWav (folder.getChildFile ("in.wav"), makeBursts (channels, 24000, sampleRate, 220.0, 0.4f, 40.0, 60.0), sampleRate);
    writeFloatWav (folder.getChildFile ("key.wav"), makeConstant (channels, 24000, 0.0f), sampleRate);

    juce::StringArray options { "--input", folder.getChildFile ("in.wav").getFullPathName(),
                                "--sidechain", folder.getChildFile ("key.wav").getFullPathName(),
                                "--output", folder.getChildFile ("out.wav").getFullPathName() };
    options.addArray (extraOptions);
    return runTestHost (format, options, folder);
}

juce::StringArray programLines (const TestHostRun& run)
{
    juce::StringArray result;
    for (const auto& line : run.lines)
        if (line.startsWith ("program "))
            result.add (line.fromFirstOccurrenceOf (" ", false, false).fromFirstOccurrenceOf (" ", false, false));
    return result;
}

float reported (const TestHostRun& run, const juce::String& id)
{
    for (const auto& p : run.parameters())
        if (p.id == id)
            return p.value;
    ADD_FAILURE() << "no parameter " << id;
    return 0.0f;
}

class ShippedPrograms : public ::testing::TestWithParam<HostedFormat>
{
};

constexpr float hostsThreshold = -25.0f;

// A program's value as the parameter holds it.
float programValue (const juce::String& program, const juce::String& id)
{
    juce::ValueTree preset;
    if (! PresetManager::getInstance().loadPreset (program, preset))
        ADD_FAILURE() << "no preset " << program;
    return PluginProcessor().apvts.getParameterRange (id).snapToLegalValue (preset.getProperty (id).toString().getFloatValue());
}

juce::String setting (const juce::String& id, float value) { return id + "=" + juce::String (value); }
} // namespace

TEST_P (ShippedPrograms, ListTheFactoryPresets)
{
    const auto run = renderBursts (GetParam(), freshTestFolder ("programs" + formatArgument (GetParam())), {});
    ASSERT_TRUE (run.status.succeeded()) << run.summary();

    auto names = programLines (run);
    auto expected = PresetManager::getInstance().getFactoryPresetNames();
    ASSERT_EQ (names.size(), 26) << run.summary();

    // A VST3 host shows them in the plug-in's order; JUCE's LV2 host lists the bundle's
    // presets in an order of its own (the bundle itself is checked for order elsewhere).
    if (GetParam() == HostedFormat::lv2)
    {
        names.sort (false);
        expected.sort (false);
    }
    else
    {
        EXPECT_EQ (names[0], "Default");
    }
    EXPECT_EQ (names, expected);
}

TEST_P (ShippedPrograms, LoadingAProgramChangesTheValuesTheSoundAndTheSavedState)
{
    const auto format = GetParam();
    const auto plainFolder = freshTestFolder ("plain" + formatArgument (format));
    const auto loadedFolder = freshTestFolder ("loaded" + formatArgument (format));
    const auto plain = renderBursts (format, plainFolder, {});
    const auto loaded = renderBursts (format, loadedFolder, { "--program-name", "Hard Gate" });
    ASSERT_TRUE (plain.status.succeeded()) << plain.summary();
    ASSERT_TRUE (loaded.status.succeeded()) << loaded.summary();

    // The host reads the program's values back, and a fresh instance restored from the state
    // saved after the load has every one of them.
    for (const char* id : { "threshold", "range", "attack", "release" })
        EXPECT_NEAR (reported (loaded, id), programValue ("Hard Gate", id), 1.0e-3f) << id;
    EXPECT_EQ (loaded.lineStartingWith ("state round trip:"), "state round trip: all 35 parameters match");

    EXPECT_NE (readWav (plainFolder.getChildFile ("out.wav"))[0], readWav (loadedFolder.getChildFile ("out.wav"))[0]);
}

TEST_P (ShippedPrograms, DamagedStatesNeverCrashThePlugin)
{
    const auto run = renderBursts (GetParam(), freshTestFolder ("fuzz" + formatArgument (GetParam())), { "--fuzz-state", "300" });
    ASSERT_TRUE (run.status.succeeded()) << run.summary();
    EXPECT_EQ (run.lineStartingWith ("state fuzz:"), "state fuzz: 300 damaged states survived");
}

TEST_P (ShippedPrograms, AMissingInputFileIsSaidAndFailsTheRun)
{
    const auto folder = freshTestFolder ("missing-input" + formatArgument (GetParam()));
    const auto missing = folder.getChildFile ("not-there.wav");
    const auto run = runTestHost (GetParam(), { "--input", missing.getFullPathName(), "--output",
                                                folder.getChildFile ("out.wav").getFullPathName() }, folder);
    EXPECT_TRUE (run.status.exited) << run.summary();
    EXPECT_EQ (run.status.code, 1) << run.summary();
    EXPECT_TRUE (run.errors.contains (missing.getFullPathName() + ": there is no such file")) << run.summary();
}

TEST_P (ShippedPrograms, ProgramsAndWritesUnderTheHostsLockReturnBeforeThePluginCallsBack)
{
    const auto hardGate = programValue ("Hard Gate", "threshold");
    const auto pianoRange = programValue ("Piano", "range");

    // Each program and write, then a wait until the host has heard what it brought.
    const juce::StringArray options {
        "--print-only", "--host-lock",
        "--host-program", "Hard Gate", "--await-value", setting ("threshold", hardGate),
        "--host-write", setting ("threshold", hostsThreshold), "--await-value", setting ("threshold", hostsThreshold),
        "--host-program", "Piano", "--await-value", setting ("range", pianoRange),
    };

    const auto run = [&] {
        const DisplayLock turn;
        return runTestHost (GetParam(), options, freshTestFolder ("host-lock-" + formatArgument (GetParam())));
    }();

    EXPECT_FALSE (run.errors.contains ("host call re-entered")) << run.summary();
    ASSERT_TRUE (run.status.succeeded()) << run.summary();
    EXPECT_EQ (run.valueOf ("range"), pianoRange) << run.summary();
    EXPECT_EQ (run.lineStartingWith ("state round trip:"), "state round trip: all 35 parameters match");
}

INSTANTIATE_TEST_SUITE_P (Formats, ShippedPrograms, ::testing::Values (HostedFormat::vst3, HostedFormat::lv2),
                          [] (const auto& test) { return formatArgument (test.param).toStdString(); });

} // namespace shipped_program_tests
