// The lock that saves of the preset library share across processes, with real processes in one
// home folder: a lock held elsewhere makes a save say "busy" within about a second; where the
// lock's file cannot be created the processes still share one lock; where the file system has
// no locks, saves go on unlocked; where this process may not read the folder the others lock,
// saves fail and name it; and what a killed save leaves behind does not push the next
// save of that name into another file.

#include "helpers/RecordingLogger.h"
#include "helpers/TemporaryHome.h"

#include "platform/UserFolders.h"
#include "presets/NewPresetManager.h"
#include "presets/NewPresetManagerFormat.h"
#include "presets/PresetManager.h"
#include "settings/GlobalSettings.h"
#include "util/AtomicFile.h"
#include "util/ProcessLock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <thread>
#include <vector>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace preset_lock_tests
{

using namespace quillmarsh;
using namespace quillmarsh::test;

namespace
{
constexpr const char* homeVariable = "QUILLMARSH_LOCK_CHILD_HOME";
constexpr const char* runtimeVariable = "QUILLMARSH_LOCK_CHILD_RUNTIME";
constexpr const char* numberVariable = "QUILLMARSH_LOCK_CHILD_NUMBER";
constexpr const char* meetingFolderName = "meeting";
constexpr const char* heldFileName = "locks-held";
constexpr const char* releaseFileName = "release-locks";
constexpr const char* startFileName = "start-saving";
constexpr const char* killedName = "Killed Midway";
constexpr int savingProcesses = 4;
constexpr int sharedNames = 20;
// Far beyond what any step here takes; only a broken test waits this long.
constexpr int childTimeoutMs = 60000;

struct TestLibrary : PresetManager
{
    TestLibrary() : PresetManager (presets::compiledFactoryPresetXml()) {}
};

juce::ValueTree values (double threshold)
{
    return juce::ValueTree ("CORE_PARAMETERS").setProperty ("threshold", threshold, nullptr);
}

// Starts this test program's `childTest` in `count` processes that share this home folder and
// this runtime folder, as two hosts of one user do.
struct Children
{
    Children (const char* childTest, int count) : processes ((size_t) count)
    {
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        ::setenv (homeVariable, TemporaryHome::root().getFullPathName().toRawUTF8(), 1);
        const char* runtime = std::getenv ("XDG_RUNTIME_DIR");
        ::setenv (runtimeVariable, runtime != nullptr ? runtime : TemporaryHome::root().getFullPathName().toRawUTF8(), 1);
        for (int n = 0; n < count; ++n)
        {
            ::setenv (numberVariable, juce::String (n).toRawUTF8(), 1);
            started = processes[(size_t) n].start (juce::StringArray { self.getFullPathName(), juce::String ("--gtest_filter=") + childTest },
                                                   juce::ChildProcess::wantStdOut)
                      && started;
        }
        ::unsetenv (homeVariable);
        ::unsetenv (runtimeVariable);
        ::unsetenv (numberVariable);
    }

    // Waits for each to end; what they printed, or empty when one failed.
    juce::StringArray finish()
    {
        juce::StringArray outputs;
        bool ok = true;
        for (auto& process : processes)
        {
            outputs.add (process.readAllProcessOutput());
            ok = process.waitForProcessToFinish (childTimeoutMs) && process.getExitCode() == 0 && ok;
        }
        EXPECT_TRUE (ok) << outputs.joinIntoString ("\n");
        return ok ? outputs : juce::StringArray();
    }

    std::vector<juce::ChildProcess> processes;
    bool started = true;
};

bool waitForFile (const juce::File& file)
{
    for (int waited = 0; ! file.exists() && waited < childTimeoutMs; ++waited)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    return file.exists();
}

// In a child: the parent's home and runtime folders, or false when not started as a child.
bool useParentsFolders()
{
    const char* home = std::getenv (homeVariable);
    const char* runtime = std::getenv (runtimeVariable);
    if (home == nullptr || runtime == nullptr)
        return false;
    const juce::String root (home);
    ::setenv ("HOME", home, 1);
    ::setenv ("XDG_CONFIG_HOME", (root + "/.config").toRawUTF8(), 1);
    ::setenv ("XDG_DATA_HOME", (root + "/.local/share").toRawUTF8(), 1);
    ::setenv ("XDG_CACHE_HOME", (root + "/.cache").toRawUTF8(), 1);
    ::setenv ("XDG_RUNTIME_DIR", runtime, 1);
    ::unsetenv ("XDG_DOCUMENTS_DIR");
    return true;
}

juce::File inHome (const char* name)
{
    return juce::File (juce::String (std::getenv ("HOME"))).getChildFile (name);
}

// In a child: waits until every saving process has come to the same step, so that their
// saves of one name start at the same moment.
void meetTheOthersAt (int step)
{
    const auto folder = inHome (meetingFolderName);
    const auto pattern = juce::String (step) + "-*";
    ASSERT_TRUE (folder.getChildFile (juce::String (step) + "-" + juce::String (std::getenv (numberVariable))).create().wasOk());
    for (int waited = 0; folder.getNumberOfChildFiles (juce::File::findFiles, pattern) < savingProcesses && waited < childTimeoutMs; ++waited)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

juce::File userFolderLock()
{
    return ProcessLock::lockFileFor (UserFolders::userPresetsFolder());
}

// Every file in the user presets folder.
juce::StringArray filesInUserFolder()
{
    juce::StringArray names;
    for (const auto& file : UserFolders::userPresetsFolder().findChildFiles (juce::File::findFiles, false, "*"))
        names.add (file.getFileName());
    names.sort (false);
    return names;
}

// The library's lines would only bury a child's result line.
struct SilentLog : juce::Logger
{
    SilentLog() { juce::Logger::setCurrentLogger (this); }
    ~SilentLog() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String&) override {}
};

struct RestoreCalls
{
    ~RestoreCalls()
    {
        ProcessLock::setOpenCallForTesting ({});
        ProcessLock::setLockCallForTesting ({});
    }
};
} // namespace

TEST (PresetLibraryLock, ALockHeldByAnotherProcessIsReportedBusyWithinAboutASecond)
{
    TemporaryHome::wipe();
    TestLibrary library;
    ASSERT_TRUE (library.savePreset ("Before", values (-10.0)));
    Children holder ("PresetSaveChild.HoldsTheLibraryLocks", 1);
    ASSERT_TRUE (holder.started);
    ASSERT_TRUE (waitForFile (TemporaryHome::root().getChildFile (heldFileName)));

    struct Case
    {
        const char* what;
        std::function<bool()> save;
    };
    const Case cases[] = {
        { "a user preset file", [&library] { return library.savePresetToFile ("Locked Out", values (-20.0), {}); } },
        { "the list file", [&library] { return library.savePreset ("Locked Out", values (-20.0)); } },
    };
    // The message thread waits about a second; this bound only tells that from ten.
    constexpr double boundMs = 3000.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_FALSE (c.save());
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, boundMs);
        EXPECT_EQ (library.lastSaveProblem(), presets::SaveProblem::busy);
    }
    EXPECT_TRUE (filesInUserFolder().isEmpty()) << filesInUserFolder().joinIntoString (", ");

    ASSERT_TRUE (TemporaryHome::root().getChildFile (releaseFileName).create().wasOk());
    ASSERT_FALSE (holder.finish().isEmpty());
    EXPECT_TRUE (library.savePresetToFile ("Locked Out", values (-20.0), {}));
    EXPECT_TRUE (library.savePreset ("Locked Out", values (-20.0)));
}

