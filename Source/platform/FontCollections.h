#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quillmarsh
{
// JUCE 7 on Linux scans only .ttf, .otf, .pfb and .pcf files for faces, so the faces of font
// collections (.ttc, .otc) stay unknown to it; Debian ships Noto Sans CJK that way, and then
// Korean, Japanese and Chinese texts draw empty boxes. This shows the framework each
// collection under a name it scans: a link in a private folder of this process.
class FontCollections
{
public:
    // Once per process, before the installed families are first listed; later calls do
    // nothing. Returns how many collection files were shown to the framework.
    static int registerWithFramework();

    // The folders searched for collections, as the system's font configuration lists them.
    [[nodiscard]] static juce::Array<juce::File> searchFolders();
};
} // namespace quillmarsh
