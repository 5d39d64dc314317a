// Deletes through the real editor in hosts whose looks at the library fail: checks of one path
// fail in a host of its own (a preloaded shim), or the user presets folder is another user's.
// A delete always ends, and it never tells the user that a preset is gone while a file still
// stores it: it says "Delete Failed" and why, and takes nothing more.

#include "editor/PresetWorkflowFixture.h"

#include "helpers/FailedCheckShim.h"
#include "helpers/LogCapture.h"
#include "helpers/OtherUser.h"
#include "helpers/SharedHomeChildren.h"

#include "controls/ModernMessageDialog.h"
#include "util/ProcessLock.h"
#include "util/SafeXml.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <vector>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace preset_delete_faults_tests
{

using namespace quillmarsh;
using namespace quillmarsh::test;
using namespace quillmarsh::test::shared_home;

namespace
{
constexpr const char* presetName = "Drum";

// A delete whose looks at one path fail, in a host of its own.
struct DeleteCase
{
    const char* what;
    const char* category;  // the folder of the preset's file: "" for the top folder
    bool watchFolder;      // the checks failed are the folder's, else the preset file's
    int kinds;             // FailedCheck's kinds of check
    int times;             // how many fail from the first (FailedCheck::everyOne: all)
    bool eachInTurn;       // one round per check, failing that one, until a round makes fewer
    bool throughEditor;    // else the library's own delete in the file's folder
};

constexpr int bothKinds = FailedCheck::accessChecks | FailedCheck::statChecks;

const DeleteCase deleteCases[] {
    { "every access of the preset's file, the editor's delete", "", false, FailedCheck::accessChecks, FailedCheck::everyOne, false, true },
    { "one access of the preset's file, the editor's delete", "", false, FailedCheck::accessChecks, 1, false, true },
    { "one access of the preset's file, the library's delete", "", false, FailedCheck::accessChecks, 1, false, false },
    { "every access of the preset's file, the library's delete", "", false, FailedCheck::accessChecks, FailedCheck::everyOne, false, false },
    { "each look at its category folder in turn, the editor's delete", "Kit", true, bothKinds, 1, true, true },
};

// Only a hung delete gets near it: each case takes seconds.
constexpr int watchdogMs = 120000;

// More rounds than the checks any delete makes of one folder.
constexpr int maximumRounds = 40;

juce::File folderOf (const juce::String& category)
{
    return category.isEmpty() ? UserFolders::userPresetsFolder() : UserFolders::userPresetsFolder().getChildFile (category);
}

juce::File presetFileIn (const juce::String& category)
{
    return folderOf (category).getChildFile (juce::String (presetName) + ".qmp");
}

// The user preset files (in any folder) that store the name, as they stand on disk.
juce::StringArray filesStoring (const juce::String& name)
{
    juce::StringArray found;
    for (const auto& file : UserFolders::userPresetsFolder().findChildFiles (juce::File::findFiles, true, "*.qmp"))
        if (const auto document = SafeXml::readFile (file); document.root != nullptr && document.root->getStringAttribute ("name") == name)
            found.add (file.getFullPathName());
    return found;
}

bool listHolds (const juce::String& name)
{
    return UserFolders::presetListFolder().getChildFile ("presets.xml").loadFileAsString().contains ("name=\"" + name + "\"");
}

// The preset as the round starts: its file and, for the editor, an entry of its name in the list.
void layOut (const DeleteCase& c)
{
    const auto file = presetFileIn (c.category);
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    juce::XmlElement xml ("PRESET");
    xml.setAttribute ("name", presetName);
    xml.setAttribute ("category", "User");
    xml.setAttribute ("threshold", "-30");
    ASSERT_TRUE (file.replaceWithText (xml.toString()));
    if (c.throughEditor && ! listHolds (presetName))
    {
        juce::ValueTree state ("PRESET");
        state.setProperty ("category", "User", nullptr);
        ASSERT_TRUE (PresetManager::getInstance().savePreset (presetName, state));
    }
}

// What one delete came to, as the user was told and as the disk has it.
struct Outcome
{
    bool saidDeleted = false, saidFailed = false;
    bool saidPartly = false; // files were deleted before the delete stopped
    juce::String failure;    // the failed box's message
    int checks = 0;       // checks of the watched path the delete made
};

Outcome deleteThroughTheEditor (PluginEditor& e, const juce::String& name, const std::function<void()>& arm, const FailedCheck& shim)
{
    Outcome outcome;
    e.setupPresetDropdown();
    e.currentLoadedPresetName = name;
    e.deletePreset();
    if (! pumpUntil ([&] { return e.activeDialog != nullptr && e.activeDialog->getTitle() == "Delete Preset"; }, watchdogMs))
        return outcome;

    const LogCapture log;
    arm();
    e.activeDialog->press (ModernMessageDialog::ButtonKind::confirm);
    outcome.checks = shim.seen();
    shim.armKinds (nullptr, 0, 0, 0, 0);
    const auto decided = [&] {
        outcome.saidDeleted = log.lines().contains ("Preset deletion completed: " + name);
        outcome.saidFailed = e.activeDialog != nullptr && e.activeDialog->getTitle() == "Delete Failed";
        outcome.saidPartly = e.activeDialog != nullptr && e.activeDialog->getTitle() == "Preset File Deleted";
        return outcome.saidDeleted || outcome.saidFailed || outcome.saidPartly;
    };
    EXPECT_TRUE (pumpUntil (decided, watchdogMs)) << "the delete neither ended in the default preset nor said it failed";
    if (outcome.saidFailed || outcome.saidPartly)
    {
        outcome.failure = e.activeDialog->getMessage();
        e.activeDialog->press (ModernMessageDialog::ButtonKind::close);
    }
    return outcome;
}

// Runs the case in this (child) host, printing what each round came to; a line holding "fault"
// is a delete that told the user something the disk does not hold.
void runCase (const DeleteCase& c)
{
    const FailedCheck shim;
    ASSERT_TRUE (shim.isLoaded()) << "the shim is not loaded";
    const auto watched = c.watchFolder ? folderOf (c.category) : presetFileIn (c.category);
    const auto path = watched.getFullPathName();
    std::unique_ptr<EditorHarness> open;
    if (c.throughEditor)
        open = std::make_unique<EditorHarness>();

    int faults = 0, rounds = 0;
    for (int nth = 1; nth <= maximumRounds; ++nth, ++rounds)
    {
        layOut (c);
        const auto arm = [&] { shim.armKinds (path.toRawUTF8(), c.kinds, c.eachInTurn ? nth : 1, c.times, EIO); };
        Outcome outcome;
        if (c.throughEditor)
        {
            auto& e = open->editor();
            pumpUntil ([&e] { return e.presetDropdown.getNumItems() > 0; }, watchdogMs);
            outcome = deleteThroughTheEditor (e, presetName, arm, shim);
        }
        else
        {
            arm();
            outcome.saidDeleted = PresetManager::getInstance().deletePresetFile (presetName, c.category);
            outcome.checks = shim.seen();
            shim.armKinds (nullptr, 0, 0, 0, 0);
            outcome.saidFailed = PresetManager::getInstance().lastSaveProblem() != presets::SaveProblem::none;
        }

        const auto stored = filesStoring (presetName);
        const auto listed = listHolds (presetName);
        std::cout << "round " << nth << ": " << outcome.checks << " checks of " << path << ", said "
                  << (outcome.saidDeleted ? "deleted" : outcome.saidFailed ? "failed" : outcome.saidPartly ? "partly deleted" : "nothing") << ", "
                  << stored.size() << " files store it, list entry " << (listed ? "kept" : "gone") << std::endl;
        const bool toldGone = outcome.saidDeleted && ! stored.isEmpty();
        // A failed delete takes nothing more: the list entry stays, and the box says why.
        const bool tookMore = c.throughEditor && (outcome.saidFailed || outcome.saidPartly)
                              && (! listed || ! outcome.failure.contains (std::strerror (EIO)));
        if (toldGone || tookMore)
        {
            ++faults;
            std::cout << "fault: " << (toldGone ? "said deleted while " + stored.joinIntoString (", ") + " stores it"
                                                : "failed with the list entry " + juce::String (listed ? "kept" : "gone")
                                                      + " and the message: " + outcome.failure)
                      << std::endl;
        }
        if (! c.eachInTurn || outcome.checks < nth)
            break;
    }
    std::cout << "rounds: " << rounds + 1 << ", faults: " << faults << std::endl;
}

// Starts a child for each case, lets it run until its delete ended (or the watchdog, which
// only a delete that never ends meets) and returns what each printed.
juce::StringArray runCasesInChildren()
{
    juce::StringArray roles;
    for (int i = 0; i < (int) std::size (deleteCases); ++i)
        roles.add (juce::String (i));
    auto children = childrenWithFailingChecks ("PresetDeleteFaultsChild.DeletesWithChecksFailing", roles);
    EXPECT_TRUE (children->started);
    juce::StringArray outputs;
    for (auto& process : children->processes)
    {
        const bool ended = process->waitForProcessToFinish (watchdogMs);
        if (! ended)
            process->kill();
        outputs.add ((ended ? juce::String() : juce::String ("the host never ended: killed\n")) + process->readAllProcessOutput());
    }
    return outputs;
}
} // namespace

// Checks of the preset's file or of its category folder fail, in hosts of their own: the
// library's delete says it deleted only a file that is gone; the editor's delete ends, and says
// "deleted" only when no file stores the preset, or "Delete Failed" with why, keeping its list
// entry.
TEST (PresetDeleteFaults, AFailedLookNeverEndsInDeletedWhileAFileStoresThePreset)
{
    TemporaryHome::wipe();
    const auto outputs = runCasesInChildren();
    for (int i = 0; i < outputs.size(); ++i)
    {
        SCOPED_TRACE (deleteCases[i].what);
        EXPECT_TRUE (outputs[i].contains (", faults: 0") && outputs[i].contains ("[  PASSED  ] 1 test")) << outputs[i];
    }
}

// Runs only as a child of the test above, on the case its role names, in a home of its own.
TEST (PresetDeleteFaultsChild, DeletesWithChecksFailing)
{
    const auto homePath = homeOfChild();
    if (homePath.isEmpty())
        GTEST_SKIP() << "started by PresetDeleteFaults.AFailedLookNeverEndsInDeletedWhileAFileStoresThePreset";
    const auto index = roleOfChild().getIntValue();
    const auto home = juce::File (homePath).getChildFile ("case-" + juce::String (index));
    ASSERT_TRUE (home.createDirectory().wasOk());
    useHome (home);
    runCase (deleteCases[index]);
}
namespace
{
struct TestLibrary : PresetManager
{
    TestLibrary() : PresetManager (presets::compiledFactoryPresetXml()) {}
};

constexpr const char* keptName = "Keep";
} // namespace

// A host run as root made the user presets folder (0700) and a preset in it, and the preset
// list holds the same name: a host of the user may not read the folder, so its delete says it
// failed, naming the folder and why, and keeps the list entry, rather than taking the entry
// and calling the preset deleted while its file stays.
TEST (PresetDeleteFaults, AFolderOfAnotherUserFailsTheDeleteAndKeepsTheListEntry)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a folder the user may not read and to start a host of that user";
    const auto user = unusedUid();
    if (! mayBecome (user))
        GTEST_SKIP() << "this system refuses to let a root process become another user";

    TemporaryHome::wipe();
    const auto home = TemporaryHome::root();
    const auto folder = UserFolders::userPresetsFolder();
    const auto file = folder.getChildFile (juce::String (keptName) + ".qmp");
    {
        const SilentLog silent;
        TestLibrary library;
        juce::ValueTree state ("PRESET");
        state.setProperty ("category", "User", nullptr);
        ASSERT_TRUE (library.savePreset (keptName, state));
        ASSERT_TRUE (library.savePresetToFile (keptName, state, {}));
        ASSERT_TRUE (file.existsAsFile());
    }
    giveTo (home, user);
    ASSERT_EQ (::lchown (folder.getFullPathName().toRawUTF8(), 0, 0), 0);
    ASSERT_EQ (::lchown (file.getFullPathName().toRawUTF8(), 0, 0), 0);
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0700), 0);

    Children child ("PresetDeleteFaultsChild.DeletesAsAnotherUser", { juce::String ((juce::uint64) user) });
    ASSERT_TRUE (child.started);
    const auto output = child.finish().joinIntoString ("\n");
    EXPECT_TRUE (output.contains ("said: Delete Failed")) << output;
    EXPECT_TRUE (output.contains ("named " + folder.getFullPathName() + ": yes")) << output;
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_TRUE (listHolds (keptName)) << "the list entry went while the file stayed";
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0755), 0);
    giveTo (home, 0);
}

