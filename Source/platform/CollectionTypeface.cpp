#include "platform/CollectionTypeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace quillmarsh
{
namespace
{
// One face of a collection file.
struct FaceLocation
{
    juce::File file;
    int index = 0;
    juce::String family, style;
};

// Lists every face of every font file once, from fontconfig's list: its caches already name each
// face, where reading the files with FreeType parsed each face's whole glyph table (about 100 ms
// for Debian's Noto CJK collections on an idle machine, twice that on a busy one, paid by the
// first editor of every process).
// The folders are fontconfig's, as the user's font settings have them (the system's, the
// user's ~/.fonts and $XDG_DATA_HOME/fonts included).
class FaceIndex
{
public:
    static FaceIndex& get()
    {
        static FaceIndex index;
        return index;
    }

    // A face of a collection file, of that family and weight (falling back to its regular face).
    const FaceLocation* findInCollection (const juce::String& family, bool bold) const
    {
        const FaceLocation* regular = nullptr;
        for (const auto& f : collectionFaces)
        {
            if (f.family != family)
                continue;
            const bool isBold = f.style.containsIgnoreCase ("bold");
            if (isBold == bold)
                return &f;
            if (! isBold && regular == nullptr)
                regular = &f;
        }
        return regular;
    }

    bool collectionHasFamily (const juce::String& family) const
    {
        return std::any_of (collectionFaces.begin(), collectionFaces.end(), [&] (const auto& f) { return f.family == family; });
    }

    // The single-face files that name the family among theirs (fontconfig lists each face under
    // every family name it carries), once each.
    std::vector<FaceLocation> singleFacesNaming (const juce::String& family) const
    {
        std::vector<FaceLocation> found;
        for (const auto& f : singleFaces)
            if (f.family == family
                && std::none_of (found.begin(), found.end(), [&] (const auto& g) { return g.file == f.file && g.index == f.index; }))
                found.push_back (f);
        return found;
    }

private:
    FaceIndex()
    {
        // A configuration of its own, freed once read: the process-wide one stays as the host
        // has it (set up or not), and fontconfig keeps part of that one allocated at exit.
        auto* config = FcInitLoadConfigAndFonts();
        if (config == nullptr)
            return;
        auto* pattern = FcPatternCreate();
        auto* properties = FcObjectSetBuild (FC_FILE, FC_INDEX, FC_FAMILY, FC_STYLE, nullptr);
        auto* list = pattern != nullptr && properties != nullptr ? FcFontList (config, pattern, properties) : nullptr;

        for (int i = 0; list != nullptr && i < list->nfont; ++i)
            addFace (list->fonts[i]);

        if (list != nullptr)
            FcFontSetDestroy (list);
        if (properties != nullptr)
            FcObjectSetDestroy (properties);
        if (pattern != nullptr)
            FcPatternDestroy (pattern);
        FcConfigDestroy (config);
    }

    void addFace (FcPattern* font)
    {
        FcChar8* path = nullptr;
        int index = 0;
        FcChar8* style = nullptr;
        if (FcPatternGetString (font, FC_FILE, 0, &path) != FcResultMatch
            || FcPatternGetInteger (font, FC_INDEX, 0, &index) != FcResultMatch)
            return;

        // An index above 0xffff names a named instance of a variable font; the face itself is
        // listed with its own index.
        const juce::File file (juce::String::fromUTF8 (reinterpret_cast<const char*> (path)));
        if (index < 0 || index > 0xffff)
            return;
        const bool collection = file.hasFileExtension ("ttc") || file.hasFileExtension ("otc");

        // The first style is the face's own name for it (the rest are translations).
        const auto styleName = FcPatternGetString (font, FC_STYLE, 0, &style) == FcResultMatch
                                   ? juce::String::fromUTF8 (reinterpret_cast<const char*> (style))
                                   : juce::String ("Regular");

        // A face may carry its family in several languages: it answers to each.
        FcChar8* family = nullptr;
        for (int n = 0; FcPatternGetString (font, FC_FAMILY, n, &family) == FcResultMatch; ++n)
            (collection ? collectionFaces : singleFaces)
                .push_back ({ file, index, juce::String::fromUTF8 (reinterpret_cast<const char*> (family)), styleName });
    }

    std::vector<FaceLocation> collectionFaces, singleFaces;
};

// The face JUCE's own typeface would read for a family and style among the faces it lists: it
// reads the font files of the folders in fonts.conf (TrueType, OpenType, Type 1 and PCF, only
// scalable faces) and names each by FreeType's family and style names; it takes the first face of
// the family in the style asked for, else in "Regular", else in any style, with the faces in the
// order below. The files are found here through fontconfig, and only those naming the family
// are read.
// Files that could not be opened at all are noted in unopened.
std::optional<FaceLocation> faceAsTheFrameworkFindsIt (const juce::String& family, const juce::String& style, bool& unopened)
{
    struct Known
    {
        FaceLocation location;
        bool sansSerif = false, monospaced = false;
    };
    // Faces in the "regular" styles come before the others of their family.
    const auto normalcy = [] (const juce::String& s) {
        if (s == "Regular")
            return 0;
        if (s == "Roman")
            return 1;
        if (s == "Book")
            return 2;
        if (s.containsIgnoreCase ("Bold"))
            return 3;
        if (s.containsIgnoreCase ("Italic"))
            return 4;
        return 5;
    };
    const auto isSansSerifName = [] (const juce::String& name) {
        for (const auto* word : { "Sans", "Verdana", "Arial", "Ubuntu" })
            if (name.containsIgnoreCase (word))
                return true;
        return false;
    };

    FT_Library library = nullptr;
    if (FT_Init_FreeType (&library) != 0)
        return std::nullopt;
    std::vector<Known> known;
    for (const auto& candidate : FaceIndex::get().singleFacesNaming (family))
    {
        if (! candidate.file.hasFileExtension ("ttf;pfb;pcf;otf"))
            continue;
        FT_Face face = nullptr;
        if (const auto error = FT_New_Face (library, candidate.file.getFullPathName().toRawUTF8(), candidate.index, &face); error != 0)
        {
            unopened = unopened || error == FT_Err_Cannot_Open_Resource;
            continue;
        }
        const auto name = juce::String::fromUTF8 (face->family_name != nullptr ? face->family_name : "");
        if ((face->face_flags & FT_FACE_FLAG_SCALABLE) != 0 && name == family)
            known.push_back ({ { candidate.file, candidate.index, name, juce::String::fromUTF8 (face->style_name != nullptr ? face->style_name : "") },
                               isSansSerifName (name),
                               (face->face_flags & FT_FACE_FLAG_FIXED_WIDTH) != 0 });
        FT_Done_Face (face);
    }
    FT_Done_FreeType (library);

    const auto order = [&] (const Known& k) {
        return std::make_tuple (normalcy (k.location.style), k.location.style, k.sansSerif, k.monospaced, k.location.index,
                                k.location.file.getFullPathName());
    };
    std::sort (known.begin(), known.end(), [&] (const Known& a, const Known& b) { return order (a) < order (b); });
    for (const auto& wanted : { style, juce::String ("Regular"), juce::String() })
        for (const auto& k : known)
            if (wanted.isEmpty() || k.location.style.equalsIgnoreCase (wanted))
                return k.location;
    return std::nullopt;
}

// The 'kern' table's whole bytes; nothing when they cannot be read.
std::optional<std::vector<FT_Byte>> kernTableOf (FT_Face face)
{
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table (face, TTAG_kern, 0, nullptr, &length) != 0)
        return std::nullopt;
    std::vector<FT_Byte> table (length);
    if (FT_Load_Sfnt_Table (face, TTAG_kern, 0, table.data(), &length) != 0)
        return std::nullopt;
    return table;
}

// A glyph's outline as a path one unit high, y pointing down, built as the framework's own
// typeface builds it, so that the two draw alike to the pixel: the points are scaled before the
// point halfway between two conic control points is taken, and a contour closes without a line
// back to its start. False for an outline whose cubic control points do not come in pairs.
bool pathAsTheFrameworkBuildsIt (const FT_Outline& outline, float scale, juce::Path& path)
{
    const auto at = [&] (int i) { return juce::Point<float> (scale * (float) outline.points[i].x, -scale * (float) outline.points[i].y); };
    const auto kind = [&] (int i) { return FT_CURVE_TAG (outline.tags[i]); };
    for (int c = 0, first = 0; c < outline.n_contours; first = outline.contours[c++] + 1)
    {
        const int last = outline.contours[c];
        // A contour that begins on a conic control point starts at its last point, or halfway
        // there when that is a control point too.
        auto start = at (first);
        if (kind (first) == FT_CURVE_TAG_CONIC)
            start = kind (last) == FT_CURVE_TAG_ON ? at (last) : (start + at (last)) * 0.5f;
        path.startNewSubPath (start);

        for (int p = first; p <= last; ++p)
        {
            const auto point = at (p);
            if (kind (p) == FT_CURVE_TAG_ON)
            {
                if (p != first)
                    path.lineTo (point);
            }
            else if (kind (p) == FT_CURVE_TAG_CONIC)
            {
                // To the next point on the curve, or halfway to the next control point.
                const int next = p == last ? first : p + 1;
                auto to = at (next);
                if (kind (next) == FT_CURVE_TAG_CONIC)
                    to = (point + to) * 0.5f;
                else
                    ++p;
                path.quadraticTo (point, to);
            }
            else if (kind (p) == FT_CURVE_TAG_CUBIC)
            {
                const int second = p + 1, end = p == last - 1 ? first : p + 2;
                if (p >= last || kind (second) != FT_CURVE_TAG_CUBIC || kind (end) != FT_CURVE_TAG_ON)
                    return false;
                path.cubicTo (point, at (second), at (end));
                p += 2;
            }
        }
        path.closeSubPath();
    }
    return true;
}

// A face read with FreeType from its file: glyph outlines are read as characters are first drawn.
// A face JUCE lists is read as the framework's own typeface reads it (asListed): the same paths,
// and each glyph read gets the kerning pairs it gives, with every other character of the face on
// its right. The framework's typeface walks the face's whole character map and asks FreeType for
// each character's pair to find them, for every glyph it reads (for DejaVu Sans some 6,000
// characters a glyph); this walks the map once and takes the pairs and their values from the
// face's 'kern' table, read once as FreeType reads it.
class FileTypeface final : public juce::CustomTypeface
{
public:
    // What the typeface is called: the family and style asked for.
    FileTypeface (const FaceLocation& location, const juce::String& calledName, const juce::String& calledStyle, bool asListed)
        : listed (asListed)
    {
        if (FT_Init_FreeType (&library) != 0)
            return;
        if (const auto error = FT_New_Face (library, location.file.getFullPathName().toRawUTF8(), location.index, &face); error != 0)
        {
            face = nullptr;
            unopened = error == FT_Err_Cannot_Open_Resource;
            return;
        }
        // As the framework does, a face without a Unicode map is read through its first map.
        if (FT_Select_Charmap (face, FT_ENCODING_UNICODE) != 0 && listed && face->num_charmaps > 0)
            FT_Set_Charmap (face, face->charmaps[0]);

        unitsPerHeight = (float) (face->ascender - face->descender);
        kerning = listed && FT_HAS_KERNING (face);
        if (kerning)
        {
            // A table that cannot be read leaves the face to the framework's typeface.
            const auto table = kernTableOf (face);
            if (! table)
            {
                unitsPerHeight = 0.0f;
                return;
            }
            kerningPairs = kerningPairsIn (table->data(), table->size());
        }
        setCharacteristics (calledName, calledStyle, (float) face->ascender / unitsPerHeight, L' ');
    }

    ~FileTypeface() override
    {
        if (face != nullptr)
            FT_Done_Face (face);
        if (library != nullptr)
            FT_Done_FreeType (library);
    }

    [[nodiscard]] bool isValid() const { return face != nullptr && unitsPerHeight > 0.0f; }
    // Whether its file could not be opened at all (as against read).
    [[nodiscard]] bool couldNotBeOpened() const { return unopened; }

    bool loadGlyphIfPossible (juce::juce_wchar character) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (face == nullptr)
            return false;

        const auto glyphIndex = FT_Get_Char_Index (face, (FT_ULong) character);
        if (glyphIndex == 0)
            return false;

        if (FT_Load_Glyph (face, glyphIndex, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING) != 0
            || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return false;

        const auto scale = 1.0f / unitsPerHeight;
        if (listed)
        {
            juce::Path path;
            if (! pathAsTheFrameworkBuildsIt (face->glyph->outline, scale, path))
                return false;
            addGlyph (character, path, (float) face->glyph->metrics.horiAdvance * scale);
            if (kerning)
                addKerningPairsOf (character, glyphIndex);
            return true;
        }

        PathBuilder builder { {}, scale };
        FT_Outline_Funcs funcs {};
        funcs.move_to = [] (const FT_Vector* to, void* user) { return static_cast<PathBuilder*> (user)->moveTo (to); };
        funcs.line_to = [] (const FT_Vector* to, void* user) { return static_cast<PathBuilder*> (user)->lineTo (to); };
        funcs.conic_to = [] (const FT_Vector* c, const FT_Vector* to, void* user) { return static_cast<PathBuilder*> (user)->conicTo (c, to); };
        funcs.cubic_to = [] (const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
            return static_cast<PathBuilder*> (user)->cubicTo (c1, c2, to);
        };
        if (FT_Outline_Decompose (&face->glyph->outline, &funcs, &builder) != 0)
            return false;
        builder.path.closeSubPath();

        addGlyph (character, builder.path, (float) face->glyph->metrics.horiAdvance / unitsPerHeight);
        return true;
    }

private:
    // Outline points in font units become a path one unit high, y pointing down.
    struct PathBuilder
    {
        juce::Path path;
        float scale;

        juce::Point<float> point (const FT_Vector* v) const { return { (float) v->x * scale, -(float) v->y * scale }; }
        int moveTo (const FT_Vector* to) { path.closeSubPath(); path.startNewSubPath (point (to)); return 0; }
        int lineTo (const FT_Vector* to) { path.lineTo (point (to)); return 0; }
        int conicTo (const FT_Vector* c, const FT_Vector* to) { path.quadraticTo (point (c), point (to)); return 0; }
        int cubicTo (const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to)
        {
            path.cubicTo (point (c1), point (c2), point (to));
            return 0;
        }
    };

    void addKerningPairsOf (juce::juce_wchar character, FT_UInt glyphIndex)
    {
        if (! characterMapRead)
        {
            // The characters of each glyph, in the map's order.
            FT_UInt glyph = 0;
            for (auto code = FT_Get_First_Char (face, &glyph); glyph != 0; code = FT_Get_Next_Char (face, code, &glyph))
                charactersOf[glyph].push_back ((juce::juce_wchar) code);
            characterMapRead = true;
        }

        // The table's glyph numbers have 16 bits.
        if (glyphIndex > 0xffff)
            return;
        const auto byLeft = [] (const KerningPair& pair, std::uint32_t left) { return (pair.glyphs >> 16) < left; };
        for (auto pair = std::lower_bound (kerningPairs.begin(), kerningPairs.end(), (std::uint32_t) glyphIndex, byLeft);
             pair != kerningPairs.end() && (pair->glyphs >> 16) == glyphIndex; ++pair)
            if (const auto right = charactersOf.find ((FT_UInt) (pair->glyphs & 0xffff)); right != charactersOf.end())
                for (const auto code : right->second)
                    addKerningPair (character, code, (float) pair->value / unitsPerHeight);
    }

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    float unitsPerHeight = 0.0f;
    const bool listed;
    bool kerning = false;
    bool unopened = false;
    bool characterMapRead = false;
    std::unordered_map<FT_UInt, std::vector<juce::juce_wchar>> charactersOf;
    std::vector<KerningPair> kerningPairs;
    std::mutex lock;
};

// One typeface object per face, shared by every font that uses it. The typefaces go when the
// framework shuts down (the last plug-in instance closed), not at the process's exit after the
// framework's own objects: its leak checks, run before, counted them as leaked. A later instance
// fills it again.
class TypefaceCache final : private juce::DeletedAtShutdown
{
public:
    ~TypefaceCache() override { clearSingletonInstance(); }

    std::map<std::pair<juce::String, bool>, juce::Typeface::Ptr> collectionTypefaces;
    std::map<std::pair<juce::String, juce::String>, juce::Typeface::Ptr> listedTypefaces;

    JUCE_DECLARE_SINGLETON (TypefaceCache, false)
};
JUCE_IMPLEMENT_SINGLETON (TypefaceCache)

// Held while the cache is read or filled.
std::mutex& cacheLock()
{
    static std::mutex lock;
    return lock;
}

juce::Typeface::Ptr validOrNull (FileTypeface* typeface)
{
    juce::Typeface::Ptr result (typeface);
    return typeface->isValid() ? result : nullptr;
}
} // namespace

