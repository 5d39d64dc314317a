// The preset box shows the current preset's whole name wherever the box can hold it, in the
// one form of the row, "Current: " and the name, a little smaller or narrower if need be; only
// a name too long for that goes without the lead-in, and only one too long for the box at its
// smallest text ends in an ellipsis.

#include "editor/PresetWorkflowFixture.h"

#include "helpers/GlyphRecorder.h"
#include "helpers/PixelProbe.h"

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace preset_box_text_tests
{

using namespace quillmarsh::test;

namespace
{
using PresetBox = PresetWorkflowTest;

const juce::String longName = "Extremely Long Ambient Pad For Strings";

TEST_F (PresetBox, ShowsTheWholeNameWhereverItFits)
{
    for (const auto& name : { juce::String::fromUTF8 ("킥 드럼 타이트"), juce::String::fromUTF8 ("ドラム ルーム"), longName })
        addListPreset (name, { { "threshold", "-30" } });
    auto& e = openEditor();

    struct Case
    {
        juce::String name;
        bool factory;
        bool whole; // the box can hold the whole name at its smallest text
        const char* picture;
    };
    const Case cases[] = {
        { "Kick Drum", true, true, "kick-drum" },
        { "Hi-Hat", true, true, "hi-hat" },
        { "Default", true, true, "default" },
        { "Electric Guitar", true, true, "electric-guitar" },
        { "Snare-ghostnote", true, true, "snare-ghostnote" },
        { juce::String::fromUTF8 ("킥 드럼 타이트"), false, true, "korean-name" },
        { juce::String::fromUTF8 ("ドラム ルーム"), false, true, "japanese-name" },
        { longName, false, false, "long-name" },
    };

    const auto smallestHeight = 15.0f * 0.75f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (c.factory)
            e.loadFactoryPreset (c.name);
        else
            e.loadUserPreset (c.name);
        pumpMessages (60);
        ASSERT_EQ (e.presetDropdown.getText(), "Current: " + c.name);

        juce::Image image;
        const auto drawn = paintNotingGlyphs (e.presetDropdown, image);
        const auto shown = drawn.text ("Current:" + c.name + juce::String::fromUTF8 ("…."));
        const auto name = c.name.removeCharacters (" ");
        ASSERT_FALSE (drawn.glyphs.empty());
        for (const auto& g : drawn.glyphs)
            EXPECT_GE (g.font.getHeight(), smallestHeight - 0.01f) << "no text smaller than the smallest";

        if (c.whole)
        {
            EXPECT_EQ (shown, "Current:" + name) << "drawn in another form than the row's";
        }
        else
        {
            // The beginning of the name, then the ellipsis; the lead-in makes no room for it.
            EXPECT_TRUE (shown.endsWith ("...") || shown.endsWith (juce::String::fromUTF8 ("…"))) << shown;
            const auto start = shown.trimCharactersAtEnd (juce::String::fromUTF8 (".…"));
            EXPECT_GE (start.length(), 8) << shown;
            EXPECT_TRUE (name.startsWith (start)) << shown;
        }

        // The picture with the bar around it, twice the size, as the user sees the box.
        const auto bar = e.presetDropdown.getBounds().expanded (40, 6).getIntersection (e.getLocalBounds());
        EXPECT_TRUE (writePng (e.createComponentSnapshot (bar, true, 2.0f), "real-use-2/preset-box-" + juce::String (c.picture) + ".png"));
    }
}
} // namespace

} // namespace preset_box_text_tests
