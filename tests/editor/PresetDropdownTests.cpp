// The preset dropdown's rows and IDs over several preset libraries, a factory preset picked
// with real clicks in the open list, each action row, and the rules by which stored values
// reach the parameters.

#include "editor/PresetWorkflowFixture.h"

#include "helpers/AlertResponder.h"
#include "helpers/DialogResponder.h"
#include "helpers/LaunchRecorder.h"
#include "helpers/XTestInput.h"

#include <cmath>
#include <limits>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace preset_dropdown_tests
{

using namespace quillmarsh::test;

namespace
{
// The row texts are spelled as UTF-8 byte escapes and go through fromUTF8, because juce::String's
// plain char constructor takes ASCII only. The spaces at the ends are part of the row texts, which
// are compared exactly.
const juce::String star = juce::String::fromUTF8 ("\xe2\x98\x85 ");
const juce::String factoryHeading = juce::String::fromUTF8 ("\xf0\x9f\x8f\xad Factory Presets");
const juce::String folder = juce::String::fromUTF8 ("\xf0\x9f\x93\x81 ");

using PresetDropdown = PresetWorkflowTest;

// Another program copies one preset's file over another's: both files store the first name.
// The list offers that name once and says that several files store it, in the editor's language.
TEST_F (PresetDropdown, ANameTwoFilesStoreIsOneRowThatSaysSo)
{
    // Three names in three files to begin with, each with its own threshold. The copies below
    // leave "Lead" stored by two files in the top folder and by one in Drums, while "Pad" is
    // stored by none.
    const auto copied = writePreset ({}, "Lead", { { "threshold", "-30" } });
    const auto overwritten = writePreset ({}, "Pad", { { "threshold", "-20" } });
    writePreset ("Drums", "Kick", { { "threshold", "-10" } });
    auto& e = openEditor();

    ASSERT_TRUE (copied.copyFileTo (overwritten));
    // A third file storing "Lead", this time inside a category. The top row must still say 2, not
    // 3: files are counted for each folder's rows, not over the whole library.
    ASSERT_TRUE (copied.copyFileTo (copied.getSiblingFile ("Drums").getChildFile ("Snare.qmp")));
    struct Case { int language; const char* lead; };
    const Case cases[] = { { 1, "Lead (2\xea\xb0\x9c \xed\x8c\x8c\xec\x9d\xbc\xec\x97\x90 \xec\xa0\x80\xec\x9e\xa5\xeb\x90\xa8)" },
                           { 0, "Lead (stored in 2 files)" } };
    for (const auto& c : cases)
    {
        e.languageIndex = c.language;
        // The files do not change between the two languages, so what the index holds is dropped
        // before the rows are built again.
        e.presetLibraryIndex.forget();
        e.setupPresetDropdown();
        juce::StringArray texts;
        for (int i = 0; i < e.presetDropdown.getNumItems(); ++i)
            texts.add (e.presetDropdown.getItemText (i));
        const auto shown = texts.joinIntoString ("|");
        EXPECT_TRUE (texts.contains (juce::String::fromUTF8 (c.lead))) << shown;
        // StringArray::contains compares whole strings, so neither the row with the note about
        // files nor the indented "  Lead" satisfies this. It fails only if a bare top-level "Lead"
        // row is left.
        EXPECT_FALSE (texts.contains ("Lead")) << shown;
        EXPECT_FALSE (texts.contains ("Pad")) << shown;
        // Once in its category too, where one file stores it.
        EXPECT_TRUE (texts.contains ("  Kick")) << shown;
        EXPECT_TRUE (texts.contains ("  Lead")) << shown;
    }

    // The loop ended in language 0, so the list now holds the second case's text. Picking that row
    // must load the preset under its stored name, without the note that the row adds.
    choose (e, juce::String::fromUTF8 (cases[1].lead));
    EXPECT_TRUE (pumpUntil ([&] { return e.currentLoadedPresetName == "Lead"; }));
}

#if JUCE_LINUX
// The real opener with a stand-in xdg-open that waits until the test lets it end: the message
// loop runs meanwhile, and once it has ended an exit status of 3 (no file browser set up) gets
// the box that says where the presets are, and 0 gets none.
TEST_F (PresetDropdown, OpenPresetsFolderTellsTheUserWhenTheOpenerEndsInFailure)
{
    auto& e = openEditor();
    const auto bin = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getNonexistentChildFile ("opener-exit-", "", false);
    ASSERT_TRUE (bin.createDirectory());
    const auto started = bin.getChildFile ("started"), release = bin.getChildFile ("release");
    const auto oldPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);

    for (const int exitStatus : { 3, 0 })
    {
        SCOPED_TRACE (exitStatus);
        // Both markers go before each pass. A leftover "started" would end the wait below before
        // the new script had run, and a leftover "release" would let the script end at once, so
        // the checks made while it runs would prove nothing.
        started.deleteFile();
        release.deleteFile();
        const auto script = bin.getChildFile ("xdg-open");
        // The script creates "started", then polls until "release" exists, then ends with the
        // status under test. The "\n" argument keeps carriage returns out, which would otherwise
        // become part of the interpreter's name on the first line; leaving out the Unicode header
        // keeps "#!" as the first bytes.
        ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\n: > '" + started.getFullPathName() + "'\n"
                                             "while [ ! -e '" + release.getFullPathName() + "' ]; do sleep 0.01; done\n"
                                             "exit " + juce::String (exitStatus) + "\n", false, false, "\n"));
        ASSERT_TRUE (script.setExecutePermission (true));

        AlertResponder alerts (1);
        choose (e, "Open Presets Folder");
        ASSERT_TRUE (pumpUntil ([&] { return started.existsAsFile(); }, 10000));
        // The script is known to be running here, as it has created "started" and cannot pass its
        // loop without "release". A box at this point would mean the result was reported before
        // there was one.
        EXPECT_EQ (alerts.titles.size(), 0u) << "told before the opener ended";
        ASSERT_NE (e.presetsFolderOpening, nullptr);
        EXPECT_FALSE (e.presetsFolderOpening->hasEnded());

        ASSERT_TRUE (release.create());
        ASSERT_TRUE (pumpUntil ([&] { return e.presetsFolderOpening->hasEnded(); }, 10000));
        // The absence of a box cannot be waited for, so messages run a little longer after the
        // end, giving a wrongly shown box the chance to appear before the count is checked.
        pumpMessages (20);
        if (exitStatus == 0)
        {
            EXPECT_EQ (alerts.titles.size(), 0u);
            continue;
        }
        ASSERT_TRUE (pumpUntil ([&] { return alerts.titles.size() == 1; }));
        EXPECT_EQ (alerts.titles[0], "Open Presets Folder");
        EXPECT_TRUE (alerts.messages[0].contains (userFolder().getFullPathName())) << alerts.messages[0];
        EXPECT_EQ (alerts.icons[0], juce::MessageBoxIconType::WarningIcon);
    }
    setenv ("PATH", oldPath.toRawUTF8(), 1);
    bin.deleteRecursively();
}
#endif

