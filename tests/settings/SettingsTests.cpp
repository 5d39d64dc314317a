// The settings store and its file: defaults, repairs, delayed and immediate saves,
// callbacks, a second process reading what the first saved, hosts sharing the file, and a
// full disk.

#include "helpers/PatientLock.h"
#include "settings/GlobalSettings.h"

#include "helpers/LogCapture.h"
#include "helpers/MessagePump.h"
#include "helpers/SmallDisk.h"
#include "helpers/TemporaryHome.h"

#include "util/AtomicFile.h"
#include "util/ProcessLock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace settings_tests
{

using namespace quillmarsh::test;

namespace
{
// A parent test starts this same program again, and these variables tell the child so. They are
// set just before the start and unset right after it, so only the child inherits them; a child
// test that finds no home variable skips itself.
constexpr const char* childHomeVariable = "QUILLMARSH_SETTINGS_CHILD_HOME";
constexpr const char* childStepsVariable = "QUILLMARSH_SETTINGS_CHILD_STEPS";
// The limit for one signal file, counted by waitForFile in sleeps of one millisecond. The real
// wait is therefore at least this long, and somewhat longer when the sleeps overrun.
constexpr int childWaitMs = 20000;
constexpr int childRunMs = 60000;

using KeyValues = std::map<juce::String, juce::String>;

// Gives the index of the first line that matches exactly, or -1 when there is none. Tests use it
// for order as well: a later line's index must be greater than an earlier one's, which also fails
// when the later line is missing.
int indexOfLine (const LogCapture& log, const juce::String& line)
{
    return log.lines().indexOf (line);
}

// Matches by prefix because many of the lines counted here go on with a path. Tests compare the
// count with 1 to show that something was logged once, and with 0 to show that it was not logged.
int countStartingWith (const LogCapture& log, const juce::String& prefix)
{
    int n = 0;
    for (const auto& line : log.lines())
        n += line.startsWith (prefix) ? 1 : 0;
    return n;
}

// Identifies one version of a file: every save writes a new file and renames it into place.
struct FileStamp
{
    // The default stamp stands for a file that is not there. Two looks at a missing file compare
    // equal, while a file that appears or goes away counts as a change.
    bool exists = false;
    ino_t inode = 0;
    timespec modified {};

    // Both inode and time are compared, because a file system may give a freed inode number to the
    // next file. The nanoseconds matter too: two saves can fall within the same second.
    bool operator== (const FileStamp& o) const
    {
        return exists == o.exists && inode == o.inode && modified.tv_sec == o.modified.tv_sec
               && modified.tv_nsec == o.modified.tv_nsec;
    }
};

FileStamp stampOf (const juce::File& file)
{
    struct stat info {};
    // A failed look gives the default stamp, so a store that has not yet written its file can be
    // watched without a special case.
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return {};
    return { true, info.st_ino, info.st_mtim };
}

// The defaults describe a failure: a child that could not be started is returned as not finished,
// with exit code 1 and no output, so the caller's checks fail without asking about the start.
struct ChildResult
{
    bool finished = false;
    juce::uint32 exitCode = 1;
    juce::String output;
};

// Runs one test of this program in a second process, in the given home folder.
ChildResult runChildTest (const juce::String& testName, const juce::File& home)
{
    ::setenv (childHomeVariable, home.getFullPathName().toRawUTF8(), 1);
    // The child is the running test program itself, with a filter that selects the one named test.
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    juce::ChildProcess child;
    const bool started = child.start (juce::StringArray { self.getFullPathName(), "--gtest_filter=" + testName },
                                      juce::ChildProcess::wantStdOut);
    ::unsetenv (childHomeVariable);

    ChildResult result;
    if (started)
    {
        // The output is read to its end before the wait. A child that printed more than the pipe
        // holds would otherwise block on its output while the parent waited for it to exit.
        result.output = child.readAllProcessOutput();
        result.finished = child.waitForProcessToFinish (60000);
        result.exitCode = child.getExitCode();
    }
    return result;
}

// The home folder a child test runs in, or null when the test runs on its own.
const char* childHome()
{
    return std::getenv (childHomeVariable);
}

// Host processes sharing one home folder, started at once, each running a script of steps
// (see SettingsSecondProcessChild.FollowsItsSteps); they meet through signal files in that folder.
class Hosts
{
public:
    // Starts every host and returns without waiting for them. Each child copies the environment as
    // it starts, so one steps variable can be overwritten for the next script without changing
    // what an earlier host was given.
    Hosts (const juce::File& home, const std::vector<juce::String>& scripts)
    {
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        ::setenv (childHomeVariable, home.getFullPathName().toRawUTF8(), 1);
        for (const auto& script : scripts)
        {
            ::setenv (childStepsVariable, script.toRawUTF8(), 1);
            auto& child = *children.emplace_back (std::make_unique<juce::ChildProcess>());
            // The start stands left of the && so that it runs even after an earlier one failed. A
            // single failure keeps the flag false from then on, and finish reports it.
            started = child.start (juce::StringArray { self.getFullPathName(), "--gtest_filter=SettingsSecondProcessChild.FollowsItsSteps" },
                                   juce::ChildProcess::wantStdOut)
                      && started;
        }
        ::unsetenv (childStepsVariable);
        ::unsetenv (childHomeVariable);
    }

    // Waits for every host; true when each ran all its steps. What they printed goes to output.
    [[nodiscard]] bool finish (juce::String& output)
    {
        // Begins with the result of the starts, so a host that never ran makes the whole run fail
        // even when the others end well.
        bool ok = started;
        for (auto& child : children)
        {
            // Read before the wait, so that no host blocks on a full pipe. The hosts are read one
            // after another, so the text comes in the order of the scripts and not in the order in
            // which things happened.
            output << child->readAllProcessOutput();
            // The wait comes first in the condition, so every host is waited for even when an
            // earlier one has already failed.
            ok = child->waitForProcessToFinish (childRunMs) && child->getExitCode() == 0 && ok;
        }
        return ok;
    }

private:
    // Held by pointer because a juce::ChildProcess can be neither copied nor moved, which a
    // growing vector of the objects themselves would need.
    std::vector<std::unique_ptr<juce::ChildProcess>> children;
    bool started = true;
};

// Returns at once when the file is already there. The last look decides the result, so a file that
// appears during the final sleep still counts. Only the file's existence matters, not its content.
bool waitForFile (const juce::File& file)
{
    for (int waited = 0; ! file.exists() && waited < childWaitMs; ++waited)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    return file.exists();
}

// A file that cannot be read gives an empty or partial block instead of an error. The comparison
// with the expected bytes then fails and reports the size.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    [[maybe_unused]] const bool read = file.loadFileAsData (data);
    return data;
}

// Whether the file holds exactly these bytes; says how many it holds when not.
::testing::AssertionResult holdsBytes (const juce::File& file, const juce::MemoryBlock& expected)
{
    // Read once, so that the size in the message belongs to the same bytes that were compared.
    const auto now = bytesOf (file);
    if (now == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << file.getFileName() << " holds " << now.getSize() << " bytes, not the "
                                         << expected.getSize() << " it held";
}

// Parses the file again on each call, so it shows what is on the disk and not what a store holds
// in memory. It takes the path from the store's own options, so child tests without the fixture
// can use it. The first entry with the name wins; a missing key or an unreadable file gives an
// empty string.
juce::String storedValue (const juce::String& key)
{
    const auto file = GlobalSettings::makeOptions().getDefaultFile();
    if (auto xml = juce::parseXML (file))
        for (auto* e : xml->getChildWithTagNameIterator ("VALUE"))
            if (e->getStringAttribute ("name") == key)
                return e->getStringAttribute ("val");
    return {};
}

// Each test gets its own home folder inside the process's temporary one, so the store a
// test builds never meets the process-wide store or another test's file.
class SettingsStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Copied into a string because the setenv below may invalidate the pointer that getenv
        // returned.
        previousHome = std::getenv ("HOME");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        home = TemporaryHome::root().getChildFile (juce::String ("settings-") + info->name());
        // Removes what an earlier run of the same test left. The settings folder is not created
        // here, so a test starts with no settings file unless it writes one.
        home.deleteRecursively();
        ASSERT_TRUE (home.createDirectory());
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    // Runs after the test body's local objects are gone, so a store that saves as it is destroyed
    // still writes below this test's home and not the previous one.
    void TearDown() override { ::setenv ("HOME", previousHome.toRawUTF8(), 1); }

    // Spelled out here instead of being taken from the store's options, so that the first-start
    // test can hold the store's path against an independent one.
    [[nodiscard]] juce::File settingsFile() const
    {
        return home.getChildFile (".Quillmarsh").getChildFile ("Quillmarsh.quillmarsh_settings");
    }

    // Writes the file without going through the store, so a test can plant values that the setters
    // would not produce, such as an index out of range or text in place of a number.
    void writeSettings (const KeyValues& values) const
    {
        juce::XmlElement root ("PROPERTIES");
        for (const auto& [key, value] : values)
        {
            auto* e = root.createNewChildElement ("VALUE");
            e->setAttribute ("name", key);
            e->setAttribute ("val", value);
        }
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (root.writeTo (settingsFile()));
    }

    // Reads from the disk on each call. A missing or unparsable file gives an empty map, and of
    // two entries with the same name the later one wins, unlike in storedValue. The map is the
    // caller's own, so using [] on it for an absent key is harmless.
    [[nodiscard]] KeyValues readSettings() const
    {
        KeyValues values;
        if (auto xml = juce::parseXML (settingsFile()))
            for (auto* e : xml->getChildWithTagNameIterator ("VALUE"))
                values[e->getStringAttribute ("name")] = e->getStringAttribute ("val");
        return values;
    }

    juce::String previousHome;
    juce::File home;
    // A member of the fixture, so capturing has begun before a test builds its store and the lines
    // logged during the store's construction are seen too.
    LogCapture log;
};

// Exactly what a first start writes. Tests compare whole maps with it, so one additional key
// written at start makes them fail. The version is also spelled out in several tests below, and
// all of them have to change together.
const KeyValues identityKeys { { "PluginIdentifier", "Quillmarsh" }, { "PluginVersion", "1.0.4" } };
} // namespace

