/*
 * Chooses an installed face for a requested family, a language or a text, and builds the font from
 * it. The functions that make product fonts first settle a face name through FontPicker, then hand
 * it to the shared build(), which prefers a ready typeface to JUCE's lookup by name. The installed
 * checks go to one process-wide family list, filled when first needed and guarded by its own
 * mutex. The text filter at the end asks the pictograph font itself which signs it can draw.
 */
#include "platform/FontPicker.h"

#include "platform/CollectionTypeface.h"

#include <mutex>
#include <utility>

namespace quillmarsh
{
namespace
{
constexpr int koreanIndex = 1;
constexpr int japaneseIndex = 2;
constexpr int chineseIndex = 3;

// A test's override list replaces what contains() answers, but listedByJuce() ignores it. So
// build() still chooses the source of a typeface by what the system really has.
struct FamilyList
{
    std::mutex lock;
    juce::StringArray overrideFamilies;
    juce::StringArray systemFamilies;
    bool systemScanned = false;

    bool contains (const juce::String& family)
    {
        {
            // The inner block releases the lock before listedByJuce() takes it again: std::mutex
            // is not recursive, so holding it across that call would deadlock.
            const std::lock_guard<std::mutex> guard (lock);
            if (! overrideFamilies.isEmpty())
                return overrideFamilies.contains (family, true);
        }
        return listedByJuce (family) || CollectionFaces::hasFamily (family);
    }

    // Families JUCE finds itself (it skips font collection files).
    bool listedByJuce (const juce::String& family)
    {
        const std::lock_guard<std::mutex> guard (lock);
        // A flag marks the scan as done, so a system without families is not scanned again. The
        // scan runs under the lock, and a second thread waits for the full list. Families
        // installed later stay unknown to this process.
        if (! systemScanned)
        {
            systemFamilies = juce::Font::findAllTypefaceNames();
            systemScanned = true;
        }
        return systemFamilies.contains (family, true);
    }
};

FamilyList& families()
{
    static FamilyList list;
    return list;
}

bool isPlaceholder (const juce::String& family)
{
    // JUCE's default names are markers it resolves to a real face later, not families that a list
    // of installed ones can confirm.
    return family.isEmpty() || family == juce::Font::getDefaultSansSerifFontName()
           || family == juce::Font::getDefaultSerifFontName() || family == juce::Font::getDefaultMonospacedFontName();
}

enum class Script { latin, korean, japanese, chinese };

// Hangul or kana decides at once, while Han characters are only remembered, because Korean and
// Japanese texts use them too. "漢字かな" sets han at its first character and returns japanese at the
// third; "漢字" alone runs to the end and returns chinese.
Script scriptOf (const juce::String& text)
{
    bool han = false;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = (juce::uint32) p.getAndAdvance();
        if ((c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F))
            return Script::korean;
        if (c >= 0x3040 && c <= 0x30FF)
            return Script::japanese;
        // Ideographs count here, and so do CJK punctuation and full-width forms.
        if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xFF00 && c <= 0xFFEF)
            || (c >= 0x3000 && c <= 0x303F))
            han = true;
    }
    return han ? Script::chinese : Script::latin;
}

juce::String notoFamily (Script script)
{
    switch (script)
    {
        case Script::korean:   return "Noto Sans CJK KR";
        case Script::japanese: return "Noto Sans CJK JP";
        case Script::chinese:  return "Noto Sans CJK SC";
        case Script::latin:    break;
    }
    return {};
}

juce::Font build (const FontOptions& options, const juce::String& face)
{
    // The style is free text, so its words are searched for: "Bold Oblique" sets both flags.
    const bool bold = options.style.containsIgnoreCase ("bold");
    const bool italic = options.style.containsIgnoreCase ("italic") || options.style.containsIgnoreCase ("oblique");
    const int flags = (bold ? juce::Font::bold : 0) | (italic ? juce::Font::italic : 0);

    // Faces JUCE cannot list itself (font collections) are handed over as typefaces, and so are
    // the faces it lists, read as its own typeface reads them without its walk of the whole
    // character map for every glyph (ListedFaces).
    const auto typeface = families().listedByJuce (face) ? ListedFaces::typefaceFor (face, FontOptions::styleName (flags))
                                                         : CollectionFaces::typefaceFor (face, bold);
    if (typeface != nullptr)
    {
        juce::Font font (typeface);
        // A font made from a typeface starts at JUCE's own default height, so the requested one
        // has to be set afterwards.
        font.setHeight (options.height);
        if (options.horizontalScale != 1.0f)
            font.setHorizontalScale (options.horizontalScale);
        return font;
    }

    // Without a typeface from either source, JUCE matches the name and flags itself.
    juce::Font font (face, options.height, flags);
    if (options.horizontalScale != 1.0f)
        font.setHorizontalScale (options.horizontalScale);
    return font;
}
} // namespace

// build() reads these names back into the same flags, so the words must stay ones it searches for.
// Flags other than bold and italic are dropped.
juce::String FontOptions::styleName (int styleFlags)
{
    const bool bold = (styleFlags & juce::Font::bold) != 0;
    const bool italic = (styleFlags & juce::Font::italic) != 0;
    if (bold && italic) return "Bold Italic";
    if (bold) return "Bold";
    if (italic) return "Italic";
    return "Regular";
}