bool CollectionFaces::hasFamily (const juce::String& family)
{
    return FaceIndex::get().collectionHasFamily (family);
}

juce::Typeface::Ptr CollectionFaces::typefaceFor (const juce::String& family, bool bold)
{
    const std::lock_guard<std::mutex> guard (cacheLock());
    auto& c = *TypefaceCache::getInstance();
    const auto key = std::make_pair (family, bold);
    if (const auto it = c.collectionTypefaces.find (key); it != c.collectionTypefaces.end())
        return it->second;

    juce::Typeface::Ptr result;
    if (const auto* location = FaceIndex::get().findInCollection (family, bold))
        result = validOrNull (new FileTypeface (*location, location->family, location->style, false));
    c.collectionTypefaces[key] = result;
    return result;
}

juce::Typeface::Ptr ListedFaces::typefaceFor (const juce::String& family, const juce::String& style)
{
    const std::lock_guard<std::mutex> guard (cacheLock());
    auto& c = *TypefaceCache::getInstance();
    const auto key = std::make_pair (family, style);
    if (const auto it = c.listedTypefaces.find (key); it != c.listedTypefaces.end())
        return it->second;

    juce::Typeface::Ptr result;
    bool unopened = false;
    if (const auto location = faceAsTheFrameworkFindsIt (family, style, unopened))
    {
        auto* typeface = new FileTypeface (*location, family, style, true);
        unopened = typeface->couldNotBeOpened();
        result = validOrNull (typeface);
    }
    if (result == nullptr && unopened)
    {
        // The framework's typeface would open the same file and crash on the face it could not
        // open: a face already open stands in (of the family where there is one), and the face
        // is sought again next time.
        for (const auto& [listedKey, open] : c.listedTypefaces)
            if (open != nullptr && (listedKey.first == family || result == nullptr))
                result = open;
        for (const auto& [collectionKey, open] : c.collectionTypefaces)
            if (open != nullptr && result == nullptr)
                result = open;
        return result != nullptr ? result : juce::Typeface::Ptr (new juce::CustomTypeface());
    }
    c.listedTypefaces[key] = result;
    return result;
}

