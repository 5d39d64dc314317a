// Saving, "Save as..." and deleting over the fixture: refusals, presets in categories, names
// that differ only in case, presets only in the list, failed writes, and an editor closed
// while one of the boxes waits for an answer.

#include "editor/PresetWorkflowFixture.h"

#include "helpers/AlertResponder.h"
#include "helpers/DialogResponder.h"
#include "helpers/LogCapture.h"

#include "presets/NewPresetController.h"
#include "presets/NewPresetManager.h"
#include "presets/NewPresetUI.h"
#include "util/AtomicFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <functional>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace preset_saving_tests
{

using namespace quillmarsh;
using namespace quillmarsh::test;

namespace
{
const juce::String selectMessage = "Please select a user preset to save, or use 'Save as...' from the preset menu to create a new preset.";
const juce::String factoryMessage = "Factory presets cannot be modified. Please use 'Save as...' to create a new user preset.";

// What the user preset file of a name holds, or an invalid tree when there is none.
juce::ValueTree storedIn (const juce::File& file)
{
    juce::ValueTree values;
    if (! PresetManager::loadPresetFromFile (file, values))
        return {};
    return values;
}

juce::String storedName (const juce::File& file)
{
    auto xml = juce::XmlDocument::parse (file);
    return xml != nullptr ? xml->getStringAttribute ("name") : juce::String();
}

// Puts a file where the user presets folder belongs: nothing can be written below it.
void blockUserFolder()
{
    const auto folder = UserFolders::userPresetsFolder();
    folder.deleteRecursively();
    folder.getParentDirectory().createDirectory();
    ASSERT_TRUE (folder.replaceWithText ("in the way"));
}

using PresetSaving = PresetWorkflowTest;

TEST_F (PresetSaving, SavePresetOverwritesTheCurrentUserPresetAndRefusesTheRest)
{
    writeFullFixture();
    auto& e = openEditor();
    struct Case
    {
        const char* current;
        const char* title;
        juce::String message;
        const char* file; // the file that must now hold -9, relative to the user folder
    };
    const Case cases[] = {
        { "Vocal Gate", "Cannot Save", factoryMessage, nullptr },
        { "vocal gate", "Cannot Save", factoryMessage, nullptr },
        { "", "Cannot Save", factoryMessage, nullptr }, // the first row names Default
        { "User", "Cannot Save", selectMessage, nullptr },
        { "   ", "Cannot Save", factoryMessage, nullptr },
        { "Save as...", "Cannot Save", selectMessage, nullptr },
        { "Kick Tight", "Preset Saved", "Preset 'Kick Tight' has been saved successfully.", "Drums/Kick_Tight.qmp" },
        { "Room Tone", "Preset Saved", "Preset 'Room Tone' has been saved successfully.", "Room_Tone.qmp" },
    };
    for (const auto& c : cases)
    {
        set ("threshold", -9.0f);
        e.reverseButton.setToggleState (true, juce::dontSendNotification); // lit while the parameter is off
        e.currentLoadedPresetName = c.current;
        e.setupPresetDropdown();
        ASSERT_TRUE (undoSettles (e)); // the change of threshold has its snapshot first
        const auto history = e.undoHistory.size();
        DialogResponder dialogs;
        AlertResponder alerts;
        e.savePreset();
        // A refusal comes in the editor's own dialog; "Preset Saved" in the box "Save as..." ends with.
        const bool saves = c.file != nullptr;
        const auto& titles = saves ? alerts.titles : dialogs.titles;
        const auto& messages = saves ? alerts.messages : dialogs.messages;
        ASSERT_TRUE (pumpUntil ([&] { return titles.size() == 1; })) << c.current;
        EXPECT_EQ (titles[0], c.title) << c.current;
        EXPECT_EQ (messages[0], c.message) << c.current;
        EXPECT_TRUE ((saves ? dialogs.titles : alerts.titles).isEmpty()) << c.current;
        ASSERT_TRUE (undoSettles (e));
        EXPECT_EQ (e.undoHistory.size(), history);
        if (c.file != nullptr)
        {
            const auto saved = storedIn (userFolder().getChildFile (c.file));
            EXPECT_EQ ((double) saved.getProperty ("threshold").toString().getDoubleValue(), -9.0) << c.current;
            EXPECT_EQ (saved.getProperty ("reverse").toString(), "1") << c.current;
            EXPECT_EQ (e.currentLoadedPresetName, c.current);
        }
    }
    // A preset in a category stays one file, in its category.
    EXPECT_FALSE (userFolder().getChildFile ("Kick_Tight.qmp").exists());
    e.handlePresetSelection ("Kick Tight");
    EXPECT_EQ (raw ("threshold"), -9.0f);
}

// A save under another spelling of a stored name replaces its file: the rows built by that
// save list the new spelling only, in the top folder and in a category.
TEST_F (PresetSaving, SaveUnderAnotherSpellingListsOnlyTheNewSpelling)
{
    writePreset ({}, "Room Tone", { { "threshold", "-44" } });
    writePreset ("Drums", "Kick Tight", { { "threshold", "-31" } });
    auto& e = openEditor();
    const std::pair<const char*, const char*> cases[] = { { "Room Tone", "room tone" }, { "Kick Tight", "KICK TIGHT" } };
    for (const auto& [stored, saved] : cases)
    {
        e.currentLoadedPresetName = saved;
        AlertResponder alerts;
        e.savePreset();
        EXPECT_TRUE (hasRow (e.presetDropdown, saved)) << saved;
        EXPECT_FALSE (hasRow (e.presetDropdown, stored)) << saved;
        ASSERT_TRUE (pumpUntil ([&] { return alerts.titles.size() == 1; }));
        EXPECT_EQ (alerts.titles[0], "Preset Saved");
        EXPECT_EQ (alerts.buttons[0], "OK");
        EXPECT_EQ (library().findUserPresetFile (stored), juce::File()) << saved;
    }
}

// A save that fails says why, naming the file or folder, in the "Save preset" box and in the
// "Save as" box alike, as the delete boxes do; "Save as" leaves the current name as it was.
TEST_F (PresetSaving, FailedWritesAreReported)
{
    struct Case
    {
        const char* what;
        std::function<void()> arrange, putBack;
        std::function<juce::StringArray()> said; // what the message names
    };
    const Case cases[] = {
        { "a file where the user presets folder belongs", [] { blockUserFolder(); }, [] {},
          [] { return juce::StringArray { UserFolders::userPresetsFolder().getFullPathName(), std::strerror (ENOTDIR) }; } },
        { "every write fails with EIO",
          [] { AtomicFile::setWriteCallForTesting ([] (int, const void*, size_t) -> ssize_t { errno = EIO; return -1; }); },
          [] { AtomicFile::setWriteCallForTesting ({}); },
          [] { return juce::StringArray { UserFolders::userPresetsFolder().getFullPathName(), std::strerror (EIO) }; } },
        { "every rename is abandoned",
          [] { AtomicFile::setBeforeReplaceForTesting ([] (const juce::File&, const juce::File&) { return false; }); },
          [] { AtomicFile::setBeforeReplaceForTesting ({}); },
          [] { return juce::StringArray { UserFolders::userPresetsFolder().getFullPathName(), "before the rename" }; } },
    };
    const auto namesAll = [] (const juce::String& message, const juce::StringArray& said) {
        for (const auto& part : said)
            if (! message.contains (part))
                return false;
        return true;
    };
    auto& e = openEditor();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.arrange();
        e.currentLoadedPresetName = "Anything";
        {
            DialogResponder dialogs;
            e.savePreset();
            ASSERT_TRUE (pumpUntil ([&] { return dialogs.titles.size() == 1; }));
            EXPECT_EQ (dialogs.titles[0], "Save Failed");
            EXPECT_TRUE (dialogs.messages[0].startsWith ("Failed to save preset 'Anything':") && namesAll (dialogs.messages[0], c.said()))
                << dialogs.messages[0];
        }
        {
            AlertResponder alerts (1);
            e.savePresetWithName ("New One");
            ASSERT_TRUE (pumpUntil ([&] { return alerts.titles.size() == 1; }));
            EXPECT_EQ (alerts.titles[0], "Save Failed");
            EXPECT_TRUE (alerts.messages[0].startsWith ("Failed to save preset 'New One':") && namesAll (alerts.messages[0], c.said()))
                << alerts.messages[0];
            EXPECT_EQ (e.currentLoadedPresetName, "Anything");
        }
        c.putBack();
        UserFolders::userPresetsFolder().deleteRecursively();
        UserFolders::userPresetsFolder().deleteFile();
    }
}

// The second preset panel's save: a damaged user file is kept aside and the save goes on; a file
// that cannot be read fails the save, and the editor says so and why.
TEST_F (PresetSaving, SecondPanelSavesPastDamageAndSaysWhenOneFails)
{
    auto& e = openEditor();
    ASSERT_NE (e.newPresetController, nullptr);
    ASSERT_NE (e.newPresetController->presetUI, nullptr);
    const auto file = NewPresetManager::defaultLocations().userFile;
    const auto keptAside = [&file] { return file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "UserPresets.xml.unreadable-*"); };
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());

    // Damaged: its bytes go aside, whole, and the file holds the preset saved.
    ASSERT_TRUE (file.replaceWithText ("<PRESETS><PRESET name=\"cut"));
    e.newPresetController->presetUI->selectedPresetName = "Panel Take";
    {
        DialogResponder dialogs;
        e.savePreset();
        pumpMessages (100);
        EXPECT_TRUE (dialogs.titles.isEmpty()) << dialogs.messages.joinIntoString ("\n");
    }
    EXPECT_TRUE (file.loadFileAsString().contains ("Panel Take"));
    ASSERT_EQ (keptAside().size(), 1);
    EXPECT_EQ (keptAside()[0].loadFileAsString(), "<PRESETS><PRESET name=\"cut");

    // Not read at all (a pipe in its place): the save fails, and the box names the file.
    ASSERT_TRUE (file.deleteFile());
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0644), 0);
    e.newPresetController->presetUI->selectedPresetName = "Panel Take";
    {
        DialogResponder dialogs;
        e.savePreset();
        ASSERT_TRUE (pumpUntil ([&] { return dialogs.titles.size() == 1; }));
        EXPECT_EQ (dialogs.titles[0], "Save Failed");
        EXPECT_TRUE (dialogs.messages[0].startsWith ("Failed to save preset 'Panel Take':") && dialogs.messages[0].contains (file.getFullPathName()))
            << dialogs.messages[0];
    }
    EXPECT_EQ (keptAside().size(), 1);
    ASSERT_TRUE (file.deleteFile());
}

