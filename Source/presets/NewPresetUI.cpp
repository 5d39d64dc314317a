/*
 * Runs a preset panel with a drop-down list above a row of buttons, and reports the user's choices
 * through callbacks instead of acting on presets itself. Picking a row stores its text in
 * selectedPresetName, which save and delete then pass on and which decides whether those two
 * buttons are enabled. Refilling the list clears that name, so a new pick is needed afterwards.
 * Positions come from panelLayout, a pure function of width and height that resized applies.
 */
#include "presets/NewPresetUI.h"

#include "controls/LookRules.h"
#include "platform/FontPicker.h"

#include <exception>

namespace quillmarsh::newpresets
{
namespace
{
// Both rows fit in full from a height of 65: 5 + 25 + 5 + 25 + 5.
constexpr int margin = 5;
constexpr int comboHeight = 25;
constexpr int rowGap = 5;
constexpr int rowHeight = 25;
constexpr int buttonGap = 2;
} // namespace

PanelLayout panelLayout (int width, int height) noexcept
{
    // Clamped at 0 so that a panel smaller than its margins gets empty rectangles, not negative
    // sizes.
    const int innerWidth = juce::jmax (width - 2 * margin, 0);
    int remainingHeight = juce::jmax (height - 2 * margin, 0);

    PanelLayout layout;
    int y = margin;

    // Each step takes at most what is left, so a low panel loses its lower parts first. At height
    // 30, 20 remain: the list gets 20, and the gap and the buttons get 0.
    const int listHeight = juce::jmin (remainingHeight, comboHeight);
    layout.comboBox = { margin, y, innerWidth, listHeight };
    y += listHeight;
    remainingHeight -= listHeight;

    const int gap = juce::jmin (remainingHeight, rowGap);
    y += gap;
    remainingHeight -= gap;

    // Equal shares of the row; the last button takes what the gaps leave of its share.
    const int buttonsHeight = juce::jmin (remainingHeight, rowHeight);
    // At width 200 with five buttons, the inner width is 190 and the share 38. The buttons start
    // at 5, 45, 85, 125 and 165; the last gets the 30 left and ends at 195, on the right margin.
    const int share = innerWidth / PanelLayout::buttonCount;
    int x = margin;
    int remainingWidth = innerWidth;

    for (size_t i = 0; i < layout.buttons.size(); ++i)
    {
        const int buttonWidth = juce::jmin (share, remainingWidth);
        layout.buttons[i] = { x, y, buttonWidth, buttonsHeight };
        x += buttonWidth;
        remainingWidth -= buttonWidth;

        // In a very narrow panel the gaps use up the row, and later buttons get width 0 rather
        // than running past the margin.
        const int between = juce::jmin (buttonGap, remainingWidth);
        x += between;
        remainingWidth -= between;
    }

    return layout;
}
} // namespace quillmarsh::newpresets

namespace
{
// The leading FF byte is the alpha: the background is opaque and covers whatever lies behind the
// panel.
constexpr juce::uint32 backgroundColour = 0xFF2D2D2D;
constexpr juce::uint32 outlineColour = 0xFF555555;
constexpr float outlineThickness = 1.0f;

// The framework's own default font sizes, in installed faces.

const juce::StringArray fixedPresetNames { "Default", "Vocal Gate", "Drum Gate", "Bass Gate", "Guitar Gate" };
} // namespace