juce::Typeface::Ptr ListedFaces::typefaceOfFile (const juce::File& file, int index, const juce::String& family, const juce::String& style)
{
    return validOrNull (new FileTypeface ({ file, index, family, style }, family, style, true));
}

std::vector<KerningPair> kerningPairsIn (const std::uint8_t* table, std::size_t size)
{
    // FreeType reads at most 32 subtables and stops at the first one of 14 bytes or less; each
    // ends at the table's end at the latest, and only a horizontal one of format 0 has pairs, as
    // many as fit in it. A pair's value is that of the first entry of a subtable listing it (in
    // a subtable whose pairs are in order, the entry its binary search meets), added up over the
    // subtables, or taken alone from one that overrides the ones before.
    constexpr std::size_t headerSize = 4, subtableHeaderSize = 6, pairsHeaderSize = 8, pairSize = 6;
    constexpr unsigned readSubtables = 32, horizontal = 1, orientationBits = 3, overrides = 8;
    if (size < headerSize)
        return {};
    const auto u16 = [table] (std::size_t at) { return (unsigned) ((table[at] << 8) | table[at + 1]); };
    const auto keyAt = [&] (std::size_t at) { return (std::uint32_t) (u16 (at) << 16 | u16 (at + 2)); };
    const auto valueAt = [&] (std::size_t at) { return (int) (std::int16_t) u16 (at + 4); };

    // Each subtable's own entry for each pair it lists, by pair, then subtable, then position.
    struct Entry
    {
        std::uint32_t glyphs;
        unsigned subtable;
        std::size_t position;
        int value;
    };
    std::vector<Entry> entries;
    std::vector<bool> overriding;
    std::size_t at = headerSize;
    for (unsigned n = 0, count = std::min (u16 (2), readSubtables); n < count && at + subtableHeaderSize <= size; ++n)
    {
        const std::size_t length = u16 (at + 2);
        const auto coverage = u16 (at + 4);
        overriding.push_back ((coverage & overrides) != 0);
        if (length <= subtableHeaderSize + pairsHeaderSize)
            break;
        const auto end = std::min (at + length, size), first = at + subtableHeaderSize + pairsHeaderSize;
        if ((coverage >> 8) == 0 && (coverage & orientationBits) == horizontal && first <= end)
        {
            const auto listed = std::min<std::size_t> (u16 (at + subtableHeaderSize), (end - first) / pairSize);
            bool ordered = listed > 0;
            for (std::size_t i = 1; i < listed && ordered; ++i)
                ordered = keyAt (first + i * pairSize) >= keyAt (first + (i - 1) * pairSize);
            for (std::size_t i = 0; i < listed; ++i)
            {
                const auto glyphs = keyAt (first + i * pairSize);
                if (! ordered)
                {
                    entries.push_back ({ glyphs, n, i, valueAt (first + i * pairSize) });
                    continue;
                }
                if (i > 0 && glyphs == keyAt (first + (i - 1) * pairSize))
                    continue;
                // The entry FreeType's binary search meets first.
                for (std::size_t low = 0, high = listed; low < high;)
                {
                    const auto middle = (low + high) / 2;
                    const auto key = keyAt (first + middle * pairSize);
                    if (key == glyphs)
                    {
                        entries.push_back ({ glyphs, n, i, valueAt (first + middle * pairSize) });
                        break;
                    }
                    if (key < glyphs)
                        low = middle + 1;
                    else
                        high = middle;
                }
            }
        }
        at = end;
    }

    std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b) {
        return std::tie (a.glyphs, a.subtable, a.position) < std::tie (b.glyphs, b.subtable, b.position);
    });
    std::vector<KerningPair> pairs;
    for (std::size_t e = 0; e < entries.size();)
    {
        KerningPair pair { entries[e].glyphs, 0 };
        for (; e < entries.size() && entries[e].glyphs == pair.glyphs; ++e)
            if (e == 0 || entries[e - 1].glyphs != pair.glyphs || entries[e - 1].subtable != entries[e].subtable)
                pair.value = overriding[entries[e].subtable] ? entries[e].value : pair.value + entries[e].value;
        if (pair.value != 0)
            pairs.push_back (pair);
    }
    return pairs;
}
} // namespace quillmarsh
