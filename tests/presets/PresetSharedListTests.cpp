// Two or more hosts with the plug-in open, each a process with its own library, saving and
// deleting entries of the one preset list file and of the second store's file: no host's save
// undoes another's, a change reported as failed is never written later, no copies of the list
// pile up, and the second store keeps every preset.

#include "helpers/LogCapture.h"
#include "helpers/PatientLock.h"
#include "helpers/SharedHomeChildren.h"
#include "helpers/SmallDisk.h"
#include "helpers/TemporaryHome.h"

#include "platform/UserFolders.h"
#include "presets/NewPresetManager.h"
#include "presets/NewPresetManagerFormat.h"
#include "presets/PresetManager.h"
#include "util/ProcessLock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <map>
#include <optional>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace preset_shared_list_tests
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

juce::ValueTree valuesWith (double threshold)
{
    return juce::ValueTree ("STATE").setProperty ("threshold", threshold, nullptr);
}

// What a fresh library reads for the name: its threshold, or nothing when it has no entry.
std::optional<double> listed (const juce::String& name)
{
    const SilentLog silent;
    TestLibrary library;
    juce::ValueTree values;
    if (! library.loadPreset (name, values))
        return std::nullopt;
    return (double) values.getProperty ("threshold");
}

juce::Array<juce::File> listCopies()
{
    return UserFolders::presetListFolder().findChildFiles (juce::File::findFiles, false, "presets.xml.before-save-*");
}

// A host with the plug-in open: a child process whose library lives across the steps it is
// given, one at a time, each answered before the next is given.
class Host
{
public:
    explicit Host (const juce::String& hostName) : name (hostName), children ("PresetSaveChild.RunsHostSteps", { hostName }) {}

    ~Host()
    {
        if (children.started)
            step ("quit");
        children.finish();
    }

    // "save <name> <threshold>" or "delete <name>": the child's answer ("ok" or "failed");
    // "list <name>": the threshold its library holds for the name, or "none".
    juce::String step (const juce::String& command)
    {
        const auto prefix = name + "." + juce::String (++steps);
        if (! TemporaryHome::root().getChildFile (prefix + ".step").replaceWithText (command))
            return "not given";
        const auto done = TemporaryHome::root().getChildFile (prefix + ".done");
        return waitForFile (done) ? done.loadFileAsString() : "no answer";
    }

private:
    juce::String name;
    Children children;
    int steps = 0;
};

// The list file holds these entries before the hosts start.
void listHolds (const std::map<juce::String, double>& entries)
{
    const SilentLog silent;
    TestLibrary library;
    for (const auto& [name, threshold] : entries)
        ASSERT_TRUE (library.savePreset (name, valuesWith (threshold)));
}
} // namespace

// ---------------------------------------------------------------------------------------
// Hosts taking turns

