// The user preset folders as the library lists them, while the process keeps what it read:
// each listing shows the folder as it is on disk, whichever way its files were changed.

#include "helpers/MessagePump.h"
#include "helpers/RecordingLogger.h"
#include "helpers/SharedHomeChildren.h"
#include "helpers/SmallDisk.h"
#include "helpers/TemporaryHome.h"

#include "platform/UserFolders.h"
#include "presets/PresetFolderReadings.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <set>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace preset_folder_listing_tests
{

using namespace quillmarsh;
using namespace quillmarsh::test;

namespace
{
// Longer than a memory that trusted settled time stamps of a fine-stamped file system would wait.
constexpr int settleMs = 400;

struct TestLibrary : PresetManager
{
    TestLibrary() : PresetManager (presets::compiledFactoryPresetXml()) {}
};

juce::String presetText (const juce::String& name)
{
    return "<?xml version=\"1.0\"?><PRESET name=\"" + name + "\" threshold=\"-3\"/>";
}

// Rewrites the file where it is, keeping its inode, as some text editors save.
void rewriteInPlace (const juce::File& file, const juce::String& name)
{
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (out.setPosition (0));
    ASSERT_TRUE (out.truncate().wasOk());
    out.writeText (presetText (name), false, false, nullptr);
}

// Another program's work on the user's files: a shell command run in the folder, done when this returns.
void otherProgram (const juce::File& folder, const juce::String& command)
{
    juce::ChildProcess process;
    ASSERT_TRUE (process.start (juce::StringArray { "/bin/sh", "-c", "cd \"$0\" && " + command, folder.getFullPathName() }));
    const auto output = process.readAllProcessOutput();
    ASSERT_TRUE (process.waitForProcessToFinish (30000));
    ASSERT_EQ (process.getExitCode(), 0u) << output;
}

[[nodiscard]] struct stat statOf (const juce::File& file)
{
    struct stat s {};
    EXPECT_EQ (::stat (file.getFullPathName().toRawUTF8(), &s), 0) << file.getFullPathName();
    return s;
}

[[nodiscard]] juce::String storedName (const juce::File& file)
{
    const auto xml = juce::XmlDocument::parse (file);
    return xml != nullptr ? xml->getStringAttribute ("name") : "(no preset)";
}

// Waits until the folder's last change is older than that, so that a memory trusting the
// folder's own stamps would keep what it reads next.
void waitUntilFolderIsStill (const juce::File& folder)
{
    const auto changed = [&] {
        const auto s = statOf (folder);
        return std::chrono::system_clock::time_point (std::chrono::seconds (s.st_ctim.tv_sec) + std::chrono::nanoseconds (s.st_ctim.tv_nsec));
    }();
    while (std::chrono::system_clock::now() < changed + std::chrono::milliseconds (settleMs))
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
}

TEST (PresetFolderListing, EachListingShowsTheFolderAsItIsNow)
{
    TemporaryHome::wipe();
    const auto folder = UserFolders::userPresetsFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto one = folder.getChildFile ("One.qmp");
    TestLibrary library;

    struct Step
    {
        const char* what;
        std::function<void()> change;
        juce::StringArray top, drums, categories;
    };
    const Step steps[] = {
        { "a new file", [&] { ASSERT_TRUE (one.replaceWithText (presetText ("First"))); }, { "First" }, {}, {} },
        { "the file replaced whole at once", [&] { ASSERT_TRUE (one.replaceWithText (presetText ("Second"))); }, { "Second" }, {}, {} },
        { "a category folder with a file, and one in the other case's extension",
          [&] {
              ASSERT_TRUE (folder.getChildFile ("Drums").createDirectory().wasOk());
              ASSERT_TRUE (folder.getChildFile ("Drums").getChildFile ("Kick.qmp").replaceWithText (presetText ("Kick")));
              ASSERT_TRUE (folder.getChildFile ("LOUD.QMP").replaceWithText (presetText ("Loud")));
          },
          { "Loud", "Second" }, { "Kick" }, { "Drums" } },
        { "the file rewritten in place, beside a change of its folder, once that has settled",
          [&] {
              pumpMessages (settleMs);
              // Listed once it has settled, so that what was read of it is trusted until its folder changes.
              juce::ignoreUnused (library.scanPresetFiles (folder, false));
              rewriteInPlace (one, "Third");
              ASSERT_TRUE (folder.getChildFile ("Zed.qmp").replaceWithText (presetText ("Zed")));
              pumpMessages (settleMs);
          },
          { "Loud", "Third", "Zed" }, { "Kick" }, { "Drums" } },
        { "files deleted, and a folder that is a link",
          [&] {
              ASSERT_TRUE (one.deleteFile());
              ASSERT_TRUE (folder.getChildFile ("Drums").getChildFile ("Kick.qmp").deleteFile());
              ASSERT_TRUE (folder.getChildFile ("Drums").createSymbolicLink (folder.getChildFile ("Linked"), true));
          },
          { "Loud", "Zed" }, {}, { "Drums" } },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);
        s.change();
        const auto shown = [] (const juce::StringArray& names) { return names.joinIntoString ("|"); };
        EXPECT_EQ (shown (library.scanPresetFiles (folder, false)), shown (s.top));
        EXPECT_EQ (shown (library.getPresetsInCategoryFileBased ("Drums")), shown (s.drums));
        EXPECT_EQ (shown (library.getPresetCategories()), shown (s.categories)) << "a link is no category";
    }
}
// Other programs change preset files the library has read: in place (same inode, same size, as
// `cp` over a file, many editors and sync tools write), or deleted and made anew under the same
// file name. Neither a listing, nor a load's lookup, nor a delete takes a file for the name it
// held before, also when the change comes between the listing and the delete.
TEST (PresetFolderListing, FilesChangedByAnotherProgramAreNeverTakenForTheirOldNames)
{
    TemporaryHome::wipe();
    const auto folder = UserFolders::userPresetsFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    TestLibrary library;

    struct Case
    {
        const char* what;
        const char* oldName;
        const char* newName;
        const char* command; // run in the folder; "new.xml" holds the new preset
        bool betweenListingAndDelete;
    };
    const Case cases[] = {
        { "copied over in place", "Keep", "Kepp", "cp new.xml Keep.qmp", false },
        { "deleted and made anew", "Alpha", "Alphb", "rm Alpha.qmp && cp new.xml Alpha.qmp", false },
        { "copied over in place after the delete listed it", "Gamma", "Gammb", "cp new.xml Gamma.qmp", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = folder.getChildFile (juce::String (c.oldName) + ".qmp");
        ASSERT_TRUE (file.replaceWithText (presetText (c.oldName)));
        waitUntilFolderIsStill (folder);
        ASSERT_TRUE (library.scanPresetFiles (folder, false).contains (c.oldName));
        ASSERT_EQ (library.findUserPresetFile (c.oldName).getFullPathName(), file.getFullPathName());

        const auto before = statOf (file);
        ASSERT_TRUE (folder.getSiblingFile ("new.xml").replaceWithText (presetText (c.newName)));
        const auto withNew = juce::String (c.command).replace ("new.xml", "../new.xml");
        bool deleted = false;
        if (c.betweenListingAndDelete)
        {
            // The delete's own listing is the one made before the change.
            const presets::PresetFolderSnapshot oneListing;
            ASSERT_TRUE (library.scanPresetFiles (folder, false).contains (c.oldName));
            otherProgram (folder, withNew);
            deleted = library.deletePresetFile (c.oldName, {});
        }
        else
        {
            otherProgram (folder, withNew);
            const auto after = statOf (file);
            if (c.command[0] == 'c')
            {
                ASSERT_EQ (after.st_ino, before.st_ino) << "a change in place";
            }
            ASSERT_EQ (after.st_size, before.st_size);

            const auto listed = library.scanPresetFiles (folder, false);
            EXPECT_TRUE (listed.contains (c.newName)) << listed.joinIntoString ("|");
            EXPECT_FALSE (listed.contains (c.oldName)) << listed.joinIntoString ("|");
            EXPECT_EQ (library.findUserPresetFile (c.oldName).getFullPathName(), juce::String()) << "a load of the old name would read another preset";
            EXPECT_EQ (library.findUserPresetFile (c.newName).getFullPathName(), file.getFullPathName());
            deleted = library.deletePresetFile (c.oldName, {});
        }
        EXPECT_FALSE (deleted);
        EXPECT_EQ (storedName (file), juce::String (c.newName)) << "the other preset is kept";
        ASSERT_TRUE (file.deleteFile());
    }
}

// On a file system whose stamps step by whole seconds, a preset deleted and saved again under
// the same file name ("Old 1" and "Old_1" both take Old_1.qmp) within the second in which this
// process listed the folder leaves every stamp as it was: the next listing shows the new preset,
// and a delete of the old name does not remove it.
TEST (PresetFolderListing, ChangeWithinTheSecondOfAListingShowsOnSecondStamps)
{
    TemporaryHome::wipe();
    const auto folder = UserFolders::userPresetsFolder();
    SecondStampDisk disk (folder, TemporaryHome::root().getChildFile ("second-stamps.img"));
    if (! disk.mounted())
        GTEST_SKIP() << "no ext4 disk of 128-byte inodes to be had here: " << disk.whyNot();

    TestLibrary library;
    const auto file = folder.getChildFile ("Old_1.qmp");
    ASSERT_TRUE (folder.getSiblingFile ("new.xml").replaceWithText (presetText ("Old_1")));
    // A round counts when this process's listing and the other program's change fell in one second.
    constexpr int rounds = 10;
    bool landed = false;
    for (int round = 0; round < rounds && ! landed; ++round)
    {
        file.deleteFile();
        // Into the second far enough that the folder looks still to a short settling time, with
        // the rest of the second left for the change.
        const auto fraction = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::system_clock::now().time_since_epoch()).count() % 1000;
        };
        while (fraction() < 300 || fraction() > 500)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        ASSERT_TRUE (file.replaceWithText (presetText ("Old 1")));
        const auto listedIn = std::chrono::system_clock::to_time_t (std::chrono::system_clock::now());
        ASSERT_TRUE (library.scanPresetFiles (folder, false).contains ("Old 1"));

        otherProgram (folder, "rm Old_1.qmp && cp ../new.xml Old_1.qmp");
        const auto after = statOf (file);
        landed = after.st_mtim.tv_sec == listedIn && statOf (folder).st_mtim.tv_sec == listedIn;
    }
    ASSERT_TRUE (landed) << "no round of " << rounds << " fell within one second";

    const auto listed = library.scanPresetFiles (folder, false);
    EXPECT_EQ (listed.joinIntoString ("|"), "Old_1");
    EXPECT_FALSE (library.deletePresetFile ("Old 1", {}));
    EXPECT_EQ (storedName (file), juce::String ("Old_1"));
}

