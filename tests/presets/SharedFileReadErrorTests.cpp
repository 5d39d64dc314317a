// Hosts that cannot read the shared preset list and settings files, because they are out of
// file descriptors or the files belong to another user: a read that failed is not damage, so the
// save fails and says why, nothing is moved aside, and every entry and setting stays for the
// next host.

#include "helpers/LogCapture.h"
#include "helpers/SharedHomeChildren.h"
#include "helpers/TemporaryHome.h"

#include "platform/UserFolders.h"
#include "presets/NewPresetManager.h"
#include "presets/NewPresetManagerFormat.h"
#include "presets/PresetManager.h"
#include "settings/GlobalSettings.h"
#include "util/ProcessLock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace shared_file_read_error_tests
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

constexpr int entriesBefore = 20;
constexpr int languageBefore = 3;
constexpr int themeBefore = 4;
constexpr int themeOfChild = 7;
constexpr int shortLockWaitMs = 50;

// An unprivileged user of every Debian system, for files this user may not read.
constexpr uid_t otherUser = 65534;
constexpr gid_t otherGroup = 65534;

juce::String entryName (int n) { return "Entry " + juce::String (n); }
juce::String childEntryName (const juce::String& role) { return "Child " + role; }
juce::String secondEntryName (const juce::String& role) { return "Second " + role; }

juce::ValueTree valuesWith (double threshold)
{
    return juce::ValueTree ("STATE").setProperty ("threshold", threshold, nullptr);
}

juce::ValueTree secondStorePreset (const juce::String& name)
{
    juce::ValueTree preset (newpresets::presetType);
    preset.setProperty (newpresets::nameProperty, name, nullptr);
    preset.setProperty (newpresets::categoryProperty, "User", nullptr);
    return preset;
}

constexpr const char* secondStoreKept = "Second store's own";

juce::File listFile() { return UserFolders::presetListFolder().getChildFile ("presets.xml"); }

juce::File settingsFile()
{
    const SilentLog silent;
    const GlobalSettings settings;
    return settings.propertiesFile->settingsPath();
}

// The shared files as a user left them: twenty list entries, a language and a theme.
void seedSharedFiles()
{
    const SilentLog silent;
    TestLibrary library;
    for (int n = 0; n < entriesBefore; ++n)
        ASSERT_TRUE (library.savePreset (entryName (n), valuesWith (-1.0 - n)));
    NewPresetManager secondStore;
    ASSERT_TRUE (secondStore.saveUserPreset (secondStorePreset (secondStoreKept)));
    GlobalSettings settings;
    settings.setGlobalLanguageIndex (languageBefore);
    settings.setGlobalTheme ((ThemeType) themeBefore);
    ASSERT_TRUE (settings.propertiesFile->writeChanges());
}

