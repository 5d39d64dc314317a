#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quillmarsh
{
// The font request of newer JUCE versions (juce::FontOptions), reduced to what the product
// asks for: a family (empty for the default sans-serif face), a style, a height and a
// horizontal scale. Fonts are made from it through makeFont(), never directly.
struct FontOptions
{
    FontOptions() = default;
    explicit FontOptions (float heightToUse) : height (heightToUse) {}
    FontOptions (const juce::String& family, float heightToUse, int styleFlags)
        : name (family), style (styleName (styleFlags)), height (heightToUse) {}

    [[nodiscard]] FontOptions withName (const juce::String& family) const { auto c = *this; c.name = family; return c; }
    [[nodiscard]] FontOptions withStyle (const juce::String& styleToUse) const { auto c = *this; c.style = styleToUse; return c; }
    [[nodiscard]] FontOptions withHeight (float h) const { auto c = *this; c.height = h; return c; }
    [[nodiscard]] FontOptions withHorizontalScale (float s) const { auto c = *this; c.horizontalScale = s; return c; }
    [[nodiscard]] FontOptions bold() const { return withStyle ("Bold"); }

    [[nodiscard]] static juce::String styleName (int styleFlags);

    juce::String name;
    juce::String style { "Regular" };
    float height = 14.0f;
    float horizontalScale = 1.0f;
};

// Chooses installed faces. JUCE 7 on Linux has no glyph fallback: a family that is not
// installed draws nothing, and a Latin face draws no Korean, Japanese or Chinese. So every
// text of the product gets its face from here.
class FontPicker
{
public:
    static constexpr const char* latinFallback = "DejaVu Sans";
    // The installed face that draws pictographs (warning sign, arrows, emoji) none of the text faces has.
    static constexpr const char* pictographFace = "Symbola";

    // Signs and emoji of the pictograph blocks, and the emoji variation selector after them.
    [[nodiscard]] static bool isPictograph (juce::juce_wchar c);

    // Pictographs the pictograph face draws as a narrow frame whose inner marks vanish at text
    // size, so that they read as the box of a missing glyph: the control knobs and the level slider.
    [[nodiscard]] static bool readsAsMissingGlyph (juce::juce_wchar c);

    // Face for a requested family in a language (index 1, 2, 3: Korean, Japanese, Chinese).
    [[nodiscard]] static juce::String faceFor (const juce::String& requestedFamily, int languageIndex);

    // Face for a text whatever the language: CJK characters select the matching Noto face.
    [[nodiscard]] static juce::String faceForText (const juce::String& requestedFamily, const juce::String& text);

    // The Noto Sans CJK family that draws a language's script, or empty for Latin languages.
    [[nodiscard]] static juce::String cjkFamilyForLanguage (int languageIndex);

    [[nodiscard]] static bool isInstalled (const juce::String& family);

    // pictographFace when it is installed (the factory and folder marks, signs, emoji), else empty.
    [[nodiscard]] static juce::String symbolFamily();

    // Tests replace the installed family list; an empty array restores the system's.
    static void setInstalledFamiliesForTesting (const juce::StringArray& families);
};

// Makes the framework's own default faces, regular and bold, in which its boxes measure their text
// before they have a look, and its face for characters a face lacks. Made while the process can open files, they are not made when a box is
// built out of file descriptors, where the framework crashes on a face it cannot open. The
// framework keeps them until its cache is cleared: whatever clears it makes them again.
void makeFrameworkDefaultFaces();

// Makes a font from options with a face that is installed, for the given language.
[[nodiscard]] juce::Font makeFont (const FontOptions& options, int languageIndex = 0);

// Makes a font whose face can draw the given text (for texts that mix scripts).
[[nodiscard]] juce::Font makeFontForText (const FontOptions& options, const juce::String& text);

// Makes a font in the pictograph face; the usual Latin face when none is installed.
[[nodiscard]] juce::Font makeSymbolFont (const FontOptions& options);

// A text as the installed faces can show it: without the emoji variation selector (it only
// asks for a coloured form, which no face here has) and without each pictograph that no
// installed face draws as itself, together with the space after it.
[[nodiscard]] juce::String withDrawablePictographsOnly (const juce::String& text);
} // namespace quillmarsh