// Preset files dated a day ahead, as an archive unpacked from a machine whose clock or time zone
// is ahead leaves them: each is parsed once, not at every listing, and a later change in place
// that keeps the size and puts the date back as it was still shows.
TEST (PresetFolderListing, FilesDatedAheadAreParsedOnceAndTheirChangesStillShow)
{
    TemporaryHome::wipe();
    const auto folder = UserFolders::userPresetsFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    constexpr int files = 20;
    const auto ahead = juce::Time::getCurrentTime() + juce::RelativeTime::days (1);
    const auto nameOf = [] (int i) { return "Ahead " + juce::String (i).paddedLeft ('0', 2); };
    for (int i = 0; i < files; ++i)
    {
        const auto file = folder.getChildFile (nameOf (i) + ".qmp");
        ASSERT_TRUE (file.replaceWithText (presetText (nameOf (i))));
        ASSERT_TRUE (file.setLastModificationTime (ahead));
    }
    const auto changed = folder.getChildFile (nameOf (files - 1) + ".qmp");
    // The last file's dating is the latest change: once it is still, all are.
    const auto stillAfter = [&changed] {
        const auto s = statOf (changed);
        return std::chrono::system_clock::time_point (std::chrono::seconds (s.st_ctim.tv_sec) + std::chrono::nanoseconds (s.st_ctim.tv_nsec))
               + std::chrono::milliseconds (settleMs);
    };
    const auto waitUntilStill = [&] {
        const auto still = stillAfter();
        while (std::chrono::system_clock::now() < still)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
    };
    waitUntilStill();
    TestLibrary library;
    ASSERT_EQ (library.scanPresetFiles (folder, false).size(), files);

    const auto parsedBefore = presets::presetFilesParsed();
    for (int listing = 0; listing < 3; ++listing)
        ASSERT_EQ (library.scanPresetFiles (folder, false).size(), files);
    EXPECT_EQ (presets::presetFilesParsed() - parsedBefore, 0u) << "files parsed again in 3 listings";

    // Same size, same date ahead: only the change time the kernel set tells.
    rewriteInPlace (changed, "Ahead xx");
    ASSERT_TRUE (changed.setLastModificationTime (ahead));
    const auto listed = library.scanPresetFiles (folder, false);
    EXPECT_TRUE (listed.contains ("Ahead xx")) << listed.joinIntoString ("|");
    EXPECT_FALSE (listed.contains (nameOf (files - 1))) << listed.joinIntoString ("|");
}