// Runs only as a child of the test above: holds both locks until told to let go.
TEST (PresetSaveChild, HoldsTheLibraryLocks)
{
    if (! useParentsFolders())
        GTEST_SKIP() << "started by PresetLibraryLock.ALockHeldByAnotherProcessIsReportedBusyWithinAboutASecond";

    const SilentLog silent;
    TestLibrary library;
    const ProcessLock files (userFolderLock(), 0);
    const ProcessLock list (ProcessLock::lockFileFor (library.getPresetFile()), 0);
    ASSERT_TRUE (files.isHeld() && list.isHeld());
    ASSERT_TRUE (inHome (heldFileName).create().wasOk());
    ASSERT_TRUE (waitForFile (inHome (releaseFileName)));
}

TEST (PresetLibraryLock, WithoutFileLocksSavesGoOnUnlockedAndTheLogSaysSoOnce)
{
    // NFS without its lock service, and file systems that have no locks at all.
    for (const int failure : { ENOLCK, EOPNOTSUPP })
    {
        SCOPED_TRACE (failure);
        TemporaryHome::wipe();
        const RestoreCalls restore;
        ProcessLock::setLockCallForTesting ([failure] (int, int) {
            errno = failure;
            return -1;
        });
        RecordingLogger log;
        TestLibrary library;

        EXPECT_TRUE (library.savePresetToFile ("Unlocked", values (-30.0), {}));
        EXPECT_TRUE (library.savePresetToFile ("Unlocked", values (-31.0), {}));
        EXPECT_TRUE (library.savePreset ("Listed", values (-32.0)));
        EXPECT_TRUE (library.deletePreset ("Listed"));
        EXPECT_EQ (library.lastSaveProblem(), presets::SaveProblem::none);

        EXPECT_EQ (filesInUserFolder().joinIntoString (", "), "Unlocked.qmp");
        juce::ValueTree loaded;
        ASSERT_TRUE (library.loadPresetFromFile (library.findUserPresetFile ("Unlocked"), loaded));
        EXPECT_EQ ((double) loaded.getProperty ("threshold"), -31.0);
        EXPECT_EQ (log.countStartingWith ("Shared files are saved without a lock: "), 1) << log.lines.joinIntoString ("\n");
    }
}

