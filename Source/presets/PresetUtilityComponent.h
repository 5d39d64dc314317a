#pragma once

#include "controls/FreshListComboBox.h"
#include "controls/InstalledFontLook.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class PresetManager;

namespace quillmarsh::presetutility
{
// Where the panel's children go at a given size: the title, the preset list below it and a
// row of the three buttons below that. A panel too small for all of them shortens the last.
struct PanelLayout
{
    static constexpr int buttonCount = 3;

    juce::Rectangle<int> title;
    juce::Rectangle<int> comboBox;
    std::array<juce::Rectangle<int>, buttonCount> buttons; // Load, Save, Delete
};

[[nodiscard]] PanelLayout panelLayout (int width, int height) noexcept;

// The parameters' current values as one preset tree in the form the preset list stores:
// each parameter under its ID in its own units, switches as flags.
[[nodiscard]] juce::ValueTree presetStateFrom (juce::AudioProcessorValueTreeState& parameters);
} // namespace quillmarsh::presetutility

// A small panel over the preset library: a list of the factory and user presets and the
// buttons Load (applies the chosen preset), Save (stores the current values under the chosen
// name) and Delete. Factory presets are neither overwritten nor deleted. Every outcome is
// written to the log; nothing is shown in a dialog. Message thread only.
class PresetUtilityComponent : public juce::Component
{
public:
    // The list's first row: a prompt, never a preset name.
    static constexpr const char* promptText = "Select Preset...";
    static constexpr int promptId = 1;

    PresetUtilityComponent (PresetManager& library, juce::AudioProcessorValueTreeState& parameters);
    ~PresetUtilityComponent() override;

    // Refills the list with the prompt, the factory names and the user names, and selects the
    // prompt.
    void refreshPresetList();

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    PresetManager& presetManager;
    juce::AudioProcessorValueTreeState& apvts;

    // Declared before the children, which draw with it.
    quillmarsh::looks::InstalledFontLook fontLook;

public:
    juce::Label titleLabel;
    // Filled again, keeping the chosen name, when its list opens and the library has changed.
    FreshListComboBox presetComboBox;
    juce::TextButton loadButton { "Load" };
    juce::TextButton saveButton { "Save" };
    juce::TextButton deleteButton { "Delete" };

private:
    [[nodiscard]] std::array<juce::TextButton*, quillmarsh::presetutility::PanelLayout::buttonCount> buttonsInRowOrder();

    void refreshKeepingChoice();
    [[nodiscard]] juce::StringArray presetNamesNow() const;
    void fillPresetList (const juce::StringArray& names);
    // The names the list holds now, below its prompt.
    juce::StringArray listedNames;

    // The chosen preset's name, or empty while the prompt (or nothing) is selected.
    [[nodiscard]] juce::String chosenName() const;

    [[nodiscard]] bool isFactoryPreset (const juce::String& name) const;

    void loadChosenPreset();
    void saveChosenPreset();
    void deleteChosenPreset();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetUtilityComponent)
};
