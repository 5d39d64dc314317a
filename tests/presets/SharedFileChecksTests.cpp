// What is at a shared file's path is decided by the call that opens or looks at it: a check that
// fails for a passing reason (EIO from a network home) never makes a save take the file for
// missing and replace it with only what the host holds; and a pipe or socket where a library or
// settings file belongs is refused at once, never waited on.

#include "helpers/FailedCheckShim.h"
#include "helpers/LogCapture.h"
#include "helpers/SharedHomeChildren.h"
#include "helpers/TemporaryHome.h"

#include "platform/UserFolders.h"
#include "presets/NewPresetManager.h"
#include "presets/NewPresetManagerFormat.h"
#include "presets/PresetManager.h"
#include "settings/GlobalSettings.h"
#include "util/SafeXml.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <thread>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace shared_file_checks_tests
{

using namespace quillmarsh;
using namespace quillmarsh::test;
using namespace quillmarsh::test::shared_home;

namespace
{
struct TestLibrary : PresetManager
{
    TestLibrary() : PresetManager (presets::compiledFactoryPresetXml()) {}
};

juce::File listFile() { return UserFolders::presetListFolder().getChildFile ("presets.xml"); }
juce::File settingsFile() { return GlobalSettings::makeOptions().getDefaultFile(); }
juce::File secondStoreFile() { return NewPresetManager::defaultLocations().userFile; }

// The preset a save of "Kick Tight" writes, and the names that share its file name.
constexpr const char* sharedBaseName = "Kick Tight";
juce::File sharedBaseFile() { return UserFolders::userPresetsFolder().getChildFile ("Kick_Tight.qmp"); }
constexpr const char* sameFileNameMarks = ":/\\*?\"<>|";

juce::ValueTree secondStorePreset (const juce::String& name)
{
    juce::ValueTree preset (newpresets::presetType);
    preset.setProperty (newpresets::nameProperty, name, nullptr);
    preset.setProperty (newpresets::categoryProperty, "User", nullptr);
    return preset;
}

juce::ValueTree valuesWith (double threshold)
{
    return juce::ValueTree ("STATE").setProperty ("threshold", threshold, nullptr);
}

// The given attribute of each element directly inside the file's root, as it stands on disk.
juce::StringArray namesIn (const juce::File& file, const char* attribute)
{
    juce::String error;
    juce::StringArray names;
    if (const auto root = SafeXml::parseFile (file, error))
        for (const auto* element : root->getChildIterator())
            names.add (element->getStringAttribute (attribute));
    return names;
}

// The names the user preset files store.
juce::StringArray userPresetNames()
{
    juce::StringArray names;
    juce::String error;
    for (const auto& file : UserFolders::userPresetsFolder().findChildFiles (juce::File::findFiles, false, "*.qmp"))
        if (const auto root = SafeXml::parseFile (file, error))
            names.add (root->getStringAttribute ("name"));
    return names;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    [[maybe_unused]] const bool read = file.loadFileAsData (bytes);
    return bytes;
}

// The shared files as a user left them: keys, list entries and presets in each.
void seedSharedFiles()
{
    const SilentLog silent;
    {
        GlobalSettings settings;
        settings.setGlobalLanguageIndex (3);
        settings.setGlobalTheme ((ThemeType) 4);
        settings.setGlobalAdvancedOnly (true);
        settings.propertiesFile->setValue (GlobalSettings::noticePopupShownKey, "seen,");
        ASSERT_TRUE (settings.propertiesFile->writeChanges());
    }
    NewPresetManager secondStore;
    for (const auto* name : { "Lead", "Pad", "Bass" })
        ASSERT_TRUE (secondStore.saveUserPreset (secondStorePreset (name)));
    TestLibrary library;
    for (const auto* name : { "Verse", "Chorus" })
        ASSERT_TRUE (library.savePreset (name, valuesWith (-10.0)));
    ASSERT_TRUE (library.savePresetToFile (sharedBaseName, valuesWith (-20.0), {}));
    ASSERT_TRUE (sharedBaseFile().existsAsFile());
}

// One host's change of one shared file, made round after round; each round one check of the
// file fails.
struct SharedFileChange
{
    juce::File file;
    std::function<juce::StringArray()> held;          // what the file holds, as read now
    std::function<bool (int round, juce::String& added)> make; // true when reported done
    std::function<void (int round)> meanwhile = {};            // another host's change before it
};

// More checks than any save makes of one file.
constexpr int maximumChecks = 40;

// Fails each check the change makes of the file in turn, one per round, until a round makes no
// more checks than the one failed: nothing the file held is ever lost, a change reported done
// is in the file, and a change reported failed wrote nothing and named the file and the cause.
void failEachCheckInTurn (const SharedFileChange& change)
{
    const FailedCheck shim;
    ASSERT_TRUE (shim.isLoaded()) << "the shim is not loaded";
    const auto path = change.file.getFullPathName();
    const juce::String cause = std::strerror (EIO);
    int failedSaves = 0;
    for (int nth = 1;; ++nth)
    {
        ASSERT_LE (nth, maximumChecks);
        if (change.meanwhile)
            change.meanwhile (nth);
        const auto before = change.held();
        const auto bytesBefore = bytesOf (change.file);
        ASSERT_FALSE (before.isEmpty());

        const LogCapture log;
        juce::String added;
        shim.arm (path.toRawUTF8(), nth, EIO);
        const bool done = change.make (nth, added);
        const auto checks = shim.seen();
        shim.arm (nullptr, 0, 0);

        SCOPED_TRACE ("check " + juce::String (nth) + " of " + path + " failed; the log:\n" + log.lines().joinIntoString ("\n"));
        const auto after = change.held();
        for (const auto& name : before)
            EXPECT_TRUE (after.contains (name)) << name << " was lost";
        if (done)
            EXPECT_TRUE (after.contains (added)) << added << " was reported done";
        else
        {
            ++failedSaves;
            EXPECT_TRUE (bytesOf (change.file) == bytesBefore) << "a failed change wrote";
            const auto lines = log.lines();
            EXPECT_TRUE (std::any_of (lines.begin(), lines.end(),
                                      [&] (const juce::String& line) { return line.contains (path) && line.contains (cause); }));
        }
        if (checks < nth)
        {
            std::cout << failedSaves << " failed changes in " << nth << " rounds" << std::endl;
            break;
        }
    }
}

// The four shared files a host writes, each with the change it makes.
void runChangesOf (const juce::String& role)
{
    if (role == "settings")
    {
        GlobalSettings settings;
        failEachCheckInTurn ({ settingsFile(),
                               [] { return namesIn (settingsFile(), "name"); },
                               [&settings] (int round, juce::String& added) {
                                   added = "Round" + juce::String (round);
                                   settings.propertiesFile->setValue (added, round);
                                   return settings.propertiesFile->writeChanges();
                               } });
    }
    else if (role == "second store")
    {
        NewPresetManager store;
        failEachCheckInTurn ({ secondStoreFile(),
                               [] { return namesIn (secondStoreFile(), "name"); },
                               [&store] (int round, juce::String& added) {
                                   added = "Round " + juce::String (round);
                                   return store.saveUserPreset (secondStorePreset (added));
                               } });
    }
    else if (role == "list")
    {
        // Another host saves an entry this one never read, just before this one saves its own.
        TestLibrary library;
        failEachCheckInTurn ({ listFile(),
                               [] { return namesIn (listFile(), "name"); },
                               [&library] (int round, juce::String& added) {
                                   added = "Mine " + juce::String (round);
                                   return library.savePreset (added, valuesWith (-40.0));
                               },
                               [] (int round) {
                                   const SilentLog silent;
                                   TestLibrary other;
                                   EXPECT_TRUE (other.savePreset ("Other " + juce::String (round), valuesWith (-30.0)));
                               } });
    }
    else if (role == "user file")
    {
        // Each round saves a new name whose file name is that of a preset already stored.
        TestLibrary library;
        juce::StringArray names;
        for (const auto* mark = sameFileNameMarks; *mark != 0; ++mark)
            names.add (juce::String ("Kick") + juce::String::charToString ((juce::juce_wchar) *mark) + "Tight");
        for (juce::juce_wchar control = 1; control < 0x20; ++control)
            names.add ("Kick" + juce::String::charToString (control) + "Tight");
        failEachCheckInTurn ({ sharedBaseFile(),
                               [] { return userPresetNames(); },
                               [&library, names] (int round, juce::String& added) {
                                   added = names[round - 1];
                                   return library.savePresetToFile (added, valuesWith (-50.0), {});
                               } });
    }
}

constexpr const char* sharedFileRoles[] { "settings", "second store", "list", "user file" };

// Starts the child test once per role with the shim loaded.
std::unique_ptr<Children> childrenWithFailingChecks (const juce::StringArray& roles)
{
    return quillmarsh::test::childrenWithFailingChecks ("SharedFileChecksChild.ChangesWithEachCheckFailingInTurn", roles);
}

// Everything seeded and everything a child reported saved is there for a fresh host.
void expectAFreshHostSeesAll()
{
    const SilentLog silent;
    TestLibrary library;
    juce::ValueTree values;
    for (const auto* name : { "Verse", "Chorus" })
        EXPECT_TRUE (library.loadPreset (name, values)) << name;
    const auto userNames = library.getUserPresetNames();
    EXPECT_TRUE (userNames.contains (sharedBaseName));
    const NewPresetManager store;
    for (const auto* name : { "Lead", "Pad", "Bass" })
        EXPECT_TRUE (store.userPresets.getChildWithProperty (newpresets::nameProperty, name).isValid()) << name;
    const GlobalSettings settings;
    EXPECT_EQ (settings.globalLanguageIndex, 3);
    EXPECT_EQ (settings.globalTheme, 4);
    EXPECT_TRUE (settings.advancedOnly);
    EXPECT_EQ (settings.propertiesFile->getValue (GlobalSettings::noticePopupShownKey), "seen,");
}

// What another program can leave where a file belongs: opening a pipe for reading waits for a
// writer, for good; a socket cannot be opened at all.
enum class Squatter
{
    pipe,
    socket
};

// A pipe or a bound socket at the path while it lives.
class SquatterAt
{
public:
    SquatterAt (const juce::File& where, Squatter kind) : path (where)
    {
        [[maybe_unused]] const auto folder = path.getParentDirectory().createDirectory();
        const auto name = path.getFullPathName().toStdString();
        if (kind == Squatter::pipe)
        {
            made = ::mkfifo (name.c_str(), 0644) == 0;
            return;
        }
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        if (name.size() >= sizeof (address.sun_path))
            return;
        std::memcpy (address.sun_path, name.c_str(), name.size() + 1);
        socketFd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        made = socketFd >= 0 && ::bind (socketFd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
    }

    ~SquatterAt()
    {
        if (socketFd >= 0)
            ::close (socketFd);
        ::unlink (path.getFullPathName().toRawUTF8());
    }

    SquatterAt (const SquatterAt&) = delete;
    SquatterAt& operator= (const SquatterAt&) = delete;

    // Whether the path holds no file but it still.
    [[nodiscard]] bool stillThere() const
    {
        struct stat status {};
        return ::lstat (path.getFullPathName().toRawUTF8(), &status) == 0 && (S_ISFIFO (status.st_mode) || S_ISSOCK (status.st_mode));
    }

    bool made = false;

private:
    juce::File path;
    int socketFd = -1;
};

// Far beyond any of these calls, which return at once; only calls that hang reach it.
constexpr auto hangSafety = std::chrono::seconds (20);

// Runs the calls on a thread of their own; false when they hung on the path, which is then
// opened from the other end until they have ended, as another program writing to it would.
bool returns (const juce::File& path, const std::function<void()>& calls)
{
    auto done = std::async (std::launch::async, calls);
    if (done.wait_for (hangSafety) == std::future_status::ready)
    {
        done.get();
        return true;
    }
    while (done.wait_for (std::chrono::milliseconds (10)) != std::future_status::ready)
        if (const auto fd = ::open (path.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0)
            ::close (fd);
    done.get();
    return false;
}

// A host's calls that read or write one library or settings path: made before the path is
// taken, they return the calls made after, which return whether every save was reported failed
// (or nothing was taken from the path).
struct TakenPathCase
{
    const char* what;
    std::function<juce::File()> path;
    std::function<std::function<bool()>()> host;
    bool holdsTheLibraryLock = false;
};

const TakenPathCase takenPathCases[] {
    { "the preset list",
      listFile,
      [] {
          auto running = std::make_shared<TestLibrary>();
          return std::function<bool()> ([running] {
              const TestLibrary starting;
              return ! running->savePreset ("Mine", valuesWith (-1.0));
          });
      } },
    { "the settings file",
      settingsFile,
      [] {
          return std::function<bool()> ([] {
              GlobalSettings settings;
              settings.setGlobalTheme ((ThemeType) 7);
              return ! settings.propertiesFile->writeChanges();
          });
      } },
    { "a user preset file the listing passes over",
      [] { return UserFolders::userPresetsFolder().getChildFile ("Pad.qmp"); },
      [] {
          auto running = std::make_shared<TestLibrary>();
          return std::function<bool()> ([running] { return ! running->savePresetToFile ("Pad", valuesWith (-2.0), {}); });
      },
      true },
    { "the favourites file",
      [] { return UserFolders::userPresetsFolder().getChildFile ("favorites.txt"); },
      [] {
          return std::function<bool()> ([] {
              const TestLibrary starting;
              return starting.favorites.isEmpty();
          });
      } },
    { "the second store",
      secondStoreFile,
      [] {
          return std::function<bool()> ([] {
              NewPresetManager store;
              return ! store.saveUserPreset (secondStorePreset ("Mine"));
          });
      } },
};

bool childStarts()
{
    const auto homePath = homeOfChild();
    if (homePath.isEmpty())
        return false;
    useHome (juce::File (homePath));
    return true;
}
} // namespace

// Hosts whose checks of the settings file, the second store, the preset list or a user preset
// file fail, one check at a time, each in turn: no save writes a file it has not read whole, and
// a fresh host finds every key and preset. The four hosts run one after the other, then at once.
TEST (SharedFileChecks, AFailedCheckOfASharedFileNeverCostsItsContent)
{
    for (const bool atOnce : { false, true })
    {
        SCOPED_TRACE (atOnce ? "at once" : "one after the other");
        TemporaryHome::wipe();
        seedSharedFiles();

        juce::StringArray outputs;
        if (atOnce)
        {
            auto children = childrenWithFailingChecks (juce::StringArray (sharedFileRoles, 4));
            ASSERT_TRUE (children->started);
            outputs = children->finish();
        }
        else
        {
            for (const auto* role : sharedFileRoles)
            {
                auto child = childrenWithFailingChecks ({ role });
                ASSERT_TRUE (child->started);
                outputs.addArray (child->finish());
            }
        }
        for (const auto& output : outputs)
            EXPECT_TRUE (output.contains ("failed changes") && output.contains ("[  PASSED  ] 1 test")) << output;
        expectAFreshHostSeesAll();
    }
}

// Runs only as a child of the test above.
TEST (SharedFileChecksChild, ChangesWithEachCheckFailingInTurn)
{
    if (! childStarts())
        GTEST_SKIP() << "started by SharedFileChecks.AFailedCheckOfASharedFileNeverCostsItsContent";
    runChangesOf (roleOfChild());
}

// A pipe or a socket where the preset list, the settings file, a user preset file, the
// favourites or the second store belongs: opening the library or the settings and saving there
// return at once, the save fails naming the file and leaves it as it is, and the library's lock
// is free for other hosts.
TEST (SharedFileChecks, APipeOrSocketInAFilesPlaceNeverStopsTheHost)
{
    for (const auto& c : takenPathCases)
    {
        for (const auto kind : { Squatter::pipe, Squatter::socket })
        {
            SCOPED_TRACE (juce::String (c.what) + (kind == Squatter::pipe ? ", a pipe" : ", a socket"));
            TemporaryHome::wipe();
            const auto path = c.path();
            const LogCapture log;
            const auto calls = c.host();
            const SquatterAt squatter (path, kind);
            ASSERT_TRUE (squatter.made);

            bool refused = false;
            EXPECT_TRUE (returns (path, [&] { refused = calls(); })) << "the host waited on the path";
            EXPECT_TRUE (refused) << "a save there was reported done";
            EXPECT_TRUE (squatter.stillThere());
            const auto lines = log.lines();
            EXPECT_TRUE (std::any_of (lines.begin(), lines.end(),
                                      [&] (const juce::String& line) { return line.contains (path.getFullPathName()); }))
                << lines.joinIntoString ("\n");

            if (c.holdsTheLibraryLock)
            {
                Children other ("SharedFileChecksChild.SavesAUserPreset", { "Other" });
                ASSERT_TRUE (other.started);
                EXPECT_TRUE (other.finish()[0].contains ("saved Other")) << "another host's save was kept waiting";
            }
        }
    }
}

// Runs only as a child of the test above: another host saving a user preset.
TEST (SharedFileChecksChild, SavesAUserPreset)
{
    if (! childStarts())
        GTEST_SKIP() << "started by SharedFileChecks.APipeOrSocketInAFilesPlaceNeverStopsTheHost";
    const SilentLog silent;
    TestLibrary library;
    std::cout << (library.savePresetToFile (roleOfChild(), valuesWith (-3.0), {}) ? "saved " : "not saved ") << roleOfChild()
              << std::endl;
}
} // namespace shared_file_checks_tests
