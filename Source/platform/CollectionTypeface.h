#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quillmarsh
{
// Faces that live in font collections (.ttc files, such as Debian's Noto Sans CJK), which
// JUCE 7 on Linux does not list. Each face is read with FreeType from its file on demand.
class CollectionFaces
{
public:
    // Whether a family of that name exists in any collection file on this system.
    [[nodiscard]] static bool hasFamily (const juce::String& family);

    // The face of that family and style (falling back to its regular face), or null.
    [[nodiscard]] static juce::Typeface::Ptr typefaceFor (const juce::String& family, bool bold);
};
} // namespace quillmarsh
