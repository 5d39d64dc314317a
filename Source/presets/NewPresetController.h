#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class NewPresetManager;
class NewPresetUI;

// Joins the second preset store and its panel to the processor's parameters: applies a
// named preset inside change gestures, saves the current values as a user preset and
// reloads the store and the panel's list. Message thread only; one per editor.
class NewPresetController
{
    juce::AudioProcessorValueTreeState& apvts;

public:
    explicit NewPresetController (juce::AudioProcessorValueTreeState& parameters);
    ~NewPresetController();

    // True when a preset of that name was found and at least one of its values applied.
    [[nodiscard]] bool loadPreset (const juce::String& name);

    // Stores every parameter's current value under the name in the user file.
    void savePreset (const juce::String& name);

    // Reloads both sets from their files and refills the panel's list.
    void refresh();

    std::unique_ptr<NewPresetManager> presetManager;
    std::unique_ptr<NewPresetUI> presetUI;

    // Told the name of each preset once it has been applied (the editor follows it).
    std::function<void (const juce::String&)> onPresetLoaded;

    // Told the name and the cause when a save did not write the preset (the editor says so).
    std::function<void (const juce::String& name, const juce::String& why)> onSaveFailed;

private:
    [[nodiscard]] juce::ValueTree findPreset (const juce::String& name) const;

    // Each returns how many values reached a parameter.
    int applyProperties (const juce::ValueTree& preset);
    int applyEntries (const juce::ValueTree& entries, bool logEachEntry);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewPresetController)
};
