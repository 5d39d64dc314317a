#include "platform/CollectionTypeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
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

// Lists every face of every collection file once, from fontconfig's list: its caches already
// name each face, where reading the files with FreeType parsed each face's whole glyph table
// (about 100 ms for Debian's Noto CJK collections on an idle machine, twice that on a busy one,
// paid by the first editor of every process).
// The folders are fontconfig's, as the user's font settings have them (the system's, the
// user's ~/.fonts and $XDG_DATA_HOME/fonts included).
class CollectionIndex
{
public:
    static CollectionIndex& get()
    {
        static CollectionIndex index;
        return index;
    }

    const FaceLocation* find (const juce::String& family, bool bold) const
    {
        const FaceLocation* regular = nullptr;
        for (const auto& f : faces)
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

    bool hasFamily (const juce::String& family) const
    {
        return std::any_of (faces.begin(), faces.end(), [&] (const auto& f) { return f.family == family; });
    }

private:
    CollectionIndex()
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

        const juce::File file (juce::String::fromUTF8 (reinterpret_cast<const char*> (path)));
        // Only collections: JUCE lists single-face files itself. An index above 0xffff names a
        // named instance of a variable font; the face itself is listed with its own index.
        if (! (file.hasFileExtension ("ttc") || file.hasFileExtension ("otc")) || index < 0 || index > 0xffff)
            return;

        // The first style is the face's own name for it (the rest are translations).
        const auto styleName = FcPatternGetString (font, FC_STYLE, 0, &style) == FcResultMatch
                                   ? juce::String::fromUTF8 (reinterpret_cast<const char*> (style))
                                   : juce::String ("Regular");

        // A face may carry its family in several languages: it answers to each.
        FcChar8* family = nullptr;
        for (int n = 0; FcPatternGetString (font, FC_FAMILY, n, &family) == FcResultMatch; ++n)
            faces.push_back ({ file, index, juce::String::fromUTF8 (reinterpret_cast<const char*> (family)), styleName });
    }

    std::vector<FaceLocation> faces;
};

// A face of a collection: glyph outlines are read from the file as characters are first drawn.
class CollectionTypeface final : public juce::CustomTypeface
{
public:
    explicit CollectionTypeface (const FaceLocation& location)
    {
        if (FT_Init_FreeType (&library) != 0)
            return;
        if (FT_New_Face (library, location.file.getFullPathName().toRawUTF8(), location.index, &face) != 0)
        {
            face = nullptr;
            return;
        }
        FT_Select_Charmap (face, FT_ENCODING_UNICODE);

        unitsPerHeight = (float) (face->ascender - face->descender);
        setCharacteristics (location.family, location.style, (float) face->ascender / unitsPerHeight, L' ');
    }

    ~CollectionTypeface() override
    {
        if (face != nullptr)
            FT_Done_Face (face);
        if (library != nullptr)
            FT_Done_FreeType (library);
    }

    [[nodiscard]] bool isValid() const { return face != nullptr && unitsPerHeight > 0.0f; }

    bool loadGlyphIfPossible (juce::juce_wchar character) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (face == nullptr)
            return false;

        const auto glyphIndex = FT_Get_Char_Index (face, (FT_ULong) character);
        if (glyphIndex == 0)
            return false;

        if (FT_Load_Glyph (face, glyphIndex, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0
            || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return false;

        PathBuilder builder { {}, 1.0f / unitsPerHeight };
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

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    float unitsPerHeight = 0.0f;
    std::mutex lock;
};

// One typeface object per face, shared by every font that uses it.
struct TypefaceCache
{
    std::mutex lock;
    std::map<std::pair<juce::String, bool>, juce::Typeface::Ptr> typefaces;
};

TypefaceCache& cache()
{
    static TypefaceCache c;
    return c;
}
} // namespace

bool CollectionFaces::hasFamily (const juce::String& family)
{
    return CollectionIndex::get().hasFamily (family);
}

juce::Typeface::Ptr CollectionFaces::typefaceFor (const juce::String& family, bool bold)
{
    auto& c = cache();
    const std::lock_guard<std::mutex> guard (c.lock);
    const auto key = std::make_pair (family, bold);
    if (const auto it = c.typefaces.find (key); it != c.typefaces.end())
        return it->second;

    juce::Typeface::Ptr result;
    if (const auto* location = CollectionIndex::get().find (family, bold))
    {
        auto typeface = new CollectionTypeface (*location);
        result = typeface;
        if (! typeface->isValid())
            result = nullptr;
    }
    c.typefaces[key] = result;
    return result;
}
} // namespace quillmarsh