// ---------------------------------------------------------------------------------------
// Listings that cannot be read to their end

constexpr int cutShortFolderPresets = 30;
constexpr const char* cutShortLine = "Preset folder could not be read to its end";

juce::String numberedPreset (int i) { return "Preset " + juce::String (i); }

void writeNumberedPresets (const juce::File& folder, int from, int to)
{
    ASSERT_TRUE (folder.createDirectory().wasOk());
    for (int i = from; i < to; ++i)
        ASSERT_TRUE (folder.getChildFile ("P" + juce::String (i) + ".qmp").replaceWithText (presetText (numberedPreset (i))));
}

[[nodiscard]] juce::StringArray sorted (juce::StringArray names)
{
    names.sortNatural();
    return names;
}

[[nodiscard]] juce::StringArray numberedPresets (int count)
{
    juce::StringArray names;
    for (int i = 0; i < count; ++i)
        names.add (numberedPreset (i));
    return sorted (names);
}

struct RestoreReadEntry
{
    ~RestoreReadEntry() { presets::setReadEntryCallForTesting ({}); }
};

// A directory read that fails with EIO once a few entries have come, as a failing disk or a
// network folder does: what came before is never shown as the folder, whether this process has
// read the folder whole before or not; the log says so once, and the next listing that reaches
// the end shows the folder again.
TEST (PresetFolderListing, AListingCutShortIsNeverShownAsTheFolder)
{
    TemporaryHome::wipe();
    const RestoreReadEntry restore;
    const auto folder = UserFolders::userPresetsFolder();
    TestLibrary library;
    // A folder this process has never read whole.
    const auto fresh = folder.getChildFile ("Fresh");
    ASSERT_TRUE (library.getPresetsInCategoryFileBased ("Fresh").isEmpty());
    writeNumberedPresets (folder, 0, cutShortFolderPresets);
    writeNumberedPresets (fresh, 0, cutShortFolderPresets);

    // "." and "..", then two presets.
    const auto failAfterFourEntries = [] {
        presets::setReadEntryCallForTesting ([left = std::make_shared<int> (4)] (DIR* dir) -> dirent* {
            if ((*left)-- > 0)
                return ::readdir (dir);
            errno = EIO;
            return nullptr;
        });
    };
    const auto shown = [] (const juce::StringArray& names) { return sorted (names).joinIntoString ("|"); };
    const auto all = numberedPresets (cutShortFolderPresets).joinIntoString ("|");

    {
        SCOPED_TRACE ("never read whole: nothing is shown");
        RecordingLogger log;
        failAfterFourEntries();
        EXPECT_EQ (shown (library.getPresetsInCategoryFileBased ("Fresh")), "");
        failAfterFourEntries();
        EXPECT_EQ (shown (library.getPresetsInCategoryFileBased ("Fresh")), "");
        EXPECT_EQ (log.countStartingWith (cutShortLine), 1) << log.lines.joinIntoString ("\n");
        presets::setReadEntryCallForTesting ({});
        EXPECT_EQ (shown (library.getPresetsInCategoryFileBased ("Fresh")), all);
    }
    {
        SCOPED_TRACE ("read whole before: that reading is shown");
        ASSERT_TRUE (fresh.deleteRecursively());
        EXPECT_EQ (shown (library.scanPresetFiles (folder, false)), all);
        RecordingLogger log;
        ASSERT_TRUE (folder.getChildFile ("Late.qmp").replaceWithText (presetText ("Late")));
        for (int listing = 0; listing < 2; ++listing)
        {
            failAfterFourEntries();
            EXPECT_EQ (shown (library.scanPresetFiles (folder, false)), all);
            failAfterFourEntries();
            EXPECT_EQ (library.findUserPresetFile (numberedPreset (17)), folder.getChildFile ("P17.qmp"));
        }
        EXPECT_EQ (log.countStartingWith (cutShortLine), 1) << log.lines.joinIntoString ("\n");
        EXPECT_TRUE (log.lines.joinIntoString ("\n").contains (folder.getFullPathName())) << log.lines.joinIntoString ("\n");

        presets::setReadEntryCallForTesting ({});
        EXPECT_EQ (shown (library.scanPresetFiles (folder, false)), "Late|" + all);
    }
}