TEST_F (SettingsStore, FirstStartWritesOnlyTheIdentityKeysAndUsesDefaults)
{
    GlobalSettings settings;

    EXPECT_EQ (settings.propertiesFile->settingsPath(), settingsFile());
    // Comparing the whole map shows that the defaults checked below live only in memory: none of
    // them is written to the file at the first start.
    EXPECT_EQ (readSettings(), identityKeys);

    EXPECT_EQ (settings.globalTheme, 1);
    EXPECT_EQ (settings.globalLanguageIndex, 0);
    EXPECT_FALSE (settings.advancedOnly);
    EXPECT_EQ (settings.globalDensity, (int) VertexDensityLow);
    EXPECT_FLOAT_EQ (settings.globalFaderOpacity, 0.5f);
    EXPECT_EQ (settings.globalBufferSize, 512);
    EXPECT_EQ (settings.globalDetectionMode, 1);
    EXPECT_TRUE (settings.autoBufferEnabled && settings.autoDetectionEnabled && settings.autoDensityEnabled
                 && settings.autoFaderOpacityEnabled);
    EXPECT_FALSE (settings.globalPresetMode);
    EXPECT_TRUE (settings.globalPresetPath.isEmpty());

    const auto loaded = indexOfLine (log, "GlobalSettings: Loaded language index from file = 0");
    const auto used = indexOfLine (log, "GlobalSettings: Using loaded language index: 0");
    EXPECT_GE (loaded, 0);
    EXPECT_GT (used, loaded);
    EXPECT_EQ (countStartingWith (log, "GlobalSettings: Settings file could not be read"), 0);
}

