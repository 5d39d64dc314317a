// Faces for every text: installed families only, CJK faces for CJK languages and texts.

#include "platform/FontPicker.h"

#include "helpers/FreeDescriptors.h"
#include "helpers/SharedHomeChildren.h"

#include <gtest/gtest.h>

#include <set>
#include <sys/resource.h>
#include <unistd.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace font_picker_tests
{

using quillmarsh::FontPicker;

namespace
{
struct InstalledFamilies
{
    explicit InstalledFamilies (const juce::StringArray& families) { FontPicker::setInstalledFamiliesForTesting (families); }
    ~InstalledFamilies() { FontPicker::setInstalledFamiliesForTesting ({}); }
};
} // namespace

TEST (FontPicker, FacesByLanguageAndAvailability)
{
    const InstalledFamilies installed ({ "DejaVu Sans", "Noto Sans CJK KR", "Noto Sans CJK JP", "Noto Sans CJK SC", "Nimbus Sans" });
    struct Case
    {
        const char* requested;
        int language;
        const char* face;
    };
    const Case cases[] = {
        { "", 0, "DejaVu Sans" },                    // default face
        { "Futura", 0, "DejaVu Sans" },              // not installed
        { "Nimbus Sans", 4, "Nimbus Sans" },         // installed Latin face is kept
        { "PingFang SC", 1, "Noto Sans CJK KR" },
        { "PingFang SC", 2, "Noto Sans CJK JP" },
        { "PingFang SC", 3, "Noto Sans CJK SC" },
        { "Nimbus Sans", 1, "Noto Sans CJK KR" },    // a Latin face has no Hangul
        { "", 9, "DejaVu Sans" },                    // unknown language index: Latin
    };
    for (const auto& c : cases)
        EXPECT_EQ (FontPicker::faceFor (c.requested, c.language), c.face) << c.requested << " " << c.language;
}

TEST (FontPicker, FacesByScriptOfTheText)
{
    const InstalledFamilies installed ({ "DejaVu Sans", "Noto Sans CJK KR", "Noto Sans CJK JP", "Noto Sans CJK SC" });
    EXPECT_EQ (FontPicker::faceForText ({}, "Threshold"), "DejaVu Sans");
    EXPECT_EQ (FontPicker::faceForText ({}, juce::String::fromUTF8 ("Español")), "DejaVu Sans");
    EXPECT_EQ (FontPicker::faceForText ({}, juce::String::fromUTF8 ("한국어")), "Noto Sans CJK KR");
    EXPECT_EQ (FontPicker::faceForText ({}, juce::String::fromUTF8 ("日本語のテキスト")), "Noto Sans CJK JP");
    EXPECT_EQ (FontPicker::faceForText ({}, juce::String::fromUTF8 ("中文")), "Noto Sans CJK SC");
}

TEST (FontPicker, MissingCjkFacesFallBackToALatinFace)
{
    const InstalledFamilies installed ({ "DejaVu Sans" });
    EXPECT_EQ (FontPicker::faceFor ("PingFang SC", 1), "DejaVu Sans");
    EXPECT_EQ (FontPicker::faceForText ({}, juce::String::fromUTF8 ("한국어")), "DejaVu Sans");
}

TEST (FontPicker, FontsCarryTheOptions)
{
    const auto font = quillmarsh::makeFont (quillmarsh::FontOptions (16.0f).bold().withHorizontalScale (0.75f));
    EXPECT_FLOAT_EQ (font.getHeight(), 16.0f);
    EXPECT_TRUE (font.isBold());
    EXPECT_FLOAT_EQ (font.getHorizontalScale(), 0.75f);

    // On this system the real families exist and draw real glyphs for Korean.
    const auto korean = quillmarsh::makeFont (quillmarsh::FontOptions ("PingFang SC", 12.0f, juce::Font::plain), 1);
    EXPECT_EQ (korean.getTypefaceName(), "Noto Sans CJK KR");
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    korean.getGlyphPositions (juce::String::fromUTF8 ("한"), glyphs, offsets);
    ASSERT_EQ (glyphs.size(), 1);
    EXPECT_NE (glyphs[0], 0);
}

// A process that has drawn text runs out of file descriptors, then makes the first font of a
// style it has not drawn yet (the title of a "Save Failed" box): the face cannot be opened, and
// the font falls back to one that draws instead of crashing the process.
TEST (FontPicker, OutOfFileDescriptorsANewFontFallsBack)
{
    quillmarsh::test::shared_home::Children child ("FontPickerChild.MakesAFontOutOfFileDescriptors", { "host" });
    ASSERT_TRUE (child.started);
    const auto output = child.finish().joinIntoString ("\n");
    EXPECT_TRUE (output.contains ("out of descriptors: yes")) << output;
    EXPECT_TRUE (output.contains ("drawn: yes")) << output;
}

// Runs only as a child of the test above.
TEST (FontPickerChild, MakesAFontOutOfFileDescriptors)
{
    if (quillmarsh::test::shared_home::homeOfChild().isEmpty())
        GTEST_SKIP() << "started by FontPicker.OutOfFileDescriptorsANewFontFallsBack";
    const auto text = juce::String ("Failed to save preset.");
    ASSERT_GT (quillmarsh::makeFont (quillmarsh::FontOptions (16.0f)).getStringWidthFloat (text), 0.0f);

    const auto ranOut = quillmarsh::test::runOutOfDescriptors();
    ASSERT_TRUE (ranOut.has_value());
    const bool outOfDescriptors = ranOut->outOfDescriptors;

    const auto title = quillmarsh::makeFont (quillmarsh::FontOptions (18.0f).bold());
    const bool drawn = title.getStringWidthFloat ("Save Failed") > 0.0f;
    std::printf ("out of descriptors: %s\ndrawn: %s\n", outOfDescriptors ? "yes" : "no", drawn ? "yes" : "no");
    std::fflush (stdout);
}

} // namespace font_picker_tests