// A folder of shared files that this process may not read, while others may and lock it: every
// save there fails, the log names the folder, and the file stays as it was.
TEST (PresetLibraryLock, WhereThisProcessMayNotReadTheFolderOthersLockTheSaveFailsNamingIt)
{
    struct Case
    {
        const char* what;
        std::function<juce::File()> shared; // what the lock is for
        std::function<juce::File()> file; // what the save writes
        std::function<bool()> save;
    };
    TestLibrary library;
    const auto sameFile = [] { return juce::File(); };
    const Case cases[] = {
        { "a user preset file", [] { return UserFolders::userPresetsFolder(); },
          [] { return UserFolders::userPresetsFolder().getChildFile ("Refused.qmp"); },
          [&library] { return library.savePresetToFile ("Refused", values (-20.0), {}); } },
        { "the list file", sameFile, [&library] { return library.getPresetFile(); },
          [&library] { return library.savePreset ("Refused", values (-20.0)); } },
        { "the settings file", sameFile, [] { return GlobalSettings::makeOptions().getDefaultFile(); },
          [] {
              GlobalSettings settings;
              settings.propertiesFile->setValue ("refused", 1);
              return settings.propertiesFile->writeChanges();
          } },
        { "the second store", sameFile, [] { return NewPresetManager().getUserPresetsFile(); },
          [] {
              juce::ValueTree preset (newpresets::presetType);
              preset.setProperty (newpresets::nameProperty, "Refused", nullptr);
              preset.setProperty (newpresets::categoryProperty, "User", nullptr);
              return NewPresetManager().saveUserPreset (preset);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TemporaryHome::wipe();
        const auto file = c.file();
        const auto shared = c.shared() != juce::File() ? c.shared() : file;
        const auto folder = ProcessLock::lockFileFor (shared).getParentDirectory();
        ASSERT_TRUE (shared.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        const RestoreCalls restore;
        ProcessLock::setOpenCallForTesting ([folder] (const char* path, int flags, mode_t mode) {
            if (juce::File (juce::String::fromUTF8 (path)) == folder)
            {
                errno = EACCES;
                return -1;
            }
            return ::open (path, flags, mode);
        });
        RecordingLogger log;

        EXPECT_FALSE (c.save());
        EXPECT_NE (library.lastSaveProblem(), presets::SaveProblem::busy);
        EXPECT_FALSE (file.exists());
        EXPECT_TRUE (log.lines.joinIntoString ("\n").contains (folder.getFullPathName() + ": Permission denied"))
            << log.lines.joinIntoString ("\n");
    }
}

// Where no process of the user can create the lock's file (a read-only folder, or a lock file
// of another user), several saving the same new names at once still end with one file a name.
TEST (PresetLibraryLock, WhereTheLockFileCannotBeCreatedProcessesStillShareOneLock)
{
    TemporaryHome::wipe();
    // Made here: children making it at once would race, and the one that lost could not meet.
    ASSERT_TRUE (TemporaryHome::root().getChildFile (meetingFolderName).createDirectory().wasOk());
    Children children ("PresetSaveChild.SavesSharedNamesWithoutItsLockFile", savingProcesses);
    ASSERT_TRUE (children.started);
    ASSERT_TRUE (TemporaryHome::root().getChildFile (startFileName).create().wasOk());
    const auto outputs = children.finish();
    ASSERT_EQ (outputs.size(), savingProcesses);
    // Each save is saved or reported busy: a process held up past the lock's wait (a loaded
    // machine) reports it, and the name is then another process's to save.
    for (const auto& output : outputs)
    {
        const auto counts = output.fromFirstOccurrenceOf ("saved ", false, false).upToFirstOccurrenceOf ("\n", false, false);
        const auto saved = counts.upToFirstOccurrenceOf (" busy ", false, false).getIntValue();
        const auto busy = counts.fromFirstOccurrenceOf (" busy ", false, false).getIntValue();
        EXPECT_TRUE (counts.contains (" busy ") && saved + busy == sharedNames) << output;
    }

    juce::StringArray expected;
    for (int n = 0; n < sharedNames; ++n)
        expected.add ("Shared_" + juce::String (n) + ".qmp");
    expected.sort (false);
    EXPECT_EQ (filesInUserFolder().joinIntoString (", "), expected.joinIntoString (", ")) << "one file a name, nothing else";
    EXPECT_FALSE (userFolderLock().exists());
    for (const auto& perUser : ProcessLock::perUserLockFilesFor (userFolderLock()))
        EXPECT_TRUE (perUser.existsAsFile()) << perUser.getFullPathName();
}

// Runs only as a child of the test above, with the lock's own file refused.
TEST (PresetSaveChild, SavesSharedNamesWithoutItsLockFile)
{
    if (! useParentsFolders())
        GTEST_SKIP() << "started by PresetLibraryLock.WhereTheLockFileCannotBeCreatedProcessesStillShareOneLock";

    const SilentLog silent;
    const RestoreCalls restore;
    const auto refused = userFolderLock().getFullPathName();
    ProcessLock::setOpenCallForTesting ([refused] (const char* path, int flags, mode_t mode) {
        if (juce::String::fromUTF8 (path) == refused)
        {
            errno = EACCES;
            return -1;
        }
        return ::open (path, flags, mode);
    });
    TestLibrary library;
    ASSERT_TRUE (waitForFile (inHome (startFileName)));

    int saved = 0, busy = 0;
    for (int n = 0; n < sharedNames; ++n)
    {
        meetTheOthersAt (n);
        if (library.savePresetToFile ("Shared " + juce::String (n), values (-n), {}))
            ++saved;
        else if (library.lastSaveProblem() == presets::SaveProblem::busy)
            ++busy;
    }
    std::cout << "saved " << saved << " busy " << busy << std::endl;
}

// A save killed between writing its temporary file and renaming it leaves that file and the
// empty file that claimed the name. The next save of the name, in another process, writes the
// name's own file and removes the leftover; a temporary of another kind of file stays.
TEST (PresetLibraryLock, WhatAKilledSaveLeftBehindIsTakenOverByTheNextSave)
{
    TemporaryHome::wipe();
    Children killed ("PresetSaveChild.IsKilledWhileSaving", 1);
    ASSERT_TRUE (killed.started);
    ASSERT_FALSE (killed.finish().isEmpty());

    const auto folder = UserFolders::userPresetsFolder();
    const auto ownFile = folder.getChildFile (presets::fileNameFor (killedName) + presets::presetFileExtension);
    auto left = filesInUserFolder();
    ASSERT_EQ (left.size(), 2) << left.joinIntoString (", ");
    ASSERT_EQ (ownFile.getSize(), 0);
    const auto otherTemporary = folder.getChildFile (".favorites.txt.tmp-5eed");
    ASSERT_TRUE (otherTemporary.replaceWithText ("kept"));

    TestLibrary library;
    ASSERT_TRUE (library.savePresetToFile (killedName, values (-40.0), {}));
    EXPECT_EQ (filesInUserFolder().joinIntoString (", "), otherTemporary.getFileName() + ", " + ownFile.getFileName());
    juce::ValueTree loaded;
    ASSERT_TRUE (library.loadPresetFromFile (ownFile, loaded));
    EXPECT_EQ ((double) loaded.getProperty ("threshold"), -40.0);
}

// Runs only as a child of the test above: ends the process in the middle of a save.
TEST (PresetSaveChild, IsKilledWhileSaving)
{
    // Ending at once skips the removal of this process's own folders at exit.
    const char* runtime = std::getenv ("XDG_RUNTIME_DIR");
    const juce::File ownRuntime (juce::String (runtime != nullptr ? runtime : ""));
    if (! useParentsFolders())
        GTEST_SKIP() << "started by PresetLibraryLock.WhatAKilledSaveLeftBehindIsTakenOverByTheNextSave";

    const SilentLog silent;
    AtomicFile::setBeforeReplaceForTesting ([ownRuntime] (const juce::File&, const juce::File&) -> bool {
        TemporaryHome::root().deleteRecursively();
        if (ownRuntime != juce::File())
            ownRuntime.deleteRecursively();
        std::_Exit (0);
    });
    TestLibrary library;
    [[maybe_unused]] const bool saved = library.savePresetToFile (killedName, values (-1.0), {});
    std::_Exit (1); // the save was to end the process
}

} // namespace preset_lock_tests
