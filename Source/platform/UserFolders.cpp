/*
 * Builds each folder's path by appending fixed names to a base: a special location from the
 * framework, the executable's own path, or an XDG variable from the environment. Paths are worked
 * out afresh on each call, with no state kept between calls. Nothing is created or checked for
 * existence, so a returned folder may not be there yet.
 */
#include "platform/UserFolders.h"

#include <cstdlib>

namespace quillmarsh
{
namespace
{
[[nodiscard]] juce::File home()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

#if ! JUCE_MAC
[[nodiscard]] juce::String environment (const char* name)
{
    const char* value = std::getenv (name);
    // getenv gives null for an unset variable; as an empty string it takes the fallback in
    // xdgBaseFolder.
    return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
}
#endif
} // namespace

juce::File UserFolders::xdgBaseFolder (const juce::String& variableValue, const juce::File& homeFolder,
                                       const juce::String& fallbackBelowHome)
{
    // The slash test sends empty and relative values to the fallback: "config" with home /home/u
    // gives /home/u/.config for presetListFolder.
    if (variableValue.startsWithChar ('/'))
        return juce::File (variableValue);

    return homeFolder.getChildFile (fallbackBelowHome);
}

juce::File UserFolders::presetListFolder()
{
#if JUCE_MAC
    return home().getChildFile ("Library").getChildFile (productFolderName);
#else
    return xdgBaseFolder (environment ("XDG_CONFIG_HOME"), home(), ".config").getChildFile (productFolderName);
#endif
}

juce::File UserFolders::documentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile (productFolderName);
}

juce::File UserFolders::userPresetsFolder()
{
    return documentsFolder().getChildFile ("Presets").getChildFile ("User");
}

juce::File UserFolders::factoryExportFolder()
{
#if JUCE_MAC
    constexpr int levelsAboveExecutable = 4;
    auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    for (int i = 0; i < levelsAboveExecutable; ++i)
        folder = folder.getParentDirectory();
    return folder.getChildFile ("Contents").getChildFile ("Resources").getChildFile ("FactoryPresets");
#else
    return xdgBaseFolder (environment ("XDG_DATA_HOME"), home(), ".local/share")
        .getChildFile (productFolderName)
        .getChildFile ("FactoryPresets");
#endif
}
} // namespace quillmarsh