NewPresetUI::NewPresetUI()
{
    setLookAndFeel (&fontLook);

    // Only the prompt is added here; the preset names appear once refreshPresetList runs. The
    // combo box sends its change asynchronously, so the handler set below is still called for this
    // selection, and comboBoxChanged has to ignore it.
    addPrompt();
    presetComboBox.onChange = [this] { comboBoxChanged(); };
    addAndMakeVisible (presetComboBox);

    undoButton.onClick = [this] {
        if (onUndoRequested)
            onUndoRequested();
        else
            logResult (true, "Undo functionality - to be implemented");
    };

    saveButton.onClick = [this] {
        if (! hasChosenName())
            logResult (false, "Please select a preset to save");
        else if (onSaveRequested)
            onSaveRequested (selectedPresetName);
        else
            logResult (true, "Save functionality - to be implemented");
    };

    deleteButton.onClick = [this] {
        if (! hasChosenName())
            logResult (false, "Please select a preset to delete");
        else if (onDeleteRequested)
            onDeleteRequested (selectedPresetName);
        else
            logResult (true, "Delete functionality - to be implemented");
    };

    newButton.onClick = [this] {
        if (onNewPresetRequested)
            onNewPresetRequested();
        else
            logResult (true, "New preset functionality - to be implemented");
    };

    // A handler takes over the whole refresh, so it must call refreshPresetList itself if the list
    // is to be refilled.
    refreshButton.onClick = [this] {
        if (onRefreshRequested)
            onRefreshRequested();
        else
            refreshPresetList();
    };

    for (auto* button : buttonsInRowOrder())
        addAndMakeVisible (*button);

    updateButtonStates();
}

NewPresetUI::~NewPresetUI()
{
    // JUCE requires that no component still uses a look when it is destroyed, so it is detached
    // first.
    setLookAndFeel (nullptr);
}

std::array<juce::TextButton*, quillmarsh::newpresets::PanelLayout::buttonCount> NewPresetUI::buttonsInRowOrder()
{
    // This order is the left-to-right order on screen, as resized pairs each button with the
    // layout rectangle of the same index.
    return { &undoButton, &saveButton, &deleteButton, &newButton, &refreshButton };
}

void NewPresetUI::addPrompt()
{
    // The row must exist before it can be selected by its id.
    presetComboBox.addItem (promptText, promptId);
    presetComboBox.setSelectedId (promptId);
}

void NewPresetUI::refreshPresetList()
{
    try
    {
        // Cleared first because item ids must be unique within a combo box, and the same ids are
        // added again on each refill.
        presetComboBox.clear();
        addPrompt();

        // Preset ids follow the prompt's, so any id above promptId is a preset: "Vocal Gate", at
        // index 1, gets promptId + 2.
        presetNames = fixedPresetNames;
        for (int i = 0; i < presetNames.size(); ++i)
            presetComboBox.addItem (presetNames[i], promptId + 1 + i);

        selectedPresetName.clear();
        updateButtonStates();
        juce::Logger::writeToLog ("Preset list refreshed");
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("Failed to refresh preset list: " + juce::String (e.what()));
    }
}

void NewPresetUI::comboBoxChanged()
{
    // The prompt row, and no row at all, are no choice: the change that every refill sends
    // must not load or name anything.
    const int id = presetComboBox.getSelectedId();
    if (id <= promptId)
        return;

    // The name and the buttons are updated before the callback, so a handler finds the panel
    // already showing the new choice.
    selectedPresetName = presetComboBox.getItemText (presetComboBox.indexOfItemId (id));
    updateButtonStates();

    if (onPresetSelected && hasChosenName())
        onPresetSelected (selectedPresetName);
}

void NewPresetUI::updateButtonStates()
{
    // These three work without a chosen preset; save and delete need a name to pass on.
    undoButton.setEnabled (true);
    newButton.setEnabled (true);
    refreshButton.setEnabled (true);
    saveButton.setEnabled (hasChosenName());
    deleteButton.setEnabled (hasChosenName());
}

void NewPresetUI::logResult (bool success, const juce::String& message)
{
    // The outcome goes to the log only; nothing in the panel changes.
    juce::Logger::writeToLog ((success ? "SUCCESS: " : "ERROR: ") + message);
}

void NewPresetUI::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    g.setColour (juce::Colour (outlineColour));
    g.drawRect (getLocalBounds().toFloat(), outlineThickness);
}

void NewPresetUI::resized()
{
    const auto layout = quillmarsh::newpresets::panelLayout (getWidth(), getHeight());
    presetComboBox.setBounds (layout.comboBox);

    const auto buttons = buttonsInRowOrder();
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setBounds (layout.buttons[i]);
}
