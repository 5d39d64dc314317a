// Several processes saving presets into one home folder at the same moment, as hosts with the
// plug-in open would: every preset saved is kept, each user preset in a file of its own, every
// list entry in the one list file, and a name saved by all of them in one file.

#include "helpers/TemporaryHome.h"
#include "helpers/PatientLock.h"

#include "platform/UserFolders.h"
#include "presets/PresetManager.h"
#include "util/ProcessLock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <thread>
#include <vector>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace preset_two_process_tests
{

using namespace quillmarsh;
using namespace quillmarsh::test;

namespace
{
constexpr const char* childHomeVariable = "QUILLMARSH_PRESET_CHILD_HOME";
constexpr const char* childHalfVariable = "QUILLMARSH_PRESET_CHILD_HALF";
constexpr const char* startFileName = "start-saving";
constexpr int namesPerProcess = 60;
constexpr const char* listChildVariable = "QUILLMARSH_LIST_CHILD";
constexpr int listProcesses = 4;
constexpr int listEntriesPerProcess = 75;
constexpr int sharedNames = 5;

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

juce::String listEntryName (int process, int entry)
{
    return "P" + juce::String (process) + " entry " + juce::String (entry);
}

juce::String sharedName (int n)
{
    return "Shared " + juce::String (n);
}

// Starts the child test in `count` processes in this process's home folder, each told its
// number; they all wait for the start file, so that their saves overlap.
struct Children
{
    Children (const char* filter, const char* numberVariable, int count) : processes ((size_t) count)
    {
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        ::setenv (childHomeVariable, TemporaryHome::root().getFullPathName().toRawUTF8(), 1);
        for (int n = 0; n < count; ++n)
        {
            ::setenv (numberVariable, juce::String (n).toRawUTF8(), 1);
            started = processes[(size_t) n].start (juce::StringArray { self.getFullPathName(), juce::String ("--gtest_filter=") + filter },
                                                   juce::ChildProcess::wantStdOut)
                      && started;
        }
        ::unsetenv (childHomeVariable);
        ::unsetenv (numberVariable);
    }

    // Lets them go and collects what each printed; empty when one failed.
    juce::StringArray run()
    {
        juce::StringArray outputs;
        if (! TemporaryHome::root().getChildFile (startFileName).create().wasOk())
            return {};
        for (auto& process : processes)
        {
            outputs.add (process.readAllProcessOutput());
            EXPECT_TRUE (process.waitForProcessToFinish (120000)) << outputs.joinIntoString ("\n");
            EXPECT_EQ (process.getExitCode(), 0u) << outputs.joinIntoString ("\n");
        }
        return outputs;
    }

    std::vector<juce::ChildProcess> processes;
    bool started = true;
};

// The library's lines would only bury a child's result line.
struct SilentLog : juce::Logger
{
    SilentLog() { juce::Logger::setCurrentLogger (this); }
    ~SilentLog() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String&) override {}
};

// Waits for the parent's start file.
void waitForStart (const juce::File& home)
{
    const auto startFile = home.getChildFile (startFileName);
    for (int waited = 0; ! startFile.exists() && waited < 30000; waited += 1)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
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

    const SilentLog silent;
    const PatientLock patient;

    useHome (juce::File (juce::String (home)));
    TestLibrary library;
    waitForStart (juce::File (juce::String (home)));

    int saved = 0;
    for (const auto& name : namesOfHalf (juce::String (half).getIntValue()))
        if (library.savePresetToFile (name, juce::ValueTree ("STATE").setProperty ("threshold", -1.0, nullptr), {}))
            ++saved;
    std::cout << "saved " << saved << std::endl;
}

// Four processes each add their own entries to the one list file and each save the same few
// new names as user presets, all at the same moment. No entry is lost, no good list is moved
// aside as unreadable, and each shared name ends in one file.
TEST (PresetManyProcesses, SavingAtTheSameMomentLosesNothing)
{
    TemporaryHome::wipe();
    Children children ("PresetSaveChild.SavesListEntriesAndSharedNames", listChildVariable, listProcesses);
    ASSERT_TRUE (children.started);
    const auto outputs = children.run();
    ASSERT_EQ (outputs.size(), listProcesses);
    for (const auto& output : outputs)
        EXPECT_TRUE (output.contains ("saved " + juce::String (listEntriesPerProcess + sharedNames))) << output;

    TestLibrary library;
    juce::ValueTree values;
    juce::StringArray lost;
    for (int p = 0; p < listProcesses; ++p)
        for (int i = 0; i < listEntriesPerProcess; ++i)
            if (! library.loadPreset (listEntryName (p, i), values))
                lost.add (listEntryName (p, i));
    EXPECT_TRUE (lost.isEmpty()) << lost.size() << " lost, among them " << lost[0];

    const auto listFolder = UserFolders::presetListFolder();
    EXPECT_EQ (listFolder.getNumberOfChildFiles (juce::File::findFiles, "presets.xml.*"), 0) << "nothing moved aside or copied";

    const auto folder = UserFolders::userPresetsFolder();
    auto names = library.scanPresetFiles (folder, false);
    names.sort (false);
    juce::StringArray expected;
    for (int n = 0; n < sharedNames; ++n)
        expected.add (sharedName (n));
    EXPECT_EQ (names, expected) << "one file for each name";
}

// Runs only as a child of the test above: its own list entries, then the shared names.
TEST (PresetSaveChild, SavesListEntriesAndSharedNames)
{
    const char* home = std::getenv (childHomeVariable);
    const char* number = std::getenv (listChildVariable);
    if (home == nullptr || number == nullptr)
        GTEST_SKIP() << "started by PresetManyProcesses.SavingAtTheSameMomentLosesNothing";

    const SilentLog silent;
    const PatientLock patient;

    useHome (juce::File (juce::String (home)));
    TestLibrary library;
    waitForStart (juce::File (juce::String (home)));

    const int process = juce::String (number).getIntValue();
    int saved = 0;
    for (int i = 0; i < listEntriesPerProcess; ++i)
    {
        juce::ValueTree state ("STATE");
        state.setProperty ("threshold", -(double) i, nullptr);
        saved += library.savePreset (listEntryName (process, i), state) ? 1 : 0;
        if (i % 15 == 0)
            for (int n = 0; n < sharedNames; ++n)
                if (i / 15 == n)
                    saved += library.savePresetToFile (sharedName (n), state, {}) ? 1 : 0;
    }
    std::cout << "saved " << saved << std::endl;
}

// Another program that keeps the library locked: a save waits a bounded time, then says the
// library is busy and writes nothing, then or later.
TEST (PresetManyProcesses, ALibraryKeptLockedElsewhereIsReportedBusy)
{
    TemporaryHome::wipe();
    TestLibrary library;
    ASSERT_TRUE (library.savePreset ("Before", juce::ValueTree ("STATE")));
    const auto listFile = library.getPresetFile();
    const auto before = listFile.loadFileAsString();

    // A wait shorter than the default is enough to show it.
    constexpr int shortWaitMs = 500;
    ProcessLock::setDefaultWaitForTesting (shortWaitMs);
    {
        const ProcessLock elsewhere (ProcessLock::lockFileFor (listFile), 0);
        ASSERT_TRUE (elsewhere.isHeld());
        EXPECT_FALSE (library.savePreset ("While Locked", juce::ValueTree ("STATE")));
        EXPECT_EQ (library.lastSaveProblem(), presets::SaveProblem::busy);
        EXPECT_EQ (listFile.loadFileAsString(), before);
    }
    ProcessLock::setDefaultWaitForTesting (0);

    // The save was reported as failed: the library does not hold it, and no later save writes it.
    juce::ValueTree values;
    EXPECT_FALSE (library.loadPreset ("While Locked", values));
    EXPECT_TRUE (library.savePreset ("After", juce::ValueTree ("STATE")));
    TestLibrary next;
    EXPECT_FALSE (next.loadPreset ("While Locked", values));
    EXPECT_TRUE (next.loadPreset ("After", values));
}

} // namespace preset_two_process_tests