// Where the listing could not open the folder: the test writes its process id here once it
// has read the folder, and waits for the other file before it lists again.
constexpr const char* listedFileName = "listed-pid";
constexpr const char* limitedFileName = "limited";

// The lowest descriptor number the process has free: with its limit there, no open succeeds.
[[nodiscard]] int lowestFreeDescriptorOf (int pid)
{
    std::set<int> open;
    for (const auto& entry : juce::File ("/proc/" + juce::String (pid) + "/fd").findChildFiles (juce::File::findFiles, false, "*"))
        open.insert (entry.getFileName().getIntValue());
    int lowest = 0;
    while (open.count (lowest) != 0)
        ++lowest;
    return lowest;
}

// A host that has read the library runs out of file descriptors (its limit lowered from outside
// by prlimit): the listing, a load's lookup and the index by name still show every preset, and
// the log says once that the folder could not be read.
TEST (PresetFolderListing, OutOfFileDescriptorsTheListingIsTheLastWholeOne)
{
    TemporaryHome::wipe();
    const auto home = TemporaryHome::root();
    writeNumberedPresets (UserFolders::userPresetsFolder(), 0, cutShortFolderPresets);

    shared_home::Children child ("PresetFolderListingChild.ListsAgainOutOfFileDescriptors", { "host" });
    ASSERT_TRUE (child.started);
    const auto listed = home.getChildFile (listedFileName);
    ASSERT_TRUE (shared_home::waitForFile (listed));
    // Written whole before the file that shows it is renamed into place.
    const auto pid = listed.loadFileAsString().getIntValue();
    ASSERT_GT (pid, 0);

    juce::ChildProcess prlimit;
    ASSERT_TRUE (prlimit.start (juce::StringArray { "prlimit", "--pid", juce::String (pid),
                                                    "--nofile=" + juce::String (lowestFreeDescriptorOf (pid)) + ":" }));
    const auto said = prlimit.readAllProcessOutput();
    ASSERT_TRUE (prlimit.waitForProcessToFinish (shared_home::patienceMs));
    ASSERT_EQ (prlimit.getExitCode(), 0u) << said;
    ASSERT_TRUE (home.getChildFile (limitedFileName).create().wasOk());

    const auto output = child.finish().joinIntoString ("\n");
    EXPECT_TRUE (output.contains ("out of descriptors: yes")) << output;
    EXPECT_TRUE (output.contains ("listed " + juce::String (cutShortFolderPresets) + ", found 1, by name "
                                  + juce::String (cutShortFolderPresets) + ", said 1"))
        << output;
}

