#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace quillmarsh::bench
{
// A private home for the run, so the user's own presets and settings are never read or written.
struct PrivateHome
{
    PrivateHome()
    {
        root = juce::File::createTempFile ("quillmarsh-bench-home");
        root.createDirectory();
        ::setenv ("HOME", root.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", root.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_DATA_HOME", root.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CACHE_HOME", root.getChildFile (".cache").getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("XDG_DOCUMENTS_DIR");
    }
    ~PrivateHome() { root.deleteRecursively(); }
    juce::File root;
};
} // namespace quillmarsh::bench
