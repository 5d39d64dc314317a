// A font file in the user's fonts, read as the editor reads a face it draws text with: a 'kern'
// table in a small face (or, from its first bytes, a whole font file). The pairs the table kerns
// are each listed once, no more than the table holds, with the values FreeType gives them; a line
// of text is drawn. The run's memory and time limits catch a reader that grows faster than the file.

#include "FuzzSupport.h"

#include "helpers/FontTables.h"
#include "helpers/TemporaryHome.h"
#include "platform/CollectionTypeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

using namespace quillmarsh;

namespace
{
const std::u16string characters = u"AVTWoy.";
const juce::String line = "AVA To Wo y. AWAY";

// FreeType reads at most 32 subtables of at most 64 KB, each pair 6 bytes.
constexpr std::size_t mostPairs = 32 * (0xffff / 6);

bool isWholeFont (const std::string& bytes)
{
    return bytes.size() >= 4 && (bytes.compare (0, 4, std::string ("\0\1\0\0", 4)) == 0 || bytes.compare (0, 4, "OTTO") == 0
                                 || bytes.compare (0, 4, "true") == 0);
}

// Every pair of the small face's glyphs has the value FreeType gives it.
void checkValuesAreFreeTypes (const juce::File& file, const std::vector<KerningPair>& pairs)
{
    FT_Library library = nullptr;
    fuzz::check (FT_Init_FreeType (&library) == 0, "FreeType did not start");
    FT_Face face = nullptr;
    if (FT_New_Face (library, file.getFullPathName().toRawUTF8(), 0, &face) == 0)
    {
        for (FT_UInt left = 0; left <= characters.size(); ++left)
            for (FT_UInt right = 0; right <= characters.size(); ++right)
            {
                FT_Vector amount {};
                fuzz::check (FT_Get_Kerning (face, left, right, FT_KERNING_UNSCALED, &amount) == 0, "FreeType gave no kerning");
                const auto glyphs = (std::uint32_t) (left << 16 | right);
                const auto pair = std::lower_bound (pairs.begin(), pairs.end(), glyphs,
                                                    [] (const KerningPair& p, std::uint32_t g) { return p.glyphs < g; });
                const auto value = pair != pairs.end() && pair->glyphs == glyphs ? pair->value : 0;
                fuzz::check (amount.x == value, "a pair's value differs from FreeType's");
            }
        FT_Done_Face (face);
    }
    FT_Done_FreeType (library);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::initialise();
    const std::string input (reinterpret_cast<const char*> (data), size);
    const bool whole = isWholeFont (input);

    std::string kern = input;
    if (whole)
    {
        kern.clear();
        if (const auto font = test::font_tables::readFont (input))
            if (const auto table = font->tables.find ("kern"); table != font->tables.end())
                kern = table->second;
    }
    const auto pairs = kerningPairsIn (reinterpret_cast<const std::uint8_t*> (kern.data()), kern.size());
    fuzz::check (std::adjacent_find (pairs.begin(), pairs.end(), [] (const auto& a, const auto& b) { return a.glyphs >= b.glyphs; }) == pairs.end(),
                 "the pairs are not each listed once in order");
    fuzz::check (pairs.size() <= std::min (mostPairs, kern.size() / 6), "more pairs than the table holds");
    fuzz::check (std::none_of (pairs.begin(), pairs.end(), [] (const auto& p) { return p.value == 0; }), "a pair of value 0");

    const auto file = test::TemporaryHome::root().getChildFile ("fuzzed-face.ttf");
    fuzz::writeFile (file, whole ? input : test::font_tables::smallFont (characters, kern));
    if (! whole)
        checkValuesAreFreeTypes (file, pairs);

    if (const auto typeface = ListedFaces::typefaceOfFile (file, 0, "Fuzzed", "Regular"))
    {
        const juce::Font font (typeface);
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font.withHeight (24.0f), line, 0.0f, 0.0f);
        juce::Path outline;
        glyphs.createPath (outline);
    }
    return 0;
}
