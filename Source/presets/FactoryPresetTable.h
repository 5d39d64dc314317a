/*
 * Holds the settings of 26 presets as compile-time data, with a name check that scans the same
 * rows, so a row added or renamed changes both at once. A row carries the settings given per
 * preset; attack, accent, actGain and detect have no column and stand as shared constants, so a
 * row alone does not supply them. The data is constant and can be read from several threads
 * without a lock.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <array>

// The factory presets as built into the code: the fallback when the compiled-in XML cannot
// be read, and the fixed list of names that a reload of the factory presets replaces.
namespace quillmarsh::presets
{
// Separate from the fallbacks in ABSlotStore, where a missing attack is stored as 1.0, not 0.1.
inline constexpr float factoryAttack = 0.1f;
inline constexpr float factoryAccent = 0.0f;
inline constexpr float factoryActGain = 0.0f;
inline constexpr float factoryDetect = 1.0f;

// Rows are filled by position, so the seven floats must keep this order: swapped members would
// still compile. "Vocal Gate" reads as threshold -20, range -20, hold 60, release 130, curve 0,
// knee 0, hysteresis 3, not reversed.
struct FactoryPresetRow
{
    const char* name;
    const char* category;
    float threshold, range, hold, release, curve, knee, hysteresis;
    bool reverse;
};

// In the order of the resource file.
inline constexpr std::array<FactoryPresetRow, 26> factoryPresetTable { {
    { "Default", "Basic", -12.0f, 0.0f, 50.0f, 50.0f, 0.0f, 0.0f, 0.0f, false },
    { "Vocal Gate", "Vocal", -20.0f, -20.0f, 60.0f, 130.0f, 0.0f, 0.0f, 3.0f, false },
    { "Vocal Clean", "Vocal", -18.0f, -15.0f, 60.0f, 150.0f, -0.2f, 3.0f, 4.0f, false },
    { "Vocal Reverse", "Vocal", -20.0f, -30.0f, 15.0f, 120.0f, -0.2f, 0.0f, 4.0f, true },
    { "Drum Gate", "Drums", -15.0f, -75.0f, 5.0f, 50.0f, 0.3f, 1.0f, 2.0f, false },
    { "Kick Drum", "Drums", -12.0f, -70.0f, 60.0f, 120.0f, 0.5f, 0.8f, 1.5f, false },
    { "Snare Drum", "Drums", -10.0f, -15.0f, 45.0f, 100.0f, 0.2f, 1.2f, 2.5f, false },
    { "Hi-Hat", "Drums", -10.0f, -45.0f, 12.0f, 80.0f, -0.1f, 2.5f, 3.5f, false },
    { "Drum Reverse", "Drums", -15.0f, -40.0f, 8.0f, 80.0f, 0.2f, 1.5f, 2.5f, true },
    { "Electric Guitar", "Guitar", -45.0f, -20.0f, 100.0f, 120.0f, 0.1f, 2.0f, 3.0f, false },
    { "Acoustic Guitar", "Guitar", -25.0f, -35.0f, 15.0f, 180.0f, -0.3f, 0.0f, 4.5f, false },
    { "Piano", "Keys", -40.0f, -20.0f, 80.0f, 250.0f, -0.4f, 4.0f, 5.0f, false },
    { "Synth Lead", "Keys", -16.0f, -45.0f, 100.0f, 160.0f, 0.4f, 1.0f, 1.5f, false },
    { "Soft Gate", "Effects", -45.0f, -10.0f, 100.0f, 200.0f, -0.3f, 3.0f, 4.0f, false },
    { "Hard Gate", "Effects", -10.0f, -80.0f, 50.0f, 20.0f, 0.5f, 0.5f, 1.0f, false },
    { "Ambient", "Effects", -30.0f, -20.0f, 100.0f, 500.0f, -0.5f, 0.0f, 5.0f, false },
    { "Ambient Reverse", "Effects", -25.0f, -15.0f, 60.0f, 300.0f, -0.3f, 4.0f, 4.5f, true },
    { "Tight Kick", "Drums", -10.0f, -75.0f, 50.7f, 191.0f, 0.0f, 0.0f, 0.0f, false },
    { "Kick-Tight1", "Drums", -8.2f, -75.0f, 48.4f, 130.2f, 0.0f, 0.0f, 0.0f, false },
    { "Kick-Jazz", "Drums", -11.0f, -75.0f, 89.1f, 183.3f, 12.0f, 0.0f, 0.0f, false },
    { "Hi-Hat-Reverse", "Drums", -12.0f, -47.4f, 50.0f, 50.0f, 0.0f, 0.0f, 0.0f, true },
    { "Snare-ghostnote", "Drums", -8.5f, -13.9f, 50.0f, 156.6f, 12.0f, 0.0f, 0.0f, false },
    { "Snare-Deep", "Drums", -11.9f, -71.9f, 72.8f, 109.8f, 0.0f, 0.0f, 0.0f, false },
    { "Snare-Deep2", "Drums", -8.5f, -21.2f, 50.0f, 156.6f, 12.0f, 0.0f, 0.0f, false },
    { "Snare-Deep3", "Drums", -8.5f, -21.2f, 26.4f, 137.8f, -12.0f, 0.0f, 0.0f, false },
    { "Snare-Deep4", "Drums", -8.5f, -75.0f, 47.8f, 137.8f, -12.0f, 0.0f, 0.0f, false },
} };

// True when the name is one of the 26 factory names (exact match).
[[nodiscard]] inline bool isFactoryPresetName (const juce::String& name)
{
    // Case and spaces count: "Hi-Hat" matches, "hi-hat" does not. An empty name matches no row and
    // gives false.
    for (const auto& row : factoryPresetTable)
        if (name == row.name)
            return true;

    return false;
}
} // namespace quillmarsh::presets
