// The small preset panel over the preset library: its layout, its list, and what Load, Save
// and Delete do to the processor and to the files under the temporary home folder.

#include "helpers/LogCapture.h"
#include "helpers/MessagePump.h"
#include "helpers/PixelProbe.h"
#include "helpers/ProcessorHarness.h"
#include "helpers/SharedHomeChildren.h"
#include "helpers/TemporaryHome.h"

#include "processor/PluginProcessor.h"
#include "presets/PresetManager.h"
#include "presets/PresetUtilityComponent.h"
#include "controls/InstalledFontLook.h"
#include "platform/FontPicker.h"
#include "platform/UserFolders.h"
#include "util/AtomicFile.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace preset_utility_panel_tests
{

using namespace quillmarsh;
using namespace quillmarsh::test;
using quillmarsh::presetutility::panelLayout;

namespace
{
using Box = juce::Rectangle<int>;

// A library of its own, built after the case has laid out its files.
struct TestLibrary : PresetManager
{
    // The library reads the list file and preset files present when it is built, so building a
    // second one later in a case stands for a restart of the host.
    TestLibrary() : PresetManager (presets::compiledFactoryPresetXml()) {}

    using PresetManager::presets;
};

// While alive, every whole-file write stops before its rename, as a full disk would stop it.
struct FailingWrites
{
    // The hook is set through a static call and so holds for the whole process, not for one
    // library. Returning false stops the write at that point, and the destructor puts an empty
    // hook back, so the object must not outlive the steps meant to fail.
    FailingWrites() { AtomicFile::setBeforeReplaceForTesting ([] (const juce::File&, const juce::File&) { return false; }); }
    ~FailingWrites() { AtomicFile::setBeforeReplaceForTesting ({}); }
};

// A user entry of the preset list file: the wrapper named by the preset, its values inside.
struct ListEntry
{
    // May be empty: one case uses that to show that a nameless entry gets no row.
    juce::String name;
    double threshold;
};

// Fixture for the cases that need files. Each one lays out its files first, then builds a
// TestLibrary, a processor harness and the panel, in that order, because the library reads the
// files while it is built and the panel fills its list from the library in its constructor.
class PresetUtilityPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The shared library is built now, before any case lays out files it would merge.
        [[maybe_unused]] auto& shared = PresetManager::getInstance();
        // The wipe has to follow the line above, so that each case starts from an empty home
        // whatever building the shared library or an earlier case left there.
        TemporaryHome::wipe();
    }

    void TearDown() override { TemporaryHome::wipe(); }

    [[nodiscard]] static juce::File listFile() { return UserFolders::presetListFolder().getChildFile ("presets.xml"); }
    [[nodiscard]] static juce::File userFolder() { return UserFolders::userPresetsFolder(); }

    // Wrapper and values are both PRESET elements and differ only in depth: the outer one carries
    // the name, the inner one the values. storedInListFile relies on this when it returns the
    // first child.
    static void writeListFile (const std::vector<ListEntry>& entries)
    {
        juce::XmlElement list ("PRESETS");
        for (const auto& entry : entries)
        {
            auto* wrapper = list.createNewChildElement ("PRESET");
            wrapper->setAttribute ("name", entry.name);
            auto* state = wrapper->createNewChildElement ("PRESET");
            state->setAttribute ("threshold", entry.threshold);
            state->setAttribute ("category", "User");
        }
        writeFile (listFile(), list.toString());
    }

    // A user preset file holding one preset, as the library writes them.
    static juce::File writePresetFile (const juce::String& relativePath, const juce::String& name, double threshold = -30.0)
    {
        // Unlike a list entry, a preset file is one element with name and values together. The
        // name is independent of the file name: "Alpha.qmp" can hold "My Alpha", which lets a case
        // tell which of the two the panel shows.
        juce::XmlElement preset ("PRESET");
        preset.setAttribute ("name", name);
        preset.setAttribute ("category", "User");
        preset.setAttribute ("threshold", threshold);

        const auto file = userFolder().getChildFile (relativePath);
        writeFile (file, preset.toString());
        return file;
    }

    // Returns void because ASSERT_TRUE leaves the function with a plain return. A failed write
    // marks the case as failed, but the caller still runs on.
    static void writeFile (const juce::File& file, const juce::String& text)
    {
        // Needed for paths such as "Drums/k.qmp", whose folder does not exist after a wipe.
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (text));
    }

    // Every file below the home folder with its content, but for the empty lock files that
    // saves take across processes.
    [[nodiscard]] static std::map<juce::String, juce::String> filesInHome()
    {
        // Keyed by relative path with the text as value, so comparing two of these maps with ==
        // finds added, removed, renamed and rewritten files at once.
        std::map<juce::String, juce::String> files;
        for (const auto& file : TemporaryHome::root().findChildFiles (juce::File::findFiles, true, "*"))
            if (! (file.getFileName().startsWithChar ('.') && file.getFileName().endsWith (".lock")))
                files[file.getRelativePathFrom (TemporaryHome::root())] = file.loadFileAsString();
        return files;
    }

    // The values stored in the list file under that name, or an invalid tree.
    [[nodiscard]] static juce::ValueTree storedInListFile (const juce::String& name)
    {
        // A missing or malformed list file gives null here and ends in the same invalid tree as an
        // unknown name. A property of an invalid tree casts to 0.0, so the thresholds compared
        // against this result are all non-zero and a lost entry cannot pass.
        const auto xml = juce::XmlDocument::parse (listFile());
        if (xml == nullptr)
            return {};

        for (const auto& wrapper : juce::ValueTree::fromXml (*xml))
            if (wrapper.getProperty ("name").toString() == name)
                return wrapper.getChild (0);

        return {};
    }

    [[nodiscard]] static juce::StringArray itemTexts (const juce::ComboBox& box)
    {
        juce::StringArray texts;
        for (int i = 0; i < box.getNumItems(); ++i)
            texts.add (box.getItemText (i));
        return texts;
    }

    // Selects the n-th row (from 1) that shows the name, as a user's pick would.
    static void choose (PresetUtilityComponent& panel, const juce::String& name, int occurrence = 1)
    {
        // The count goes down only on a matching name, since && stops at the first false operand.
        // For "Default" with occurrence 2, the factory row takes it from 2 to 1 and is passed
        // over, and the user row takes it to 0 and is selected.
        auto& box = panel.presetComboBox;
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == name && --occurrence == 0)
            {
                box.setSelectedId (box.getItemId (i));
                return;
            }

        FAIL() << "no row " << name;
    }

    // Clicks as the mouse does (the click arrives as a message) and waits for its outcome.
    static void click (juce::TextButton& button, const LogCapture& log)
    {
        // Counted before the click because a capture may already hold lines from earlier clicks.
        // The wait ends at the first new line from any source, the library included, and a click
        // that logs nothing runs into the timeout and fails with the button's text.
        const auto before = log.lines().size();
        button.triggerClick();
        EXPECT_TRUE (pumpUntil ([&] { return log.lines().size() > before; })) << button.getButtonText();
    }

    // The panel's own outcome lines, without the library's.
    [[nodiscard]] static juce::StringArray panelLines (const LogCapture& log)
    {
        // Prefixes also cover longer lines: "No preset selected" matches "No preset selected for
        // saving" too. The "Error " prefix lets an unexpected error line through, so that it
        // breaks the exact comparisons made on the result.
        juce::StringArray lines;
        for (const auto& line : log.lines())
            for (const auto* prefix : { "No preset selected", "Preset loaded: ", "Failed to load preset: ", "Preset saved: ",
                                        "Failed to save preset: ", "Preset deleted: ", "Failed to delete preset: ",
                                        "Preset list refreshed", "Error " })
                if (line.startsWith (prefix))
                {
                    lines.add (line);
                    break;
                }
        return lines;
    }
};
} // namespace