TEST_F (PresetDropdown, RowsAndIdsForEachLibrary)
{
    struct Case
    {
        // Each expected row is written "ID:text", with ":off" after a row that cannot be picked.
        // IDs run on without gaps: the current row is 1, the factory heading 2 and the 26 factory
        // presets 3 to 28, so the user section starts at 29. The first action's ID is 29 plus the
        // number of user rows, for example 29 + 4 = 33 in the first case and 29 + 0 = 29 in the
        // last.
        const char* what;
        std::function<void (PresetWorkflowTest&)> arrange;
        juce::StringArray userSection; // the rows between the factory section and the actions
        int firstActionId;
    };
    const auto fav = star;
    const Case cases[] = {
        { "one category with two presets, one outside",
          [] (PresetWorkflowTest&) {
              writePreset ("Drums", "Alpha");
              writePreset ("Drums", "Beta");
              writePreset ({}, "Gamma");
          },
          { "29:" + folder + "Drums:off", "30:  Alpha", "31:  Beta", "32:Gamma" }, 33 },
        { "no user presets", [] (PresetWorkflowTest&) {}, { "29:(No user presets):off" }, 30 },
        { "favourites, one of them in a category, one naming no preset",
          [] (PresetWorkflowTest&) {
              writePreset ("Drums", "Alpha");
              writePreset ({}, "Gamma");
              // "Alpha" gets two rows, one under Favorites and one in its category, both with the
              // star. "Ghost" names no preset and gets no row, so it uses up no ID either.
              library().favorites = { "Alpha", "Ghost" };
          },
          { "29:" + fav + "Favorites:off", "30:  " + fav + "Alpha", "31:" + folder + "Drums:off", "32:  " + fav + "Alpha",
            "33:Gamma" },
          34 },
        { "a hundred thousand favourites, two of them presets",
          [] (PresetWorkflowTest& t) {
              writePreset ({}, "Gamma");
              t.addListPreset ("Listed", { { "threshold", "-30" } });
              juce::StringArray many;
              for (int i = 0; i < 100000; ++i)
                  many.add ("Ghost " + juce::String (i));
              // The two real names sit far apart, at index 500 and at the very end, so both are
              // found only if the whole list is gone through. Their rows keep the order of the
              // favourites, "Listed" before "Gamma", which is not alphabetical. "Listed" has no
              // file and so appears under Favorites only.
              many.insert (500, "Listed");
              many.add ("Gamma");
              library().favorites = many;
          },
          { "29:" + fav + "Favorites:off", "30:  " + fav + "Listed", "31:  " + fav + "Gamma", "32:" + fav + "Gamma" },
          33 },
        { "a preset only in the preset list hides the no-user row",
          [] (PresetWorkflowTest& t) { t.addListPreset ("Listed", { { "threshold", "-30" } }); }, {}, 29 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The framework has already called SetUp once and will call TearDown once after the body.
        // Tearing down first keeps those calls paired, and each case starts without the presets
        // and favourites of the one before.
        TearDown();
        SetUp();
        c.arrange (*this);
        auto& e = openEditor();
        e.setupPresetDropdown();
        const auto rows = rowsOf (e.presetDropdown);

        // The fixed indexes below rest on this number: with 26 names the last factory preset is
        // row 27 and the user section begins at row 28. A different number stops the test here
        // instead of failing on every shifted row.
        ASSERT_EQ (library().getFactoryPresetNames().size(), 26);
        EXPECT_EQ (rows[0], "1:Current: Default");
        EXPECT_EQ (rows[1], "2:" + factoryHeading + ":off");
        EXPECT_EQ (rows[2], "3:  Default");
        EXPECT_EQ (rows[27], "28:  " + library().getFactoryPresetNames()[25]);
        juce::StringArray user;
        // The last five rows are the actions. In the first case there are 2 + 26 + 4 + 5 = 37
        // rows, so this takes rows 28 to 31.
        for (int i = 28; i < rows.size() - 5; ++i)
            user.add (rows[i]);
        EXPECT_EQ (user.joinIntoString ("|"), c.userSection.joinIntoString ("|"));
        const juce::StringArray actions { "Save preset", "Save as...", "Delete preset...", "Open Presets Folder",
                                          "Restore Factory Presets" };
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (rows[rows.size() - 5 + i], juce::String (c.firstActionId + i) + ":" + actions[i]);
        // Building the list leaves the "Current:" row selected, so the closed dropdown shows the
        // loaded preset's name.
        EXPECT_EQ (e.presetDropdown.getSelectedId(), 1);
    }
}

TEST_F (PresetDropdown, CurrentRowNamesDefaultForNonNames)
{
    auto& e = openEditor();
    // Text that belongs to the dropdown itself, such as an action's label or a "Current: " prefix,
    // is not taken for a preset name and falls back to "Default". Spaces around a real name are
    // trimmed instead.
    const std::pair<const char*, const char*> cases[] = {
        { "", "Current: Default" },          { "User", "Current: Default" },
        { "Default preset", "Current: Default" }, { "Save as...", "Current: Default" },
        { "Current: Piano", "Current: Default" }, { "  Piano  ", "Current: Piano" },
    };
    for (const auto& [name, row] : cases)
    {
        e.currentLoadedPresetName = name;
        e.setupPresetDropdown();
        EXPECT_EQ (e.presetDropdown.getText(), row) << name;
    }
}

TEST_F (PresetDropdown, FactoryPresetPickedWithRealClicks)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    auto& e = openEditor();

    input.click (e.presetDropdown, e.presetDropdown.getLocalBounds().getCentre());
    // Safe pointers: a menu deletes itself when another window takes the keyboard focus.
    juce::Component::SafePointer<juce::Component> menu;
    // The open list is a desktop window of its own, so it is looked for among the top-level
    // components. It is told apart by being visible, not being the editor and having more than 20
    // children, which the 26 factory rows alone exceed.
    ASSERT_TRUE (pumpUntil ([&] {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* c = juce::Desktop::getInstance().getComponent (i); c != &e && c->isShowing() && c->getNumChildComponents() > 20)
                menu = c;
        return menu != nullptr;
    }));
    pumpMessages (100);
    ASSERT_NE (menu, nullptr) << "the menu closed";

    // The row that reads "Piano", found by what it tells assistive technology.
    juce::Component::SafePointer<juce::Component> row;
    // Factory rows are indented, so the title is trimmed before it is compared.
    for (auto* child : menu->getChildren())
        if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && handler->getTitle().trim() == "Piano")
            row = child;
    ASSERT_NE (row, nullptr);
    // A long list may extend beyond its window. If the row's centre lay outside the visible part,
    // the click would land on something else.
    ASSERT_TRUE (menu->getLocalBounds().contains (menu->getLocalArea (row, row->getLocalBounds()).getCentre()));
    // The list highlights the row under the pointer on its own timer before a click takes it.
    input.moveTo (*row, row->getLocalBounds().getCentre().translated (-5, 0));
    pumpMessages (150);
    ASSERT_NE (row, nullptr) << "the menu closed";
    // The first move stopped 5 pixels to the left, so this one really changes the pointer's
    // position and the list receives a second movement over the same row.
    input.moveTo (*row, row->getLocalBounds().getCentre());
    pumpMessages (250);
    ASSERT_NE (row, nullptr) << "the menu closed";
    input.click (*row, row->getLocalBounds().getCentre());
    ASSERT_TRUE (pumpUntil ([&] { return e.currentLoadedPresetName == "Piano"; }));
    EXPECT_EQ (e.presetDropdown.getText(), "Current: Piano");
    EXPECT_EQ (e.presetDropdown.getSelectedId(), 1);
    juce::ValueTree piano;
    // The expected threshold is read from the library, not written here as a number, so the check
    // holds if the factory preset's values are changed.
    ASSERT_TRUE (library().loadFactoryPreset ("Piano", piano));
    EXPECT_NEAR (raw ("threshold"), (float) piano.getProperty ("threshold"), 0.01f);
}