bool FontPicker::isPictograph (juce::juce_wchar c)
{
    // An arrow such as U+2192 lies outside these ranges, so withDrawablePictographsOnly() keeps it
    // without asking the face.
    return (c >= 0x2600 && c <= 0x27BF) || (c >= 0x1F000 && c <= 0x1FAFF) || c == 0xFE0F;
}

bool FontPicker::readsAsMissingGlyph (juce::juce_wchar c)
{
    return c == 0x1F39A || c == 0x1F39B;
}

bool FontPicker::isInstalled (const juce::String& family)
{
    return family.isNotEmpty() && families().contains (family);
}

void FontPicker::setInstalledFamiliesForTesting (const juce::StringArray& list)
{
    auto& f = families();
    const std::lock_guard<std::mutex> guard (f.lock);
    // The scanned system list is left alone, so going back to it with an empty array costs no new
    // scan.
    f.overrideFamilies = list;
}

juce::String FontPicker::symbolFamily()
{
    return isInstalled (pictographFace) ? juce::String (pictographFace) : juce::String();
}

juce::String FontPicker::cjkFamilyForLanguage (int languageIndex)
{
    switch (languageIndex)
    {
        case koreanIndex:   return notoFamily (Script::korean);
        case japaneseIndex: return notoFamily (Script::japanese);
        case chineseIndex:  return notoFamily (Script::chinese);
        default:            return {};
    }
}

juce::String FontPicker::faceFor (const juce::String& requestedFamily, int languageIndex)
{
    // A CJK language needs a face with its glyphs, whatever family was asked for.
    const auto cjk = cjkFamilyForLanguage (languageIndex);
    if (cjk.isNotEmpty())
    {
        if (isInstalled (cjk))
            return cjk;
        if (! isPlaceholder (requestedFamily) && isInstalled (requestedFamily))
            return requestedFamily;
        return latinFallback;
    }

    if (! isPlaceholder (requestedFamily) && isInstalled (requestedFamily))
        return requestedFamily;

    // When the fallback is missing too, JUCE's default name is returned and JUCE picks the face.
    return isInstalled (latinFallback) ? juce::String (latinFallback) : juce::Font::getDefaultSansSerifFontName();
}

juce::String FontPicker::faceForText (const juce::String& requestedFamily, const juce::String& text)
{
    const auto script = scriptOf (text);
    if (script == Script::latin)
        return faceFor (requestedFamily, 0);

    const auto family = notoFamily (script);
    // Language 0 is passed on purpose: a CJK index would only ask again for the family just found
    // missing.
    return isInstalled (family) ? family : faceFor (requestedFamily, 0);
}

void makeFrameworkDefaultFaces()
{
    // Asking for the typeface makes JUCE create the face and keep it in its cache; the font around
    // it is thrown away.
    for (const auto flags : { juce::Font::plain, juce::Font::bold })
        juce::Font (juce::Font::getDefaultSansSerifFontName(), FontOptions().height, flags).getTypefacePtr();
    // Characters a face lacks (a line break) are measured in this one.
    juce::Font (juce::Font::getFallbackFontName(), juce::Font::getFallbackFontStyle(), FontOptions().height).getTypefacePtr();
}

juce::Font makeFont (const FontOptions& options, int languageIndex)
{
    return build (options, FontPicker::faceFor (options.name, languageIndex));
}

juce::Font makeFontForText (const FontOptions& options, const juce::String& text)
{
    return build (options, FontPicker::faceForText (options.name, text));
}

juce::Font makeSymbolFont (const FontOptions& options)
{
    const auto family = FontPicker::symbolFamily();
    return family.isNotEmpty() ? build (options, family) : makeFont (options);
}

juce::String withDrawablePictographsOnly (const juce::String& text)
{
    constexpr juce::juce_wchar variationSelector16 = 0xFE0F;
    const auto face = FontPicker::symbolFamily();
    // Any height will do: only whether the face has the glyph counts.
    const auto font = face.isNotEmpty() ? makeSymbolFont (FontOptions()) : juce::Font();
    const auto drawable = [&] (juce::juce_wchar c) {
        // With no pictograph face installed, each pictograph counts as undrawable and the default
        // font above is not used.
        if (face.isEmpty() || FontPicker::readsAsMissingGlyph (c))
            return false;
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        font.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
        // Glyph 0 is by convention the missing-glyph box of a font, so only a single glyph with a
        // higher index counts as drawn.
        return glyphs.size() == 1 && glyphs[0] > 0;
    };

    juce::String shown;
    bool spaceOfDropped = false;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // This test stands before the exchange below, so a selector between a dropped sign and its
        // space does not clear the flag. With an undrawable sign, "A ⚠️ B" loses sign, selector
        // and one space and becomes "A B".
        if (c == variationSelector16)
            continue;
        // The exchange clears the flag whatever the character is, so only a space directly after
        // the dropped sign goes; a second one stays.
        if (std::exchange (spaceOfDropped, false) && c == ' ')
            continue;
        if (FontPicker::isPictograph (c) && ! drawable (c))
        {
            spaceOfDropped = true;
            continue;
        }
        shown += juce::String::charToString (c);
    }
    return shown;
}
} // namespace quillmarsh
