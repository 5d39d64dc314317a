// An open editor beside another host: another process sharing the home folder saves and
// deletes user presets, and the editor's dropdown, opened with real clicks, lists the library
// as it is on disk; a preset deleted while the list was open is dropped from it when chosen.

#include "editor/PresetWorkflowFixture.h"

#include "helpers/PixelProbe.h"
#include "helpers/SharedHomeChildren.h"
#include "helpers/XTestInput.h"

#include <X11/keysym.h>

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
        }, 3000);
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

    void closeList (PluginEditor& e)
    {
        input.key (XK_Escape);
        ASSERT_TRUE (pumpUntil ([&] { return ! e.presetDropdown.isPopupActive(); }, 3000));
        pumpMessages (50);
    }

    XTestInput input;
};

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
    auto* menu = openList (e);
    ASSERT_NE (menu, nullptr);
    auto* row = rowOf (*menu, "Alpha");
    ASSERT_NE (row, nullptr);

    otherHost ("delete Alpha");
    // The list highlights the row under the pointer on its own timer before a click takes it.
    input.moveTo (*row, row->getLocalBounds().getCentre().translated (-5, 0));
    pumpMessages (150);
    input.moveTo (*row, row->getLocalBounds().getCentre());
    pumpMessages (250);
    input.click (*row, row->getLocalBounds().getCentre());
    ASSERT_TRUE (pumpUntil ([&] { return e.activeDialog != nullptr; }, 3000));
    EXPECT_EQ (e.activeDialog->getTitle(), "Load Failed");
    EXPECT_EQ (e.activeDialog->getMessage(), "Preset not found: Alpha\n\nIt was deleted elsewhere and has been removed from the list.");
    EXPECT_TRUE (writePng (renderComponent (*e.activeDialog, 2.0f), "preset-workflow/preset-deleted-elsewhere.png"));
    e.activeDialog->press (ModernMessageDialog::ButtonKind::close);
    pumpMessages (50);
    EXPECT_FALSE (rowsOf (e.presetDropdown).joinIntoString ("\n").contains ("Alpha"));
    EXPECT_TRUE (rowsOf (e.presetDropdown).contains ("29:(No user presets):off"));
    EXPECT_EQ (e.presetDropdown.getText(), "Current: Default");
    EXPECT_EQ (raw ("threshold"), -9.0f);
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
