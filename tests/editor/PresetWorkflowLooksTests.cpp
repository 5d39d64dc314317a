// Pictures of the preset workflow for people to look at: the open dropdown with its marks,
// the Save-as name window, "Preset Exists", the delete confirmation, the A/B colours, and
// presets with odd or long names with the boxes that refuse a name.

#include "editor/PresetWorkflowFixture.h"

#include "helpers/AlertResponder.h"
#include "helpers/PixelProbe.h"
#include "helpers/XTestInput.h"

#include "editor/EditorAlerts.h"

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace preset_workflow_looks_tests
{

using namespace quillmarsh::test;

namespace
{
using PresetWorkflowLooks = PresetWorkflowTest;

// Opens the dropdown's list with a real click and finds its window.
juce::Component::SafePointer<juce::Component> openPopup (PluginEditor& e, XTestInput& input)
{
    input.click (e.presetDropdown, e.presetDropdown.getLocalBounds().getCentre());
    juce::Component::SafePointer<juce::Component> menu;
    pumpUntil ([&] {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* c = juce::Desktop::getInstance().getComponent (i); c != &e && c->isShowing() && c->getNumChildComponents() > 20)
                menu = c;
        return menu != nullptr;
    }, 3000);
    pumpMessages (200);
    return menu;
}

TEST_F (PresetWorkflowLooks, DropdownDialogsAndSlots)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    writeFullFixture();
    auto& e = openEditor();
    e.loadFactoryPreset ("Vocal Gate");

    auto menu = openPopup (e, input);
    ASSERT_NE (menu.getComponent(), nullptr);
    EXPECT_TRUE (writePng (renderComponent (*menu), "preset-workflow/dropdown-open.png"));
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (100);

    e.savePresetAs();
    ASSERT_TRUE (pumpUntil ([] { return EditorAlerts::openWindows().size() == 1; }));
    auto nameWindow = EditorAlerts::openWindows()[0];
    EXPECT_TRUE (writePng (renderComponent (*nameWindow, 2.0f), "preset-workflow/save-as-name-window.png"));
    nameWindow->answer (0);

    e.savePresetAsWithName ("Room Tone", true);
    ASSERT_TRUE (pumpUntil ([] { return EditorAlerts::openWindows().size() == 1; }));
    auto exists = EditorAlerts::openWindows()[0];
    EXPECT_EQ (exists->getTitle(), "Preset Exists");
    EXPECT_TRUE (writePng (renderComponent (*exists, 2.0f), "preset-workflow/preset-exists.png"));
    exists->answer (0);

    e.currentLoadedPresetName = "Room Tone";
    e.deletePreset();
    ASSERT_TRUE (pumpUntil ([&] { return e.activeDialog != nullptr; }));
    EXPECT_TRUE (writePng (renderComponent (*e.activeDialog, 2.0f), "preset-workflow/delete-confirmation.png"));
    e.activeDialog->press (ModernMessageDialog::ButtonKind::cancel);
    pumpMessages (50);

    // The A/B buttons in their three colour states, one row each.
    const auto area = e.slotAButton.getBounds().getUnion (e.slotBButton.getBounds()).getUnion (e.copySlotButton.getBounds()).expanded (6);
    ASSERT_FALSE (area.isEmpty());
    juce::Image sheet (juce::Image::ARGB, area.getWidth() * 2, area.getHeight() * 2 * 3, true);
    {
        juce::Graphics g (sheet);
        int row = 0;
        const auto draw = [&] {
            g.drawImageAt (e.createComponentSnapshot (area, true, 2.0f), 0, row++ * area.getHeight() * 2);
        };
        e.currentSlotIsA = true;
        e.slotAInitialised = e.slotBInitialised = false;
        e.updateABButtons();
        draw();
        e.handleSlotBClick();
        draw();
        e.handleSlotAClick();
        draw();
    }
    EXPECT_TRUE (writePng (sheet, "preset-workflow/ab-slots.png"));

    // A new name saved among the top folder's presets once its files have settled: the open
    // list shows its row in its place, without the list built again.
    ASSERT_TRUE (pumpUntil ([&] { return ! e.presetLibraryIndex.refreshIfChanged (library()); }));
    e.setupPresetDropdown();
    {
        AlertResponder saved (1);
        e.savePresetAsWithName ("Piano Two", false);
        ASSERT_TRUE (pumpUntil ([&] { return saved.titles.size() == 1; }));
    }
    menu = openPopup (e, input);
    ASSERT_NE (menu.getComponent(), nullptr);
    EXPECT_TRUE (writePng (renderComponent (*menu), "preset-workflow/dropdown-after-save-as.png"));
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (50);
}

TEST_F (PresetWorkflowLooks, OddAndLongNamesAndTheirRefusals)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    writePreset ({}, "My  Double");
    writePreset ({}, juce::String::fromUTF8 ("\xe2\x98\x85 Star"));
    writePreset ("Drums", juce::String::repeatedString ("Long name ", 20) + "end");
    auto& e = openEditor();

    auto menu = openPopup (e, input);
    ASSERT_NE (menu.getComponent(), nullptr);
    EXPECT_TRUE (writePng (renderComponent (*menu), "preset-workflow/dropdown-odd-names.png"));
    EXPECT_LE (menu->getWidth(), e.getWidth()) << "one long name does not stretch the list past the window";
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (100);

    const std::pair<juce::String, const char*> refusals[] = {
        { juce::String::repeatedString ("x", 1001), "preset-workflow/name-too-long.png" },
        { "Save as...", "preset-workflow/name-used-by-the-menu.png" },
    };
    for (const auto& [typed, picture] : refusals)
    {
        AlertResponder alerts (std::nullopt, typed); // types the name once the window is up
        e.savePresetAs();
        ASSERT_TRUE (pumpUntil ([&] { return alerts.titles.size() == 1; }));
        EditorAlerts::openWindows()[0]->answer (1);
        ASSERT_TRUE (pumpUntil ([&] { return alerts.titles.size() == 2; }));
        auto refusal = EditorAlerts::openWindows()[0];
        EXPECT_EQ (refusal->getTitle(), "Invalid Name");
        EXPECT_TRUE (writePng (renderComponent (*refusal, 2.0f), picture));
        refusal->answer (1);
        pumpMessages (50);
    }
}
} // namespace

} // namespace preset_workflow_looks_tests
