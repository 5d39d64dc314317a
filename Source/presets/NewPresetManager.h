#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <map>

// A second, simpler preset store beside the preset library: a factory set read from a file
// beside the plug-in's executable (or one built-in "Default"), and a user set kept in one
// file in the user's documents folder. It parses and stores presets; applying them is the
// controller's job. Message thread only; every open editor has one.
class NewPresetManager
{
public:
    // Where the two files are; tests point them into the temporary home.
    struct Locations
    {
        juce::File factoryFile; // read only, never written
        juce::File userFile;
    };

    // "Quillmarsh_FactoryPresets.xml" beside the executable, "UserPresets.xml" in the
    // documents folder's "Quillmarsh".
    [[nodiscard]] static Locations defaultLocations();

    NewPresetManager();
    explicit NewPresetManager (Locations locations);

    void createDefaultPresets();
    void loadFactoryPresets();
    void loadUserPresets();

    [[nodiscard]] juce::File getUserPresetsFile() const;

    // Replaces the target's presets with the file's; a file that cannot be read leaves the
    // target as it was.
    void loadPresetsFromFile (juce::ValueTree& target, const juce::File& file);

    // Re-reads the user file, puts the preset in place of every preset of its name and
    // writes the file; true only when the file now holds it. A file read whole that is not a
    // preset set is moved aside first, and the set held here is written in its place.
    [[nodiscard]] bool saveUserPreset (const juce::ValueTree& preset);

    // Why the last saveUserPreset or savePresetsToFile failed, as the user is told; empty after one that worked.
    [[nodiscard]] const juce::String& lastSaveFailure() const noexcept { return lastFailure; }

    // Writes the whole file or nothing; false (logged) when it was not written.
    [[nodiscard]] bool savePresetsToFile (const juce::ValueTree& presets, const juce::File& file);

    juce::ValueTree factoryPresets { "FACTORY_PRESETS" };
    juce::ValueTree userPresets { "USER_PRESETS" };

private:
    // The file's presets in a fresh tree, or an invalid tree (reason in error, whether the file
    // was not there, and whether it was read whole and is not a preset set).
    [[nodiscard]] juce::ValueTree readPresetsFile (const juce::File& file, juce::String& error, bool* missing = nullptr,
                                                   bool* damaged = nullptr) const;

    // One log line per unreadable file until it changes, however often it is reloaded.
    void reportUnreadable (const juce::File& file, const juce::String& error);

    Locations locations;
    std::map<juce::String, juce::String> reportedUnreadableFiles;
    juce::String lastFailure;
};