TEST_F (SettingsStore, StartRewritesTheIdentityAndKeepsEveryOtherKey)
{
    // The older version gives the start a reason to write the file. The other two keys then show
    // that this write replaces the identity and carries everything else over.
    writeSettings ({ { "PluginVersion", "1.0.2" }, { "GlobalTheme", "4" }, { "GlobalMessagePopupShown", "sig-17" } });

    GlobalSettings settings;

    const auto stored = readSettings();
    EXPECT_EQ (stored.at ("PluginVersion"), "1.0.4");
    EXPECT_EQ (stored.at ("PluginIdentifier"), "Quillmarsh");
    EXPECT_EQ (stored.at ("GlobalTheme"), "4");
    EXPECT_EQ (stored.at ("GlobalMessagePopupShown"), "sig-17");
    EXPECT_EQ (settings.globalTheme, 4);
}

TEST_F (SettingsStore, StoredLanguageIndexIsRepairedOnlyWhenOutOfRange)
{
    struct Case
    {
        const char* stored;
        int expectedIndex;
        const char* expectedInFile;
        bool repaired;
    };
    // The first three cases mark the upper and lower bounds: 6 and -1 are repaired to 0, while 5
    // is kept. The text in the last case reads as the number 0, which is in range, so the file
    // keeps the text as it stands.
    const Case cases[] = {
        { "6", 0, "0", true },
        { "-1", 0, "0", true },
        { "5", 5, "5", false },
        { "not a number", 0, "not a number", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        // The current identity keys are planted as well. Without them the start would write the
        // file to add them, and the stamp would change even where no repair was made.
        auto values = identityKeys;
        values["GlobalLanguageIndex"] = c.stored;
        writeSettings (values);
        log.clear();
        const auto before = stampOf (settingsFile());

        GlobalSettings settings;

        EXPECT_EQ (settings.globalLanguageIndex, c.expectedIndex);
        EXPECT_EQ (readSettings().at ("GlobalLanguageIndex"), c.expectedInFile);
        // The stamp must be unchanged exactly when there was nothing to repair. For \"5\" both
        // sides are true; for \"6\" both are false.
        EXPECT_EQ (stampOf (settingsFile()) == before, ! c.repaired) << "file written only for a repair";
        // A repair is saved during the start itself and not left to the delayed save.
        EXPECT_FALSE (settings.propertiesFile->needsToBeSaved());

        // The expected line is built by the same conversion to a number, so it shows the value
        // before the repair: -1 for \"-1\", and 0 for \"not a number\".
        const auto loadedLine = juce::String ("GlobalSettings: Loaded language index from file = ")
                                + juce::String (juce::String (c.stored).getIntValue());
        EXPECT_TRUE (log.contains (loadedLine));
        EXPECT_EQ (log.contains ("GlobalSettings: Invalid language index, forcing to English (0)"), c.repaired);
        EXPECT_EQ (log.contains ("GlobalSettings: Using loaded language index: " + juce::String (c.expectedIndex)),
                   ! c.repaired);
    }
}

TEST_F (SettingsStore, OtherKeysAreReadAsStoredWithoutRangeChecks)
{
    writeSettings ({ { "GlobalTheme", "12" },
                     { "AdvancedOnly", "1" },
                     { "GlobalDensity", "0" },
                     { "GlobalFaderOpacity", "0.25" },
                     { "AutoBufferEnabled", "0" },
                     { "GlobalBufferSize", "abc" },
                     { "GlobalPresetMode", "7" },
                     { "GlobalPresetPath", "/tmp/presets" } });

    GlobalSettings settings;

    EXPECT_EQ (settings.globalTheme, 12);
    EXPECT_EQ (getThemeAccentColour (settings.globalTheme).getARGB(), 0xFFE67514u);
    EXPECT_TRUE (settings.advancedOnly);
    EXPECT_EQ (settings.globalDensity, (int) VertexDensityHigh);
    EXPECT_FLOAT_EQ (settings.globalFaderOpacity, 0.25f);
    EXPECT_FALSE (settings.autoBufferEnabled);
    // Text that is no number reads as 0. The default of 512 applies only when the key is absent.
    EXPECT_EQ (settings.globalBufferSize, 0);
    EXPECT_TRUE (settings.globalPresetMode);
    EXPECT_EQ (settings.globalPresetPath, "/tmp/presets");
}

TEST_F (SettingsStore, UnreadableFileIsLoggedOnceAndDefaultsApply)
{
    const juce::String damaged = "GlobalTheme = 4 (not a settings file)";
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (settingsFile().replaceWithText (damaged));

    GlobalSettings settings;

    EXPECT_EQ (countStartingWith (log, "GlobalSettings: Settings file could not be read, using defaults: "), 1);
    EXPECT_EQ (settings.globalTheme, 1);
    EXPECT_EQ (settings.globalLanguageIndex, 0);
    EXPECT_EQ (readSettings(), identityKeys);

    // The user's file is kept beside the new one, and the log says where.
    const auto kept = settingsFile().getParentDirectory().findChildFiles (juce::File::findFiles, false,
                                                                          "Quillmarsh.quillmarsh_settings.unreadable-*");
    ASSERT_EQ (kept.size(), 1);
    EXPECT_EQ (kept[0].loadFileAsString(), damaged);
    // The path is part of this longer prefix. With the count of 1 above, it shows that the one
    // line logged names both the settings file and the place where the copy was kept.
    EXPECT_EQ (countStartingWith (log, "GlobalSettings: Settings file could not be read, using defaults: "
                                           + settingsFile().getFullPathName() + " (kept as " + kept[0].getFullPathName() + ")"),
               1);
}

TEST_F (SettingsStore, AFileOfManyEntriesKeepsTheKnownKeysAndAFewOthers)
{
    // 100,000 entries the store does not know, its own keys after them, one of them twice.
    constexpr int others = 100000;
    juce::MemoryOutputStream text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"GlobalTheme\" val=\"2\"/>\n";
    for (int i = 0; i < others; ++i)
        text << "  <VALUE name=\"Entry" << i << "\" val=\"" << i << "\"/>\n";
    // Both repeats come last on purpose. The second theme must replace the 2 at the top, and the
    // second Entry3 must still be taken although the limit on unknown names was reached long
    // before it.
    text << "  <VALUE name=\"Entry3\" val=\"again\"/>\n  <VALUE name=\"GlobalTheme\" val=\"4\"/>\n"
            "  <VALUE name=\"GlobalMessagePopupShown\" val=\"sig-17\"/>\n</PROPERTIES>\n";
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (settingsFile().replaceWithText (text.toString()));

    GlobalSettings settings;

    EXPECT_EQ (settings.globalTheme, 4);
    const auto stored = readSettings();
    // The two identity keys, the theme and the popup key, and 256 unknown names make 260. The
    // unknown names are kept in file order, so Entry0 to Entry255 stay and Entry256 is the first
    // to be dropped.
    EXPECT_EQ (stored.size(), identityKeys.size() + 2 + 256);
    EXPECT_EQ (stored.at ("GlobalTheme"), "4");
    EXPECT_EQ (stored.at ("GlobalMessagePopupShown"), "sig-17");
    EXPECT_EQ (stored.at ("Entry3"), "again");
    EXPECT_EQ (stored.at ("Entry255"), "255");
    EXPECT_EQ (stored.count ("Entry256"), 0u);
    EXPECT_EQ (countStartingWith (log, "GlobalSettings: Settings file could not be read"), 0);
}

TEST_F (SettingsStore, RepeatingTheCurrentValueChangesNothing)
{
    GlobalSettings settings;
    int calls = 0;
    const auto id = settings.languageCallbacks.add ([&] (int) { ++calls; });
    settings.onThemeChanged = [&] (ThemeType) { ++calls; };
    settings.onAdvancedOnlyChanged = [&] (bool) { ++calls; };
    // Cleared after the start, which logs lines of its own, so that an empty log below speaks for
    // the setters alone.
    log.clear();

    // These three values are the defaults of a store without a file, so each setter is given what
    // it already holds.
    settings.setGlobalLanguageIndex (0);
    settings.setGlobalTheme (Theme1);
    settings.setGlobalAdvancedOnly (false);

    EXPECT_EQ (calls, 0);
    EXPECT_TRUE (log.lines().isEmpty());
    EXPECT_FALSE (settings.propertiesFile->needsToBeSaved());
    settings.languageCallbacks.remove (id);
}

TEST_F (SettingsStore, ThrowingLanguageCallbackIsLoggedAndTheNextStillRuns)
{
    GlobalSettings settings;
    std::vector<int> seen;
    (void) settings.languageCallbacks.add ([] (int) { throw std::runtime_error ("listener broke"); });
    (void) settings.languageCallbacks.add ([] (int) { throw 42; });
    (void) settings.languageCallbacks.add ([&] (int index) { seen.push_back (index); });
    log.clear();

    // The first callback throws a std::exception and the second a plain int, which has no text to
    // log. The third must still be called with 3, and the new index must stay in force.
    settings.setGlobalLanguageIndex (3);

    EXPECT_EQ (seen, std::vector<int> { 3 });
    EXPECT_EQ (settings.globalLanguageIndex, 3);
    const auto first = indexOfLine (log, "GlobalSettings Language callback exception: listener broke");
    const auto second = indexOfLine (log, "GlobalSettings Language callback unknown exception");
    const auto done = indexOfLine (log, "Global language index set to: 3");
    // Any line that is missing has index -1. The first check and the two comparisons together
    // therefore prove that all three lines exist and stand in this order, with the setter's own
    // line last.
    EXPECT_GE (first, 0);
    EXPECT_GT (second, first);
    EXPECT_GT (done, second);

    // A callback that throws must not cost the save either. The delayed save needs messages to be
    // dispatched, so the test pumps them for the delay and a margin of two seconds.
    EXPECT_TRUE (pumpUntil ([&] { return readSettings()["GlobalLanguageIndex"] == "3"; },
                            GlobalSettings::saveDelayMs + 2000));
}

TEST_F (SettingsStore, EveryCallbackKindIsGuardedWithItsOwnText)
{
    struct Case
    {
        const char* name;
        std::function<void (GlobalSettings&)> installThrowing;
        std::function<void (GlobalSettings&)> change;
        const char* exceptionText;
    };
    // Generic, so that the same lambda fits callbacks taking a bool and those taking a ThemeType.
    const auto thrower = [] (auto) { throw std::runtime_error ("x"); };
    const Case cases[] = {
        { "advanced-only list",
          [&] (GlobalSettings& s) { (void) s.advancedOnlyCallbacks.add (thrower); },
          [] (GlobalSettings& s) { s.setGlobalAdvancedOnly (true); },
          "GlobalSettings AdvancedOnly callback exception: x" },
        { "advanced-only single",
          [&] (GlobalSettings& s) { s.onAdvancedOnlyChanged = thrower; },
          [] (GlobalSettings& s) { s.setGlobalAdvancedOnly (true); },
          "GlobalSettings AdvancedOnly legacy callback exception: x" },
        { "theme",
          [&] (GlobalSettings& s) { s.onThemeChanged = thrower; },
          [] (GlobalSettings& s) { s.setGlobalTheme (Theme6); },
          "GlobalSettings Theme callback exception: x" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case has to start from defaults. The store of the first case saves advanced-only as
        // true when it is destroyed; if the second store read that, setting true would change
        // nothing and its callback would not run.
        settingsFile().deleteFile();
        GlobalSettings settings;
        c.installThrowing (settings);
        log.clear();

        EXPECT_NO_THROW (c.change (settings));
        EXPECT_TRUE (log.contains (c.exceptionText));
    }
}

TEST_F (SettingsStore, AdvancedOnlyCallsTheListThenTheSingleCallback)
{
    GlobalSettings settings;
    std::vector<juce::String> order;
    (void) settings.advancedOnlyCallbacks.add ([&] (bool on) { order.push_back ("list " + juce::String ((int) on)); });
    settings.onAdvancedOnlyChanged = [&] (bool on) { order.push_back ("single " + juce::String ((int) on)); };

    settings.setGlobalAdvancedOnly (true);
    // With the single callback cleared, the second change has to reach the list alone, which is
    // why the expected order ends with \"list 0\" and no further entry.
    settings.onAdvancedOnlyChanged = nullptr;
    settings.setGlobalAdvancedOnly (false);

    EXPECT_EQ (order, (std::vector<juce::String> { "list 1", "single 1", "list 0" }));
}

TEST_F (SettingsStore, BurstOfChangesIsWrittenOnceAboutThreeSecondsAfterTheLast)
{
    constexpr int spacingMs = 1000;
    constexpr int earlyToleranceMs = 400; // well inside the 1 s between changes
    constexpr int lateToleranceMs = 1000; // a loaded machine may dispatch the timer late

    GlobalSettings settings;
    const auto file = settingsFile();
    auto lastStamp = stampOf (file);
    std::vector<juce::uint32> writes;

    // Pumps messages in short slices and looks at the file after each one. The save is driven by a
    // timer that needs the pumping, and the short slices keep the recorded time of a write close
    // to the real one.
    const auto pumpAndWatch = [&] (int ms) {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
        while (juce::Time::getMillisecondCounter() < end)
        {
            pumpMessages (5);
            const auto now = stampOf (file);
            if (! (now == lastStamp))
            {
                writes.push_back (juce::Time::getMillisecondCounter());
                lastStamp = now;
            }
        }
    };

    // The changes come at about 0, 1000 and 2000 ms, and each must restart the delay. If the first
    // one's delay ran on, the write would come about 2000 ms too early, far outside the 400 ms
    // allowed below.
    settings.setGlobalTheme (Theme3);
    pumpAndWatch (spacingMs);
    settings.setGlobalTheme (Theme4);
    pumpAndWatch (spacingMs);
    settings.setGlobalTheme (Theme5);
    const auto lastChange = juce::Time::getMillisecondCounter();
    // Watches for half a second beyond the latest time allowed, so that a late write is still
    // recorded and can be reported with its delay.
    pumpAndWatch (GlobalSettings::saveDelayMs + lateToleranceMs + 500);

    // Checked with ASSERT because the next line takes the first element, which an empty list does
    // not have.
    ASSERT_EQ (writes.size(), 1u);
    const auto delay = (int) (writes.front() - lastChange);
    EXPECT_GE (delay, GlobalSettings::saveDelayMs - earlyToleranceMs) << "the framework's timers may fire a little early";
    EXPECT_LE (delay, GlobalSettings::saveDelayMs + lateToleranceMs);
    EXPECT_EQ (readSettings().at ("GlobalTheme"), "5");
}

TEST_F (SettingsStore, PendingChangeIsWrittenWhenTheStoreIsDestroyed)
{
    {
        GlobalSettings settings;
        settings.setGlobalTheme (Theme8);
        settings.setGlobalLanguageIndex (2);
        // No messages are pumped in this block, so the delayed save cannot have run. What the file
        // holds after the block was written by the store's destructor.
        EXPECT_EQ (readSettings().count ("GlobalTheme"), 0u) << "not yet: the save is delayed";
    }

    const auto stored = readSettings();
    EXPECT_EQ (stored.at ("GlobalTheme"), "8");
    EXPECT_EQ (stored.at ("GlobalLanguageIndex"), "2");
}

TEST_F (SettingsStore, StoreCreatedOffTheMessageThreadSavesFromTheMessageThread)
{
    std::unique_ptr<GlobalSettings> settings;
    std::thread creator ([&] { settings = std::make_unique<GlobalSettings>(); });
    // The creating thread has ended before the change is made, so the delayed save cannot depend
    // on it. The write has to come while this thread pumps messages.
    creator.join();

    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (readSettings(), identityKeys);

    settings->setGlobalTheme (Theme9);
    EXPECT_TRUE (pumpUntil ([&] { return readSettings()["GlobalTheme"] == "9"; }, GlobalSettings::saveDelayMs + 2000));
}

TEST_F (SettingsStore, SecondProcessReadsWhatTheFirstSaved)
{
    {
        GlobalSettings settings;
        settings.setGlobalTheme (Theme7);
        settings.setGlobalLanguageIndex (4);
        settings.setGlobalAdvancedOnly (true);
    }

    // The block above has ended, so the first store is destroyed and its changes are in the file
    // before the child reads them.
    const auto child = runChildTest ("SettingsSecondProcessChild.ReportsStoredValues", home);
    ASSERT_TRUE (child.finished);
    EXPECT_EQ (child.exitCode, 0u) << child.output;
    // The exit code alone proves little: a child that skipped its test also ends with 0. Only the
    // printed values show that it ran and read the file.
    EXPECT_TRUE (child.output.contains ("stored: theme=7 language=4 advancedOnly=1")) << child.output;
}

// Runs only as the child of the test above, in the first process's home folder.
TEST (SettingsSecondProcessChild, ReportsStoredValues)
{
    if (childHome() == nullptr)
        GTEST_SKIP() << "started by SettingsStore.SecondProcessReadsWhatTheFirstSaved";

    ::setenv ("HOME", childHome(), 1);
    // Built only after HOME points at the parent's folder, because the store finds its file
    // through HOME.
    GlobalSettings settings;
    std::cout << "stored: theme=" << settings.globalTheme << " language=" << settings.globalLanguageIndex
              << " advancedOnly=" << (int) settings.advancedOnly << std::endl;
}

// A host that closes its last instance of the plug-in shuts the framework down, timer thread
// included, while the store lives on; a later instance starts the framework again.
TEST_F (SettingsStore, DelayedSaveSurvivesTheFrameworkShuttingDownAndStartingAgain)
{
    // Runs in a process of its own because the child deletes the framework's shared objects, which
    // other tests in this process still need.
    const auto child = runChildTest ("SettingsFrameworkRestartChild.SavesAcrossTheRestart", home);
    ASSERT_TRUE (child.finished) << child.output;
    EXPECT_EQ (child.exitCode, 0u) << child.output;
    EXPECT_TRUE (child.output.contains ("at shutdown: theme=3")) << child.output;
    EXPECT_TRUE (child.output.contains ("after restart: theme=6")) << child.output;
}

// Runs only as the child of the test above: it shuts the framework down as a host would.
TEST (SettingsFrameworkRestartChild, SavesAcrossTheRestart)
{
    if (childHome() == nullptr)
        GTEST_SKIP() << "started by SettingsStore.DelayedSaveSurvivesTheFrameworkShuttingDownAndStartingAgain";

    ::setenv ("HOME", childHome(), 1);
    GlobalSettings settings;

    // This change is still waiting for its delay when the framework goes down on the next line. No
    // messages are pumped in between, so the value 3 reported afterwards was written by the
    // shutdown itself.
    settings.setGlobalTheme (Theme3);
    juce::DeletedAtShutdown::deleteAll();
    std::cout << "at shutdown: theme=" << storedValue ("GlobalTheme") << std::endl;

    // The same store is used after the shutdown. Its delayed save must work again, with the
    // messages pumped here, for the file to reach 6.
    settings.setGlobalTheme (Theme6);
    pumpUntil ([] { return storedValue ("GlobalTheme") == "6"; }, GlobalSettings::saveDelayMs + 2000);
    std::cout << "after restart: theme=" << storedValue ("GlobalTheme") << std::endl;
}

// Two hosts open side by side, each saving in turn: the file keeps both hosts' changes, and a
// host's later save never writes back its own old copy of a key the other host changed since.
TEST_F (SettingsStore, HostsSavingInTurnKeepEachOthersChanges)
{
    struct Case
    {
        const char* what;
        const char* hostA;
        const char* hostB;
        KeyValues expected;
    };
    // The signals fix the order. In the second case A saves theme 4, then B saves theme 6, and
    // only then does A write its language. The file must keep the 6, and A itself must hold 6
    // after its write, although it had set 4.
    const Case cases[] = {
        { "different keys",
          "tell:a-open wait:b-open language:3 write tell:a-saved",
          "tell:b-open wait:a-saved advanced:1 write",
          { { "GlobalLanguageIndex", "3" }, { "AdvancedOnly", "1" } } },
        { "a key the other host changed later",
          "tell:a-open wait:b-open theme:4 write tell:a-saved wait:b-saved language:2 write expect:GlobalTheme=6",
          "tell:b-open wait:a-saved theme:6 write tell:b-saved",
          { { "GlobalTheme", "6" }, { "GlobalLanguageIndex", "2" } } },
        { "notice bookkeeping written while a change waits for its delay",
          "tell:a-open wait:b-open advanced:1 tell:a-changed wait:b-saved write",
          "tell:b-open wait:a-changed key:GlobalMessagePopupShown=sig-9 tell:b-saved",
          { { "AdvancedOnly", "1" }, { "GlobalMessagePopupShown", "sig-9" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The signal files lie in the same folder and names such as a-open recur in each case. One
        // left over from the case before would release a wait too early.
        home.deleteRecursively();
        ASSERT_TRUE (home.createDirectory());

        Hosts hosts (home, { c.hostA, c.hostB });
        juce::String output;
        EXPECT_TRUE (hosts.finish (output)) << output;

        // Not const, because [] is used below: a key missing from the file then reads as empty and
        // fails its own comparison instead of throwing.
        auto stored = readSettings();
        for (const auto& [key, value] : c.expected)
            EXPECT_EQ (stored[key], value) << key;
        EXPECT_EQ (stored["PluginVersion"], "1.0.4");
    }
}

// Four hosts saving at the same moment, each its own settings and then one key of its own
// again and again: every host's last value of every key it changed is in the file.
TEST_F (SettingsStore, HostsSavingAtOnceKeepEveryChange)
{
    constexpr int rounds = 15;
    const std::vector<juce::String> ownChange { "language:3", "advanced:1", "theme:6", "key:GlobalMessagePopupShown=sig-3" };
    KeyValues expected { { "GlobalLanguageIndex", "3" },
                         { "AdvancedOnly", "1" },
                         { "GlobalTheme", "6" },
                         { "GlobalMessagePopupShown", "sig-3" } };

    std::vector<juce::String> scripts;
    for (size_t n = 0; n < ownChange.size(); ++n)
    {
        const auto key = "Host" + juce::String ((int) n);
        // For the first host this gives \"tell:open-0 wait:go language:3 write rounds:Host0=15\".
        // Its key goes through 1 to 15 with a write for each, so the file must end with 15.
        scripts.push_back ("tell:open-" + juce::String ((int) n) + " wait:go " + ownChange[n] + " write rounds:" + key + "="
                           + juce::String (rounds));
        expected[key] = juce::String (rounds);
    }

    Hosts hosts (home, scripts);
    // A host creates its open file after its store is built. The go file is made only when all the
    // hosts have got that far, so their saving really overlaps.
    for (size_t n = 0; n < ownChange.size(); ++n)
        EXPECT_TRUE (waitForFile (home.getChildFile ("open-" + juce::String ((int) n))));
    ASSERT_TRUE (home.getChildFile ("go").create().wasOk());
    juce::String output;
    EXPECT_TRUE (hosts.finish (output)) << output;

    auto stored = readSettings();
    for (const auto& [key, value] : expected)
        EXPECT_EQ (stored[key], value) << key;
}

// Runs only as a host of the tests above, in their home folder. Steps, separated by spaces:
// tell:NAME and wait:NAME make and wait for a signal file; language:N, advanced:0|1 and
// theme:N call the setters; key:KEY=VALUE sets a key as the notices do; write writes the
// changes now; rounds:KEY=N sets the key to 1 to N, writing each; expect:KEY=VALUE checks the
// value this host holds.
TEST (SettingsSecondProcessChild, FollowsItsSteps)
{
    const auto* steps = std::getenv (childStepsVariable);
    if (childHome() == nullptr || steps == nullptr)
        GTEST_SKIP() << "started by the SettingsStore tests of hosts sharing one file";
    const quillmarsh::test::PatientLock patient;

    const juce::File home (childHome());
    ::setenv ("HOME", childHome(), 1);
    LogCapture log;
    {
        // Lives in an inner block so that the store's last save, made as it is destroyed, is in
        // the log before the log is printed below.
        GlobalSettings settings;
        auto& file = *settings.propertiesFile;

        // Steps are split at each space, so no name or value in a script may contain one.
        for (const auto& step : juce::StringArray::fromTokens (steps, " ", ""))
        {
            SCOPED_TRACE (step);
            const auto verb = step.upToFirstOccurrenceOf (":", false, false);
            const auto argument = step.fromFirstOccurrenceOf (":", false, false);
            // An argument without \"=\" becomes the key as a whole and leaves the value empty. The
            // steps that take only a name or a number use the argument itself.
            const auto key = argument.upToFirstOccurrenceOf ("=", false, false);
            const auto value = argument.fromFirstOccurrenceOf ("=", false, false);

            if (verb == "tell")
                ASSERT_TRUE (home.getChildFile (argument).create().wasOk());
            else if (verb == "wait")
                ASSERT_TRUE (waitForFile (home.getChildFile (argument)));
            else if (verb == "language")
                settings.setGlobalLanguageIndex (argument.getIntValue());
            else if (verb == "advanced")
                settings.setGlobalAdvancedOnly (argument.getIntValue() != 0);
            else if (verb == "theme")
                settings.setGlobalTheme ((ThemeType) argument.getIntValue());
            else if (verb == "key")
                file.setValue (key, value);
            else if (verb == "write")
                EXPECT_TRUE (file.writeChanges());
            else if (verb == "rounds")
                for (int round = 1; round <= value.getIntValue(); ++round)
                {
                    // Written after every single step and not once at the end, so that the hosts'
                    // writes interleave as often as possible.
                    file.setValue (key, round);
                    EXPECT_TRUE (file.writeChanges());
                }
            else if (verb == "expect")
                EXPECT_EQ (file.getValue (key), value);
            else
                FAIL() << "unknown step";
        }
    }

    // The parent adds a host's output to its own failure message, so the log is printed only when
    // something failed here.
    if (::testing::Test::HasFailure())
        std::cout << log.lines().joinIntoString ("\n") << std::endl;
}

// A nearly full disk under the settings file: every write fails as such and leaves the file
// as it was, byte for byte, and the next start reads every setting from it.
TEST_F (SettingsStore, AFullDiskKeepsTheFileWholeAndTheNextStartReadsEverySetting)
{
    constexpr int diskKiB = 64;
    constexpr long long roomLeft = 4096;
    constexpr int extraEntries = 120;
    constexpr int extraValueLength = 80;

    // The small disk is mounted on the settings folder itself, so the file, and whatever a save
    // creates beside it, have to share its few KiB.
    SmallDisk disk (settingsFile().getParentDirectory(), diskKiB);
    if (! disk.mounted())
        GTEST_SKIP() << "no small disk to be had here: " << disk.whyNot();

    // An older version's file (so the start writes the new one), as large as a real user's.
    KeyValues values { { "PluginIdentifier", "Quillmarsh" },
                       { "PluginVersion", "1.0.2" },
                       { "GlobalTheme", "7" },
                       { "GlobalLanguageIndex", "3" },
                       { "AdvancedOnly", "1" },
                       { "GlobalDensity", "0" },
                       { "GlobalFaderOpacity", "0.25" },
                       { "GlobalDetectionMode", "40" },
                       { "GlobalPresetPath", "/home/user/My Presets" },
                       { "GlobalMessagePopupShown", "sig-17" },
                       { "GlobalLastMessageCheckTime", "1700000000000" } };
    // 120 values of 80 characters come to 9600 characters, and the names and markup take the file
    // past the size required below. The count also stays under the 256 unknown names a store
    // keeps, so no entry is dropped for that reason.
    for (int i = 0; i < extraEntries; ++i)
        values["Extra" + juce::String (i)] = juce::String::repeatedString ("x", extraValueLength);
    writeSettings (values);
    const auto before = bytesOf (settingsFile());
    // The file must be larger than 3 x 4096 = 12288 bytes. A new copy of it then cannot fit in the
    // 4096 bytes left free, and each save has to fail for lack of room.
    ASSERT_GT (before.getSize(), (size_t) (3 * roomLeft));

    disk.fill (roomLeft);
    ASSERT_LE (disk.freeBytes(), roomLeft);

    // Used for the store that meets the full disk and for the next one, so both are held to the
    // same values, including two that are read through the properties file.
    const auto expectEverySetting = [] (const GlobalSettings& s) {
        EXPECT_EQ (s.globalTheme, 7);
        EXPECT_EQ (s.globalLanguageIndex, 3);
        EXPECT_TRUE (s.advancedOnly);
        EXPECT_EQ (s.globalDensity, (int) VertexDensityHigh);
        EXPECT_FLOAT_EQ (s.globalFaderOpacity, 0.25f);
        EXPECT_EQ (s.globalDetectionMode, 40);
        EXPECT_EQ (s.globalPresetPath, "/home/user/My Presets");
        EXPECT_EQ (s.propertiesFile->getValue ("GlobalMessagePopupShown"), "sig-17");
        EXPECT_EQ (s.propertiesFile->getValue ("GlobalLastMessageCheckTime"), "1700000000000");
    };

    {
        // The start tries to replace version 1.0.2 and fails for lack of room. The settings must
        // be loaded all the same, and the file must keep its old bytes.
        GlobalSettings settings;
        expectEverySetting (settings);
        EXPECT_TRUE (holdsBytes (settingsFile(), before)) << "the start's write of the new version";

        settings.setGlobalTheme (Theme2);
        EXPECT_FALSE (settings.propertiesFile->writeChanges());
        EXPECT_TRUE (holdsBytes (settingsFile(), before)) << "a change written at once";
    }
    EXPECT_TRUE (holdsBytes (settingsFile(), before)) << "the pending change written as the store goes";

    const auto failure = "GlobalSettings: Settings could not be saved, the file was left as it was: "
                         + settingsFile().getFullPathName() + " (" + quillmarsh::AtomicFile::diskFullReason + ")";
    // The number of failures is left open, since the start, the direct write and the destructor
    // each may log this line. At least one must give the full disk as the reason.
    EXPECT_GE (log.lines().indexOf (failure), 0) << log.lines().joinIntoString ("\n");

    // A failed save must also remove its partial temporary file, which would otherwise go on
    // taking up the little room left.
    const auto leftOver = settingsFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.tmp-*");
    EXPECT_TRUE (leftOver.isEmpty());

    log.clear();
    GlobalSettings next;
    expectEverySetting (next);
    EXPECT_EQ (countStartingWith (log, "GlobalSettings: Settings file could not be read"), 0);

    // With room again, a change is written beside every setting the file held.
    disk.empty();
    next.setGlobalTheme (Theme2);
    EXPECT_TRUE (next.propertiesFile->writeChanges());
    // Only two entries differ from the planted ones: the new theme, and the version that the
    // earlier starts could not write. Comparing whole maps shows that none of the others was lost.
    auto expected = values;
    expected["GlobalTheme"] = "2";
    expected["PluginVersion"] = "1.0.4";
    EXPECT_EQ (readSettings(), expected);
}

// A file that another program made unreadable while the store was open is kept aside at the
// next write, and the store's own values take its place.
TEST_F (SettingsStore, AFileMadeUnreadableWhileOpenIsKeptAsideAtTheNextWrite)
{
    writeSettings ({ { "GlobalTheme", "4" }, { "GlobalLanguageIndex", "2" } });
    // Loads the good file first. The values 4 and 2 are then in this store's memory only, once the
    // file is damaged below.
    GlobalSettings settings;
    const juce::String damaged = "<PROPERTIES><VALUE name=";
    ASSERT_TRUE (settingsFile().replaceWithText (damaged));

    settings.setGlobalAdvancedOnly (true);
    EXPECT_TRUE (settings.propertiesFile->writeChanges());

    // The theme and the language were not changed by this store, yet they must be written too,
    // because the damaged file can no longer supply them.
    auto expected = identityKeys;
    expected["GlobalTheme"] = "4";
    expected["GlobalLanguageIndex"] = "2";
    expected["AdvancedOnly"] = "1";
    EXPECT_EQ (readSettings(), expected);
    const auto kept = settingsFile().getParentDirectory().findChildFiles (juce::File::findFiles, false,
                                                                          "Quillmarsh.quillmarsh_settings.unreadable-*");
    ASSERT_EQ (kept.size(), 1);
    EXPECT_EQ (kept[0].loadFileAsString(), damaged);
    EXPECT_EQ (countStartingWith (log, "GlobalSettings: Settings file could not be read before saving: "), 1);
}

// While another process holds the settings' lock a write fails as such and its changes wait;
// the next write after the lock is free takes them.
TEST_F (SettingsStore, AWriteWhileTheLockIsHeldElsewhereFailsAndIsTakenLater)
{
    constexpr int shortWaitMs = 50;
    // A guard object, so that the wait is set back however the test ends. It is declared before
    // the store and so destroyed after it, which keeps the short wait in force for the store's
    // last save too.
    struct ShortLockWait
    {
        ShortLockWait() { quillmarsh::ProcessLock::setDefaultWaitForTesting (shortWaitMs); }
        ~ShortLockWait() { quillmarsh::ProcessLock::setDefaultWaitForTesting (0); }
    } shortWait;

    GlobalSettings settings;
    {
        // A separate lock object on the same lock file stands in for the other process. It is
        // released at the end of this block, before the second write is tried.
        const quillmarsh::ProcessLock elsewhere (quillmarsh::ProcessLock::lockFileFor (settingsFile()));
        ASSERT_TRUE (elsewhere.isHeld());
        settings.setGlobalLanguageIndex (5);
        EXPECT_FALSE (settings.propertiesFile->writeChanges());
        // The failed write must leave the change marked as pending; otherwise the next write would
        // have nothing to save and the language would be lost.
        EXPECT_TRUE (settings.propertiesFile->hasChanges());
    }
    EXPECT_EQ (countStartingWith (log, "GlobalSettings: Settings could not be saved, the file was left as it was: "), 1);
    EXPECT_EQ (readSettings().count ("GlobalLanguageIndex"), 0u);

    EXPECT_TRUE (settings.propertiesFile->writeChanges());
    EXPECT_EQ (readSettings()["GlobalLanguageIndex"], "5");
}

TEST (SettingsCallbackList, EntriesMayLeaveOrJoinWhileTheListIsCalled)
{
    SettingsCallbackList<int> list;
    std::vector<juce::String> calls;
    // Declared before the callbacks because the first one captures the ids by reference. It reads
    // them only when it is called, by which time all of them are set.
    SettingsCallbackList<int>::Id first = 0, second = 0, third = 0;

    first = list.add ([&] (int v) {
        calls.push_back ("first " + juce::String (v));
        // The callback goes on using its captures after this line, so the list has to keep a
        // running function alive until it returns, even when its entry is already gone.
        list.remove (first);  // removes itself
        list.remove (second); // and an entry not yet called
        (void) list.add ([&] (int w) { calls.push_back ("added " + juce::String (w)); });
    });
    second = list.add ([&] (int) { calls.push_back ("second"); });
    third = list.add ([&] (int v) { calls.push_back ("third " + juce::String (v)); });

    list.callEach ([] (const std::exception*) {}, 1);
    // \"second\" is missing because it was removed before its turn, and \"added\" because an entry
    // that joins during a call waits for the next one. \"third\" shows that the removals do not
    // make the list skip an entry.
    EXPECT_EQ (calls, (std::vector<juce::String> { "first 1", "third 1" }));

    calls.clear();
    list.callEach ([] (const std::exception*) {}, 2);
    // The entry added during the first call now runs with the new value, after the older one. Two
    // entries are left: the third and the added one.
    EXPECT_EQ (calls, (std::vector<juce::String> { "third 2", "added 2" }));
    EXPECT_EQ (list.size(), 2);

    list.remove (third);
    calls.clear();
    list.callEach ([] (const std::exception*) {}, 3);
    EXPECT_EQ (calls, (std::vector<juce::String> { "added 3" }));
}

} // namespace settings_tests