// Runs only as a child of the test above, as the user its role names.
TEST (PresetDeleteFaultsChild, DeletesAsAnotherUser)
{
    const auto homePath = homeOfChild();
    if (homePath.isEmpty())
        GTEST_SKIP() << "started by PresetDeleteFaults.AFolderOfAnotherUserFailsTheDeleteAndKeepsTheListEntry";

    ASSERT_TRUE (becomeUserIn (juce::File (homePath), (uid_t) roleOfChild().getIntValue())) << std::strerror (errno);

    const LogCapture log;
    EditorHarness open;
    auto& e = open.editor();
    ASSERT_TRUE (pumpUntil ([&e] { return e.presetDropdown.getNumItems() > 0; }, watchdogMs));
    e.currentLoadedPresetName = keptName;
    e.deletePreset();
    ASSERT_TRUE (pumpUntil ([&] { return e.activeDialog != nullptr && e.activeDialog->getTitle() == "Delete Preset"; }, watchdogMs))
        << (e.activeDialog != nullptr ? e.activeDialog->getTitle() + ": " + e.activeDialog->getMessage() : juce::String ("no box"));
    e.activeDialog->press (ModernMessageDialog::ButtonKind::confirm);
    ASSERT_TRUE (pumpUntil ([&] {
        return (e.activeDialog != nullptr && e.activeDialog->getTitle() != "Delete Preset")
               || log.lines().contains ("Preset deletion completed: " + juce::String (keptName));
    }, watchdogMs));
    const auto title = e.activeDialog != nullptr ? e.activeDialog->getTitle() : juce::String ("no box");
    const auto message = e.activeDialog != nullptr ? e.activeDialog->getMessage() : juce::String();
    const auto folder = UserFolders::userPresetsFolder().getFullPathName();
    std::cout << "said: " << title << "\nnamed " << folder << ": "
              << (message.contains (folder) && message.contains (std::strerror (EACCES)) ? "yes" : "no") << "\n" << message << "\n"
              << log.lines().joinIntoString ("\n") << std::endl;
}
namespace
{
void writePresetFile (const juce::File& file, const juce::String& name);

// A preset file laid out for a host of another user: where it lies below the user presets
// folder, the name it stores, and whether that user may read it.
struct LaidOutFile
{
    const char* path;
    const char* name;
    bool readable;
};

// What a delete through the editor of such a host came to, as its output tells it.
struct ToldOutcome
{
    juce::String said, message;
};

ToldOutcome toldIn (const juce::String& output)
{
    const auto said = output.fromFirstOccurrenceOf ("said: ", false, false).upToFirstOccurrenceOf ("\n", false, false);
    const auto message = output.fromFirstOccurrenceOf ("said: " + said + "\n", false, false).upToFirstOccurrenceOf ("\nend of message", false, false);
    return { said, message };
}
} // namespace

