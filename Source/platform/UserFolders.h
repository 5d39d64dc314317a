#pragma once

#include <juce_core/juce_core.h>

namespace quillmarsh
{
// Every folder the product keeps files in, in one place. On macOS these are the folders of
// the product's own layout; on Linux they follow the XDG base-directory rules. Nothing here
// ever points beside or above the plug-in binary on Linux. The settings file is not named
// here: it keeps the framework's own rule.
struct UserFolders
{
    static constexpr const char* productFolderName = "Quillmarsh";

    // Holds the preset list file: ~/Library/Quillmarsh on macOS, $XDG_CONFIG_HOME/Quillmarsh
    // (default ~/.config/Quillmarsh) on Linux.
    [[nodiscard]] static juce::File presetListFolder();

    // "Quillmarsh" in the user's documents folder (the framework reads the XDG user folders).
    [[nodiscard]] static juce::File documentsFolder();

    // The user preset files, their category folders and the favourites file:
    // documents/Quillmarsh/Presets/User.
    [[nodiscard]] static juce::File userPresetsFolder();

    // Where the factory presets are exported to as preset files: inside the plug-in bundle
    // (Contents/Resources/FactoryPresets, four levels above the executable) on macOS,
    // $XDG_DATA_HOME/Quillmarsh/FactoryPresets (default ~/.local/share/...) on Linux.
    [[nodiscard]] static juce::File factoryExportFolder();

    // An XDG base folder: the variable's value when it is an absolute path, otherwise the
    // fallback below the home folder (relative values are to be ignored, as the rules say).
    [[nodiscard]] static juce::File xdgBaseFolder (const juce::String& variableValue, const juce::File& home,
                                                   const juce::String& fallbackBelowHome);
};
} // namespace quillmarsh
