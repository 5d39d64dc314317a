// Two processes saving user presets into one user presets folder at the same moment, as two
// hosts with the plug-in open would: every preset saved is kept, each in a file of its own.

#include "helpers/TemporaryHome.h"

#include "platform/UserFolders.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <thread>

using namespace quillmarsh;
using namespace quillmarsh::test;

namespace
{
constexpr const char* childHomeVariable = "QUILLMARSH_PRESET_CHILD_HOME";
constexpr const char* childHalfVariable = "QUILLMARSH_PRESET_CHILD_HALF";
constexpr const char* startFileName = "start-saving";
constexpr int namesPerProcess = 60;

struct TestLibrary : PresetManager
{
    TestLibrary() : PresetManager (presets::compiledFactoryPresetXml()) {}
};

// Names that all map to one file name ("Race_x_y"), so that every save of either process
// competes for the same numbered file names. The first process takes the first half.
juce::StringArray raceNames()
{
    static const juce::String separators = " /\\:*?\"<>|_";
    juce::StringArray names;
    for (int i = 0; i < separators.length(); ++i)
        for (int j = 0; j < separators.length(); ++j)
            names.add ("Race" + juce::String::charToString (separators[i]) + "x" + juce::String::charToString (separators[j]) + "y");
    return names;
}

juce::StringArray namesOfHalf (int half)
{
    const auto all = raceNames();
    juce::StringArray names;
    for (int k = 0; k < namesPerProcess; ++k)
        names.add (all[half * namesPerProcess + k]);
    return names;
}

// Points this process's folders at the given home, as the parent process has them.
void useHome (const juce::File& home)
{
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
    ::unsetenv ("XDG_DOCUMENTS_DIR");
}
} // namespace

TEST (PresetTwoProcesses, SavingAtTheSameMomentKeepsEveryPreset)
{
    TemporaryHome::wipe();
    const auto home = TemporaryHome::root();
    const auto startFile = home.getChildFile (startFileName);
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);

    juce::ChildProcess children[2];
    ::setenv (childHomeVariable, home.getFullPathName().toRawUTF8(), 1);
    for (int half = 0; half < 2; ++half)
    {
        ::setenv (childHalfVariable, juce::String (half).toRawUTF8(), 1);
        ASSERT_TRUE (children[half].start (juce::StringArray { self.getFullPathName(), "--gtest_filter=PresetSaveChild.SavesItsHalf" },
                                           juce::ChildProcess::wantStdOut));
    }
    ::unsetenv (childHomeVariable);
    ::unsetenv (childHalfVariable);

    // Both wait for this file, so that their saves overlap.
    ASSERT_TRUE (startFile.create().wasOk());

    juce::String outputs[2];
    for (int half = 0; half < 2; ++half)
    {
        outputs[half] = children[half].readAllProcessOutput();
        ASSERT_TRUE (children[half].waitForProcessToFinish (120000)) << outputs[half];
        EXPECT_EQ (children[half].getExitCode(), 0u) << outputs[half];
        EXPECT_TRUE (outputs[half].contains ("saved " + juce::String (namesPerProcess))) << outputs[half];
    }

    TestLibrary library;
    const auto folder = UserFolders::userPresetsFolder();
    auto listed = library.scanPresetFiles (folder, false);
    auto expected = namesOfHalf (0);
    expected.addArray (namesOfHalf (1));
    listed.sort (false);
    expected.sort (false);
    EXPECT_EQ (listed, expected);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*.qmp"), 2 * namesPerProcess);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 2 * namesPerProcess)
        << "no temporary or empty claimed file is left";
}

// Runs only as a child of the test above, in the first process's home folder.
TEST (PresetSaveChild, SavesItsHalf)
{
    const char* home = std::getenv (childHomeVariable);
    const char* half = std::getenv (childHalfVariable);
    if (home == nullptr || half == nullptr)
        GTEST_SKIP() << "started by PresetTwoProcesses.SavingAtTheSameMomentKeepsEveryPreset";

    // The library's lines would only bury the result line.
    struct Silent : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    } silent;
    juce::Logger::setCurrentLogger (&silent);

    useHome (juce::File (juce::String (home)));
    TestLibrary library;
    const auto startFile = juce::File (juce::String (home)).getChildFile (startFileName);
    for (int waited = 0; ! startFile.exists() && waited < 30000; waited += 1)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    int saved = 0;
    for (const auto& name : namesOfHalf (juce::String (half).getIntValue()))
        if (library.savePresetToFile (name, juce::ValueTree ("STATE").setProperty ("threshold", -1.0, nullptr), {}))
            ++saved;
    std::cout << "saved " << saved << std::endl;
    juce::Logger::setCurrentLogger (nullptr);
}
