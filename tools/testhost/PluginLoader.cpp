/*
 * Finds the plug-in in a given bundle and creates instances of it. The constructor picks the
 * format, scans and keeps one description, or leaves a reason in error; createInstance then works
 * from that description and passes the stored error on if there is none.
 */
#include "PluginLoader.h"

namespace quillmarsh::testhost
{
PluginLoader::PluginLoader (PluginFormatKind kind, const juce::File& bundle)
{
    if (! bundle.exists())
    {
        error = "no plug-in bundle at " + bundle.getFullPathName();
        return;
    }

    juce::OwnedArray<juce::PluginDescription> found;

    if (kind == PluginFormatKind::vst3)
    {
        format = &vst3;
        vst3.findAllTypesForFile (found, bundle.getFullPathName());
    }
    else
    {
        format = &lv2;
        const juce::String uri (QUILLMARSH_LV2_URI);

        // JUCE's LV2 host reads its default folders and ignores LV2_PATH; a plug-in with our
        // URI found there would shadow the bundle under test.
        lv2.findAllTypesForFile (found, uri);
        if (! found.isEmpty())
        {
            error = "an LV2 plug-in with the URI " + uri + " is already installed in a default LV2 folder";
            return;
        }

        // The search path is the folder holding the bundle, not the bundle itself. The result is
        // ignored because the lookup by URI that follows decides whether the plug-in was found.
        juce::ignoreUnused (lv2.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false));
        lv2.findAllTypesForFile (found, uri);
    }

    if (found.isEmpty())
    {
        error = "no plug-in found in " + bundle.getFullPathName();
        return;
    }
    // Copied because found deletes its descriptions when the constructor ends.
    description = *found.getFirst();
}

std::unique_ptr<juce::AudioPluginInstance> PluginLoader::createInstance (double sampleRate, int blockSize, juce::String& errorOut)
{
    // Must come before format is used, as a missing bundle ends the constructor before one is
    // chosen.
    if (! isValid())
    {
        errorOut = error;
        return nullptr;
    }
    return format->createInstanceFromDescription (description, sampleRate, blockSize, errorOut);
}
} // namespace quillmarsh::testhost