// A host of another user deletes "Drum" through the editor while files or folders it may not
// read lie in the library: a file whose file name is another preset's stops no delete; one whose
// name may be this preset's, or tells nothing (a name no save gives), or a folder that cannot be
// listed does, and once a file was removed the box says first what was deleted, then why a file
// of the name may be left.
TEST (PresetDeleteFaults, UnreadableFilesOnlyStopTheDeletesTheyMayConcern)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make files the user may not read and to start a host of that user";
    const auto user = unusedUid();
    if (! mayBecome (user))
        GTEST_SKIP() << "this system refuses to let a root process become another user";

    struct Case
    {
        const char* what;
        std::vector<LaidOutFile> files;
        const char* unreadableFolder; // laid out with a file inside, that the user may not list; "" none
        const char* said;             // "deleted", or the title of the box the delete ends in
        std::vector<const char*> named; // what the message names, in this order
        std::vector<const char*> left;  // the files that stay
    };
    const Case cases[] = {
        { "a file of another preset beside the preset's", { { "Drum.qmp", "Drum", true }, { "Other.qmp", "Other", false } }, "",
          "deleted", {}, { "Other.qmp" } },
        { "a file of another preset in a later category folder", { { "Kit/Drum.qmp", "Drum", true }, { "Pads/Other.qmp", "Other", false } },
          "", "deleted", {}, { "Pads/Other.qmp" } },
        { "a folder that cannot be listed after the removal", { { "Kit/Drum.qmp", "Drum", true } }, "Pads", "Preset File Deleted",
          { "Preset 'Drum' was deleted from ", "Kit/Drum.qmp", "Pads" }, {} },
        { "a file of a name the preset's files may have after the removal",
          { { "Kit/Drum.qmp", "Drum", true }, { "Pads/Drum_2.qmp", "Drum", false } }, "", "Preset File Deleted",
          { "Preset 'Drum' was deleted from ", "Kit/Drum.qmp", "Pads/Drum_2.qmp" }, { "Pads/Drum_2.qmp" } },
        { "the preset in a folder inside a category folder, beside a file of another preset",
          { { "Kit/Deep/Drum.qmp", "Drum", true }, { "Kit/Deep/Other.qmp", "Other", false } }, "", "deleted", {}, { "Kit/Deep/Other.qmp" } },
        { "a folder inside a category folder that cannot be listed after the removal", { { "Kit/Drum.qmp", "Drum", true } }, "Kit/Deep",
          "Preset File Deleted", { "Preset 'Drum' was deleted from ", "Kit/Drum.qmp", "Kit/Deep" }, {} },
        { "a file whose name tells nothing, before any removal", { { "Drum.qmp", "Drum", true }, { "old drum.qmp", "Other", false } },
          "", "Delete Failed", { "Failed to delete preset 'Drum'", "old drum.qmp" }, { "Drum.qmp", "old drum.qmp" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TemporaryHome::wipe();
        const auto home = TemporaryHome::root();
        const auto folder = UserFolders::userPresetsFolder();
        for (const auto& file : c.files)
            writePresetFile (folder.getChildFile (file.path), file.name);
        const juce::String unreadable (c.unreadableFolder);
        if (unreadable.isNotEmpty())
            writePresetFile (folder.getChildFile (unreadable).getChildFile ("Hidden.qmp"), "Hidden");
        giveTo (home, user);
        for (const auto& file : c.files)
            if (! file.readable)
            {
                const auto path = folder.getChildFile (file.path).getFullPathName();
                ASSERT_EQ (::lchown (path.toRawUTF8(), 0, 0), 0);
                ASSERT_EQ (::chmod (path.toRawUTF8(), 0600), 0);
            }
        if (unreadable.isNotEmpty())
        {
            const auto path = folder.getChildFile (unreadable).getFullPathName();
            ASSERT_EQ (::lchown (path.toRawUTF8(), 0, 0), 0);
            ASSERT_EQ (::chmod (path.toRawUTF8(), 0700), 0);
        }

        Children child ("PresetDeleteFaultsChild.DeletesDrumAsAnotherUser", { juce::String ((juce::uint64) user) });
        ASSERT_TRUE (child.started);
        const auto output = child.finish().joinIntoString ("\n");
        giveTo (home, 0);

        const auto told = toldIn (output);
        EXPECT_EQ (told.said, c.said) << output;
        int from = 0;
        for (const auto* part : c.named)
        {
            const auto at = told.message.indexOf (from, juce::String (part));
            EXPECT_GE (at, from) << "the message does not name " << part << " where it should:\n" << told.message;
            from = juce::jmax (from, at);
        }
        juce::StringArray left;
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*.qmp"))
            if (file.getFileName() != "Hidden.qmp")
                left.add (file.getRelativePathFrom (folder));
        left.sort (false);
        juce::StringArray expected;
        for (const auto* path : c.left)
            expected.add (path);
        expected.sort (false);
        EXPECT_EQ (left, expected) << output;
    }
}

// Runs only as a child of the test above, as the user its role names: deletes "Drum" through the
// editor and prints what it said.
TEST (PresetDeleteFaultsChild, DeletesDrumAsAnotherUser)
{
    const auto homePath = homeOfChild();
    if (homePath.isEmpty())
        GTEST_SKIP() << "started by PresetDeleteFaults.UnreadableFilesOnlyStopTheDeletesTheyMayConcern";

    ASSERT_TRUE (becomeUserIn (juce::File (homePath), (uid_t) roleOfChild().getIntValue())) << std::strerror (errno);

    const LogCapture log;
    EditorHarness open;
    auto& e = open.editor();
    ASSERT_TRUE (pumpUntil ([&e] { return e.presetDropdown.getNumItems() > 0; }, watchdogMs));
    e.currentLoadedPresetName = presetName;
    e.deletePreset();
    ASSERT_TRUE (pumpUntil ([&] { return e.activeDialog != nullptr && e.activeDialog->getTitle() == "Delete Preset"; }, watchdogMs))
        << (e.activeDialog != nullptr ? e.activeDialog->getTitle() + ": " + e.activeDialog->getMessage() : juce::String ("no box"));
    e.activeDialog->press (ModernMessageDialog::ButtonKind::confirm);
    const auto completed = [&log] { return log.lines().contains ("Preset deletion completed: " + juce::String (presetName)); };
    ASSERT_TRUE (pumpUntil ([&] { return (e.activeDialog != nullptr && e.activeDialog->getTitle() != "Delete Preset") || completed(); },
                            watchdogMs));
    const bool deleted = completed();
    std::cout << "said: " << (deleted ? juce::String ("deleted") : e.activeDialog->getTitle()) << "\n"
              << (deleted ? juce::String() : e.activeDialog->getMessage()) << "\nend of message\n"
              << log.lines().joinIntoString ("\n") << std::endl;
}
namespace
{
// Two hosts sharing one home: one deletes its presets through the editor while one check of a
// path the delete looks at fails (a random one each round), the other saves presets of its own
// names into the same folders and the list.
constexpr int deleteRounds = 8;
constexpr int otherSaves = 24;
constexpr const char* otherName = "Other ";

void writePresetFile (const juce::File& file, const juce::String& name)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    juce::XmlElement xml ("PRESET");
    xml.setAttribute ("name", name);
    xml.setAttribute ("category", "User");
    ASSERT_TRUE (file.replaceWithText (xml.toString()));
}

// The deleting host: each round's preset is stored in a category folder, in the top folder and in
// the list; a line holding "fault" is a delete that told the user something the disk does not hold.
void deleteWithRandomFaults (juce::Random& random)
{
    const FailedCheck shim;
    ASSERT_TRUE (shim.isLoaded()) << "the shim is not loaded";
    EditorHarness open;
    auto& e = open.editor();
    ASSERT_TRUE (pumpUntil ([&e] { return e.presetDropdown.getNumItems() > 0; }, watchdogMs));
    ASSERT_TRUE (waitForFile (juce::File (homeOfChild()).getChildFile (startFileName)));

    constexpr int errors[] { EIO, EACCES, ENOMEM };
    int faults = 0;
    for (int round = 0; round < deleteRounds; ++round)
    {
        const auto name = "Mine " + juce::String (round);
        const auto fileName = presets::fileNameFor (name) + ".qmp";
        const auto category = folderOf ("Kit");
        writePresetFile (category.getChildFile (fileName), name);
        writePresetFile (UserFolders::userPresetsFolder().getChildFile (fileName), name);
        juce::ValueTree state ("PRESET");
        state.setProperty ("category", "User", nullptr);
        ASSERT_TRUE (PresetManager::getInstance().savePreset (name, state) || PresetManager::getInstance().savePreset (name, state));

        const juce::File watched[] { category, category.getChildFile (fileName), UserFolders::userPresetsFolder(),
                                     UserFolders::userPresetsFolder().getChildFile (fileName) };
        const auto path = watched[random.nextInt ((int) std::size (watched))].getFullPathName();
        const auto nth = 1 + random.nextInt (4);
        const auto error = errors[random.nextInt ((int) std::size (errors))];
        const auto outcome = deleteThroughTheEditor (e, name, [&] { shim.armKinds (path.toRawUTF8(), bothKinds, nth, 1, error); }, shim);

        const auto stored = filesStoring (name);
        const auto listed = listHolds (name);
        std::cout << name << ": check " << nth << " of " << path << " failed (" << std::strerror (error) << "), said "
                  << (outcome.saidDeleted ? "deleted" : outcome.saidFailed ? "failed" : outcome.saidPartly ? "partly deleted" : "nothing")
                  << ", " << stored.size() << " files store it" << std::endl;
        // Once a file went, the delete says so first: whether another stores the name it cannot tell.
        if ((outcome.saidDeleted && ! stored.isEmpty()) || (outcome.saidFailed && (! listed || stored.isEmpty()))
            || (outcome.saidPartly && ! listed) || ! (outcome.saidDeleted || outcome.saidFailed || outcome.saidPartly))
        {
            ++faults;
            std::cout << "fault: " << stored.joinIntoString (", ") << (listed ? ", listed" : "") << " - " << outcome.failure << std::endl;
        }
    }
    std::cout << "faults: " << faults << std::endl;
}

// The other host: saves files and list entries of its own names, and says which it saved.
void saveOtherPresets()
{
    const SilentLog silent;
    ASSERT_TRUE (waitForFile (juce::File (homeOfChild()).getChildFile (startFileName)));
    auto& library = PresetManager::getInstance();
    for (int i = 0; i < otherSaves; ++i)
    {
        const auto name = otherName + juce::String (i);
        juce::ValueTree state ("PRESET");
        state.setProperty ("category", "User", nullptr);
        if (library.savePresetToFile (name, state, i % 2 == 0 ? juce::String ("Kit") : juce::String()))
            std::cout << "saved file: " << name << std::endl;
        if (library.savePreset (name, state))
            std::cout << "saved entry: " << name << std::endl;
    }
}
} // namespace

