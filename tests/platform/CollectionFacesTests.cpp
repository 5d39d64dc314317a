// Faces of font collections (.ttc, .otc): each face the collection files on this system hold is
// found by its family and weight, and its glyphs come from that face of that file. Faces JUCE
// lists itself are read as its own typeface reads them: the same face, glyphs, advances and
// kerning pairs.

#include "platform/CollectionTypeface.h"

#include "helpers/FontTables.h"
#include "helpers/TemporaryHome.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace collection_faces_tests
{

using quillmarsh::CollectionFaces;
using quillmarsh::ListedFaces;

namespace
{
// One face of a collection file as FreeType reads it from the file.
struct FileFace
{
    juce::String path;
    int index = 0;
    juce::String family, style;
};

std::vector<FileFace> facesInCollectionFiles (FT_Library library)
{
    std::vector<FileFace> found;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/usr/share/fonts"), true, "*.ttc;*.otc", juce::File::findFiles))
    {
        const auto path = entry.getFile().getFullPathName();
        FT_Face face = nullptr;
        if (FT_New_Face (library, path.toRawUTF8(), -1, &face) != 0)
            continue;
        const auto count = (int) face->num_faces;
        FT_Done_Face (face);
        for (int i = 0; i < count; ++i)
            if (FT_New_Face (library, path.toRawUTF8(), i, &face) == 0)
            {
                found.push_back ({ path, i, juce::String::fromUTF8 (face->family_name), juce::String::fromUTF8 (face->style_name) });
                FT_Done_Face (face);
            }
    }
    return found;
}

// Han characters whose shapes differ between the Japanese, Korean and Chinese faces of a
// collection, so that the outline tells which face of the file was read.
constexpr juce::juce_wchar regionalHan[] = { 0x9AA8, 0x76F4, 0x6B21, 0x7D20 };

// The outline's box in the typeface's units (one unit from descender to ascender, y down), as
// FreeType has it in the face at that index of the file; empty when the face lacks the character.
juce::Rectangle<float> boxInFile (FT_Library library, const FileFace& where, juce::juce_wchar c)
{
    FT_Face face = nullptr;
    if (FT_New_Face (library, where.path.toRawUTF8(), where.index, &face) != 0)
        return {};
    juce::Rectangle<float> box;
    FT_Select_Charmap (face, FT_ENCODING_UNICODE);
    const auto glyph = FT_Get_Char_Index (face, (FT_ULong) c);
    if (glyph != 0 && FT_Load_Glyph (face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) == 0)
    {
        FT_BBox b {};
        FT_Outline_Get_CBox (&face->glyph->outline, &b);
        const auto unit = (float) (face->ascender - face->descender);
        box = juce::Rectangle<float>::leftTopRightBottom ((float) b.xMin / unit, -(float) b.yMax / unit,
                                                           (float) b.xMax / unit, -(float) b.yMin / unit);
    }
    FT_Done_Face (face);
    return box;
}
} // namespace

TEST (CollectionFaces, EveryFaceOfTheCollectionFilesIsFoundWithItsOwnGlyphs)
{
    FT_Library library = nullptr;
    ASSERT_EQ (FT_Init_FreeType (&library), 0);
    const auto faces = facesInCollectionFiles (library);
    // Debian's Noto CJK collections are installed with the build's packages.
    ASSERT_GE (faces.size(), 10u) << "no font collections under /usr/share/fonts";

    for (const auto& where : faces)
    {
        SCOPED_TRACE ((where.path + " face " + juce::String (where.index) + ": " + where.family + " " + where.style).toStdString());
        const bool bold = where.style.containsIgnoreCase ("bold");
        EXPECT_TRUE (CollectionFaces::hasFamily (where.family));
        const auto typeface = CollectionFaces::typefaceFor (where.family, bold);
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), where.family);
        // A collection may hold one family in several weights; only Regular and Bold are asked for.
        if (! where.style.equalsIgnoreCase ("regular") && ! where.style.equalsIgnoreCase ("bold"))
            continue;
        EXPECT_EQ (typeface->getStyle(), where.style);
        for (const auto c : regionalHan)
        {
            juce::Path outline;
            typeface->getOutlineForGlyph ((int) c, outline);
            const auto expected = boxInFile (library, where, c);
            const auto got = outline.getBounds();
            EXPECT_NEAR (got.getX(), expected.getX(), 1.0e-4f) << "U+" << juce::String::toHexString ((int) c);
            EXPECT_NEAR (got.getY(), expected.getY(), 1.0e-4f) << "U+" << juce::String::toHexString ((int) c);
            EXPECT_NEAR (got.getRight(), expected.getRight(), 1.0e-4f) << "U+" << juce::String::toHexString ((int) c);
            EXPECT_NEAR (got.getBottom(), expected.getBottom(), 1.0e-4f) << "U+" << juce::String::toHexString ((int) c);
        }
    }
    FT_Done_FreeType (library);
}

