#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <mutex>
#include <vector>

// One entry of the preset list: its name (the key of every lookup) and a "PRESET" tree
// holding its values and its "category".
struct Preset
{
    juce::String name;
    juce::ValueTree state;
};

// The rules by which the list is read, kept apart so that each can be checked by table.
namespace quillmarsh::presets
{
// Category of an entry: "User" when its state has none.
[[nodiscard]] juce::String categoryOf (const juce::ValueTree& state);

// Factory entries are those whose category is anything but exactly "User".
[[nodiscard]] bool isFactoryEntry (const juce::ValueTree& state);

// The order of the list after a factory load: "Default" first, then the others by their
// lower-case names, character by character.
[[nodiscard]] bool comesBeforeInFactoryOrder (const juce::String& a, const juce::String& b);

// The factory preset XML compiled into the plug-in, as text.
[[nodiscard]] juce::String compiledFactoryPresetXml();
} // namespace quillmarsh::presets

// The process-wide preset library, shared by every plug-in instance in the host: the
// factory presets compiled into the plug-in, the user's presets, the favourites and the
// two A/B comparison slots. It hands out copies of stored trees and never applies a
// preset to a processor itself.
class PresetManager
{
public:
    // Guards the list, the slots and the change callbacks. The processor's A/B recall takes
    // it while it copies a slot; callers never hold it when they call into the library.
    static inline std::mutex presetMutex;

    // Created by the first caller, on whatever thread, and kept until the process ends.
    [[nodiscard]] static PresetManager& getInstance();

    // Deep copy of the first entry of exactly that name; false (tree untouched) when none.
    bool loadPreset (const juce::String& name, juce::ValueTree& state);

    // As loadPreset, but entries of category "User" are passed over.
    bool loadFactoryPreset (const juce::String& name, juce::ValueTree& state);

    // Removes every entry of that name and rewrites the preset list file.
    void deletePreset (const juce::String& name);

    // "Default" first, then every other name sorted without regard to case.
    [[nodiscard]] juce::StringArray getPresetNames() const;

    // Names of the factory entries in list order: the host's program list.
    [[nodiscard]] juce::StringArray getFactoryPresetNames() const;

    // Replaces the factory entries by a fresh load of the compiled-in resource.
    void reloadFactoryPresets();

    // Runs the change callbacks, outside the lock so that they may call the library.
    void notifyPresetChanged();

    // Adds a callback that notifyPresetChanged runs.
    void addChangeListener (std::function<void()> callback);

    // Stored by the A/B capture, copied by the recall under presetMutex; invalid until stored.
    juce::ValueTree slotA;
    juce::ValueTree slotB;

    // Favourite preset names, read once at construction and read without the lock afterwards.
    juce::StringArray favorites;

protected:
    // A library over the given factory preset XML text; getInstance passes the compiled-in
    // resource, tests their own text.
    explicit PresetManager (juce::String factoryPresetXmlText);
    ~PresetManager() = default;

    // Factory loading: the resource, or the built-in table when the resource fails. These
    // run during construction or under presetMutex and never take it themselves.
    void loadFactoryPresets();
    bool loadFactoryPresetsFromXML();
    void createFactoryPreset (const juce::String& name, const juce::String& category,
                              float threshold, float range, float attack, float hold, float release,
                              float curve, float knee, float hysteresis, float accent, float actGain,
                              float detect, bool reverse);

    // The preset list file and the favourites file (PresetManagerFiles.cpp).
    void mergePresetListFile();
    void readFavorites();
    bool savePresetsToFile();

    std::vector<Preset> presets;
    std::vector<std::function<void()>> changeListeners;

private:
    const juce::String factoryPresetXml;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
