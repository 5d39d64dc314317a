// Hosts of one user that share one home folder but differ in their environment (a runtime
// folder set, unset or not writable, the home folder reached through a link) or that fail for
// a moment to open the lock's file, and hosts of root and of the user sharing the user's home
// where root made the lock files: saving list entries, settings and user presets at once and
// one after the other, every change a host reported as saved is on disk. Hosts saving into one
// new category folder at once all succeed, and what killed writes of the shared files left
// behind is cleaned up by the next write.

#include "helpers/OtherUser.h"
#include "helpers/PatientLock.h"
#include "helpers/RecordingLogger.h"
#include "helpers/SharedHomeChildren.h"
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
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <thread>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace preset_lock_places_tests
{

using namespace quillmarsh;
using namespace quillmarsh::test;
using namespace quillmarsh::test::shared_home;

namespace
{
// What each host saves. At once, enough that the hosts' saves overlap for a while; one after
// the other, a few show that each host finds and keeps what the one before it saved.
struct Saves
{
    int list, settings, presets;
};
constexpr Saves savesAtOnce { 24, 24, 8 };
constexpr Saves savesInTurn { 3, 3, 3 };
constexpr const char* atOnceName = "at-once";
constexpr const char* inTurnName = "in-turn";
// A child says it is ready to save: children started together start saving only when all are.
constexpr const char* readyPrefix = "ready-";

[[nodiscard]] const Saves& savesFor (bool atOnce)
{
    return atOnce ? savesAtOnce : savesInTurn;
}

constexpr const char* runtimeFolderName = "runtime";
constexpr const char* linkSuffix = "-link";

struct TestLibrary : PresetManager
{
    TestLibrary() : PresetManager (presets::compiledFactoryPresetXml()) {}
};

juce::ValueTree valuesWith (double threshold)
{
    return juce::ValueTree ("STATE").setProperty ("threshold", threshold, nullptr);
}

juce::String listName (const juce::String& host, int i)
{
    return "Host " + host + " " + juce::String (i);
}

juce::String settingsKey (const juce::String& host, int i)
{
    return "host" + host + "_" + juce::String (i);
}

// The home folder as another spelling of it: a link beside it.
juce::File linkTo (const juce::File& home)
{
    return home.getSiblingFile (home.getFileName() + linkSuffix);
}

struct RestoreCalls
{
    ~RestoreCalls()
    {
        ProcessLock::setOpenCallForTesting ({});
        AtomicFile::setBeforeReplaceForTesting ({});
    }
};

// In a child: the environment its role names. A role is "<environment> <lock> <host> <pace> [<uid>]",
// the environment one of runtime, no-runtime, unwritable-runtime, linked-home; the lock one of
// refused (this user may not open the lock files beside the shared files), flaky (opening them
// fails now and then for too many open files) or usable; the pace at-once or in-turn; with a
// uid, the host is that user's.
void takeRole (const juce::File& home, const juce::StringArray& role)
{
    if (role.size() > 4)
    {
        // Its own folders are removed now: as that user it could not remove them at exit.
        if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"))
            juce::File (juce::String (runtime)).deleteRecursively();
        TemporaryHome::root().deleteRecursively();
        ASSERT_TRUE (becomeUser ((uid_t) role[4].getIntValue())) << std::strerror (errno);
    }

    const auto& environment = role[0];
    const auto spelt = environment == "linked-home" ? linkTo (home) : home;
    useHome (spelt);
    ::setenv ("XDG_CACHE_HOME", spelt.getChildFile (".cache").getFullPathName().toRawUTF8(), 1);
    if (environment == "no-runtime")
        ::unsetenv ("XDG_RUNTIME_DIR");
    else if (environment == "unwritable-runtime")
        ::setenv ("XDG_RUNTIME_DIR", "/proc", 1); // there, and no process may make folders in it
    else
        ::setenv ("XDG_RUNTIME_DIR", home.getChildFile (runtimeFolderName).getFullPathName().toRawUTF8(), 1);

    // A lock file beside a shared file, as opposed to one in the user's own lock folders or
    // the shared file's folder.
    const auto besideTheFile = [] (const char* path, int flags) {
        return (flags & O_DIRECTORY) == 0 && juce::File (juce::String::fromUTF8 (path)).getParentDirectory().getFileName() != "locks";
    };
    const auto& lock = role[1];
    if (lock == "refused")
        ProcessLock::setOpenCallForTesting ([besideTheFile] (const char* path, int flags, mode_t mode) {
            if (besideTheFile (path, flags))
            {
                errno = EACCES;
                return -1;
            }
            return ::open (path, flags, mode);
        });
    else if (lock == "flaky")
        ProcessLock::setOpenCallForTesting ([besideTheFile, calls = std::make_shared<std::atomic<int>>()] (const char* path, int flags,
                                                                                                          mode_t mode) {
            if (besideTheFile (path, flags) && (++*calls % 2) == 1)
            {
                errno = EMFILE;
                return -1;
            }
            return ::open (path, flags, mode);
        });
}

// What the hosts' changes left out, counted from what a fresh process reads.
struct Lost
{
    int listEntries = 0;
    int settings = 0;
    juce::StringArray userFolder; // what the user presets folder holds besides one file a shared name
};

Lost lostChanges (const juce::StringArray& hosts, const Saves& saves)
{
    const SilentLog silent;
    Lost lost;
    TestLibrary library;
    GlobalSettings settings;
    juce::ValueTree values;
    for (const auto& host : hosts)
    {
        for (int i = 0; i < saves.list; ++i)
            lost.listEntries += library.loadPreset (listName (host, i), values) ? 0 : 1;
        for (int i = 0; i < saves.settings; ++i)
            lost.settings += settings.propertiesFile->containsKey (settingsKey (host, i)) ? 0 : 1;
    }

    juce::StringArray expected;
    for (int n = 0; n < saves.presets; ++n)
        expected.add (presets::fileNameFor ("Shared " + juce::String (n)) + presets::presetFileExtension);
    for (const auto& file : UserFolders::userPresetsFolder().findChildFiles (juce::File::findFiles, false, "*"))
        if (const auto index = expected.indexOf (file.getFileName()); index >= 0)
            expected.remove (index);
        else
            lost.userFolder.add (file.getFileName());
    lost.userFolder.addArray (expected);
    return lost;
}

// Hosts in the given roles saving list entries, settings and user presets in the temporary
// home, all at once or one after the other; what they reported and what is lost.
void expectNothingLost (const juce::StringArray& roles, bool atOnce)
{
    const auto home = TemporaryHome::root();
    juce::StringArray hosts;
    juce::StringArray childRoles;
    for (const auto& role : roles)
    {
        auto tokens = juce::StringArray::fromTokens (role, " ", "");
        hosts.add (tokens[2]);
        tokens.insert (3, atOnce ? atOnceName : inTurnName);
        childRoles.add (tokens.joinIntoString (" "));
    }

    // Started only once every child of the round is ready, however slowly each one came up.
    const auto run = [&] (const juce::StringArray& round) {
        Children children ("PresetSaveChild.SavesListSettingsAndUserPresetsInItsRole", round);
        EXPECT_TRUE (children.started);
        for (const auto& role : round)
            EXPECT_TRUE (waitForFile (home.getChildFile (readyPrefix + juce::StringArray::fromTokens (role, " ", "")[2])));
        Children::start();
        const auto outputs = children.finish();
        home.getChildFile (startFileName).deleteFile();
        return outputs;
    };
    juce::StringArray outputs;
    if (atOnce)
        outputs = run (childRoles);
    else
        for (const auto& role : childRoles)
            outputs.addArray (run ({ role }));

    const auto& saves = savesFor (atOnce);
    for (const auto& output : outputs)
        EXPECT_TRUE (output.contains ("reported saved: list " + juce::String (saves.list) + ", settings "
                                      + juce::String (saves.settings) + ", presets " + juce::String (saves.presets)))
            << output;

    const auto lost = lostChanges (hosts, saves);
    EXPECT_EQ (lost.listEntries, 0) << "list entries lost of " << hosts.size() * saves.list;
    EXPECT_EQ (lost.settings, 0) << "settings lost of " << hosts.size() * saves.settings;
    EXPECT_TRUE (lost.userFolder.isEmpty()) << "user presets folder: " << lost.userFolder.joinIntoString (", ");
}
} // namespace

TEST (PresetLibraryLockPlaces, HostsInDifferentEnvironmentsMeetOnOneLockAndLoseNothing)
{
    struct Case
    {
        const char* what;
        juce::StringArray roles;
    };
    const Case cases[] = {
        { "a runtime folder set and unset", { "runtime refused 0", "no-runtime refused 1" } },
        { "a runtime folder that cannot be written", { "runtime refused 0", "unwritable-runtime refused 1" } },
        { "the home folder reached through a link", { "runtime refused 0", "linked-home refused 1" } },
        { "one may open the lock file beside the shared file, the other not", { "runtime usable 0", "no-runtime refused 1" } },
        { "too many open files now and then in two of four",
          { "runtime usable 0", "runtime usable 1", "runtime flaky 2", "runtime flaky 3" } },
    };
    for (const auto& c : cases)
        for (const bool atOnce : { true, false })
        {
            SCOPED_TRACE (juce::String (c.what) + (atOnce ? ", at once" : ", one after the other"));
            TemporaryHome::wipe();
            const auto home = TemporaryHome::root();
            ASSERT_TRUE (home.getChildFile (runtimeFolderName).createDirectory().wasOk());
            linkTo (home).deleteFile();
            ASSERT_TRUE (home.createSymbolicLink (linkTo (home), true));

            expectNothingLost (c.roles, atOnce);
            EXPECT_TRUE (linkTo (home).deleteFile());
        }
}

namespace
{
// The lock files of the shared files beside them, and the lock folder in the cache, as a root
// host makes them: only root may open them.
void makeLockFilesAsRoot()
{
    const juce::File shared[] = { UserFolders::presetListFolder().getChildFile ("presets.xml"),
                                  GlobalSettings::makeOptions().getDefaultFile(), UserFolders::userPresetsFolder() };
    for (const auto& file : shared)
    {
        const auto lockFile = ProcessLock::lockFileFor (file);
        lockFile.deleteFile();
        {
            const ProcessLock lock (lockFile, 0);
            ASSERT_TRUE (lock.isHeld());
        }
        ASSERT_EQ (::chmod (lockFile.getFullPathName().toRawUTF8(), 0600), 0);
    }
}
} // namespace

// Root's hosts and the user's sharing the user's home, where a root host made the lock files
// and the lock folder in the cache first: they still meet on one lock.
TEST (PresetLibraryLockPlaces, RootAndAUserSharingOneHomeMeetOnOneLockAndLoseNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make root's lock files and to start a host of another user";
    const auto user = unusedUid();
    if (! mayBecome (user))
        GTEST_SKIP() << "this system refuses to let a root process become another user";

    const auto userRole = "runtime usable 1 " + juce::String ((juce::uint64) user);
    for (const bool atOnce : { true, false })
    {
        SCOPED_TRACE (atOnce ? "at once" : "one after the other");
        TemporaryHome::wipe();
        const auto home = TemporaryHome::root();
        ASSERT_TRUE (home.getChildFile (runtimeFolderName).createDirectory().wasOk());
        {
            // The user's home as the user's earlier sessions left it: its files are the user's.
            const SilentLog silent;
            TestLibrary library;
            GlobalSettings settings;
            for (int n = 0; n < savesFor (atOnce).presets; ++n)
                ASSERT_TRUE (library.savePresetToFile ("Shared " + juce::String (n), valuesWith (0), {}));
            ASSERT_TRUE (library.savePreset ("Seed", valuesWith (0)));
            settings.propertiesFile->setValue ("seed", 1);
            ASSERT_TRUE (settings.propertiesFile->writeChanges());
        }
        ASSERT_TRUE (home.getChildFile (".cache/Quillmarsh").deleteRecursively());
        giveTo (home, user);
        makeLockFilesAsRoot();

        expectNothingLost ({ "runtime usable 0", userRole }, atOnce);
        giveTo (home, 0);
    }
}

// Runs only as a child of the test above.
TEST (PresetSaveChild, SavesListSettingsAndUserPresetsInItsRole)
{
    const auto homePath = homeOfChild();
    if (homePath.isEmpty())
        GTEST_SKIP() << "started by PresetLibraryLockPlaces.HostsInDifferentEnvironmentsMeetOnOneLockAndLoseNothing";

    const SilentLog silent;
    const PatientLock patient;
    const RestoreCalls restore;
    const juce::File home (homePath);
    const auto role = juce::StringArray::fromTokens (roleOfChild(), " ", "");
    takeRole (home, role);
    const auto& host = role[2];
    const auto& saves = savesFor (role[3] == atOnceName);

    TestLibrary library;
    GlobalSettings settings;
    ASSERT_TRUE (home.getChildFile (readyPrefix + host).create().wasOk());
    ASSERT_TRUE (waitForFile (home.getChildFile (startFileName)));

    int list = 0, keys = 0, presets = 0;
    for (int i = 0; i < std::max ({ saves.list, saves.settings, saves.presets }); ++i)
    {
        if (i < saves.list)
            list += library.savePreset (listName (host, i), valuesWith (-i)) ? 1 : 0;
        if (i < saves.settings)
        {
            settings.propertiesFile->setValue (settingsKey (host, i), i);
            keys += settings.propertiesFile->writeChanges() ? 1 : 0;
        }
        if (i < saves.presets)
            presets += library.savePresetToFile ("Shared " + juce::String (i), valuesWith (-i), {}) ? 1 : 0;
    }
    std::cout << "reported saved: list " << list << ", settings " << keys << ", presets " << presets << std::endl;
}

// ---------------------------------------------------------------------------------------
// A new category folder

namespace
{
constexpr int categoryRounds = 40;
constexpr int categoryHosts = 4;

juce::File gateFor (const juce::File& home, int round)
{
    return home.getChildFile ("gate-" + juce::String (round));
}
} // namespace

// Hosts saving into the same new category folder at the same moment: whichever makes the
// folder, every save succeeds.
TEST (PresetLibraryLockPlaces, HostsSavingIntoOneNewCategoryAtOnceAllSucceed)
{
    TemporaryHome::wipe();
    const auto home = TemporaryHome::root();

    // Every round's gate is held shut until all hosts wait at it, then opened for all at once.
    std::vector<int> gates;
    for (int round = 0; round < categoryRounds; ++round)
    {
        const auto fd = ::open (gateFor (home, round).getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE (fd, 0);
        ASSERT_EQ (::flock (fd, LOCK_EX), 0);
        gates.push_back (fd);
    }

    juce::StringArray roles;
    for (int h = 0; h < categoryHosts; ++h)
        roles.add (juce::String (h));
    Children children ("PresetSaveChild.SavesIntoNewCategoriesAtTheGates", roles);
    ASSERT_TRUE (children.started);
    Children::start();
    for (int round = 0; round < categoryRounds; ++round)
    {
        const auto pattern = "at-" + juce::String (round) + "-*";
        for (int waited = 0; home.getNumberOfChildFiles (juce::File::findFiles, pattern) < categoryHosts && waited < patienceMs; ++waited)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        // A moment for the last one to reach the gate: the gate only brings their saves close.
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
        ::close (gates[(size_t) round]);
    }

    int failed = 0;
    for (const auto& output : children.finish())
    {
        const auto saved = output.fromFirstOccurrenceOf ("saved ", false, false).getIntValue();
        EXPECT_EQ (saved, categoryRounds) << output;
        failed += categoryRounds - saved;
    }
    EXPECT_EQ (failed, 0) << "of " << categoryHosts * categoryRounds << " saves";
}

// Runs only as a child of the test above.
TEST (PresetSaveChild, SavesIntoNewCategoriesAtTheGates)
{
    const auto homePath = homeOfChild();
    if (homePath.isEmpty())
        GTEST_SKIP() << "started by PresetLibraryLockPlaces.HostsSavingIntoOneNewCategoryAtOnceAllSucceed";

    const SilentLog silent;
    const PatientLock patient;
    const juce::File home (homePath);
    useHome (home);
    TestLibrary library;
    ASSERT_TRUE (waitForFile (home.getChildFile (startFileName)));

    int saved = 0;
    for (int round = 0; round < categoryRounds; ++round)
    {
        const auto fd = ::open (gateFor (home, round).getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE (fd, 0);
        ASSERT_TRUE (home.getChildFile ("at-" + juce::String (round) + "-" + roleOfChild()).create().wasOk());
        ASSERT_EQ (::flock (fd, LOCK_SH), 0);
        ::close (fd);
        saved += library.savePresetToFile ("Host " + roleOfChild() + " " + juce::String (round), valuesWith (-round),
                                           "Round " + juce::String (round))
                     ? 1
                     : 0;
    }
    std::cout << "saved " << saved << std::endl;
}

// ---------------------------------------------------------------------------------------
// What killed writes left behind

namespace
{
// The shared files whose writes a killed host may leave unfinished, and a write of each.
struct SharedFile
{
    const char* kind;
    std::function<juce::File()> file;
    std::function<bool (double)> write;
};

const SharedFile& sharedFile (const juce::String& kind)
{
    static const SharedFile files[] = {
        { "list", [] { return UserFolders::presetListFolder().getChildFile ("presets.xml"); },
          [] (double threshold) {
              TestLibrary library;
              return library.savePreset ("Written", valuesWith (threshold));
          } },
        { "settings", [] { return GlobalSettings::makeOptions().getDefaultFile(); },
          [] (double threshold) {
              GlobalSettings settings;
              settings.propertiesFile->setValue ("written", threshold);
              return settings.propertiesFile->writeChanges();
          } },
        { "second store", [] { return NewPresetManager().getUserPresetsFile(); },
          [] (double threshold) {
              NewPresetManager store;
              juce::ValueTree preset (newpresets::presetType);
              preset.setProperty (newpresets::nameProperty, "Written " + juce::String (threshold), nullptr);
              preset.setProperty (newpresets::categoryProperty, "User", nullptr);
              return store.saveUserPreset (preset);
          } },
    };
    for (const auto& file : files)
        if (kind == file.kind)
            return file;
    return files[0];
}

juce::Array<juce::File> temporariesOf (const juce::File& target)
{
    return target.getParentDirectory().findChildFiles (juce::File::findFiles, false, "." + target.getFileName() + ".tmp-*");
}
} // namespace

TEST (PresetLibraryLockPlaces, TheTemporaryOfAKilledWriteIsRemovedByTheNextWrite)
{
    for (const auto* kind : { "list", "settings", "second store" })
    {
        SCOPED_TRACE (kind);
        TemporaryHome::wipe();
        const auto& shared = sharedFile (kind);
        Children killed ("PresetSaveChild.IsKilledWritingASharedFile", { kind });
        ASSERT_TRUE (killed.started);
        Children::start();
        killed.finish();

        const SilentLog silent;
        const auto target = shared.file();
        ASSERT_EQ (temporariesOf (target).size(), 1) << target.getFullPathName();
        EXPECT_TRUE (shared.write (-40.0));
        EXPECT_TRUE (temporariesOf (target).isEmpty());
    }
}

// Runs only as a child of the test above: ends the process in the middle of a write.
TEST (PresetSaveChild, IsKilledWritingASharedFile)
{
    const auto homePath = homeOfChild();
    if (homePath.isEmpty())
        GTEST_SKIP() << "started by PresetLibraryLockPlaces.TheTemporaryOfAKilledWriteIsRemovedByTheNextWrite";

    const SilentLog silent;
    const juce::File home (homePath);
    const char* runtime = std::getenv ("XDG_RUNTIME_DIR");
    const juce::File ownRuntime (juce::String (runtime != nullptr ? runtime : ""));
    const auto ownHome = TemporaryHome::root();
    useHome (home);
    ASSERT_TRUE (waitForFile (home.getChildFile (startFileName)));

    const auto& shared = sharedFile (roleOfChild());
    const auto target = shared.file();
    AtomicFile::setBeforeReplaceForTesting ([target, ownHome, ownRuntime] (const juce::File&, const juce::File& replaced) -> bool {
        if (replaced != target)
            return true;
        // Ending at once skips the removal of this process's own folders at exit.
        ownHome.deleteRecursively();
        if (ownRuntime != juce::File())
            ownRuntime.deleteRecursively();
        std::_Exit (0);
    });
    [[maybe_unused]] const bool written = shared.write (-1.0);
    std::_Exit (1); // the write was to end the process
}

// ---------------------------------------------------------------------------------------
// A preset folder the user may not read

// Where root made the folder that holds the user presets folder and the user may pass through it
// but not read it, a host of the user may not take the lock others take there: its delete of a
// preset fails, keeps the file and names that folder, as its save does, rather than calling the
// library busy, which trying again cannot mend.
TEST (PresetLibraryLockPlaces, ADeleteWhereTheUserMayNotReadThePresetFolderNamesIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a folder the user may not read and to start a host of another user";
    const auto user = unusedUid();
    if (! mayBecome (user))
        GTEST_SKIP() << "this system refuses to let a root process become another user";

    TemporaryHome::wipe();
    const auto home = TemporaryHome::root();
    const auto file = UserFolders::userPresetsFolder().getChildFile ("Doomed.qmp");
    {
        const SilentLog silent;
        TestLibrary library;
        ASSERT_TRUE (library.savePresetToFile ("Doomed", valuesWith (0), {}));
        ASSERT_TRUE (file.existsAsFile());
    }
    giveTo (home, user);
    const auto unreadable = ProcessLock::lockFileFor (UserFolders::userPresetsFolder()).getParentDirectory();
    ASSERT_EQ (::lchown (unreadable.getFullPathName().toRawUTF8(), 0, 0), 0);
    ASSERT_EQ (::chmod (unreadable.getFullPathName().toRawUTF8(), 0711), 0);

    Children child ("PresetDeleteChild.DeletesWhereItMayNotReadTheFolder", { juce::String ((juce::uint64) user) });
    ASSERT_TRUE (child.started);
    const auto output = child.finish().joinIntoString ("\n");
    EXPECT_TRUE (output.contains ("delete reported: failed")) << output;
    EXPECT_TRUE (output.contains ("said busy: no")) << output;
    EXPECT_TRUE (output.contains ("named " + unreadable.getFullPathName() + ": yes")) << output;
    EXPECT_TRUE (file.existsAsFile());
    giveTo (home, 0);
}

// Runs only as a child of the test above, as the user its role names.
TEST (PresetDeleteChild, DeletesWhereItMayNotReadTheFolder)
{
    const auto homePath = homeOfChild();
    if (homePath.isEmpty())
        GTEST_SKIP() << "started by PresetLibraryLockPlaces.ADeleteWhereTheUserMayNotReadThePresetFolderNamesIt";

    ASSERT_TRUE (becomeUserIn (juce::File (homePath), (uid_t) roleOfChild().getIntValue())) << std::strerror (errno);

    RecordingLogger log;
    TestLibrary library;
    const bool deleted = library.deletePresetFile ("Doomed", {});
    const auto lines = log.lines.joinIntoString ("\n");
    const auto folder = ProcessLock::lockFileFor (UserFolders::userPresetsFolder()).getParentDirectory();
    const bool saidBusy = lines.contains ("busy") || library.lastSaveProblem() == presets::SaveProblem::busy;
    std::cout << "delete reported: " << (deleted ? "done" : "failed") << "\nsaid busy: " << (saidBusy ? "yes" : "no") << "\nnamed "
              << folder.getFullPathName() << ": " << (lines.contains (folder.getFullPathName() + ": Permission denied") ? "yes" : "no")
              << "\n" << lines << std::endl;
}

} // namespace preset_lock_places_tests
