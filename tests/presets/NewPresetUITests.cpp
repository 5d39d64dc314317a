// The second preset store's panel: its layout, its list and what its rows and buttons do.

#include "helpers/LogCapture.h"
#include "helpers/MessagePump.h"
#include "helpers/PixelProbe.h"

#include "presets/NewPresetUI.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace new_preset_u_i_tests
{

using quillmarsh::newpresets::panelLayout;
using quillmarsh::test::LogCapture;
using quillmarsh::test::pumpMessages;

namespace
{
using Box = juce::Rectangle<int>;

// Lets the asynchronous change of the list arrive.
void deliverChanges()
{
    // Selecting a row merely queues the change, and the panel's handler runs once messages are
    // pumped. A check made before that would still see the old choice.
    pumpMessages (30);
}

// Joins ID and text, as in "3 Vocal Gate", so one comparison covers the IDs, the names and their
// order.
juce::StringArray itemTexts (const juce::ComboBox& box)
{
    juce::StringArray texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (juce::String (box.getItemId (i)) + " " + box.getItemText (i));
    return texts;
}
} // namespace

TEST (NewPresetPanelLayout, ListOnTopButtonsInARowBelow)
{
    struct Case
    {
        int width, height;
        Box combo;
        std::array<Box, 5> buttons;
    };
    // At width 310 the margins of 5 leave 300. Each button gets a fifth, 60, and the next starts 2
    // further on: 5, 67, 129, 191, 253. The gaps are not taken off beforehand, so the last button
    // gets what remains up to 305, which is 52. At width 60 the same sum leaves it 2.
    const Case cases[] = {
        { 310, 70, { 5, 5, 300, 25 }, { { { 5, 35, 60, 25 }, { 67, 35, 60, 25 }, { 129, 35, 60, 25 }, { 191, 35, 60, 25 }, { 253, 35, 52, 25 } } } },
        // Too low for the row: the buttons get no height.
        { 100, 40, { 5, 5, 90, 25 }, { { { 5, 35, 18, 0 }, { 25, 35, 18, 0 }, { 45, 35, 18, 0 }, { 65, 35, 18, 0 }, { 85, 35, 10, 0 } } } },
        // Taller than needed: list and row keep their heights.
        { 60, 200, { 5, 5, 50, 25 }, { { { 5, 35, 10, 25 }, { 17, 35, 10, 25 }, { 29, 35, 10, 25 }, { 41, 35, 10, 25 }, { 53, 35, 2, 25 } } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        const auto layout = panelLayout (c.width, c.height);
        EXPECT_EQ (layout.comboBox, c.combo);
        for (size_t i = 0; i < c.buttons.size(); ++i)
            EXPECT_EQ (layout.buttons[i], c.buttons[i]) << i;
    }

    // The margins use up a width of 10, and at 4 the remainder would be -6. Widths have to stop at
    // 0 and not turn negative, whatever the height.
    for (const auto& [w, h] : { std::pair { 10, 10 }, { 4, 7 }, { 0, 0 }, { 10, 300 } })
    {
        const auto layout = panelLayout (w, h);
        EXPECT_TRUE (layout.comboBox.getWidth() == 0) << w << " x " << h;
        for (const auto& b : layout.buttons)
            EXPECT_EQ (b.getWidth(), 0) << w << " x " << h;
    }
    for (const auto& b : panelLayout (10, 10).buttons)
        EXPECT_EQ (b.getHeight(), 0);
}

TEST (NewPresetPanel, ChildrenFollowTheLayout)
{
    NewPresetUI panel;
    // Setting the size is what makes the panel place its children.
    panel.setSize (310, 70);

    const auto layout = panelLayout (310, 70);
    EXPECT_EQ (panel.presetComboBox.getBounds(), layout.comboBox);
    // In the order of the layout's buttons, which are matched by position and carry no names.
    const std::array<juce::TextButton*, 5> row { &panel.undoButton, &panel.saveButton, &panel.deleteButton,
                                                 &panel.newButton, &panel.refreshButton };
    for (size_t i = 0; i < row.size(); ++i)
        EXPECT_EQ (row[i]->getBounds(), layout.buttons[i]) << row[i]->getButtonText();
}

TEST (NewPresetPanel, OnlyANamedRowIsAChoice)
{
    LogCapture log;
    NewPresetUI panel;
    juce::StringArray chosen;
    panel.onPresetSelected = [&] (const juce::String& name) { chosen.add (name); };

    const auto saveAndDeleteEnabled = [&] { return panel.saveButton.isEnabled() && panel.deleteButton.isEnabled(); };

    // Before the first refill the list holds the prompt alone, already selected.
    EXPECT_EQ (itemTexts (panel.presetComboBox), juce::StringArray ({ "1 Select Preset..." }));
    EXPECT_EQ (panel.presetComboBox.getSelectedId(), 1);
    EXPECT_FALSE (saveAndDeleteEnabled());
    // These three act without a chosen preset and so are enabled from the start.
    EXPECT_TRUE (panel.undoButton.isEnabled() && panel.newButton.isEnabled() && panel.refreshButton.isEnabled());

    panel.refreshPresetList();
    EXPECT_EQ (itemTexts (panel.presetComboBox),
               juce::StringArray ({ "1 Select Preset...", "2 Default", "3 Vocal Gate", "4 Drum Gate", "5 Bass Gate", "6 Guitar Gate" }));
    // The prompt is not among the names, so a name's ID is its index plus 2: "Vocal Gate" at index
    // 1 has ID 3.
    EXPECT_EQ (panel.presetNames, juce::StringArray ({ "Default", "Vocal Gate", "Drum Gate", "Bass Gate", "Guitar Gate" }));
    EXPECT_TRUE (log.contains ("Preset list refreshed"));

    // The prompt selected by the refill arrives as a change, and is no name.
    deliverChanges();
    EXPECT_EQ (panel.selectedPresetName, "");
    EXPECT_TRUE (chosen.isEmpty());
    EXPECT_FALSE (saveAndDeleteEnabled());

    panel.presetComboBox.setSelectedId (3);
    deliverChanges();
    EXPECT_EQ (panel.selectedPresetName, "Vocal Gate");
    EXPECT_EQ (chosen, juce::StringArray ({ "Vocal Gate" }));
    EXPECT_TRUE (saveAndDeleteEnabled());

    // Going back to the prompt keeps the last choice and reports nothing.
    panel.presetComboBox.setSelectedId (1);
    deliverChanges();
    EXPECT_EQ (panel.selectedPresetName, "Vocal Gate");
    // Still the one call from before, so the prompt was not passed on as a name.
    EXPECT_EQ (chosen.size(), 1);

    // The choice is cleared during the refill itself; the checks follow without pumping messages.
    panel.refreshPresetList();
    EXPECT_EQ (panel.selectedPresetName, "");
    EXPECT_FALSE (saveAndDeleteEnabled());
}

TEST (NewPresetPanel, ButtonsCallTheirCallbackOrLogWhyNot)
{
    // The values are used as indexes into the array of buttons below, so both have to keep the
    // same order.
    enum Button
    {
        undo,
        save,
        remove,
        create,
        refresh
    };

    struct Case
    {
        Button button;
        bool nameChosen, callbackSet;
        const char* expected; // a log line, or "call <argument>"
    };
    // Undo, new and refresh need no name. Save and delete do, and a missing name is reported even
    // when a callback is set, which is then not called. With a name but no callback, the panel
    // logs a placeholder line instead.
    const Case cases[] = {
        { undo, false, false, "SUCCESS: Undo functionality - to be implemented" },
        { undo, false, true, "call " },
        { save, false, true, "ERROR: Please select a preset to save" },
        { save, true, false, "SUCCESS: Save functionality - to be implemented" },
        { save, true, true, "call Drum Gate" },
        { remove, false, true, "ERROR: Please select a preset to delete" },
        { remove, true, false, "SUCCESS: Delete functionality - to be implemented" },
        { remove, true, true, "call Drum Gate" },
        { create, false, false, "SUCCESS: New preset functionality - to be implemented" },
        { create, false, true, "call " },
        { refresh, true, false, "Preset list refreshed" },
        { refresh, true, true, "call " },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.button) + " " + c.expected);
        LogCapture log;
        NewPresetUI panel;
        // Fills the list so that ID 4, "Drum Gate", exists to be selected.
        panel.refreshPresetList();
        if (c.nameChosen)
        {
            panel.presetComboBox.setSelectedId (4);
            deliverChanges();
        }

        juce::StringArray calls;
        if (c.callbackSet)
        {
            // Callbacks without an argument pass an empty name, which is why their expected text
            // is "call " with a space at the end.
            const auto record = [&calls] (const juce::String& name) { calls.add ("call " + name); };
            panel.onUndoRequested = [record] { record ({}); };
            panel.onSaveRequested = record;
            panel.onDeleteRequested = record;
            panel.onNewPresetRequested = [record] { record ({}); };
            panel.onRefreshRequested = [record] { record ({}); };
        }

        juce::TextButton* buttons[] = { &panel.undoButton, &panel.saveButton, &panel.deleteButton, &panel.newButton,
                                        &panel.refreshButton };
        // Filling the list has logged a line, and the checks below compare the whole log.
        log.clear();
        // Calls the handler directly, which runs it at once and also when the button is disabled.
        // That is how the messages for a missing name are reached.
        buttons[c.button]->onClick();

        const juce::String expected (c.expected);
        if (expected.startsWith ("call "))
        {
            EXPECT_EQ (calls, juce::StringArray ({ expected }));
            // With a callback set the work is left to the receiver, and the panel logs nothing;
            // for refresh this means that it does not refill the list either.
            EXPECT_TRUE (log.lines().isEmpty());
        }
        else
        {
            EXPECT_TRUE (calls.isEmpty());
            EXPECT_EQ (log.lines(), juce::StringArray ({ expected }));
        }

        // Without a callback the panel refills the list itself, and that drops the name chosen
        // above.
        if (c.button == refresh && ! c.callbackSet)
        {
            EXPECT_EQ (panel.selectedPresetName, "");
        }
    }
}

TEST (NewPresetPanel, PaintsItsFrameAndTexts)
{
    NewPresetUI panel;
    panel.refreshPresetList();
    panel.presetComboBox.setSelectedId (3);
    deliverChanges();
    panel.setSize (310, 70);

    const auto image = quillmarsh::test::renderComponent (panel);
    // Written for looking at by eye; the checks below use the image in memory.
    quillmarsh::test::writePng (image, "second-preset-panel.png");

    // Two opposite corners show that the frame reaches all the way round at this size. The third
    // point lies in the left margin between the list, which ends at 30, and the buttons, which
    // start at 35, so it shows the background.
    EXPECT_EQ (quillmarsh::test::argbAt (image, 0, 0), 0xFF555555u);
    EXPECT_EQ (quillmarsh::test::argbAt (image, 309, 69), 0xFF555555u);
    EXPECT_EQ (quillmarsh::test::argbAt (image, 2, 32), 0xFF2D2D2Du);

    // Every caption and the chosen name are drawn: some bright pixels in each child.
    const auto hasText = [&image] (Box area) {
        // The frame and background greys are far below this brightness, so a hit means something
        // light was drawn on top. One pixel is enough, which keeps the check independent of the
        // font.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.85f)
                    return true;
        return false;
    };

    const auto layout = panelLayout (310, 70);
    // Leaves out the right end of the list, where the arrow is drawn, so that the arrow cannot
    // pass for text. The buttons are reduced by 3 on each side to keep their outlines out in the
    // same way.
    EXPECT_TRUE (hasText (layout.comboBox.withWidth (layout.comboBox.getWidth() - 30)));
    for (const auto& b : layout.buttons)
        EXPECT_TRUE (hasText (b.reduced (3))) << b.toString();
}

} // namespace new_preset_u_i_tests
