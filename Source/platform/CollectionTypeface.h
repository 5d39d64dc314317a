#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <cstdint>
#include <vector>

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
    // Where the face cannot be opened (the process is out of file descriptors, the file has gone),
    // a face already open stands in for it, as the framework's typeface would crash on it.
    [[nodiscard]] static juce::Typeface::Ptr typefaceFor (const juce::String& family, const juce::String& style);

    // The face at that index of the file, read as typefaceFor reads the face it finds; null where
    // it cannot be read whole (the framework's typeface then draws it).
    [[nodiscard]] static juce::Typeface::Ptr typefaceOfFile (const juce::File& file, int index, const juce::String& family,
                                                             const juce::String& style);
};

// A pair of glyphs a face's 'kern' table kerns, (left glyph << 16 | right glyph), and its value
// in font units.
struct KerningPair
{
    std::uint32_t glyphs = 0;
    int value = 0;
};

// The pairs a face's 'kern' table kerns, with the values FreeType gives them, read within the bounds
// FreeType reads the table in: each once, in ascending order, none of value 0. Time and memory
// grow no faster than the table.
[[nodiscard]] std::vector<KerningPair> kerningPairsIn (const std::uint8_t* table, std::size_t size);
} // namespace quillmarsh