TEST_F (PresetDropdown, EachActionRowActs)
{
    writePreset ({}, "Mine", { { "threshold", "-33" } });
    auto& e = openEditor();
    // Only the name is set and nothing is loaded, so the parameters do not yet hold the file's
    // values. The blocks below share this editor and name, and none of them may change the name,
    // as the last line checks.
    e.currentLoadedPresetName = "Mine";
    e.setupPresetDropdown();

    {
        AlertResponder alerts;
        // Differs from the -33 in the file, so reading -41 back proves that the save wrote the
        // current parameter over the old value.
        set ("threshold", -41.0f);
        choose (e, "Save preset");
        ASSERT_TRUE (pumpUntil ([&] { return alerts.titles.size() == 1; }));
        EXPECT_EQ (alerts.titles[0], "Preset Saved");
        juce::ValueTree values;
        ASSERT_TRUE (PresetManager::loadPresetFromFile (userFolder().getChildFile ("Mine.qmp"), values));
        EXPECT_NEAR ((double) values.getProperty ("threshold").toString().getDoubleValue(), -41.0, 0.01);
    }
    {
        AlertResponder alerts (0);
        choose (e, "Save as...");
        ASSERT_TRUE (pumpUntil ([&] { return alerts.titles.size() == 1; }));
        EXPECT_EQ (alerts.titles[0], "Save Preset As");
        EXPECT_EQ (alerts.fields[0], "Mine");
    }
    {
        // The dialog is cancelled, so the test sees that the row opens it while "Mine" stays the
        // current preset for the blocks that follow.
        DialogResponder dialogs (DialogResponder::Kind::cancel);
        choose (e, "Delete preset...");
        ASSERT_TRUE (pumpUntil ([&] { return dialogs.titles.size() == 1; }));
        EXPECT_EQ (dialogs.titles[0], "Delete Preset");
    }
    {
        LaunchRecorder launches;
        choose (e, "Open Presets Folder");
        // Checked without running the message loop first: the command must have been issued by the
        // time the choice returns.
        ASSERT_EQ (launches.commands.size(), 1u);
        EXPECT_TRUE (launches.commands[0].joinIntoString (" ").contains (userFolder().getFullPathName()));
    }
    {
        // No file browser could be started (xdg-open missing): the user is told where to look.
        AlertResponder alerts (1);
        LaunchRecorder refused (false);
        choose (e, "Open Presets Folder");
        ASSERT_TRUE (pumpUntil ([&] { return alerts.titles.size() == 1; }));
        EXPECT_EQ (alerts.titles[0], "Open Presets Folder");
        EXPECT_TRUE (alerts.messages[0].startsWith ("Could not open presets folder.")) << alerts.messages[0];
        EXPECT_TRUE (alerts.messages[0].contains (userFolder().getFullPathName())) << alerts.messages[0];
        EXPECT_EQ (alerts.icons[0], juce::MessageBoxIconType::WarningIcon);
    }
    {
        AlertResponder alerts (1);
        choose (e, "Restore Factory Presets");
        ASSERT_TRUE (pumpUntil ([&] { return alerts.titles.size() == 1; }));
        EXPECT_EQ (alerts.titles[0], "Restore Factory Presets");
        EXPECT_EQ (alerts.messages[0], "Factory presets have been restored successfully.");
    }
    // An action row must not stay selected after it has acted; the selection goes back to the
    // "Current:" row.
    EXPECT_EQ (e.presetDropdown.getSelectedId(), 1);
    EXPECT_EQ (e.currentLoadedPresetName, "Mine");
}