// What was moved aside beside either file.
juce::Array<juce::File> filesKeptAside (const juce::File& settings)
{
    auto kept = listFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.unreadable-*");
    kept.addArray (settings.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.unreadable-*"));
    return kept;
}

// The names of the presets a fresh host lacks that were the user's before, or that a host
// reported saved, in the list or in the second store.
juce::StringArray entriesLost (const juce::StringArray& savedSince = {})
{
    const SilentLog silent;
    TestLibrary library;
    const NewPresetManager secondStore;
    juce::StringArray lost;
    juce::ValueTree values;
    for (int n = 0; n < entriesBefore; ++n)
        if (! library.loadPreset (entryName (n), values))
            lost.add (entryName (n));
    for (const auto& name : savedSince)
        if (! library.loadPreset (name, values) && ! secondStore.userPresets.getChildWithProperty (newpresets::nameProperty, name).isValid())
            lost.add (name);
    if (! secondStore.userPresets.getChildWithProperty (newpresets::nameProperty, secondStoreKept).isValid())
        lost.add (secondStoreKept);
    return lost;
}

// Nothing kept aside, and a fresh host finds every preset, the language and the theme.
void expectAFreshHostSeesAll (const juce::File& settingsPath, const juce::StringArray& savedSince, int theme)
{
    EXPECT_TRUE (filesKeptAside (settingsPath).isEmpty()) << filesKeptAside (settingsPath)[0].getFullPathName();
    EXPECT_TRUE (entriesLost (savedSince).isEmpty()) << entriesLost (savedSince).joinIntoString (", ");
    const SilentLog silent;
    const GlobalSettings fresh;
    EXPECT_EQ (fresh.globalLanguageIndex, languageBefore);
    EXPECT_EQ (fresh.globalTheme, theme);
}

bool anyLineHasAll (const LogCapture& log, const juce::StringArray& parts)
{
    for (const auto& line : log.lines())
        if (std::all_of (parts.begin(), parts.end(), [&line] (const juce::String& part) { return line.contains (part); }))
            return true;
    return false;
}

// The last descriptors of the process taken, all but `free` of them, as in a host with a large
// session at its limit; given back when destroyed.
class DescriptorsTaken
{
public:
    explicit DescriptorsTaken (int free)
    {
        ::getrlimit (RLIMIT_NOFILE, &before);
        auto lower = before;
        lower.rlim_cur = std::min<rlim_t> (before.rlim_cur, filledLimit);
        ::setrlimit (RLIMIT_NOFILE, &lower);
        for (int fd; (fd = ::open ("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            taken.push_back (fd);
        for (int n = 0; n < free && ! taken.empty(); ++n)
        {
            ::close (taken.back());
            taken.pop_back();
        }
    }

    ~DescriptorsTaken()
    {
        for (const auto fd : taken)
            ::close (fd);
        ::setrlimit (RLIMIT_NOFILE, &before);
    }

private:
    static constexpr rlim_t filledLimit = 1024;
    rlimit before {};
    std::vector<int> taken;
};

// The undefined-behaviour checker's dynamic type check probes memory through a pipe: in a
// child with no descriptor left it takes every object for a wrong one. That check is left out
// of these children only; the address checks stay.
class ChildrenWithoutTypeProbe
{
public:
    ChildrenWithoutTypeProbe()
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
        suppressions = folder.getNonexistentChildFile ("type-probe", ".supp");
        [[maybe_unused]] const bool written = suppressions.replaceWithText ("vptr_check:*\nvptr:*\n");
        if (const auto* options = std::getenv (optionsVariable))
            before = options;
        const auto options = (before.empty() ? std::string() : before + ":") + "suppressions="
                             + suppressions.getFullPathName().toStdString();
        ::setenv (optionsVariable, options.c_str(), 1);
    }

    ~ChildrenWithoutTypeProbe()
    {
        if (before.empty())
            ::unsetenv (optionsVariable);
        else
            ::setenv (optionsVariable, before.c_str(), 1);
        [[maybe_unused]] const bool removed = suppressions.deleteFile();
    }

    ChildrenWithoutTypeProbe (const ChildrenWithoutTypeProbe&) = delete;
    ChildrenWithoutTypeProbe& operator= (const ChildrenWithoutTypeProbe&) = delete;

private:
    static constexpr const char* optionsVariable = "UBSAN_OPTIONS";
    juce::File suppressions;
    std::string before;
};

// The host's steps as a child runs them; it prints what it was told.
void runHostSteps (const std::function<std::unique_ptr<DescriptorsTaken>()>& limit)
{
    const LogCapture log;
    TestLibrary library;
    NewPresetManager secondStore;
    std::unique_ptr<GlobalSettings> settings;
    bool entrySaved = false, settingWritten = false, secondSaved = false;
    {
        const auto taken = limit();
        settings = std::make_unique<GlobalSettings>(); // what opening the editor does first
        entrySaved = library.savePreset (childEntryName (roleOfChild()), valuesWith (-50.0));
        secondSaved = secondStore.saveUserPreset (secondStorePreset (secondEntryName (roleOfChild())));
        settings->setGlobalTheme ((ThemeType) themeOfChild);
        settingWritten = settings->propertiesFile->writeChanges();
    }

    // A failure names the file and its cause; nothing is said to be kept aside.
    const auto all = log.lines().joinIntoString ("\n");
    if (! entrySaved)
    {
        EXPECT_TRUE (anyLineHasAll (log, { "Failed to write preset file: " + listFile().getFullPathName() })
                     && (anyLineHasAll (log, { listFile().getFullPathName(), "could not be read", "nothing was moved or written" })
                         || anyLineHasAll (log, { "Preset list file kept as it was", std::strerror (EMFILE) })))
            << all;
    }
    if (! settingWritten)
    {
        EXPECT_TRUE (anyLineHasAll (log, { settings->propertiesFile->settingsPath().getFullPathName(), "the file was left as it was" }))
            << all;
    }
    EXPECT_FALSE (all.contains (".unreadable-")) << all;
    std::cout << "entry " << (entrySaved ? "saved" : "not saved") << ", setting " << (settingWritten ? "written" : "not written")
              << ", second store " << (secondSaved ? "saved" : "not saved") << std::endl;
}

// Whether this process runs as a child host, in the home of the test that started it.
bool childStarts()
{
    const auto homePath = homeOfChild();
    if (homePath.isEmpty())
        return false;
    useHome (juce::File (homePath));
    return true;
}
} // namespace

// Hosts at their descriptor limit open their settings, save a list entry and a setting: nothing
// is moved aside, and a fresh host still lists every entry, with the language and the theme.
TEST (SharedFilesReadError, HostsOutOfDescriptorsLoseNoEntryAndNoSetting)
{
    TemporaryHome::wipe();
    seedSharedFiles();
    const auto settingsPath = settingsFile();

    // None free: the lock waits and the read fails; one: the lock is given up and the read
    // succeeds; two: the lock takes both and the read fails.
    juce::StringArray savedEntries;
    const ChildrenWithoutTypeProbe noTypeProbe;
    for (const auto free : { "0", "1", "2" })
    {
        SCOPED_TRACE (juce::String (free) + " descriptors free");
        Children child ("SharedFilesReadErrorChild.HostWithFewDescriptors", { free });
        ASSERT_TRUE (child.started);
        const auto output = child.finish()[0];
        ASSERT_TRUE (output.contains ("entry ")) << output;
        if (output.contains ("entry saved"))
            savedEntries.add (childEntryName (free));
        if (output.contains ("second store saved"))
            savedEntries.add (secondEntryName (free));
        EXPECT_TRUE (filesKeptAside (settingsPath).isEmpty()) << filesKeptAside (settingsPath)[0].getFullPathName();
    }

    // Every host wrote its theme once its descriptors were free again, as a setting waits to.
    expectAFreshHostSeesAll (settingsPath, savedEntries, themeOfChild);
}

// Runs only as a child of the test above.
TEST (SharedFilesReadErrorChild, HostWithFewDescriptors)
{
    if (! childStarts())
        GTEST_SKIP() << "started by SharedFilesReadError.HostsOutOfDescriptorsLoseNoEntryAndNoSetting";
    // A lock that cannot be had is given up at once: the test is about what follows.
    ProcessLock::setDefaultWaitForTesting (shortLockWaitMs);
    runHostSteps ([] { return std::make_unique<DescriptorsTaken> (roleOfChild().getIntValue()); });
}

// The list, the settings and the second store's file belong to root, readable only by root, as
// a host once run as root leaves them; a user's host may not read them: its saves fail, and
// nothing is moved.
TEST (SharedFilesReadError, FilesTheUserMayNotReadAreNeitherMovedNorReportedSaved)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can leave files that another user may not read";

    TemporaryHome::wipe();
    seedSharedFiles();
    const auto list = listFile(), settings = settingsFile(), secondStore = NewPresetManager::defaultLocations().userFile;
    const juce::Array<juce::File> privateFiles { list, settings, secondStore };
    juce::StringArray before;
    for (const auto& file : privateFiles)
        before.add (file.loadFileAsString());

    // The user owns the home folder and all in it but the shared files.
    std::error_code failure;
    const auto home = std::filesystem::path (TemporaryHome::root().getFullPathName().toStdString());
    ASSERT_EQ (::lchown (home.c_str(), otherUser, otherGroup), 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator (home, failure))
        ASSERT_EQ (::lchown (entry.path().c_str(), otherUser, otherGroup), 0) << entry.path();
    for (const auto& file : privateFiles)
    {
        ASSERT_EQ (::chown (file.getFullPathName().toRawUTF8(), 0, 0), 0);
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0600), 0);
    }

    // The child host runs as that user.
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    ::setenv (homeVariable, TemporaryHome::root().getFullPathName().toRawUTF8(), 1);
    ::setenv (roleVariable, "user", 1);
    juce::ChildProcess child;
    const bool started = child.start (juce::StringArray { "setpriv", "--reuid=" + juce::String (otherUser),
                                                          "--regid=" + juce::String (otherGroup), "--clear-groups", self,
                                                          "--gtest_filter=SharedFilesReadErrorChild.HostOfAnotherUser" });
    ::unsetenv (homeVariable);
    ::unsetenv (roleVariable);
    if (! started)
        GTEST_SKIP() << "setpriv could not be started to run a host as another user";
    const auto output = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (2 * patienceMs));
    if (output.contains ("setpriv:"))
        GTEST_SKIP() << "another user's process was refused: " << output;
    EXPECT_EQ (child.getExitCode(), 0u) << output;
    EXPECT_TRUE (output.contains ("entry not saved, setting not written, second store not saved")) << output;

    for (int i = 0; i < privateFiles.size(); ++i)
        EXPECT_EQ (privateFiles[i].loadFileAsString(), before[i]) << privateFiles[i].getFullPathName();
    expectAFreshHostSeesAll (settings, {}, themeBefore);
}

// Runs only as a child of the test above, as another user.
TEST (SharedFilesReadErrorChild, HostOfAnotherUser)
{
    if (! childStarts())
        GTEST_SKIP() << "started by SharedFilesReadError.FilesTheUserMayNotReadAreNeitherMovedNorReportedSaved";
    runHostSteps ([] { return std::unique_ptr<DescriptorsTaken>(); });
}
} // namespace shared_file_read_error_tests
