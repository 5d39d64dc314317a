// An open editor beside another host: another process sharing the home folder saves and
// deletes user presets, and the editor's dropdown, opened with real clicks, lists the library
// as it is on disk; a preset deleted while the list was open is dropped from it when chosen,
// and one another program rewrote in place under another name is neither loaded nor deleted
// under the name it had.

#include "editor/PresetWorkflowFixture.h"

#include "helpers/PixelProbe.h"
#include "helpers/SharedHomeChildren.h"
#include "helpers/XTestInput.h"

#include <X11/keysym.h>

#include <functional>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace preset_other_host_tests
{

using namespace quillmarsh::test;
using namespace quillmarsh::test::shared_home;

namespace
{
struct OtherLibrary : PresetManager
{
    OtherLibrary() : PresetManager (quillmarsh::presets::compiledFactoryPresetXml()) {}
};

// One "save <name>" or "delete <name>" by another host: a process of its own, done when this returns.
void otherHost (const juce::String& command)
{
    Children child ("PresetSaveChild.ChangesPresetFilesForAnotherHost", { command });
    ASSERT_TRUE (child.started);
    child.finish();
}

class PresetsOfOtherHost : public PresetWorkflowTest
{
protected:
    // Opens the dropdown's list with a real click and waits for it.
    juce::Component* openList (PluginEditor& e)
    {
        input.click (e.presetDropdown, e.presetDropdown.getLocalBounds().getCentre());
        juce::Component* menu = nullptr;
        pumpUntil ([&] {
            for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
                if (auto* c = juce::Desktop::getInstance().getComponent (i); c != &e && c->isShowing() && c->getNumChildComponents() > 20)
                    menu = c;
            return menu != nullptr;
        });
        pumpMessages (100);
        return menu;
    }

    // The row of the open list that reads exactly the text, found by what it tells assistive technology.
    static juce::Component* rowOf (juce::Component& menu, const juce::String& text)
    {
        for (auto* child : menu.getChildren())
            if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && handler->getTitle().trim() == text)
                return child;
        return nullptr;
    }

    // Clicks the row of the open list as a user does: the list highlights the row under the
    // pointer on its own timer before a click takes it.
    void clickRow (juce::Component& row)
    {
        input.moveTo (row, row.getLocalBounds().getCentre().translated (-5, 0));
        pumpMessages (150);
        input.moveTo (row, row.getLocalBounds().getCentre());
        pumpMessages (250);
        input.click (row, row.getLocalBounds().getCentre());
    }

    // Opens the list, lets `change` happen while it is open, chooses the row of that name and
    // waits for the user to be told that the preset is gone.
    void chooseAfterChange (PluginEditor& e, const juce::String& name, const std::function<void()>& change)
    {
        auto* menu = openList (e);
        ASSERT_NE (menu, nullptr);
        auto* row = rowOf (*menu, name);
        ASSERT_NE (row, nullptr);
        change();
        clickRow (*row);
        ASSERT_TRUE (pumpUntil ([&] { return e.activeDialog != nullptr; }));
        EXPECT_EQ (e.activeDialog->getTitle(), "Load Failed");
        EXPECT_EQ (e.activeDialog->getMessage(), "Preset not found: " + name + "\n\nAnother program renamed, overwrote or deleted its file.\nIt has been removed from the list.");
    }

    void closeList (PluginEditor& e)
    {
        input.key (XK_Escape);
        ASSERT_TRUE (pumpUntil ([&] { return ! e.presetDropdown.isPopupActive(); }));
        pumpMessages (50);
    }

    XTestInput input;
};

// Another program writing the preset into the file in place, keeping its inode, as `cp` over a
// file does; done when this returns.
void rewriteInPlace (const juce::File& file, const juce::String& name, const juce::String& threshold)
{
    const auto source = file.getParentDirectory().getSiblingFile ("incoming.xml");
    juce::XmlElement xml ("PRESET");
    xml.setAttribute ("name", name);
    xml.setAttribute ("category", "User");
    xml.setAttribute ("threshold", threshold);
    ASSERT_TRUE (source.replaceWithText (xml.toString()));
    juce::ChildProcess cp;
    ASSERT_TRUE (cp.start (juce::StringArray { "cp", source.getFullPathName(), file.getFullPathName() }));
    ASSERT_TRUE (cp.waitForProcessToFinish (30000));
    ASSERT_EQ (cp.getExitCode(), 0u);
}

// Waits until the files written last are older than a fine-stamped file system's settling
// time, so that a memory trusting the folder's own stamps would keep what the editor reads next.
void waitUntilStill (const juce::File& file)
{
    const auto written = file.getLastModificationTime();
    pumpUntil ([&] { return juce::Time::getCurrentTime() - written > juce::RelativeTime::milliseconds (400); }, 5000);
}

TEST_F (PresetsOfOtherHost, OpenedDropdownListsAnotherHostsSavesAndDeletes)
{
    ASSERT_TRUE (input.isAvailable());
    auto& e = openEditor();
    auto* menu = openList (e);
    ASSERT_NE (menu, nullptr);
    EXPECT_NE (rowOf (*menu, "(No user presets)"), nullptr);
    closeList (e);

    struct Case
    {
        const char* command;
        bool listed;
    };
    const Case cases[] = { { "save Alpha", true }, { "delete Alpha", false }, { "save Beta", true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.command);
        otherHost (c.command);
        menu = openList (e);
        ASSERT_NE (menu, nullptr);
        const auto name = juce::StringArray::fromTokens (c.command, " ", "")[1];
        EXPECT_EQ (rowOf (*menu, name) != nullptr, c.listed);
        if (c.listed)
        {
            EXPECT_TRUE (writePng (renderComponent (*menu), "preset-workflow/dropdown-after-other-host-saved-" + name + ".png"));
        }
        closeList (e);
    }
}

TEST_F (PresetsOfOtherHost, PresetDeletedWhileListedIsDroppedWhenChosen)
{
    ASSERT_TRUE (input.isAvailable());
    otherHost ("save Alpha");
    auto& e = openEditor();
    set ("threshold", -9.0f);
    ASSERT_NO_FATAL_FAILURE (chooseAfterChange (e, "Alpha", [] { otherHost ("delete Alpha"); }));
    EXPECT_TRUE (writePng (renderComponent (*e.activeDialog, 2.0f), "preset-workflow/preset-deleted-elsewhere.png"));
    e.activeDialog->press (ModernMessageDialog::ButtonKind::close);
    pumpMessages (50);
    EXPECT_FALSE (rowsOf (e.presetDropdown).joinIntoString ("\n").contains ("Alpha"));
    EXPECT_TRUE (rowsOf (e.presetDropdown).contains ("29:(No user presets):off"));
    EXPECT_EQ (e.presetDropdown.getText(), "Current: Default");
    EXPECT_EQ (raw ("threshold"), -9.0f);
}

TEST_F (PresetsOfOtherHost, PresetRewrittenInPlaceIsNeitherLoadedNorDeletedUnderItsOldName)
{
    ASSERT_TRUE (input.isAvailable());
    const auto alpha = writePreset ({}, "Alpha", { { "threshold", "-30" } });
    const auto keep = writePreset ({}, "Keep", { { "threshold", "-33" } });
    waitUntilStill (keep);
    auto& e = openEditor();
    set ("threshold", -9.0f);

    // A load: the list was open when the file came to store "Alphb".
    ASSERT_NO_FATAL_FAILURE (chooseAfterChange (e, "Alpha", [&] { rewriteInPlace (alpha, "Alphb", "-12"); }));
    e.activeDialog->press (ModernMessageDialog::ButtonKind::close);
    pumpMessages (50);
    EXPECT_EQ (raw ("threshold"), -9.0f) << "Alphb's values were taken under the name Alpha";

    // The list, opened next, shows the file under its new name.
    auto* menu = openList (e);
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (rowOf (*menu, "Alpha"), nullptr);
    EXPECT_NE (rowOf (*menu, "Alphb"), nullptr);
    EXPECT_TRUE (writePng (renderComponent (*menu), "preset-workflow/dropdown-after-rewrite-in-place.png"));

    // A delete: the file came to store "Kepp" while the user was asked to confirm.
    e.currentLoadedPresetName = "Keep";
    auto* row = rowOf (*menu, "Delete preset...");
    ASSERT_NE (row, nullptr);
    clickRow (*row);
    ASSERT_TRUE (pumpUntil ([&] { return e.activeDialog != nullptr && e.activeDialog->getTitle() == "Delete Preset"; }));
    rewriteInPlace (keep, "Kepp", "-36");
    e.activeDialog->press (ModernMessageDialog::ButtonKind::confirm);
    ASSERT_TRUE (pumpUntil ([&] { return e.activeDialog != nullptr && e.activeDialog->getTitle() != "Delete Preset"; }));
    EXPECT_EQ (e.activeDialog->getTitle(), "Delete Failed");
    EXPECT_EQ (e.activeDialog->getMessage(), "Preset not found: Keep\n\nAnother program renamed, overwrote or deleted its file.\nIt has been removed from the list.");
    EXPECT_TRUE (writePng (renderComponent (*e.activeDialog, 2.0f), "preset-workflow/delete-of-preset-renamed-elsewhere.png"));
    e.activeDialog->press (ModernMessageDialog::ButtonKind::close);
    ASSERT_TRUE (keep.existsAsFile()) << "Kepp was deleted under the name Keep";
    EXPECT_TRUE (keep.loadFileAsString().contains ("Kepp"));
    EXPECT_TRUE (rowsOf (e.presetDropdown).joinIntoString ("\n").contains ("Kepp"));
}
} // namespace

// Runs only as a child of the tests above: another host saving or deleting one user preset file.
TEST (PresetSaveChild, ChangesPresetFilesForAnotherHost)
{
    const auto homePath = homeOfChild();
    if (homePath.isEmpty())
        GTEST_SKIP() << "started by PresetsOfOtherHost tests";

    const SilentLog silent;
    useHome (juce::File (homePath));
    OtherLibrary library;
    const auto words = juce::StringArray::fromTokens (roleOfChild(), " ", "");
    if (words[0] == "save")
        EXPECT_TRUE (library.savePresetToFile (words[1], juce::ValueTree ("STATE").setProperty ("threshold", -30.0, nullptr), {}));
    else
        EXPECT_TRUE (library.deletePresetFile (words[1], {}));
}
} // namespace preset_other_host_tests