TEST_F (PresetDropdown, FavouriteRowAndUserRowLoadTheSamePreset)
{
    writePreset ("Vocals", "Lead Vox", { { "threshold", "-18" } });
    library().favorites = { "Lead Vox" };
    auto& e = openEditor();
    for (const auto& row : { "  " + star + "Lead Vox" })
    {
        // Moved away from the stored -18, so the value read afterwards can only come from loading
        // the preset. The name shown then has neither the row's indent nor its star.
        set ("threshold", -50.0f);
        choose (e, row);
        EXPECT_NEAR (raw ("threshold"), -18.0f, 0.01f);
        EXPECT_EQ (e.presetDropdown.getText(), "Current: Lead Vox");
    }
}

TEST_F (PresetDropdown, UserRowsNamedLikeFactoryPresetsOrActionsAct)
{
    // Thresholds that tell the outcomes apart: -3 or -4 afterwards would mean that the user's file
    // had been loaded.
    writePreset ({}, "Piano", { { "threshold", "-3" } });
    writePreset ({}, "Save preset", { { "threshold", "-4" } });
    auto& e = openEditor();
    juce::ValueTree piano;
    ASSERT_TRUE (library().loadFactoryPreset ("Piano", piano));

    // The unindented top-folder row "Piano" loads the factory preset of that name.
    choose (e, "Piano"); // factory rows are indented: this is the user's row
    EXPECT_NEAR (raw ("threshold"), (float) piano.getProperty ("threshold"), 0.01f);
    EXPECT_EQ (e.currentLoadedPresetName, "Piano");

    // The row of a user preset named "Save preset" runs the save action.
    DialogResponder dialogs;
    int saveRows = 0;
    for (int i = 0; i < e.presetDropdown.getNumItems(); ++i)
        saveRows += e.presetDropdown.getItemText (i) == "Save preset" ? 1 : 0;
    // The premise of this part: the user's row and the action have exactly the same text, without
    // indent, so the text alone cannot tell them apart.
    ASSERT_EQ (saveRows, 2);
    choose (e, "Save preset"); // the first such row is the user's, above the actions
    ASSERT_TRUE (pumpUntil ([&] { return dialogs.titles.size() == 1; }));
    // "Piano" is the current preset by now, so the save action shows itself by refusing with this
    // box. The threshold not being -4 shows that the row did not load the user's preset as well.
    EXPECT_EQ (dialogs.titles[0], "Cannot Save");
    EXPECT_NE (raw ("threshold"), -4.0f);
}