// Runs only as a child of the test above.
TEST (PresetFolderListingChild, ListsAgainOutOfFileDescriptors)
{
    const auto homePath = shared_home::homeOfChild();
    if (homePath.isEmpty())
        GTEST_SKIP() << "started by PresetFolderListing.OutOfFileDescriptorsTheListingIsTheLastWholeOne";
    const juce::File home (homePath);
    shared_home::useHome (home);
    TestLibrary library;
    ASSERT_EQ (library.getUserPresetNames().size(), cutShortFolderPresets);

    RecordingLogger log;
    const auto listed = home.getChildFile (listedFileName);
    ASSERT_TRUE (listed.getSiblingFile ("listed-pid.tmp").replaceWithText (juce::String (::getpid())));
    ASSERT_TRUE (listed.getSiblingFile ("listed-pid.tmp").moveFileTo (listed));
    rlimit before {};
    ASSERT_EQ (::getrlimit (RLIMIT_NOFILE, &before), 0);
    ASSERT_TRUE (shared_home::waitForFile (home.getChildFile (limitedFileName)));

    const auto probe = ::open ("/dev/null", O_RDONLY | O_CLOEXEC);
    const bool outOfDescriptors = probe < 0 && errno == EMFILE;
    if (probe >= 0)
        ::close (probe);
    const auto names = library.getUserPresetNames();
    const auto found = library.findUserPresetFile (numberedPreset (7));
    const auto byName = library.userPresetFilesByName();
    const auto said = log.countStartingWith (cutShortLine);

    // Its temporary home is removed at exit.
    rlimit after {};
    ASSERT_EQ (::getrlimit (RLIMIT_NOFILE, &after), 0);
    after.rlim_cur = std::min (before.rlim_cur, after.rlim_max);
    ASSERT_EQ (::setrlimit (RLIMIT_NOFILE, &after), 0);

    std::cout << "out of descriptors: " << (outOfDescriptors ? "yes" : "no") << "\nlisted " << names.size() << ", found "
              << (found != juce::File() ? 1 : 0) << ", by name " << byName.size() << ", said " << said << std::endl;
}
} // namespace
} // namespace preset_folder_listing_tests