TEST (CollectionFaces, FamiliesNoCollectionHoldsAreNotFound)
{
    EXPECT_FALSE (CollectionFaces::hasFamily ("Futura"));
    EXPECT_EQ (CollectionFaces::typefaceFor ("Futura", false), nullptr);
    // Families of single-face files are JUCE's to list.
    EXPECT_FALSE (CollectionFaces::hasFamily ("DejaVu Sans"));
}

namespace
{
// Every character of Latin-1 and Latin Extended-A that is drawn, and letters of the other
// languages' own alphabets in these faces.
juce::String latinCharacters()
{
    juce::String text;
    for (juce::juce_wchar c = 0x20; c < 0x180; ++c)
        if (c < 0x7f || c > 0x9f)
            text += juce::String::charToString (c);
    return text + juce::String (juce::CharPointer_UTF8 ("\xce\x91\xce\xa9\xd0\x96\xd1\x8f"));
}

// The typeface drawn into a picture: each character alone, then every pair beside each other.
juce::Image picture (const juce::Typeface::Ptr& typeface, const juce::String& text)
{
    juce::Image image (juce::Image::ARGB, 1400, 60, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    juce::Font font (typeface);
    font.setHeight (24.0f);
    g.setFont (font);
    g.drawText (text, image.getBounds(), juce::Justification::centredLeft, false);
    return image;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

TEST (ListedFaces, EachIsTheFaceJuceReadsWithItsGlyphsAdvancesAndKerning)
{
    struct Case
    {
        const char* family;
        int flags;
    };
    // DejaVu Sans has a kerning table and no face in the style "Regular" or "Italic" (its regular
    // face is "Book", its slanted ones "Oblique"); Symbola has no kerning table.
    const Case cases[] = {
        { "DejaVu Sans", juce::Font::plain },  { "DejaVu Sans", juce::Font::bold },
        { "DejaVu Sans", juce::Font::italic }, { "DejaVu Sans", juce::Font::bold | juce::Font::italic },
        { "DejaVu Sans Mono", juce::Font::plain }, { "DejaVu Serif", juce::Font::bold },
        { "Symbola", juce::Font::plain },
    };
    const auto text = latinCharacters();
    for (const auto& c : cases)
    {
        const juce::Font asked (c.family, 24.0f, c.flags);
        SCOPED_TRACE ((juce::String (c.family) + " " + asked.getTypefaceStyle()).toStdString());
        const auto theirs = juce::Typeface::createSystemTypefaceFor (asked);
        const auto ours = ListedFaces::typefaceFor (c.family, asked.getTypefaceStyle());
        ASSERT_NE (ours, nullptr);
        EXPECT_EQ (ours->getName(), theirs->getName());
        EXPECT_EQ (ours->getStyle(), theirs->getStyle());
        EXPECT_EQ (ours->getAscent(), theirs->getAscent());
        EXPECT_EQ (ours->getDescent(), theirs->getDescent());

        // Each character's outline and advance, then each pair's kerning, as JUCE's.
        int differing = 0;
        for (int i = 0; i < text.length(); ++i)
        {
            const auto left = juce::String::charToString (text[i]);
            juce::Path outline, juceOutline;
            ours->getOutlineForGlyph ((int) text[i], outline);
            theirs->getOutlineForGlyph ((int) text[i], juceOutline);
            EXPECT_TRUE (outline == juceOutline) << "U+" << juce::String::toHexString ((int) text[i]) << ": " << outline.toString()
                                                 << "\nJUCE's: " << juceOutline.toString();
            ASSERT_EQ (ours->getStringWidth (left), theirs->getStringWidth (left)) << "U+" << juce::String::toHexString ((int) text[i]);
            for (int j = 0; j < text.length(); ++j)
            {
                const auto pair = left + juce::String::charToString (text[j]);
                if (ours->getStringWidth (pair) != theirs->getStringWidth (pair) && ++differing <= 5)
                    ADD_FAILURE() << "the pair " << pair << " is " << ours->getStringWidth (pair) << " wide, JUCE's "
                                  << theirs->getStringWidth (pair);
            }
        }
        EXPECT_EQ (differing, 0);
        EXPECT_TRUE (samePixels (picture (ours, text.substring (0, 60)), picture (theirs, text.substring (0, 60))));
        EXPECT_TRUE (samePixels (picture (ours, "AVA To Ty Wo Yo LT P. F, r. \"A\" 'Y' f' AW"), picture (theirs, "AVA To Ty Wo Yo LT P. F, r. \"A\" 'Y' f' AW")));
    }
    EXPECT_EQ (ListedFaces::typefaceFor ("Futura", "Regular"), nullptr);
}

// A face's kerning table is read where FreeType reads it, and no further: in small faces with
// tables FreeType reads only in part, the pairs are those of JUCE's own typeface of the same file,
// each listed once and no more than the table holds.
TEST (ListedFaces, KerningTablesAreReadAsFarAsFreeTypeReadsThem)
{
    namespace ft = quillmarsh::test::font_tables;
    const std::u16string characters = u"AVTWoy.";
    const std::vector<ft::KernPair> pairs { { 1, 2, -80 }, { 2, 1, -80 }, { 3, 5, -60 }, { 4, 5, -40 }, { 1, 4, -70 }, { 6, 1, 30 } };
    const std::vector<ft::KernPair> more { { 7, 3, -25 }, { 5, 6, 15 }, { 2, 7, -35 } };
    // 6-byte subtables that overlap, each counting 65,535 pairs that run to the table's end.
    std::string overlapping;
    for (int i = 0; i < 8000; ++i)
        overlapping += std::string ("\xff\xff\x00\x06\x00\x01", 6);
    std::vector<std::string> many;
    for (unsigned i = 0; i < 40; ++i)
        many.push_back (ft::kernSubtable ({ { 1 + i % 7, 1 + (i * 3) % 7, -10 - (int) i } }));

    struct Case
    {
        const char* name;
        std::string table;
    };
    const Case cases[] = {
        { "one subtable", ft::kernTable ({ ft::kernSubtable (pairs) }) },
        { "overlapping short subtables after it", ft::kernTable ({ ft::kernSubtable (pairs) + overlapping }, 0xffff) },
        { "a subtable of 14 bytes ends the table", ft::kernTable ({ ft::kernSubtable (pairs), ft::kernSubtable ({}), ft::kernSubtable (more) }) },
        { "40 subtables", ft::kernTable (many) },
        { "vertical, cross-stream, format 2 and overriding ones", ft::kernTable ({ ft::kernSubtable (more, 0x0000), ft::kernSubtable (more, 0x0005),
                                                                                 ft::kernSubtable (more, 0x0201), ft::kernSubtable (pairs),
                                                                                 ft::kernSubtable (more, 0x0009) }) },
        { "a count beyond the subtable's length", ft::kernTable ({ ft::kernSubtable (pairs, 0x0001, 0xffff), ft::kernSubtable (more) }) },
        { "repeated pairs of other values, out of order", ft::kernTable ({ ft::kernSubtable ({ pairs[3], pairs[0], { 4, 5, -10 }, pairs[1], { 1, 2, 40 } }) }) },
        { "repeated pairs of other values, in order", ft::kernTable ({ ft::kernSubtable ({ { 1, 2, -80 }, { 1, 2, -20 }, { 1, 2, -50 }, { 1, 2, 10 },
                                                                                         { 1, 4, -70 }, { 2, 1, -80 }, { 2, 1, 60 }, { 3, 5, -60 } }),
                                                                      ft::kernSubtable ({ { 1, 2, 20 }, { 3, 5, 60 } }) }) },
        { "cut short after two pairs", ft::kernTable ({ ft::kernSubtable (pairs) }).substr (0, 30) },
    };
    const auto text = juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (characters.c_str())));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto read = quillmarsh::kerningPairsIn (reinterpret_cast<const std::uint8_t*> (c.table.data()), c.table.size());
        EXPECT_TRUE (std::adjacent_find (read.begin(), read.end(), [] (const auto& a, const auto& b) { return a.glyphs >= b.glyphs; })
                     == read.end());
        EXPECT_LE (read.size(), c.table.size() / 6);

        const auto bytes = ft::smallFont (characters, c.table);
        const auto file = quillmarsh::test::TemporaryHome::root().getChildFile ("small-face.ttf");
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        const auto ours = ListedFaces::typefaceOfFile (file, 0, "Small", "Regular");
        const auto theirs = juce::Typeface::createSystemTypefaceFor (bytes.data(), bytes.size());
        ASSERT_NE (ours, nullptr);
        int kerned = 0;
        for (int i = 0; i < text.length(); ++i)
            for (int j = 0; j < text.length(); ++j)
            {
                const auto pair = juce::String::charToString (text[i]) + juce::String::charToString (text[j]);
                EXPECT_EQ (ours->getStringWidth (pair), theirs->getStringWidth (pair)) << pair;
                kerned += ours->getStringWidth (pair) != ours->getStringWidth (pair.substring (0, 1)) + ours->getStringWidth (pair.substring (1));
            }
        EXPECT_GT (kerned, 0);
    }
}

} // namespace collection_faces_tests