// Each host keeps its library between its steps, as a host does while the plug-in stays open;
// each step finishes before the next begins.
TEST (PresetSharedList, NoHostsSaveOrDeleteUndoesAnothers)
{
    struct Step
    {
        char host;
        const char* command;
    };
    struct Case
    {
        const char* what;
        std::map<juce::String, double> before;
        std::vector<Step> steps;
        std::map<juce::String, std::optional<double>> after;
    };
    const Case cases[] = {
        { "a name saved in both hosts keeps the later save",
          {}, { { 'A', "save X -30" }, { 'B', "save X -40" }, { 'A', "save Y -1" } }, { { "X", -40.0 }, { "Y", -1.0 } } },
        { "a name deleted in one host and saved anew in the other stays saved",
          { { "X", -1.0 } }, { { 'B', "delete X" }, { 'A', "save X -50" }, { 'B', "save Y -2" } }, { { "X", -50.0 }, { "Y", -2.0 } } },
        { "names deleted in both hosts stay deleted",
          { { "P", -1.0 }, { "Q", -2.0 } }, { { 'B', "delete P" }, { 'A', "delete Q" } }, { { "P", std::nullopt }, { "Q", std::nullopt } } },
        { "a name loaded in one host and saved again and again in the other keeps the last save",
          { { "X", -1.0 } },
          { { 'B', "save X -10" }, { 'A', "save Z1 -3" }, { 'B', "save X -20" }, { 'A', "save Z2 -3" }, { 'B', "save X -30" }, { 'A', "save Z3 -3" } },
          { { "X", -30.0 }, { "Z1", -3.0 }, { "Z2", -3.0 }, { "Z3", -3.0 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TemporaryHome::wipe();
        listHolds (c.before);
        {
            Host a ("A"), b ("B");
            for (const auto& s : c.steps)
                ASSERT_EQ ((s.host == 'A' ? a : b).step (s.command), "ok") << s.host << ": " << s.command;
        }
        for (const auto& [name, threshold] : c.after)
            EXPECT_EQ (listed (name), threshold) << name;

        // Nothing any save read was lost, so none kept a copy of the list.
        EXPECT_TRUE (listCopies().isEmpty());
    }
}

// A delete says what happened to the list file: an entry another host saved after this host
// read the list is removed and reported removed; a name no host ever saved is reported failed.
TEST (PresetSharedList, ADeleteReportsWhatItDidToTheListFile)
{
    struct Step
    {
        char host;
        const char* command;
        const char* answer;
    };
    struct Case
    {
        const char* what;
        std::map<juce::String, double> before;
        std::vector<Step> steps;
        std::map<juce::String, std::optional<double>> after;
    };
    const Case cases[] = {
        { "an entry saved by the other host after this one read the list",
          {}, { { 'B', "list X", "none" }, { 'A', "save X -30", "ok" }, { 'B', "delete X", "ok" } },
          { { "X", std::nullopt } } },
        { "an entry both hosts read at start", { { "X", -1.0 } }, { { 'B', "delete X", "ok" } }, { { "X", std::nullopt } } },
        { "a name no host saved", { { "Y", -2.0 } }, { { 'B', "delete X", "failed" } }, { { "X", std::nullopt }, { "Y", -2.0 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TemporaryHome::wipe();
        listHolds (c.before);
        {
            Host a ("A"), b ("B");
            for (const auto& s : c.steps)
                EXPECT_EQ ((s.host == 'A' ? a : b).step (s.command), s.answer) << s.host << ": " << s.command;
        }
        for (const auto& [name, threshold] : c.after)
            EXPECT_EQ (listed (name), threshold) << name;
    }
}

// Runs only as a child of the tests above: one host, taking its steps from files in the home.
TEST (PresetSaveChild, RunsHostSteps)
{
    const auto homePath = homeOfChild();
    if (homePath.isEmpty())
        GTEST_SKIP() << "started by PresetSharedList tests";

    const SilentLog silent;
    const juce::File home (homePath);
    useHome (home);
    TestLibrary library;

    for (int n = 1;; ++n)
    {
        const auto prefix = roleOfChild() + "." + juce::String (n);
        const auto stepFile = home.getChildFile (prefix + ".step");
        ASSERT_TRUE (waitForFile (stepFile)) << "no step " << n;

        const auto words = juce::StringArray::fromTokens (stepFile.loadFileAsString(), " ", "");
        const bool quit = words[0] == "quit";
        bool done = quit;
        juce::String answer;
        if (words[0] == "save")
            done = library.savePreset (words[1], valuesWith (words[2].getDoubleValue()));
        else if (words[0] == "delete")
            done = library.deletePreset (words[1]);
        else if (juce::ValueTree values; words[0] == "list")
            answer = library.loadPreset (words[1], values) ? values.getProperty ("threshold").toString() : "none";
        if (answer.isEmpty())
            answer = done ? "ok" : "failed";
        ASSERT_TRUE (home.getChildFile (prefix + ".done").replaceWithText (answer));
        if (quit)
            return;
    }
}

// ---------------------------------------------------------------------------------------
// Hosts at the same moment

namespace
{
constexpr int listHosts = 4;
constexpr int entriesPerHost = 15;

juce::String ownName (const juce::String& host, int entry) { return "Old " + host + " " + juce::String (entry); }
juce::String newName (const juce::String& host, int entry) { return "New " + host + " " + juce::String (entry); }
} // namespace

// Several hosts at once, each deleting the entries that were its own and saving new ones, in
// turns that overlap: every deletion and every save holds.
TEST (PresetSharedList, HostsDeletingAndSavingAtOnceKeepEveryChange)
{
    TemporaryHome::wipe();
    juce::StringArray roles;
    std::map<juce::String, double> before;
    for (int h = 0; h < listHosts; ++h)
    {
        roles.add (juce::String (h));
        for (int i = 0; i < entriesPerHost; ++i)
            before[ownName (juce::String (h), i)] = -1.0;
    }
    listHolds (before);

    Children children ("PresetSaveChild.DeletesItsOwnAndSavesNew", roles);
    ASSERT_TRUE (children.started);
    Children::start();
    for (const auto& output : children.finish())
        EXPECT_TRUE (output.contains ("changed " + juce::String (2 * entriesPerHost))) << output;

    const SilentLog silent;
    TestLibrary library;
    juce::ValueTree values;
    juce::StringArray wrong;
    for (const auto& host : roles)
        for (int i = 0; i < entriesPerHost; ++i)
        {
            if (library.loadPreset (ownName (host, i), values))
                wrong.add ("back: " + ownName (host, i));
            if (! library.loadPreset (newName (host, i), values))
                wrong.add ("lost: " + newName (host, i));
        }
    EXPECT_TRUE (wrong.isEmpty()) << wrong.size() << " wrong, among them " << wrong[0];
    EXPECT_TRUE (listCopies().isEmpty());
}

// Runs only as a child of the test above.
TEST (PresetSaveChild, DeletesItsOwnAndSavesNew)
{
    const auto homePath = homeOfChild();
    if (homePath.isEmpty())
        GTEST_SKIP() << "started by PresetSharedList.HostsDeletingAndSavingAtOnceKeepEveryChange";

    const SilentLog silent;
    const PatientLock patient;
    const juce::File home (homePath);
    useHome (home);
    TestLibrary library;
    ASSERT_TRUE (waitForFile (home.getChildFile (startFileName)));

    const auto host = roleOfChild();
    int changed = 0;
    for (int i = 0; i < entriesPerHost; ++i)
    {
        changed += library.deletePreset (ownName (host, i)) ? 1 : 0;
        changed += library.savePreset (newName (host, i), valuesWith (-2.0)) ? 1 : 0;
    }
    std::cout << "changed " << changed << std::endl;
}

// ---------------------------------------------------------------------------------------
// Changes that failed

// A host's save or delete that could not be written (its disk was full, or another program kept
// the library busy) is reported as failed: its library goes back to the list file, shows the
// entry as stored, and no later save of that host writes the change, over another host's
// newer save of the name or at all. Nothing a save read is lost, so no copy of the list is kept.
TEST (PresetSharedList, AChangeReportedAsFailedIsNeverWrittenLater)
{
    TemporaryHome::wipe();
    // The list's own folder on a small disk, the rest of the home (the hosts' steps) beside it.
    SmallDisk disk (UserFolders::presetListFolder(), 256);

    struct Step
    {
        char who;            // 'A' or 'B': a host; 'D': the disk ("fill", "empty"); 'L': the library's lock ("hold", "let go")
        const char* command;
        const char* answer;  // what a host answers
    };
    struct Case
    {
        const char* what;
        std::map<juce::String, double> before;
        std::vector<Step> steps;
        std::map<juce::String, std::optional<double>> after;
    };
    const Case cases[] = {
        { "a delete that failed on a full disk is not carried out by the next save",
          { { "X", -1.0 } },
          { { 'D', "fill", "" }, { 'A', "delete X", "failed" }, { 'A', "list X", "-1.0" }, { 'D', "empty", "" }, { 'A', "save Y -2", "ok" } },
          { { "X", -1.0 }, { "Y", -2.0 } } },
        { "a delete that failed on a full disk leaves another host's new save of the name",
          { { "X", -1.0 } },
          { { 'D', "fill", "" }, { 'A', "delete X", "failed" }, { 'D', "empty", "" }, { 'B', "save X -40", "ok" },
            { 'A', "save Y -2", "ok" }, { 'A', "list X", "-40.0" } },
          { { "X", -40.0 }, { "Y", -2.0 } } },
        { "a new name that failed on a full disk is not written over another host's save of it",
          {},
          { { 'D', "fill", "" }, { 'A', "save X -30", "failed" }, { 'A', "list X", "none" }, { 'D', "empty", "" },
            { 'B', "save X -40", "ok" }, { 'A', "save Y -1", "ok" } },
          { { "X", -40.0 }, { "Y", -1.0 } } },
        { "a replacement that failed on a full disk is not carried out by the next save",
          { { "X", -1.0 } },
          { { 'D', "fill", "" }, { 'A', "save X -30", "failed" }, { 'A', "list X", "-1.0" }, { 'D', "empty", "" }, { 'A', "save Y -2", "ok" } },
          { { "X", -1.0 }, { "Y", -2.0 } } },
        { "a save that failed while the library was busy is not written over another host's save",
          { { "X", -1.0 } },
          { { 'L', "hold", "" }, { 'A', "save X -30", "failed" }, { 'A', "list X", "-1.0" }, { 'L', "let go", "" },
            { 'B', "save X -40", "ok" }, { 'A', "save Y -2", "ok" } },
          { { "X", -40.0 }, { "Y", -2.0 } } },
        { "a delete that failed while the library was busy is not carried out by the next save",
          { { "X", -1.0 } },
          { { 'L', "hold", "" }, { 'A', "delete X", "failed" }, { 'A', "list X", "-1.0" }, { 'L', "let go", "" }, { 'A', "save Y -2", "ok" } },
          { { "X", -1.0 }, { "Y", -2.0 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const bool needsDisk = std::any_of (c.steps.begin(), c.steps.end(), [] (const Step& s) { return s.who == 'D'; });
        if (needsDisk && ! disk.mounted())
        {
            std::cout << "skipped (" << disk.whyNot() << "): " << c.what << std::endl;
            continue;
        }
        TemporaryHome::wipe();
        for (const auto& file : UserFolders::presetListFolder().findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
            file.deleteFile();
        listHolds (c.before);
        {
            Host a ("A"), b ("B");
            std::unique_ptr<ProcessLock> held;
            for (const auto& s : c.steps)
            {
                const juce::String command (s.command);
                if (s.who == 'D')
                    command == "fill" ? disk.fill() : disk.empty();
                else if (s.who == 'L')
                {
                    held = command == "hold" ? std::make_unique<ProcessLock> (ProcessLock::lockFileFor (UserFolders::presetListFolder().getChildFile ("presets.xml")), 0)
                                             : nullptr;
                    ASSERT_TRUE (held == nullptr || held->isHeld());
                }
                else
                    ASSERT_EQ ((s.who == 'A' ? a : b).step (command), juce::String (s.answer)) << s.who << ": " << s.command;
            }
        }
        for (const auto& [name, threshold] : c.after)
            EXPECT_EQ (listed (name), threshold) << name;
        EXPECT_TRUE (listCopies().isEmpty());
    }
}

// ---------------------------------------------------------------------------------------
// Copies of the list

// A copy of the list is kept only before a save drops an entry it read that the user never saw
// (a second entry of a name deleted, unlike the first), and of such copies only the newest few.
TEST (PresetSharedList, ACopyIsKeptOnlyBeforeASaveDropsAnEntryItReadAndOnlyTheNewestStay)
{
    TemporaryHome::wipe();
    LogCapture log;
    const auto listFile = UserFolders::presetListFolder().getChildFile ("presets.xml");
    const auto entry = [] (const char* name, int threshold) {
        return juce::String ("<PRESET name=\"") + name + "\"><PRESET threshold=\"" + juce::String (threshold) + "\" category=\"User\"/></PRESET>";
    };

    struct Case
    {
        const char* what;
        juce::String list;
        std::function<bool (PresetManager&)> change;
        bool copyKept;
    };
    const Case cases[] = {
        { "a second entry of a deleted name, unlike the first", entry ("Twice", -1) + entry ("Twice", -2),
          [] (PresetManager& l) { return l.deletePreset ("Twice"); }, true },
        { "a second entry of a deleted name, as the first", entry ("Twice", -1) + entry ("Twice", -1),
          [] (PresetManager& l) { return l.deletePreset ("Twice"); }, false },
        { "a second entry of a saved name, which stays", entry ("Twice", -1) + entry ("Twice", -2),
          [] (PresetManager& l) { return l.savePreset ("Twice", valuesWith (-3.0)); }, false },
        { "a save after a save that failed while the library was busy", entry ("X", -1),
          [] (PresetManager& l) {
              ProcessLock::setDefaultWaitForTesting (50);
              {
                  const ProcessLock elsewhere (ProcessLock::lockFileFor (l.getPresetFile()), 0);
                  EXPECT_FALSE (l.savePreset ("X", valuesWith (-30.0)));
              }
              ProcessLock::setDefaultWaitForTesting (0);
              return l.savePreset ("Y", valuesWith (-2.0));
          },
          false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TemporaryHome::wipe();
        ASSERT_TRUE (listFile.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (listFile.replaceWithText ("<PRESETS>" + c.list + "</PRESETS>"));
        const auto before = listFile.loadFileAsString();
        TestLibrary library;
        EXPECT_TRUE (c.change (library));
        const auto copies = listCopies();
        ASSERT_EQ (copies.size(), c.copyKept ? 1 : 0);
        if (c.copyKept)
        {
            EXPECT_EQ (copies[0].loadFileAsString(), before);
        }
    }

    // Of many such copies, the newest three stay.
    TemporaryHome::wipe();
    ASSERT_TRUE (listFile.getParentDirectory().createDirectory().wasOk());
    constexpr int olderCopies = 5;
    constexpr int copiesKept = 3;
    for (int n = 0; n < olderCopies; ++n)
    {
        const auto copy = listFile.getSiblingFile ("presets.xml.before-save-2000010" + juce::String (n) + "-000000");
        ASSERT_TRUE (copy.replaceWithText ("old copy " + juce::String (n)));
        ASSERT_TRUE (copy.setLastModificationTime (juce::Time (2000, 0, n + 1, 0, 0)));
    }
    ASSERT_TRUE (listFile.replaceWithText ("<PRESETS>" + entry ("Twice", -1) + entry ("Twice", -2) + "</PRESETS>"));
    const auto newest = listFile.loadFileAsString();
    TestLibrary library;
    ASSERT_TRUE (library.deletePreset ("Twice"));
    juce::StringArray contents;
    for (const auto& copy : listCopies())
        contents.add (copy.loadFileAsString());
    EXPECT_EQ (contents.size(), copiesKept);
    EXPECT_TRUE (contents.contains (newest) && contents.contains ("old copy 4") && contents.contains ("old copy 3"));
}

// ---------------------------------------------------------------------------------------
// The second store

namespace
{
constexpr int secondStoreNamesPerProcess = 20;
}

// Processes saving presets into the second store's one file, at the same moment or one after
// the other: every preset is kept. A file damaged before they start is kept aside once, whole,
// by the first save, and the others save into the file it wrote.
TEST (PresetSharedList, SecondStoreKeepsEveryPresetOfSeveralProcesses)
{
    struct Case
    {
        int processes;
        bool atOnce;
        bool damaged = false;
    };
    const juce::String damage = "<PRESETS><PRESET name=\"cut";
    for (const auto [processes, atOnce, damaged] :
         { Case { 2, true }, Case { 4, true }, Case { 8, true }, Case { 2, false }, Case { 8, true, true }, Case { 2, false, true } })
    {
        SCOPED_TRACE (juce::String (processes) + (atOnce ? " processes at once" : " processes in turn") + (damaged ? ", damaged" : ""));
        TemporaryHome::wipe();
        const auto file = NewPresetManager::defaultLocations().userFile;
        const auto keptAside = [&file] { return file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "UserPresets.xml.unreadable-*"); };
        if (damaged)
            ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk() && file.replaceWithText (damage));
        juce::StringArray roles;
        for (int p = 0; p < processes; ++p)
            roles.add (juce::String (p));

        if (atOnce)
        {
            Children children ("PresetSaveChild.SavesIntoSecondStore", roles);
            ASSERT_TRUE (children.started);
            Children::start();
            children.finish();
        }
        else
            for (const auto& role : roles)
            {
                Children child ("PresetSaveChild.SavesIntoSecondStore", { role });
                ASSERT_TRUE (child.started);
                Children::start();
                child.finish();
            }

        const SilentLog silent;
        const NewPresetManager reader;
        EXPECT_EQ (reader.userPresets.getNumChildren(), processes * secondStoreNamesPerProcess);
        const auto kept = keptAside();
        ASSERT_EQ (kept.size(), damaged ? 1 : 0);
        if (damaged)
            EXPECT_EQ (kept[0].loadFileAsString(), damage);
    }
}

// Runs only as a child of the test above.
TEST (PresetSaveChild, SavesIntoSecondStore)
{
    const auto homePath = homeOfChild();
    if (homePath.isEmpty())
        GTEST_SKIP() << "started by PresetSharedList.SecondStoreKeepsEveryPresetOfSeveralProcesses";

    const SilentLog silent;
    const PatientLock patient;
    const juce::File home (homePath);
    useHome (home);
    NewPresetManager store;
    ASSERT_TRUE (waitForFile (home.getChildFile (startFileName)));

    for (int i = 0; i < secondStoreNamesPerProcess; ++i)
    {
        juce::ValueTree preset (newpresets::presetType);
        preset.setProperty (newpresets::nameProperty, "P" + roleOfChild() + " " + juce::String (i), nullptr);
        preset.setProperty (newpresets::categoryProperty, "User", nullptr);
        ASSERT_TRUE (store.saveUserPreset (preset));
    }
}

} // namespace preset_shared_list_tests
