#pragma once

#include "controls/InstalledFontLook.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace quillmarsh::newpresets
{
// Where the panel's children go at a given size: the list on top, the button row below.
struct PanelLayout
{
    static constexpr int buttonCount = 5;

    juce::Rectangle<int> comboBox;
    std::array<juce::Rectangle<int>, buttonCount> buttons; // Undo, Save, Delete, New, Refresh
};

[[nodiscard]] PanelLayout panelLayout (int width, int height) noexcept;
} // namespace quillmarsh::newpresets

// The second preset store's small panel: a fixed list of preset names above the buttons
// Undo, Save, Delete, New and Refresh. It remembers the name last chosen and reports
// choices and clicks through its callbacks; it knows neither the store nor the parameters.
class NewPresetUI : public juce::Component
{
    // Gives the panel's texts installed faces; colours and shapes stay the framework's.
    // Declared first so that it outlives the children that draw with it.
    quillmarsh::looks::InstalledFontLook fontLook;

public:
    // The list's first row: a prompt, never a preset name.
    static constexpr const char* promptText = "Select Preset...";
    static constexpr int promptId = 1;

    NewPresetUI();
    ~NewPresetUI() override;

    // Refills the list with the prompt and the fixed names, and forgets the choice.
    void refreshPresetList();

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::ComboBox presetComboBox;
    juce::TextButton undoButton { "Undo" };
    juce::TextButton saveButton { "Save" };
    juce::TextButton deleteButton { "Delete" };
    juce::TextButton newButton { "New" };
    juce::TextButton refreshButton { "Refresh" };

    std::function<void (const juce::String&)> onPresetSelected;
    std::function<void()> onUndoRequested;
    std::function<void (const juce::String&)> onSaveRequested;
    std::function<void (const juce::String&)> onDeleteRequested;
    std::function<void()> onNewPresetRequested;
    std::function<void()> onRefreshRequested;

    juce::StringArray presetNames;
    juce::String selectedPresetName;

private:
    [[nodiscard]] std::array<juce::TextButton*, quillmarsh::newpresets::PanelLayout::buttonCount> buttonsInRowOrder();
    void addPrompt();
    void comboBoxChanged();
    void updateButtonStates();
    [[nodiscard]] bool hasChosenName() const { return selectedPresetName.isNotEmpty(); }

    static void logResult (bool success, const juce::String& message);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewPresetUI)
};
