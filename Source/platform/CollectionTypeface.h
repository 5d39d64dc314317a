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

// Faces JUCE lists itself (single-face files), read with FreeType as JUCE's own typeface reads
// them: the same face, glyphs, advances and kerning pairs, without its walk of the face's whole
// character map for every glyph of a face with a kerning table (see FileTypeface).
class ListedFaces
{
public:
    // The face JUCE would choose for that family and style ("Regular", "Bold", "Italic", "Bold
    // Italic"), named so; null where it would find none.
    [[nodiscard]] static juce::Typeface::Ptr typefaceFor (const juce::String& family, const juce::String& style);
};
} // namespace quillmarsh