TEST_F (PresetSaving, SaveAsNamesTheOutcome)
{
    struct Case
    {
        const char* typed;
        int overwrite; // the answer to "Preset Exists"
        juce::StringArray titles;
        juce::String message; // of the last box
        const char* file;     // where the saved name now lives
        const char* current;
    };
    const Case cases[] = {
        { "  Fresh Take  ", 1, { "Save Preset As", "Preset Saved" }, "Preset 'Fresh Take' has been saved successfully.",
          "Fresh_Take.qmp", "Fresh Take" },
        { "   ", 1, { "Save Preset As", "Invalid Name" }, "Preset name cannot be empty.", nullptr, "Vocal Gate" },
        { "dEFAULT", 1, { "Save Preset As", "Invalid Name" }, "Cannot use a factory preset name. Please choose a different name.",
          nullptr, "Vocal Gate" },
        { "kick tight", 1, { "Save Preset As", "Preset Exists", "Preset Saved" },
          "Preset 'kick tight' has been saved successfully.", "Drums/kick_tight.qmp", "kick tight" },
        { "kick tight", 0, { "Save Preset As", "Preset Exists" },
          "A preset with the name 'kick tight' already exists.\n\nDo you want to overwrite it?", nullptr, "Vocal Gate" },
        { "Legacy Pad", 1, { "Save Preset As", "Preset Exists", "Preset Saved" },
          "Preset 'Legacy Pad' has been saved successfully.", "Legacy_Pad.qmp", "Legacy Pad" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        TearDown();
        SetUp();
        writeFullFixture();
        auto& e = openEditor();
        e.loadFactoryPreset ("Vocal Gate");
        set ("threshold", -8.0f);
        // The change earns its own undo step 500 ms later: taken before counting, so that a slow
        // build answering the boxes below cannot add it in the middle of the save.
        ASSERT_TRUE (pumpUntil ([&] { return ! e.undoPending.load(); }));
        const auto history = e.undoHistory.size();

        // The responder types the name; the boxes are answered here, one by one.
        AlertResponder alerts (std::nullopt, juce::String (c.typed));
        const auto answerBox = [&] (int count, int result) {
            ASSERT_TRUE (pumpUntil ([&] { return alerts.titles.size() >= count; })) << count;
            EditorAlerts::openWindows().getLast()->answer (result);
        };
        e.savePresetAs();
        answerBox (1, 1);
        ASSERT_TRUE (pumpUntil ([&] { return alerts.titles.size() >= 2; }));
        if (alerts.titles[1] == "Preset Exists")
        {
            EXPECT_EQ (alerts.buttons[1], "Overwrite|Cancel");
            EXPECT_EQ (alerts.icons[1], juce::MessageBoxIconType::QuestionIcon);
            answerBox (2, c.overwrite);
        }
        pumpUntil ([&] { return alerts.titles.size() >= c.titles.size(); }, 3000);
        pumpMessages (100);
        for (auto& box : EditorAlerts::openWindows())
            box->answer (1);
        EXPECT_EQ (alerts.fields[0], "Vocal Gate"); // the suggestion
        EXPECT_EQ (alerts.titles.joinIntoString ("|"), c.titles.joinIntoString ("|"));
        EXPECT_EQ (alerts.messages[alerts.messages.size() - 1], c.message);
        EXPECT_EQ (e.currentLoadedPresetName, c.current);
        if (c.file != nullptr)
        {
            const auto file = userFolder().getChildFile (c.file);
            EXPECT_EQ (storedName (file), juce::String (c.typed).trim());
            EXPECT_EQ (storedIn (file).getProperty ("threshold").toString().getDoubleValue(), -8.0);
            // Saving changes no value: the settled state stays the newest step, kept once.
            EXPECT_LE (e.undoHistory.size(), history + 1);
            EXPECT_EQ ((float) e.undoHistory.back().state.getChildWithProperty ("id", "threshold").getProperty ("value"), -8.0f);
            EXPECT_EQ (e.presetDropdown.getText(), "Current: " + juce::String (c.current));
        }
        // "Kick Tight" is one preset whatever happened to it.
        juce::StringArray kicks;
        for (const auto& n : library().getUserPresetNames())
            if (n.equalsIgnoreCase ("kick tight"))
                kicks.add (n);
        EXPECT_EQ (kicks.size(), 1);
        if (juce::String (c.typed) == "kick tight" && c.overwrite == 0)
        {
            EXPECT_EQ (storedIn (userFolder().getChildFile ("Drums/Kick_Tight.qmp")).getProperty ("threshold").toString(), "-31");
        }
    }
}

TEST_F (PresetSaving, SaveAsSuggestsMyPresetWithoutACurrentPreset)
{
    auto& e = openEditor();
    AlertResponder alerts (0);
    e.savePresetAs();
    ASSERT_TRUE (pumpUntil ([&] { return alerts.titles.size() == 1; }));
    EXPECT_EQ (alerts.fields[0], "My Preset");
    EXPECT_EQ (alerts.kinds[0], EditorAlerts::Kind::nameInput);
}

// Whatever a name looks like, once "Save as..." has taken it the preset loads from its own
// row and deletes as itself; a name that cannot work that way is refused in the name window.
TEST_F (PresetSaving, EveryNameThatSavesLoadsAndDeletesFromItsRow)
{
    const auto repeated = [] (const char* utf8, int times) { return juce::String::repeatedString (juce::String::fromUTF8 (utf8), times); };
    const juce::String menuWord = "This name is used by the preset menu. Please choose a different name.";
    struct Case
    {
        juce::String typed;
        juce::String refusal; // empty: the name saves
    };
    const Case cases[] = {
        { "My  Double", {} },
        { juce::String::fromUTF8 ("\xe2\x98\x85 Star"), {} },
        { juce::String::fromUTF8 ("Tail \xe2\x98\x85 "), {} },
        { juce::String::fromUTF8 ("\xf0\x9f\x93\x81 Folder"), {} },
        { "(No user presets)", {} },
        { repeated ("x", 300), {} },                  // longer than a file name may be
        { repeated ("\xe6\x97\xa5", 120), {} },      // 360 bytes of three-byte characters
        { "Save as...", menuWord },
        { "User", menuWord },
        { "Current: Mine", menuWord },
        { repeated ("x", 1001), "Preset name is too long. Please use at most 1000 characters." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed.substring (0, 40));
        TearDown();
        SetUp();
        auto& e = openEditor();
        set ("threshold", -8.0f);

        {
            AlertResponder alerts (1, c.typed);
            e.savePresetAs();
            ASSERT_TRUE (pumpUntil ([&] { return alerts.titles.size() >= 2; }));
            pumpMessages (50);
            EXPECT_EQ (alerts.titles[1], c.refusal.isEmpty() ? "Preset Saved" : "Invalid Name");
            if (c.refusal.isNotEmpty())
            {
                EXPECT_EQ (alerts.messages[1], c.refusal);
                EXPECT_TRUE (library().getUserPresetNames().isEmpty());
                continue;
            }
        }

        const auto name = c.typed.trim();
        ASSERT_EQ (library().getUserPresetNames(), juce::StringArray (name));
        e.loadFactoryPreset ("Vocal Gate");
        ASSERT_NE (raw ("threshold"), -8.0f);

        // The row shows the name as it is; choosing it loads that preset.
        choose (e, name);
        EXPECT_EQ (e.currentLoadedPresetName, name);
        EXPECT_EQ (raw ("threshold"), -8.0f);

        DialogResponder dialogs;
        e.deletePreset();
        ASSERT_TRUE (pumpUntil ([&] { return dialogs.titles.size() >= 1; }));
        EXPECT_EQ (dialogs.titles[0], "Delete Preset");
        pumpMessages (100);
        EXPECT_TRUE (library().getUserPresetNames().isEmpty());
        EXPECT_TRUE (userFolder().findChildFiles (juce::File::findFiles, true, "*.qmp").isEmpty());
    }
}

TEST_F (PresetSaving, SavePresetIgnoresAnEmptySecondStore)
{
    writeFullFixture();
    auto& e = openEditor();
    ASSERT_NE (e.newPresetController, nullptr);
    e.currentLoadedPresetName = "Room Tone";
    set ("threshold", -6.0f);
    AlertResponder alerts;
    e.savePreset();
    ASSERT_TRUE (pumpUntil ([&] { return alerts.titles.size() == 1; }));
    EXPECT_EQ (alerts.titles[0], "Preset Saved");
    EXPECT_EQ (storedIn (userFolder().getChildFile ("Room_Tone.qmp")).getProperty ("threshold").toString().getDoubleValue(), -6.0);
}

TEST_F (PresetSaving, AClosedEditorWritesNothingWhenTheBoxesAreAnswered)
{
    writeFullFixture();
    LogCapture logs;
    {
        // The name window answered after the editor has gone: the posted stage does nothing.
        auto& e = openEditor();
        AlertResponder alerts (std::nullopt, juce::String ("Late Name"));
        e.savePresetAs();
        ASSERT_TRUE (pumpUntil ([&] { return EditorAlerts::openWindows().size() == 1; }));
        auto window = EditorAlerts::openWindows()[0];
        window->setFieldText ("Late Name");
        window->answer (1);
        open.reset();
        pumpMessages (200);
        EXPECT_FALSE (userFolder().getChildFile ("Late_Name.qmp").exists());
    }
    {
        // The name window and the overwrite box go with the editor, unanswered.
        for (const char* typed : { "", "Room Tone" })
        {
            auto& e = openEditor();
            AlertResponder alerts (std::nullopt);
            if (juce::String (typed).isEmpty())
                e.savePresetAs();
            else
                e.savePresetAsWithName (typed, true);
            ASSERT_TRUE (pumpUntil ([&] { return EditorAlerts::openWindows().size() == 1; }));
            open.reset();
            pumpMessages (100);
            EXPECT_TRUE (EditorAlerts::openWindows().isEmpty());
        }
        EXPECT_EQ (storedIn (userFolder().getChildFile ("Room_Tone.qmp")).getProperty ("threshold").toString(), "-44");
    }
    {
        // The delete confirmation's answer arrives after the editor has gone.
        auto& e = openEditor();
        e.currentLoadedPresetName = "Room Tone";
        e.deletePreset();
        ASSERT_TRUE (pumpUntil ([&] { return e.activeDialog != nullptr; }));
        const auto answer = e.activeDialog->onResult;
        open.reset();
        answer (true);
        pumpMessages (100);
        EXPECT_TRUE (userFolder().getChildFile ("Room_Tone.qmp").existsAsFile());
    }
    for (const auto& line : logs.lines())
    {
        EXPECT_FALSE (line.startsWith ("Preset saved")) << line;
        EXPECT_FALSE (line.startsWith ("Deleting user preset")) << line;
    }
}

// A "Save as..." under a new name shows what reading the whole library again shows: the
// same rows in the same places, stars, categories and the same next and previous presets.
TEST_F (PresetSaving, SaveAsUnderANewNameListsAsAFullReadingDoes)
{
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        const char* saved;
    };
    const Case cases[] = {
        { "between two top-folder presets", [] {}, "Beta" },
        { "before every top-folder preset", [] {}, "Aaron" },
        { "after every top-folder preset", [] {}, "Zulu" },
        { "after two files that store one name",
          [] { ASSERT_TRUE (userFolder().getChildFile ("Alpha.qmp").copyFileTo (userFolder().getChildFile ("Alpha_2.qmp"))); },
          "Beta" },
        { "a name favoured before it was saved", [] { library().favorites.add ("Beta"); }, "Beta" },
        { "a name the preset list holds", [] { addListPreset ("Beta", { { "threshold", "-12" } }); }, "Beta" },
        { "another spelling of a list entry", [] { addListPreset ("beta", { { "threshold", "-12" } }); }, "Beta" },
        { "a name a category file stores", [] { writePreset ("Drums", "Beta"); }, "Beta" },
        { "the top folder's first preset",
          [] {
              ASSERT_TRUE (userFolder().getChildFile ("Alpha.qmp").deleteFile());
              ASSERT_TRUE (userFolder().getChildFile ("Gamma.qmp").deleteFile());
          },
          "Beta" },
        { "no factory presets",
          [] {
              for (const auto& name : library().getFactoryPresetNames())
                  library().deletePreset (name);
          },
          "Beta" },
    };
    const juce::ScopeGuard restoreFactory { [] { library().reloadFactoryPresets(); } };
    // What the dropdown (separators and the preset each row stands for too) and the editor's
    // index of the library show, row by row.
    const auto shownLibrary = [] (PluginEditor& e) {
        juce::StringArray shown;
        for (juce::PopupMenu::MenuItemIterator it (*e.presetDropdown.getRootMenu()); it.next();)
        {
            const auto& item = it.getItem();
            shown.add (item.isSeparator ? juce::String ("separator")
                                        : juce::String (item.itemID) + ":" + item.text + (item.isEnabled ? "" : ":off"));
        }
        for (const auto& [id, name] : e.presetDropdownRowNames)
            shown.add ("row " + juce::String (id) + " stands for " + name);
        const auto& index = e.presetLibraryIndex;
        const auto& steps = index.stepList();
        for (int row = 0; row < steps.size(); ++row)
            shown.add ("step " + juce::String (row) + ":" + steps[row] + ":" + juce::String ((int) index.isStoredAt (row)) + ":"
                       + index.factorySpellingAt (row) + ":" + juce::String (index.rowOf (steps[row].trim())) + ":"
                       + juce::String (index.rowOf (steps[row].trim().toLowerCase())) + ":" + index.userFileOf (steps[row]).getFileName());
        shown.add ("top:" + index.topLevelNames().joinIntoString ("|"));
        shown.add ("favourites:" + index.favourites().joinIntoString ("|"));
        shown.add ("any user preset:" + juce::String ((int) index.hasUserPresets()));
        return shown;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TearDown();
        SetUp();
        library().reloadFactoryPresets();
        writePreset ({}, "Alpha");
        writePreset ({}, "Gamma");
        writePreset ("Drums", "Kick Tight");
        addListPreset ("Legacy Pad", { { "threshold", "-35" } });
        library().favorites = { "Gamma", "Kick Tight", "Ghost Fav" };
        c.arrange();
        auto& e = openEditor();
        // Until the files just written have settled, every check reads the whole library again.
        ASSERT_TRUE (pumpUntil ([&] { return ! e.presetLibraryIndex.refreshIfChanged (library()); }));
        e.setupPresetDropdown();

        AlertResponder alerts (1);
        e.savePresetWithName (c.saved);
        ASSERT_TRUE (pumpUntil ([&] { return alerts.titles.size() == 1; }));
        ASSERT_EQ (alerts.titles[0], "Preset Saved");
        const auto afterSave = shownLibrary (e);

        e.presetLibraryIndex.forget();
        e.setupPresetDropdown();
        const auto readWhole = shownLibrary (e);
        EXPECT_EQ (afterSave.joinIntoString ("\n"), readWhole.joinIntoString ("\n"));
        EXPECT_TRUE (readWhole.contains ("top:" + library().getPresetsInCategoryFileBased ({}).joinIntoString ("|")));
    }
}