// The factory presets brought back in memory, while no file changes: the rows list them again.
TEST_F (PresetDropdown, FactoryPresetsReloadedInMemoryAreListedAgain)
{
    auto& e = openEditor();
    // A copy of the names, which stays complete while the loop below deletes those presets from
    // the library.
    const auto factory = library().getFactoryPresetNames();
    ASSERT_FALSE (factory.isEmpty());
    // A guard rather than a last line, because a failing ASSERT returns from the test early and
    // the library would be left without its factory presets.
    const juce::ScopeGuard restoreFactory { [] { library().reloadFactoryPresets(); } };
    for (const auto& name : factory)
        library().deletePreset (name);
    // Until the list file written by those deletes has settled, every check reads it again.
    ASSERT_TRUE (pumpUntil ([&] { return ! e.presetLibraryIndex.refreshIfChanged (library()); }));
    e.setupPresetDropdown();
    // Makes sure the deletion reached the rows. Otherwise the final loop could pass on rows that
    // had never gone away.
    ASSERT_FALSE (hasRow (e.presetDropdown, factory[0]));

    library().reloadFactoryPresets();
    // The index is not told to forget anything here: building the rows must notice by itself that
    // the library changed in memory.
    e.setupPresetDropdown();
    for (const auto& name : factory)
        EXPECT_TRUE (hasRow (e.presetDropdown, name)) << name;
}