// ---------------------------------------------------------------------------------------
// Layout

TEST (PresetUtilityPanelLayout, SlicesTitleListAndButtonRowFromTheTop)
{
    struct Case
    {
        int width, height;
        Box title, combo;
        std::array<Box, 3> buttons;
    };
    // The first row traced: margins of 10 leave 280 of 300. The title spans y 10 to 30, the list
    // 35 to 60 after a gap of 5, and the buttons start at 65. A button is 280 / 3 = 93 wide with
    // gaps of 2, so they start at 10, 105 and 200, and the last gets 290 - 200 = 90.
    const Case cases[] = {
        { 300, 100, { 10, 10, 280, 20 }, { 10, 35, 280, 25 }, { { { 10, 65, 93, 25 }, { 105, 65, 93, 25 }, { 200, 65, 90, 25 } } } },
        // Taller than needed: everything keeps its height; the last button takes what is left.
        { 400, 200, { 10, 10, 380, 20 }, { 10, 35, 380, 25 }, { { { 10, 65, 126, 25 }, { 138, 65, 126, 25 }, { 266, 65, 124, 25 } } } },
        // 60 high: the list gets 15 of its 25 pixels, the button row nothing.
        { 300, 60, { 10, 10, 280, 20 }, { 10, 35, 280, 15 }, { { { 10, 50, 93, 0 }, { 105, 50, 93, 0 }, { 200, 50, 90, 0 } } } },
        { 30, 30, { 10, 10, 10, 10 }, { 10, 20, 10, 0 }, { { { 10, 20, 3, 0 }, { 15, 20, 3, 0 }, { 20, 20, 0, 0 } } } },
        // Narrower than the margins: every child has zero width.
        { 19, 100, { 10, 10, 0, 20 }, { 10, 35, 0, 25 }, { { { 10, 65, 0, 25 }, { 10, 65, 0, 25 }, { 10, 65, 0, 25 } } } },
        { 0, 0, { 10, 10, 0, 0 }, { 10, 10, 0, 0 }, { { { 10, 10, 0, 0 }, { 10, 10, 0, 0 }, { 10, 10, 0, 0 } } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        const auto layout = panelLayout (c.width, c.height);
        EXPECT_EQ (layout.title, c.title);
        EXPECT_EQ (layout.comboBox, c.combo);
        for (size_t i = 0; i < c.buttons.size(); ++i)
            EXPECT_EQ (layout.buttons[i], c.buttons[i]) << i;
    }
}

// Checks the children against panelLayout and not against numbers, since the table above already
// pins the numbers. The second size, 60 high, shows that children squeezed to a lower height or to
// none still follow the layout.
TEST_F (PresetUtilityPanel, ChildrenFollowTheLayoutAndTheTitleIsCentredBold)
{
    TestLibrary library;
    ProcessorHarness harness;
    PresetUtilityComponent panel (library, harness.processor().apvts);

    for (const auto& [w, h] : { std::pair { 300, 100 }, { 300, 60 } })
    {
        panel.setSize (w, h);
        const auto layout = panelLayout (w, h);
        EXPECT_EQ (panel.titleLabel.getBounds(), layout.title);
        EXPECT_EQ (panel.presetComboBox.getBounds(), layout.comboBox);
        EXPECT_EQ (panel.loadButton.getBounds(), layout.buttons[0]);
        EXPECT_EQ (panel.saveButton.getBounds(), layout.buttons[1]);
        EXPECT_EQ (panel.deleteButton.getBounds(), layout.buttons[2]);
    }

    EXPECT_EQ (panel.titleLabel.getText(), "Preset Utility");
    EXPECT_EQ (panel.titleLabel.getJustificationType(), juce::Justification (juce::Justification::centred));
    EXPECT_TRUE (panel.titleLabel.getFont().isBold());
    EXPECT_FLOAT_EQ (panel.titleLabel.getFont().getHeight(), 14.0f);
    EXPECT_TRUE (FontPicker::isInstalled (panel.titleLabel.getFont().getTypefaceName()));

    EXPECT_EQ (panel.loadButton.getButtonText(), "Load");
    EXPECT_EQ (panel.saveButton.getButtonText(), "Save");
    EXPECT_EQ (panel.deleteButton.getButtonText(), "Delete");
}

// ---------------------------------------------------------------------------------------
// The list

TEST_F (PresetUtilityPanel, ListsThePromptThenFactoryThenUserNames)
{
    // Each entry tests one rule: a list entry without a file, an entry without a name, a file
    // whose name differs from the preset's, a user preset named like a factory one, and a file in
    // a category folder.
    writeListFile ({ { "Zeta Bass", -22.0 }, { "", -1.0 } });
    writePresetFile ("Alpha.qmp", "My Alpha");
    writePresetFile ("Default.qmp", "Default");
    writePresetFile ("Drums/k.qmp", "Kick Room");

    TestLibrary library;
    ProcessorHarness harness;
    LogCapture log;
    PresetUtilityComponent panel (library, harness.processor().apvts);

    juce::StringArray expected { "Select Preset..." };
    expected.addArray (library.getFactoryPresetNames());
    // The prompt and 26 factory names. Other cases use the same 27 as the index of the first user
    // row, so a change in the number of factory presets has to be followed there too.
    ASSERT_EQ (expected.size(), 27);
    // Files first (top folder, then category folders), then list entries; the empty name is no row.
    expected.addArray (juce::StringArray { "My Alpha", "Default", "Kick Room", "Zeta Bass" });

    EXPECT_EQ (itemTexts (panel.presetComboBox), expected);
    // Ids start at 1 because a ComboBox uses 0 for no selection. Being tied to the row, they also
    // keep the two "Default" rows apart, which their text cannot.
    for (int i = 0; i < panel.presetComboBox.getNumItems(); ++i)
        EXPECT_EQ (panel.presetComboBox.getItemId (i), i + 1) << i;
    EXPECT_EQ (panel.presetComboBox.getSelectedId(), 1);
    // The capture is made before the panel, so it sees the refresh done by the constructor, and
    // exactly one of them.
    EXPECT_EQ (panelLines (log), juce::StringArray ({ "Preset list refreshed" }));

    // An empty library: only the prompt.
    library.presets.clear();
    // Both sources have to go: the library's presets in memory, and the files, whose rows are
    // listed without being among those presets.
    userFolder().deleteRecursively();
    // Chosen while its row still exists, so that the refresh has to drop a selected row and fall
    // back to the prompt.
    choose (panel, "Kick Room");
    panel.refreshPresetList();
    EXPECT_EQ (itemTexts (panel.presetComboBox), juce::StringArray ({ "Select Preset..." }));
    EXPECT_EQ (panel.presetComboBox.getSelectedId(), 1);
}

// ---------------------------------------------------------------------------------------
// Load, Save, Delete

TEST_F (PresetUtilityPanel, WithoutAChoiceEachButtonOnlyLogs)
{
    writeListFile ({ { "Mine", -10.0 } });
    TestLibrary library;
    ProcessorHarness harness;
    PresetUtilityComponent panel (library, harness.processor().apvts);
    // Taken after the library and panel are built, so that anything written during their
    // construction is in both snapshots and only the clicks can make a difference.
    const auto before = filesInHome();
    const auto threshold = harness.get ("threshold");

    struct Case
    {
        juce::TextButton* button;
        const char* line;
    };
    const Case cases[] = {
        { &panel.loadButton, "No preset selected" },
        { &panel.saveButton, "No preset selected for saving" },
        { &panel.deleteButton, "No preset selected for deletion" },
    };

    for (const auto& c : cases)
    {
        // The prompt chosen again after a real choice is no choice either.
        choose (panel, "Mine");
        choose (panel, "Select Preset...");

        // Made after the two choices, so it holds only what the click logs. The comparison below
        // uses the raw lines and not panelLines, which also shows that the library itself logged
        // nothing.
        LogCapture log;
        click (*c.button, log);
        EXPECT_EQ (log.lines(), juce::StringArray ({ c.line }));
    }

    EXPECT_EQ (filesInHome(), before);
    EXPECT_EQ (harness.get ("threshold"), threshold);
    // More than the prompt and the factory rows, so the user's entry is still listed.
    EXPECT_TRUE (panel.presetComboBox.getNumItems() > 27);
}

TEST_F (PresetUtilityPanel, LoadAppliesTheChosenPresetToTheProcessor)
{
    writeListFile ({ { "Wide Open", -40.0 } });
    writePresetFile ("File Only.qmp", "File Only", -5.0);

    TestLibrary library;
    ProcessorHarness harness;
    PresetUtilityComponent panel (library, harness.processor().apvts);
    const auto before = filesInHome();
    LogCapture log;

    // Run first because it turns reverse on. "Wide Open" stores no reverse value, so the 0
    // expected after loading it shows that a value missing from a preset is not carried over from
    // the one before.
    choose (panel, "Vocal Reverse");
    click (panel.loadButton, log);
    EXPECT_FLOAT_EQ (harness.get ("threshold"), -20.0f);
    EXPECT_FLOAT_EQ (harness.get ("range"), -30.0f);
    EXPECT_FLOAT_EQ (harness.get ("release"), 120.0f);
    EXPECT_FLOAT_EQ (harness.get ("reverse"), 1.0f);
    // The processor keeps its own atomic flag next to the parameter, and both have to follow the
    // load.
    EXPECT_TRUE (harness.processor().reverseMode.load());

    choose (panel, "Wide Open");
    click (panel.loadButton, log);
    EXPECT_FLOAT_EQ (harness.get ("threshold"), -40.0f);
    EXPECT_FLOAT_EQ (harness.get ("reverse"), 0.0f);

    // Listed from its file but not in the library's list: nothing changes.
    choose (panel, "File Only");
    // The file holds -5, so a threshold still at -40 shows that its values were not applied.
    click (panel.loadButton, log);
    EXPECT_FLOAT_EQ (harness.get ("threshold"), -40.0f);

    EXPECT_EQ (panelLines (log), juce::StringArray ({ "Preset loaded: Vocal Reverse", "Preset loaded: Wide Open",
                                                      "Failed to load preset: File Only" }));
    EXPECT_EQ (filesInHome(), before);
}

TEST_F (PresetUtilityPanel, SaveStoresTheCurrentValuesInTheListFileOnly)
{
    // "Overwrite Me" exists twice, as a list entry and as a preset file, both at -10. Saving -27
    // then shows which of the two Save writes to.
    writeListFile ({ { "Keep Me", -33.0 }, { "Overwrite Me", -10.0 } });
    const auto presetFile = writePresetFile ("Overwrite Me.qmp", "Overwrite Me", -10.0);

    TestLibrary library;
    ProcessorHarness source;
    PresetUtilityComponent panel (library, source.processor().apvts);
    const auto before = filesInHome();

    source.set ("threshold", -27.0f);
    source.set ("range", -48.0f);
    source.set ("hold", 120.0f);
    source.set ("detect", 3.0f);
    source.set ("reverse", 1.0f);

    LogCapture log;
    choose (panel, "Overwrite Me");
    click (panel.saveButton, log);
    EXPECT_EQ (panelLines (log), juce::StringArray ({ "Preset saved: Overwrite Me" }));

    // Only the list file changed, and in it only the chosen entry.
    auto after = filesInHome();
    const auto listPath = listFile().getRelativePathFrom (TemporaryHome::root());
    EXPECT_NE (after[listPath], before.at (listPath));
    // With the old list text put back, one comparison of the whole maps covers every other file.
    // The check that the list did change has to come before this line, since it would fail
    // afterwards.
    after[listPath] = before.at (listPath);
    EXPECT_EQ (after, before);
    EXPECT_EQ (presetFile.loadFileAsString(), before.at (presetFile.getRelativePathFrom (TemporaryHome::root())));

    EXPECT_DOUBLE_EQ ((double) storedInListFile ("Keep Me").getProperty ("threshold"), -33.0);
    const auto stored = storedInListFile ("Overwrite Me");
    EXPECT_DOUBLE_EQ ((double) stored.getProperty ("threshold"), -27.0);
    EXPECT_EQ (stored.getProperty ("category").toString(), "User");

    // After a restart the saved values come back through another panel's Load.
    TestLibrary restarted;
    // A second processor on which nothing has been set, so values equal to the source's can only
    // have come through the file and Load.
    ProcessorHarness target;
    PresetUtilityComponent other (restarted, target.processor().apvts);
    choose (other, "Overwrite Me");
    click (other.loadButton, log);

    // Compared with what the source reports and not with the numbers set above, so any rounding a
    // parameter applies is the same on both sides.
    for (const auto* id : { "threshold", "range", "hold", "detect", "reverse" })
        EXPECT_FLOAT_EQ (target.get (id), source.get (id)) << id;
    EXPECT_TRUE (target.processor().reverseMode.load());
}

TEST_F (PresetUtilityPanel, FactoryPresetsAreNeitherOverwrittenNorDeleted)
{
    writePresetFile ("Default.qmp", "Default");
    TestLibrary library;
    ProcessorHarness harness;
    PresetUtilityComponent panel (library, harness.processor().apvts);
    // A value to recognise: if a refused save had changed the factory preset in memory, "Piano"
    // would come back with -55 in the last check.
    harness.set ("threshold", -55.0f);

    const auto factoryNames = library.getFactoryPresetNames();
    const auto rows = itemTexts (panel.presetComboBox);
    const auto before = filesInHome();

    struct Case
    {
        juce::TextButton* button;
        juce::String name;
        int occurrence; // the user row of "Default" names the factory preset too
        juce::String line;
    };
    // The second "Default" row comes from the user's file, yet it is refused as well: the panel
    // acts on the name alone, and that name belongs to a factory preset.
    const Case cases[] = {
        { &panel.saveButton, "Piano", 1, "Failed to save preset: Piano - factory presets cannot be modified" },
        { &panel.saveButton, "Default", 2, "Failed to save preset: Default - factory presets cannot be modified" },
        { &panel.deleteButton, "Piano", 1, "Failed to delete preset: Piano - factory presets cannot be deleted" },
        { &panel.deleteButton, "Default", 2, "Failed to delete preset: Default - factory presets cannot be deleted" },
    };

    for (const auto& c : cases)
    {
        LogCapture log;
        choose (panel, c.name, c.occurrence);
        click (*c.button, log);
        EXPECT_EQ (log.lines(), juce::StringArray ({ c.line }));
    }

    EXPECT_EQ (library.getFactoryPresetNames(), factoryNames);
    EXPECT_EQ (itemTexts (panel.presetComboBox), rows);
    EXPECT_EQ (filesInHome(), before);

    juce::ValueTree piano;
    ASSERT_TRUE (library.loadFactoryPreset ("Piano", piano));
    EXPECT_NE ((double) piano.getProperty ("threshold"), -55.0);
}

TEST_F (PresetUtilityPanel, DeleteRemovesOnlyTheChosenEntryAndRebuildsTheList)
{
    writeListFile ({ { "Keep Me", -33.0 }, { "Drop Me", -12.0 } });
    const auto presetFile = writePresetFile ("File Only.qmp", "File Only");

    TestLibrary library;
    ProcessorHarness harness;
    PresetUtilityComponent panel (library, harness.processor().apvts);
    // Not const: the expected list is this one less the deleted name, so the order of the
    // remaining rows is checked as well.
    auto rows = itemTexts (panel.presetComboBox);
    LogCapture log;

    choose (panel, "Drop Me");
    click (panel.deleteButton, log);

    rows.removeString ("Drop Me");
    EXPECT_EQ (itemTexts (panel.presetComboBox), rows);
    EXPECT_EQ (panel.presetComboBox.getSelectedId(), 1);
    EXPECT_FALSE (storedInListFile ("Drop Me").isValid());
    EXPECT_DOUBLE_EQ ((double) storedInListFile ("Keep Me").getProperty ("threshold"), -33.0);
    // The list file holds factory entries too once the library has written it, and deleting a user
    // entry must leave them in place.
    EXPECT_TRUE (storedInListFile ("Piano").isValid());

    // A name that only a preset file holds is not in the list: nothing is deleted, and the
    // panel says so.
    choose (panel, "File Only");
    // A failed delete rebuilds the list as well, which is why the expected lines end with a second
    // refresh.
    click (panel.deleteButton, log);
    EXPECT_TRUE (presetFile.existsAsFile());
    EXPECT_TRUE (itemTexts (panel.presetComboBox).contains ("File Only"));

    EXPECT_EQ (panelLines (log), juce::StringArray ({ "Preset deleted: Drop Me", "Preset list refreshed",
                                                      "Failed to delete preset: File Only", "Preset list refreshed" }));
}

// Another host, a process of its own sharing the home folder, saves and deletes a user preset
// while the panel is open: its list, opened again, shows the library as it is, and the chosen
// preset stays chosen.
TEST_F (PresetUtilityPanel, OpenedListShowsAnotherHostsSavesAndDeletes)
{
    TestLibrary library;
    ProcessorHarness harness;
    PresetUtilityComponent panel (library, harness.processor().apvts);
    // Chosen before the other host changes anything, so that the selection has to survive both
    // rebuilds of the list.
    choose (panel, "Piano");

    // The order matters: the second command deletes what the first one saved.
    const struct
    {
        const char* command;
        bool listed;
    } cases[] = { { "save Alpha", true }, { "delete Alpha", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.command);
        {
            // The child is another process running the named test with the command as its role.
            // finish() waits for its end, so its change is on disk before the list is opened.
            shared_home::Children child ("PresetSaveChild.ChangesPresetFilesForAnotherHost", { c.command });
            ASSERT_TRUE (child.started);
            child.finish();
        }
        // Opening the list is what brings the rows up to date. Nothing here calls
        // refreshPresetList, so without that step the rows would still be those from the panel's
        // construction.
        panel.presetComboBox.showPopup();
        EXPECT_EQ (itemTexts (panel.presetComboBox).contains ("Alpha"), c.listed);
        EXPECT_EQ (panel.presetComboBox.getText(), "Piano");
        panel.presetComboBox.hidePopup();
        // Lets the messages of the closing popup run before the next round opens it again.
        pumpMessages (50);
    }
}

TEST_F (PresetUtilityPanel, FailedWritesAreReportedAsFailures)
{
    writeListFile ({ { "Mine", -10.0 } });
    TestLibrary library;
    ProcessorHarness harness;
    PresetUtilityComponent panel (library, harness.processor().apvts);
    // Differs from the stored -10, so a save that did get through would show in the file.
    harness.set ("threshold", -50.0f);
    const auto before = filesInHome();

    LogCapture log;
    {
        // Limited to this block, so the hook is cleared before the results are read.
        const FailingWrites failing;

        choose (panel, "Mine");
        click (panel.saveButton, log);

        choose (panel, "Mine");
        click (panel.deleteButton, log);
    }

    const auto lines = panelLines (log);
    // A failed save leaves the list alone, while a failed delete still rebuilds it, hence the
    // single refresh line.
    EXPECT_EQ (lines, juce::StringArray ({ "Failed to save preset: Mine", "Failed to delete preset: Mine", "Preset list refreshed" }));
    EXPECT_EQ (filesInHome(), before);
    EXPECT_DOUBLE_EQ ((double) storedInListFile ("Mine").getProperty ("threshold"), -10.0);
}

TEST_F (PresetUtilityPanel, NamesFromFilesAreOnlyNamesAndSteerNoPath)
{
    // Parent folders, an absolute path, a home path, both kinds of separator, markup, a line break
    // and the prompt's own text. A name used as a path or pasted unescaped into XML would show as
    // a changed file or a changed row.
    const juce::StringArray hostile { "../../outside", "/etc/passwd", "~/x", "a/b\\c", "<b>&amp;</b>", "line\nbreak",
                                      "Select Preset..." };
    // The files are called h0 to h6, so the listing order matches the order of the names, which
    // the row comparison below relies on.
    for (int i = 0; i < hostile.size(); ++i)
        writePresetFile ("h" + juce::String (i) + ".qmp", hostile[i]);
    writePresetFile ("empty.qmp", "");
    writeListFile ({ { "../list-escape", -1.0 } });

    TestLibrary library;
    ProcessorHarness harness;
    PresetUtilityComponent panel (library, harness.processor().apvts);
    const auto listPath = listFile().getRelativePathFrom (TemporaryHome::root());
    auto before = filesInHome();

    auto expectedRows = itemTexts (panel.presetComboBox);
    // Drops the prompt and the 26 factory rows. What stays must be the names unaltered, without a
    // row for the preset whose name is empty.
    expectedRows.removeRange (0, 27);
    auto names = hostile;
    names.add ("../list-escape");
    EXPECT_EQ (expectedRows, names);

    // Each can be saved into the list and deleted from it; no other file appears, moves or changes.
    for (const auto& name : names)
    {
        // A preset named like the prompt is the row after the prompt.
        const int row = name == PresetUtilityComponent::promptText ? 2 : 1;

        LogCapture log;
        choose (panel, name, row);
        // Saving comes first because most of these names exist only in files, and a name that is
        // not in the library's list cannot be deleted. The save creates the entry that the delete
        // then removes.
        click (panel.saveButton, log);
        choose (panel, name, row);
        click (panel.deleteButton, log);
        const juce::StringArray expected { "Preset saved: " + name, "Preset deleted: " + name, "Preset list refreshed" };
        EXPECT_EQ (panelLines (log), expected);
    }

    auto after = filesInHome();
    // The list file may differ: "../list-escape" was in it at the start and has been deleted by
    // now. It is taken out of both maps so that the rest must match exactly.
    after.erase (listPath);
    before.erase (listPath);
    EXPECT_EQ (after, before);
}

// ---------------------------------------------------------------------------------------
// Drawing

TEST_F (PresetUtilityPanel, PaintsItsFrameTitleListAndButtonsInInstalledFaces)
{
    // Written as bytes and read with fromUTF8, because the plain juce::String constructor for char
    // pointers expects ASCII.
    const auto korean = juce::String::fromUTF8 ("\xeb\xb3\xb4\xec\xbb\xac \xea\xb2\x8c\xec\x9d\xb4\xed\x8a\xb8");
    writePresetFile ("k.qmp", korean);

    TestLibrary library;
    ProcessorHarness harness;
    PresetUtilityComponent panel (library, harness.processor().apvts);
    panel.setSize (300, 100);
    choose (panel, korean);

    const auto image = renderComponent (panel);
    writePng (image, "preset-utility-panel.png");

    // Two opposite corners show the frame colour. The next two points lie on bare background: x =
    // 5 is inside the left margin of 10, and y = 95 is below the buttons, which end at 90.
    EXPECT_EQ (argbAt (image, 0, 0), 0xFF555555u);
    EXPECT_EQ (argbAt (image, 299, 99), 0xFF555555u);
    EXPECT_EQ (argbAt (image, 5, 50), 0xFF2D2D2Du);
    EXPECT_EQ (argbAt (image, 150, 95), 0xFF2D2D2Du);

    // Only light pixels count as text. The frame (0x55, about 0.33) and the background (0x2D,
    // about 0.18) both stay well below the limit of 0.8.
    const auto hasText = [&image] (Box area) {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.8f)
                    return true;
        return false;
    };

    const auto layout = panelLayout (300, 100);
    EXPECT_TRUE (hasText (layout.title));
    // The chosen name in Korean, left of the arrow.
    if (FontPicker::isInstalled ("Noto Sans CJK KR"))
    {
        // Cuts off 30 pixels for the arrow and then 2 on each side for the outline, which leaves
        // 246 by 21 of the 280 by 25 list, so neither can pass for text.
        EXPECT_TRUE (hasText (layout.comboBox.withTrimmedRight (30).reduced (2)));
    }
    for (const auto& b : layout.buttons)
        EXPECT_TRUE (hasText (b.reduced (3))) << b.toString();
}

TEST (InstalledFontLook, MenuRowsInOtherScriptsDraw)
{
    if (! FontPicker::isInstalled ("Noto Sans CJK KR"))
        GTEST_SKIP() << "no Korean face installed";

    looks::InstalledFontLook look;
    // The row is active but neither highlighted nor ticked. A highlight would fill the row, and
    // its 200 x 24 = 4800 pixels would be counted as ink.
    const auto drawRow = [&look] (const juce::String& text) {
        return renderWith (200, 24, [&] (juce::Graphics& g) {
            look.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, false, false, false, text, {}, nullptr, nullptr);
        });
    };
    // Counts pixels that are more than half opaque, which works because the row's background is
    // left transparent and only the glyphs cover it.
    const auto inkOf = [] (const juce::Image& image) {
        int ink = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ink += image.getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;
        return ink;
    };

    EXPECT_GT (inkOf (drawRow (juce::String::fromUTF8 ("\xeb\xb3\xb4\xec\xbb\xac"))), 20);
    EXPECT_GT (inkOf (drawRow ("Vocal")), 20);

    // Measuring a row uses the same face as drawing it.
    int width = 0, height = 0;
    // Both sizes come back through references that start at 0, so a call that set neither would
    // fail the strict comparison below.
    look.getIdealPopupMenuItemSize (juce::String::fromUTF8 ("\xeb\xb3\xb4\xec\xbb\xac"), false, 0, width, height);
    EXPECT_GT (width, height * 2);
}

} // namespace preset_utility_panel_tests