//==============================================================================
using PresetDelete = PresetWorkflowTest;

TEST_F (PresetDelete, DeletesTheUserPresetShownOrSaysWhyNot)
{
    struct Case
    {
        const char* current;
        bool confirm;
        const char* title;
        juce::String message;
        std::function<bool()> gone; // the preset is gone
        bool becomesDefault;
    };
    const auto noFile = [] (const char* path) { return [path] { return ! userFolder().getChildFile (path).exists(); }; };
    const Case cases[] = {
        { "Snare Crack", true, "Delete Preset", "Are you sure you want to delete preset 'Snare Crack'?\n\nThis action cannot be undone.",
          noFile ("Drums/Snare_Crack.qmp"), true },
        { "snare crack", true, "Delete Preset", "Are you sure you want to delete preset 'snare crack'?\n\nThis action cannot be undone.",
          noFile ("Drums/Snare_Crack.qmp"), true },
        { "Room Tone", true, "Delete Preset", "Are you sure you want to delete preset 'Room Tone'?\n\nThis action cannot be undone.",
          noFile ("Room_Tone.qmp"), true },
        { "Legacy Pad", true, "Delete Preset", "Are you sure you want to delete preset 'Legacy Pad'?\n\nThis action cannot be undone.",
          [] { return ! library().getPresetNames().contains ("Legacy Pad"); }, true },
        { "Lead Vox", false, "Delete Preset", "Are you sure you want to delete preset 'Lead Vox'?\n\nThis action cannot be undone.",
          [] { return false; }, false },
        { "Vocal Gate", true, "Cannot Delete", "Factory presets cannot be deleted.", [] { return false; }, false },
        { "", true, "Cannot Delete", "Factory presets cannot be deleted.", [] { return false; }, false },
        { "Save as...", true, "Cannot Delete", "Please select a user preset to delete.", [] { return false; }, false },
        // Listed from a folder inside a category folder: deleted from there too.
        { "Buried", true, "Delete Preset", "Are you sure you want to delete preset 'Buried'?\n\nThis action cannot be undone.",
          noFile ("Drums/Deep/Buried.qmp"), true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.current);
        TearDown();
        SetUp();
        writeFullFixture();
        writePreset ("Drums/Deep", "Buried"); // listed from a folder inside a category folder
        auto& e = openEditor();
        e.currentLoadedPresetName = c.current;
        e.setupPresetDropdown();
        const auto filesBefore = userFolder().findChildFiles (juce::File::findFiles, true).size();

        DialogResponder dialogs (c.confirm ? DialogResponder::Kind::confirm : DialogResponder::Kind::cancel);
        e.deletePreset();
        ASSERT_TRUE (pumpUntil ([&] { return dialogs.titles.contains (c.title); }));
        pumpMessages (150);
        EXPECT_EQ (dialogs.messages[dialogs.titles.indexOf (c.title)], c.message);
        EXPECT_EQ (c.gone(), c.becomesDefault);
        if (c.becomesDefault)
        {
            EXPECT_EQ (e.currentLoadedPresetName, "Default");
            EXPECT_EQ (userFolder().findChildFiles (juce::File::findFiles, true).size(),
                       filesBefore - (juce::String (c.current) == "Legacy Pad" ? 0 : 1));
        }
        else
        {
            EXPECT_EQ (e.currentLoadedPresetName, c.current);
            EXPECT_EQ (userFolder().findChildFiles (juce::File::findFiles, true).size(), filesBefore);
        }
    }
}
} // namespace

} // namespace preset_saving_tests