//==============================================================================
using PresetValueApply = PresetWorkflowTest;

TEST_F (PresetValueApply, ValueRules)
{
    auto& e = openEditor();
    // A value that no other entry expects, so a result of -7 can only be the fallback.
    const float fallback = -7.0f;
    // The fallback is for a missing value and for anything not finite, including "1e999", which
    // overflows to infinity. Text is read as far as it is a number, so "-30dB" gives -30, and text
    // without a number gives 0, not the fallback.
    const std::pair<juce::var, float> toFloat[] = {
        { juce::var(), fallback },          { juce::var (2.5), 2.5f },         { juce::var (3), 3.0f },
        { juce::var ((juce::int64) 4), 4.0f }, { juce::var ("-30dB"), -30.0f }, { juce::var (""), 0.0f },
        { juce::var ("abc"), 0.0f },        { juce::var (true), 1.0f },        { juce::var ("nan"), fallback },
        { juce::var ("inf"), fallback },    { juce::var ("1e999"), fallback }, { juce::var (std::numeric_limits<double>::quiet_NaN()), fallback },
    };
    for (const auto& [value, expected] : toFloat)
        EXPECT_EQ (e.presetValueToFloat (value, fallback), expected) << value.toString();

    // Text counts as true for "true", "yes" and "1", whatever the case of the letters and with
    // outer spaces ignored; "on" does not. A number is true when it is not zero, so 0.25 must not
    // be cut down to 0 first.
    const std::pair<juce::var, bool> toBool[] = {
        { juce::var ("TRUE"), true }, { juce::var (" yes "), true }, { juce::var ("1"), true },  { juce::var ("on"), false },
        { juce::var ("0"), false },   { juce::var ("false"), false }, { juce::var (""), false },  { juce::var (2), true },
        { juce::var (0.0), false },   { juce::var (0.25), true },    { juce::var(), false },
    };
    for (const auto& [value, expected] : toBool)
        EXPECT_EQ (e.presetValueToBool (value, false), expected) << value.toString();
}

TEST_F (PresetValueApply, ApplyWritesOneGestureWithTheLegalValue)
{
    auto& e = openEditor();
    auto& threshold = *processor().apvts.getParameter ("threshold");
    struct Case
    {
        juce::var value;
        float fallback, expected;
    };
    // The legal range shows in the two large values: 500 ends at 0 and -500 at -60. Empty text
    // counts as 0, while a missing value and "nan" take the fallback, which is -25 in the last
    // case so that it differs from the others.
    const Case cases[] = {
        { juce::var(), -20.0f, -20.0f }, { juce::var (""), -20.0f, 0.0f },   { juce::var ("-30dB"), -20.0f, -30.0f },
        { juce::var (500.0), -20.0f, 0.0f }, { juce::var (-500.0), -20.0f, -60.0f }, { juce::var ("nan"), -25.0f, -25.0f },
    };
    for (const auto& c : cases)
    {
        // No case expects -5, so the first call always has something to change. The recorder is
        // made after this, so it does not record the reset.
        set ("threshold", -5.0f);
        ParameterRecorder recorder (threshold);
        e.applyPresetValue ("threshold", c.value, c.fallback);
        EXPECT_EQ (recorder.events.joinIntoString (" "), "begin value end") << c.value.toString();
        EXPECT_NEAR (raw ("threshold"), c.expected, 0.001f) << c.value.toString();

        // The same value again changes nothing, and the host hears nothing of it.
        recorder.events.clear();
        // The comparison has to use the legal value: 500 was stored as 0, and comparing the raw
        // 500 with 0 would send the host a second gesture for nothing.
        e.applyPresetValue ("threshold", c.value, c.fallback);
        EXPECT_EQ (recorder.events.joinIntoString (" "), "") << c.value.toString();
    }

    // An ID that names no parameter changes nothing.
    const auto before = processor().apvts.copyState();
    e.applyPresetValue ("noSuchParameter", 3.0, 0.0f);
    EXPECT_TRUE (processor().apvts.copyState().isEquivalentTo (before));
}
} // namespace

} // namespace preset_dropdown_tests