// Two hosts on one home, one after the other and at once: the deleting host never says a preset
// is deleted while a file stores it, nor fails while taking its list entry or all its files, and
// never removes a file of the other host's presets.
TEST (PresetDeleteFaults, TwoHostsOnOneHomeNeverSayDeletedWhileAFileStoresThePreset)
{
    for (const bool atOnce : { false, true })
    {
        SCOPED_TRACE (atOnce ? "at once" : "one after the other");
        TemporaryHome::wipe();
        if (! atOnce)
            Children::start();

        const auto seed = juce::String (juce::Random::getSystemRandom().nextInt (1 << 30));
        juce::StringArray outputs;
        if (atOnce)
        {
            auto children = childrenWithFailingChecks ("PresetDeleteFaultsChild.SharesTheHome", { "deleter " + seed, "other" });
            ASSERT_TRUE (children->started);
            Children::start();
            outputs = children->finish();
        }
        else
            for (const auto& role : { juce::String ("other"), "deleter " + seed })
                outputs.addArray (childrenWithFailingChecks ("PresetDeleteFaultsChild.SharesTheHome", { role })->finish());

        const auto all = outputs.joinIntoString ("\n");
        EXPECT_TRUE (all.contains ("faults: 0")) << "seed " << seed << "\n" << all;
        int kept = 0;
        for (int i = 0; i < otherSaves; ++i)
        {
            const auto name = otherName + juce::String (i);
            if (all.contains ("saved file: " + name + "\n"))
            {
                EXPECT_EQ (filesStoring (name).size(), 1) << name << " lost its file";
            }
            if (all.contains ("saved entry: " + name + "\n"))
            {
                EXPECT_TRUE (listHolds (name)) << name << " lost its list entry";
            }
            kept += filesStoring (name).size();
        }
        EXPECT_GT (kept, 0) << all;
    }
}

// Runs only as a child of the test above, as the host its role names.
TEST (PresetDeleteFaultsChild, SharesTheHome)
{
    const auto homePath = homeOfChild();
    if (homePath.isEmpty())
        GTEST_SKIP() << "started by PresetDeleteFaults.TwoHostsOnOneHomeNeverSayDeletedWhileAFileStoresThePreset";
    useHome (juce::File (homePath));
    const auto role = juce::StringArray::fromTokens (roleOfChild(), " ", {});
    if (role[0] == "other")
        return saveOtherPresets();
    juce::Random random (role[1].getLargeIntValue());
    deleteWithRandomFaults (random);
}
} // namespace preset_delete_faults_tests
