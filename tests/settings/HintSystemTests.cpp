// Hover hints: the box's text layout, size and placement, the registry's show and hide rules
// inside a plug-in editor, lifetimes of controls and editors, and Korean text on screen.

#include "settings/GlobalSettings.h"
#include "settings/HintSystem.h"
#include "settings/LanguageManager.h"
#include "platform/FontPicker.h"

#include "helpers/BuildPaths.h"
#include "helpers/DisplayLock.h"
#include "helpers/EditorHarness.h"
#include "helpers/LogCapture.h"
#include "helpers/MessagePump.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <functional>
#include <new>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace hint_system_tests
{

using namespace quillmarsh::test;

namespace
{
// Ten pixels per character, so wrapping is easy to follow.
int tenPerCharacter (const juce::String& s)
{
    // length() counts characters, not UTF-8 bytes, so two Hangul syllables are 20 px wide, just
    // like two Latin letters.
    return s.length() * 10;
}

juce::String utf8 (const char* text)
{
    // JUCE's plain const char* constructor is meant for ASCII, so the encoding of the Korean,
    // Japanese and Chinese literals has to be stated.
    return juce::String::fromUTF8 (text);
}

// A processor with nothing to do, so that a plain editor can be built around it.
class IdleProcessor : public juce::AudioProcessor
{
public:
    using juce::AudioProcessor::processBlock;
    const juce::String getName() const override { return "Idle"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    // The tests build their editors directly around the processor, so this is not the way to get
    // one.
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// An editor with a fixed size and no controls of its own. Size matters here, because the expected
// box positions are worked out from the editor's width and height.
class TestEditor : public juce::AudioProcessorEditor
{
public:
    TestEditor (juce::AudioProcessor& p, int width, int height) : juce::AudioProcessorEditor (p)
    {
        setSize (width, height);
    }

    // A grey of 80 out of 255 has a brightness of about 0.31, well below the 0.6 above which the
    // Korean drawing test counts a pixel as text. A lighter background would upset that count.
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff505050)); }
};

// An editor that deletes whatever children it still has, the box included.
class ChildDeletingEditor : public TestEditor
{
public:
    using TestEditor::TestEditor;
    // Children must be heap objects that nobody else owns. A control made by addControl belongs to
    // the fixture and would be deleted twice.
    ~ChildDeletingEditor() override { deleteAllChildren(); }
};

class Control : public juce::Component
{
public:
    explicit Control (const juce::String& name) { setName (name); }
};

// Builds an event by hand that names the component as both the event's target and its origin, so
// the hint handlers can be called without a window or a real pointer. Position, pressure and the
// other pointer values play no part and stay at zero.
juce::MouseEvent eventFor (juce::Component& c)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &c, &c, now, {}, now, 1, false };
}

// The glyph indices that the installed face of a family gives the characters of a text,
// read with FreeType from the font files the framework also scans. Empty if no such face.
std::vector<unsigned int> glyphIndicesInInstalledFace (const juce::String& family, const juce::String& text)
{
    std::vector<unsigned int> indices;
    FT_Library library = nullptr;
    // Failure to start FreeType gives the same empty result as a face that is not installed;
    // callers check for that.
    if (FT_Init_FreeType (&library) != 0)
        return indices;

    // A cheap filter that avoids opening every font: for "Noto Sans CJK KR" only files starting
    // with "Noto" are opened. The family name inside the file decides the match. A family whose
    // file name starts differently is not found.
    const auto firstWord = family.upToFirstOccurrenceOf (" ", false, false);
    for (const auto& file : juce::File ("/usr/share/fonts").findChildFiles (juce::File::findFiles, true, "*.ttf;*.ttc;*.otf"))
    {
        if (! file.getFileName().startsWithIgnoreCase (firstWord) || ! indices.empty())
            continue;

        // A collection file holds several faces, so the index runs until a face matches, the
        // file's face count is reached or a face fails to open. A file with a single face ends
        // after index 0.
        for (FT_Long faceIndex = 0;; ++faceIndex)
        {
            FT_Face face = nullptr;
            if (FT_New_Face (library, file.getFullPathName().toRawUTF8(), faceIndex, &face) != 0)
                break;

            // Copied out because the face is released before the loop's end test needs the count.
            const auto faceCount = face->num_faces;
            const juce::String style (face->style_name);
            // Restricting the style keeps a bold or light face of the same family from answering
            // instead. One entry is added per character, and FreeType returns 0 for a character
            // the face lacks, so gaps show up as zeros and the list stays as long as the text.
            if (family == face->family_name && (style == "Regular" || style == "Book"))
                for (auto p = text.getCharPointer(); ! p.isEmpty();)
                    indices.push_back (FT_Get_Char_Index (face, (FT_ULong) p.getAndAdvance()));

            FT_Done_Face (face);
            if (! indices.empty() || faceIndex + 1 >= faceCount)
                break;
        }
    }

    FT_Done_FreeType (library);
    return indices;
}

// Registers and cleans up around each test: hints off, no box, no registration left.
class HoverHints : public ::testing::Test
{
protected:
    // The hint system is one object shared by the whole process, so this also catches a test that
    // left hints switched on. A failure here keeps the test body from running.
    void SetUp() override { ASSERT_FALSE (hints().isEnabled()) << "hints are off until a HINT button turns them on"; }

    // Runs after the body's local editors are gone but before the fixture's controls are
    // destroyed. Controls that a test has already deleted read as null through their safe pointers
    // and are skipped. Language 0 is restored because the settings, too, are shared with later
    // tests.
    void TearDown() override
    {
        hints().setEnabled (false);
        for (auto& c : registered)
            if (c != nullptr)
                HintSystem::removeHint (c.getComponent());
        hints().hideCurrentTooltip();
        GlobalSettings::getInstance().setGlobalLanguageIndex (0);
    }

    static HintSystem& hints() { return HintSystem::getInstance(); }

    // Creates a control that the fixture owns, adds it to the parent and registers its hint. The
    // control is a separate heap object, so the returned reference stays valid when the vector
    // grows. It outlives an editor local to the test body, which merely has it as a child.
    Control& addControl (juce::Component& parent, const juce::String& name, juce::Rectangle<int> bounds,
                         const juce::String& text)
    {
        auto& c = *controls.emplace_back (std::make_unique<Control> (name));
        c.setBounds (bounds);
        parent.addAndMakeVisible (c);
        HintSystem::addHint (&c, text);
        registered.emplace_back (&c);
        return c;
    }

    // Calls the registry's listener directly, so a test decides the exact order of enters and
    // exits, including orders that a real pointer would rarely produce.
    static void enter (juce::Component& c) { hints().mouseEnter (eventFor (c)); }
    static void exit (juce::Component& c) { hints().mouseExit (eventFor (c)); }

    LogCapture log; // keeps the hint log lines out of the test output
    IdleProcessor processor;
    std::vector<std::unique_ptr<Control>> controls;
    // Safe pointers rather than plain ones, because tests may delete a control before TearDown
    // gets to it.
    std::vector<juce::Component::SafePointer<juce::Component>> registered;
};
} // namespace

// The expected values follow from a gap of 8 px. First row: the control ends at x 160, so the box
// starts at 168, and its centre at y 530 less half of 100 gives 480. Second row: 900 - 8 - 300 =
// 592. Third row: 15 - 50 is above the top, so the box goes to 25 + 8 = 33. Last row: 460 + 200
// passes 600, so it goes to 540 - 8 - 200 = 332.
TEST (TooltipLayout, PlacementInTheFullLayout)
{
    struct Case
    {
        juce::Rectangle<int> control;
        juce::Point<int> box;
        juce::Point<int> expected;
    };
    const Case cases[] = {
        { { 100, 500, 60, 60 }, { 300, 100 }, { 168, 480 } }, // right of the control
        { { 900, 100, 60, 60 }, { 300, 100 }, { 592, 80 } },  // left: more room there
        { { 100, 5, 60, 20 }, { 300, 100 }, { 168, 33 } },    // centred y above the top: moved below
        { { 470, 540, 60, 40 }, { 600, 200 }, { 15, 332 } },  // left, clamped to 15, then moved above
    };

    for (const auto& c : cases)
    {
        const auto placed = TooltipLayout::placeBox (c.control, 1000, 600, c.box);
        EXPECT_EQ (placed.getPosition(), c.expected) << c.control.toString();
        EXPECT_EQ (placed.getWidth(), c.box.x);
        EXPECT_EQ (placed.getHeight(), c.box.y);
    }
}

// First row: the control ends at y 40, so the box starts at 48; centred on x 46 it would start at
// -104, hence the clamp to 15. Second row: 82 + 8 = 90 to the right, centred at 100 - 50 = 50.
// Third row: 100 px of editor leave a width of 80, and 110 + 8 gives 118.
TEST (TooltipLayout, PlacementInTheMiniLayout)
{
    struct Case
    {
        int editorWidth;
        juce::Rectangle<int> control;
        juce::Rectangle<int> expected;
    };
    const Case cases[] = {
        { 1000, { 10, 20, 72, 20 }, { 15, 48, 300, 100 } }, // near the top: below, clamped to 15
        { 1000, { 10, 90, 72, 20 }, { 90, 50, 300, 100 } }, // near the left edge with room: right
        { 100, { 10, 90, 72, 20 }, { 5, 118, 80, 100 } },   // narrow editor: shrunk, below, pulled left
    };

    // No layout is passed in: placeBox gets just the control, the editor's size and the box size,
    // here with a height of 180 where the full layout has 600.
    for (const auto& c : cases)
        EXPECT_EQ (TooltipLayout::placeBox (c.control, c.editorWidth, 180, { 300, 100 }), c.expected)
            << c.control.toString();
}

// Width is the widest line, at most 540, plus 60; height is the lines' height, at least 60, plus
// 20. So 30 px gives 90, 900 px gives 600, and two lines of 13 px still give 80 while five give
// 85.
TEST (TooltipLayout, BoxSizeFromTheWidestLineAndTheLineCount)
{
    struct Case
    {
        int widest, lines;
        juce::Point<int> expected;
    };
    const Case cases[] = {
        { 30, 1, { 90, 80 } },   // one line: at least 60 px of text height
        { 200, 5, { 260, 85 } }, // 5 × 13 + 20
        { 900, 2, { 600, 80 } }, // width limited to 540 + 60
        { 0, 0, { 60, 80 } },    // nothing to show: the smallest box
    };

    for (const auto& c : cases)
        EXPECT_EQ (TooltipLayout::boxSize (c.widest, c.lines, 13), c.expected) << c.widest << " " << c.lines;

    // Ties the literal 13 used in the rows above, and in the measuring test further down, to the
    // real measuring font. Changing that font's height means changing those numbers too.
    EXPECT_EQ (TooltipLayout::measuringLineHeight (TooltipLayout::measuringFontHeight), 13);
}

// Three dots are removed as a group, so four leave one behind. Runs of line breaks shrink to one,
// and leading and trailing ones vanish. A line with nothing but dots and spaces counts as blank,
// which makes the fourth text empty.
TEST (TooltipLayout, TextPreparation)
{
    const std::pair<const char*, const char*> cases[] = {
        { "Loading...", "Loading" },
        { "Wait....", "Wait." },
        { "\n\nA\n\n\n\nB\n\n", "A\nB" },
        { "  ... \n ... \n\n", "" },
        { "One\nTwo", "One\nTwo" },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (TooltipLayout::prepareText (text), expected) << text;
}

// With 10 px per character, "aa bb" is exactly 50 px and fits, since a line may be as wide as the
// limit. Languages 1 to 3 break between any two characters: at 25 px "가나" takes 20 and a third
// syllable would make 30. There a space is an ordinary character and can start a line. Languages 0
// and 4 break at spaces only.
TEST (TooltipLayout, WrappingByWordAndByCharacter)
{
    using TooltipLayout::WrapPurpose;
    struct Case
    {
        const char* text;
        int language;
        int limit;
        WrapPurpose purpose;
        juce::StringArray expected;
    };
    const Case cases[] = {
        { "aa bb cc dd", 0, 50, WrapPurpose::painting, { "aa bb", "cc dd" } },
        { "aa bbbbbbbbbbbbbbb cc", 0, 50, WrapPurpose::measuring, { "aa", "bbbbbbbbbbbbbbb", "cc" } },
        { "aa bbbbbbbbbbbbbbb cc", 0, 50, WrapPurpose::painting, { "aa", "bbbbbbbbbbbbbbb", "cc" } },
        { "a  b", 0, 100, WrapPurpose::painting, { "a  b" } }, // consecutive spaces are kept
        { "abcdefg", 0, 30, WrapPurpose::painting, { "abcdefg" } }, // a single word is never split
        { "가나다라마", 1, 25, WrapPurpose::painting, { utf8 ("가나"), utf8 ("다라"), utf8 ("마") } },
        { "あいう えお", 2, 30, WrapPurpose::measuring, { utf8 ("あいう"), utf8 (" えお") } },
        { "中文", 3, 5, WrapPurpose::painting, { utf8 ("中"), utf8 ("文") } }, // never an empty line
        { "Tres palabras aqui", 4, 130, WrapPurpose::painting, { "Tres palabras", "aqui" } },
    };

    // The width function is passed in, so these results do not depend on which fonts are
    // installed.
    for (const auto& c : cases)
        EXPECT_EQ (TooltipLayout::layOutLines (utf8 (c.text), c.language, c.limit, c.purpose, tenPerCharacter),
                   c.expected)
            << c.text;
}

// The limit of 10 px is one character wide, yet the 24 characters of the first line stay together:
// text with several paragraphs is not wrapped. Spaces at the end of a line are dropped, while the
// two inside "-  two" survive.
TEST (TooltipLayout, ParagraphsBecomeLinesThatNeverWrap)
{
    const auto lines = TooltipLayout::layOutLines ("TITLE: a long first line\n\n- one\n-  two  \n\n\nend...", 0, 10,
                                                   TooltipLayout::WrapPurpose::painting, tenPerCharacter);
    EXPECT_EQ (lines, (juce::StringArray { "TITLE: a long first line", "- one", "-  two", "end" }));
}

TEST (TooltipLayout, CjkLinesWithCodePointsBeyondUnicodeAreReplaced)
{
    // Unicode ends at 0x10FFFF, so this is the first value beyond it.
    const auto broken = "abc" + juce::String::charToString ((juce::juce_wchar) 0x110000);
    const auto notice = juce::String ("Text encoding error - please check language settings");
    // The same broken line is replaced for languages 1 to 3 and passed through unchanged for 0 and
    // 5; a valid Korean line stays as it is.
    const std::tuple<juce::String, int, juce::String> cases[] = {
        { broken, 1, notice }, { broken, 2, notice }, { broken, 3, notice },
        { broken, 0, broken }, { broken, 5, broken },
        { utf8 ("정상 텍스트"), 1, utf8 ("정상 텍스트") },
    };

    for (const auto& [line, language, expected] : cases)
        EXPECT_EQ (TooltipLayout::lineForDrawing (line, language), expected) << language;
}

TEST (TooltipLayout, MeasuredBoxFollowsTheMeasuredTextWidths)
{
    const auto font = quillmarsh::makeFont (quillmarsh::FontOptions (TooltipLayout::measuringFontHeight), 0);
    // Uses the same font height and language as the measuring code, so expected widths can be
    // computed here instead of being written down for one particular font.
    const auto width = [&font] (const juce::String& s) { return TooltipLayout::textWidth (font, s); };

    // No text and text that preparation empties both give the smallest box: 0 + 60 wide and 60 +
    // 20 high.
    EXPECT_EQ (HintSystem::measure ({}, 0), juce::Point<int> (60, 80));
    EXPECT_EQ (HintSystem::measure (" ...\n\n ... ", 0), juce::Point<int> (60, 80));
    EXPECT_EQ (HintSystem::measure ("Hint", 0), juce::Point<int> (width ("Hint") + 60, 80));

    const auto five = juce::String ("ONE: first\n\nsecond\n\nthird\n\nfourth\n\nfifth line is the widest");
    EXPECT_EQ (HintSystem::measure (five, 0), juce::Point<int> (width ("fifth line is the widest") + 60, 5 * 13 + 20));

    // The second paragraph matters: a lone paragraph would be wrapped at 350 px and could not
    // reach the width limit that this line tests.
    const auto wide = juce::String ("W: ") + juce::String::repeatedString ("wide ", 60) + "\n\nx";
    EXPECT_EQ (HintSystem::measure (wide, 0).x, 600);

    // One paragraph: measured at 350 px, drawn at 300 px, so it may take more lines when drawn.
    const auto paragraph = LanguageManager::getHintTexts (0).timespanControl.replace ("\n\n", " ");
    // Every remaining line break becomes a space, because wrapping applies to a single paragraph
    // only.
    const auto paragraphOnly = paragraph.replace ("\n", " ");
    const auto measured = TooltipLayout::layOutLines (paragraphOnly, 0, 350, TooltipLayout::WrapPurpose::measuring, width);
    const auto drawnFont = CustomTooltipComponent::paintFont (0);
    const auto drawn = TooltipLayout::layOutLines (paragraphOnly, 0, 300, TooltipLayout::WrapPurpose::painting,
                                                   [&] (const juce::String& s) { return TooltipLayout::textWidth (drawnFont, s); });
    for (const auto& line : measured)
        EXPECT_LE (width (line), 350) << line;
    EXPECT_GT (drawn.size(), measured.size());
    // The height comes from the lines as measured, not from the larger number drawn. Changing
    // either wrap width changes how the two relate.
    EXPECT_EQ (HintSystem::measure (paragraphOnly, 0).y, juce::jmax (measured.size() * 13, 60) + 20);
}

TEST_F (HoverHints, BoxAppearsOnlyWhileHintsAreOn)
{
    TestEditor editor (processor, 1000, 600);
    auto& knob = addControl (editor, "knob", { 100, 500, 60, 60 }, "KNOB: turns things");

    enter (knob);
    EXPECT_EQ (hints().getCurrentTooltip(), nullptr);

    hints().setEnabled (true);
    EXPECT_EQ (hints().getCurrentTooltip(), nullptr) << "switching on shows nothing until the next enter";

    enter (knob);
    auto* box = hints().getCurrentTooltip();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getParentComponent(), &editor);
    // JUCE draws children in order, so the last child lies on top of the controls.
    EXPECT_EQ (editor.getChildComponent (editor.getNumChildComponents() - 1), box) << "the editor's last child";
    EXPECT_TRUE (box->isVisible());
    EXPECT_EQ (box->text, "KNOB: turns things");
    // Both start as true, so the check fails if the call does not report that clicks are ignored.
    bool takesClicks = true, childrenTakeClicks = true;
    box->getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
    EXPECT_FALSE (takesClicks) << "the box must not take the mouse from the control it covers";

    const auto expectedSize = HintSystem::measure (box->text, 0);
    EXPECT_EQ (box->getBounds(), TooltipLayout::placeBox (knob.getBounds(), 1000, 600, expectedSize));

    hints().setEnabled (false);
    EXPECT_EQ (hints().getCurrentTooltip(), nullptr);
    // The box is gone by now. The pointer is merely compared with the editor's children, not
    // followed, and -1 means no match.
    EXPECT_EQ (editor.getIndexOfChildComponent (box), -1);
    EXPECT_EQ (hints().getCurrentComponent(), nullptr);
}

// Follows one box through a repeated enter, unrelated exits, a direct move and a final exit. The
// unregistered control shows that an exit counts only when it comes from the control whose hint is
// current.
TEST_F (HoverHints, EnterExitAndMovingBetweenControls)
{
    TestEditor editor (processor, 1000, 180);
    auto& a = addControl (editor, "a", { 10, 90, 72, 20 }, "A: first");
    auto& b = addControl (editor, "b", { 300, 20, 72, 20 }, "B: second");
    auto& plain = *controls.emplace_back (std::make_unique<Control> ("plain"));
    editor.addAndMakeVisible (plain);
    hints().setEnabled (true);

    enter (a);
    auto* boxA = hints().getCurrentTooltip();
    ASSERT_NE (boxA, nullptr);
    EXPECT_EQ (boxA->getBounds(), TooltipLayout::placeBox (a.getBounds(), 1000, 180, HintSystem::measure ("A: first", 0)));

    enter (a);
    EXPECT_EQ (hints().getCurrentTooltip(), boxA) << "entering again keeps the box";

    exit (b);
    exit (plain);
    EXPECT_EQ (hints().getCurrentTooltip(), boxA) << "exits of other components change nothing";

    // No exit from A comes first, so entering B has to take A's box away by itself.
    enter (b); // straight from A onto B
    ASSERT_NE (hints().getCurrentTooltip(), nullptr);
    EXPECT_EQ (hints().getCurrentTooltip()->text, "B: second");
    // The four are a, b, the plain control and a single box; a leftover box would make five.
    EXPECT_EQ (editor.getNumChildComponents(), 4) << "A's box is gone, B's is there";

    exit (b);
    EXPECT_EQ (hints().getCurrentTooltip(), nullptr);
    EXPECT_EQ (hints().getCurrentComponent(), nullptr);
}

TEST_F (HoverHints, UnregisteredChildrenAndControlsOutsideAnEditorShowNothing)
{
    TestEditor editor (processor, 1000, 600);
    auto& slider = addControl (editor, "slider", { 100, 100, 200, 60 }, "SLIDER: slides");
    Control textBox ("text box");
    slider.addAndMakeVisible (textBox);
    hints().setEnabled (true);

    // Being a child of a registered control is not enough; the text box would need a hint of its
    // own.
    enter (textBox);
    EXPECT_EQ (hints().getCurrentTooltip(), nullptr);

    juce::Component floatingPage;
    auto& floating = addControl (floatingPage, "floating", { 0, 0, 50, 20 }, "FLOATING: in a window of its own");
    enter (floating);
    EXPECT_EQ (hints().getCurrentTooltip(), nullptr);
    // The control still becomes the current one although no editor is found to hold a box. A
    // missing box therefore does not mean that no control is current.
    EXPECT_EQ (hints().getCurrentComponent(), &floating);
}

TEST_F (HoverHints, ReRegisteringChangesTheTextForTheNextBox)
{
    TestEditor editor (processor, 1000, 600);
    auto& knob = addControl (editor, "knob", { 100, 100, 60, 60 }, "OLD: text");
    hints().setEnabled (true);
    enter (knob);

    // A second registration of the same control replaces its text instead of adding another entry.
    HintSystem::addHint (&knob, "NEW: text");
    EXPECT_EQ (hints().getCurrentTooltip()->text, "OLD: text") << "a box on screen keeps its text";

    // Removing the hint of the control being hovered also takes its box down, so after
    // re-registering, a new enter is needed to show one.
    HintSystem::removeHint (&knob); // a language change: remove, then register again
    EXPECT_EQ (hints().getCurrentTooltip(), nullptr);
    EXPECT_FALSE (hints().hasHint (&knob));
    HintSystem::addHint (&knob, "NEU: Text");

    enter (knob);
    ASSERT_NE (hints().getCurrentTooltip(), nullptr);
    EXPECT_EQ (hints().getCurrentTooltip()->text, "NEU: Text");

    // Null is accepted and ignored by both calls.
    HintSystem::addHint (nullptr, "ignored");
    HintSystem::removeHint (nullptr);
}

// An empty text still counts as a registration: a box appears, at the 60 by 80 that boxSize gives
// for no lines.
TEST_F (HoverHints, EmptyTextShowsTheSmallestBox)
{
    TestEditor editor (processor, 1000, 600);
    auto& knob = addControl (editor, "knob", { 100, 100, 60, 60 }, {});
    hints().setEnabled (true);
    enter (knob);

    ASSERT_NE (hints().getCurrentTooltip(), nullptr);
    EXPECT_EQ (hints().getCurrentTooltip()->getWidth(), 60);
    EXPECT_EQ (hints().getCurrentTooltip()->getHeight(), 80);
}

TEST_F (HoverHints, DeletedControlLeavesItsBoxUntilTheNextHide)
{
    TestEditor editor (processor, 1000, 600);
    auto& other = addControl (editor, "other", { 500, 100, 60, 60 }, "OTHER: stays");
    // Owned by the test rather than made by addControl, so it can be deleted on its own while its
    // hint is still registered.
    auto doomed = std::make_unique<Control> ("doomed");
    doomed->setBounds (100, 100, 60, 60);
    editor.addAndMakeVisible (*doomed);
    HintSystem::addHint (doomed.get(), "DOOMED: goes");
    hints().setEnabled (true);
    enter (*doomed);
    auto* box = hints().getCurrentTooltip();
    ASSERT_NE (box, nullptr);

    doomed.reset();
    EXPECT_EQ (hints().getCurrentTooltip(), box) << "the box belongs to the editor, not the control";

    // Entering another control has to replace the orphaned box without using the control it was
    // made for.
    enter (other);
    ASSERT_NE (hints().getCurrentTooltip(), nullptr);
    EXPECT_EQ (hints().getCurrentTooltip()->text, "OTHER: stays");
}

TEST_F (HoverHints, ControlAtTheAddressOfADeletedOneDoesNotInheritItsText)
{
    TestEditor editor (processor, 1000, 600);
    // Building both controls in the same storage guarantees equal addresses, which ordinary
    // allocation would give only by chance. An entry recognised by address alone would then hand
    // the first control's text to the second.
    alignas (Control) unsigned char storage[sizeof (Control)];

    auto* first = new (storage) Control ("first");
    editor.addAndMakeVisible (first);
    HintSystem::addHint (first, "FIRST: registered");
    // Destroyed without removeHint, so the registration is left behind as it is when a control
    // simply goes away. The component's destructor also takes it out of the editor.
    first->~Control();

    auto* second = new (storage) Control ("second");
    editor.addAndMakeVisible (second);
    hints().setEnabled (true);
    enter (*second);

    EXPECT_EQ (hints().getCurrentTooltip(), nullptr);
    EXPECT_FALSE (hints().hasHint (second));
    // Built by placement new, so nothing else ends its life, and that has to happen while its
    // storage still exists.
    second->~Control();
}

TEST_F (HoverHints, BoxOutlivingItsEditorIsNeverTouchedThroughIt)
{
    auto editor = std::make_unique<TestEditor> (processor, 1000, 600);
    auto& knob = addControl (*editor, "knob", { 100, 100, 60, 60 }, "KNOB: one");
    hints().setEnabled (true);
    enter (knob);
    ASSERT_NE (hints().getCurrentTooltip(), nullptr);

    // A JUCE component lets go of its remaining children when destroyed but does not delete them,
    // so the box survives without a parent.
    editor.reset(); // detaches the box
    controls.clear();
    ASSERT_NE (hints().getCurrentTooltip(), nullptr);
    EXPECT_EQ (hints().getCurrentTooltip()->getParentComponent(), nullptr);
    hints().setEnabled (false); // deletes the detached box

    // An editor that deletes its children takes the box with it; the next hide must not delete it again.
    auto deleting = std::make_unique<ChildDeletingEditor> (processor, 1000, 600);
    // Allocated directly and kept out of the fixture's list, because the editor's destructor is
    // going to delete it.
    auto* knob2 = new Control ("knob2"); // owned by the editor
    knob2->setBounds (100, 100, 60, 60);
    deleting->addAndMakeVisible (knob2);
    HintSystem::addHint (knob2, "KNOB2: two");
    hints().setEnabled (true);
    enter (*knob2);
    ASSERT_NE (hints().getCurrentTooltip(), nullptr);

    deleting.reset();
    // The box was deleted along with the editor's other children. The hint system must notice this
    // by itself, since nobody called it.
    EXPECT_EQ (hints().getCurrentTooltip(), nullptr);
    hints().setEnabled (false);
}

TEST_F (HoverHints, MouseMovesOnAnOnScreenEditorShowAndHideTheBox)
{
    const auto& display = quillmarsh::test::XDisplayConnection::forThisProcess();
    ASSERT_TRUE (display.isOpen()) << display.failure();
    const quillmarsh::test::DisplayLock turn; // its window must not cover another test's while that one clicks

    TestEditor editor (processor, 1000, 600);
    auto& knob = addControl (editor, "knob", { 400, 250, 80, 80 }, "KNOB: hovered with the mouse");
    Control label ("value label");
    label.setBounds (10, 60, 40, 20);
    knob.addAndMakeVisible (label);
    // Gives the editor a real window, and with it the peer through which the moves below are sent.
    editor.addToDesktop (0);
    editor.setVisible (true);
    auto* peer = editor.getPeer();
    ASSERT_NE (peer, nullptr);
    hints().setEnabled (true);

    // Moves go through the window's own input handling, as the windowing system's events do.
    const auto moveTo = [&] (juce::Point<int> inEditor) {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inEditor.toFloat(), {},
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };

    moveTo ({ 10, 10 });
    EXPECT_EQ (hints().getCurrentTooltip(), nullptr);

    // The centre is at 40, 40 inside the knob. The label covers x 10 to 50 but starts at y 60, so
    // the pointer is on the knob itself.
    moveTo (knob.getBounds().getCentre());
    ASSERT_NE (hints().getCurrentTooltip(), nullptr) << "shown on the enter event itself";
    EXPECT_EQ (hints().getCurrentComponent(), &knob);

    // This is 20, 70 inside the knob and so within its label. For JUCE, moving onto a child
    // component is an exit from the parent.
    moveTo (knob.getBounds().getTopLeft() + juce::Point<int> (20, 70)); // onto the knob's own label
    EXPECT_EQ (hints().getCurrentTooltip(), nullptr) << "the knob's exit hides; the label has no hint";

    // A control as wide as the editor gets a box on top of itself; moving under the box
    // must keep it, not flicker it away and back.
    auto& strip = addControl (editor, "strip", { 10, 450, 980, 60 }, "STRIP: covered by its own box");
    moveTo (strip.getBounds().getCentre());
    auto* box = hints().getCurrentTooltip();
    ASSERT_NE (box, nullptr);
    const auto overlap = box->getBounds().getIntersection (strip.getBounds());
    // Without an overlap the next move would not pass under the box and the check would prove
    // nothing.
    ASSERT_FALSE (overlap.isEmpty());
    moveTo (overlap.getCentre());
    // Holds because the box does not take the mouse: the strip stays the component under the
    // pointer, so it gets no exit.
    EXPECT_EQ (hints().getCurrentTooltip(), box);
    EXPECT_EQ (hints().getCurrentComponent(), &strip);

    editor.removeFromDesktop();
}

TEST_F (HoverHints, KoreanHintIsDrawnWithRealGlyphs)
{
    const auto& display = quillmarsh::test::XDisplayConnection::forThisProcess();
    ASSERT_TRUE (display.isOpen()) << display.failure();
    const quillmarsh::test::DisplayLock turn; // its window must not cover another test's while that one clicks

    constexpr int korean = LanguageManager::Korean;
    // Set before the box is made and painted, so that it uses the Korean font.
    GlobalSettings::getInstance().setGlobalLanguageIndex (korean);
    const auto text = LanguageManager::getHintTexts (korean).attack;

    const auto font = CustomTooltipComponent::paintFont (korean);
    EXPECT_EQ (font.getTypefaceName(), quillmarsh::FontPicker::cjkFamilyForLanguage (korean));

    juce::String hangul;
    // Keeps the Hangul syllables, U+AC00 to U+D7A3, and drops spaces, digits and Latin letters,
    // which a font without Korean could also draw.
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (const auto c = p.getAndAdvance(); c >= 0xAC00 && c <= 0xD7A3)
            hangul += juce::String::charToString (c);
    ASSERT_GT (hangul.length(), 10);
    const auto indices = glyphIndicesInInstalledFace (font.getTypefaceName(), hangul);
    // Equal lengths mean that the face was found and answered for each syllable. An empty list
    // would let the loop below pass without checking anything.
    ASSERT_EQ ((int) indices.size(), hangul.length()) << "face not found among the installed fonts";
    for (size_t i = 0; i < indices.size(); ++i)
        EXPECT_NE (indices[i], 0u) << "missing glyph for character " << i;

    // The check can fail: a Latin face has no Hangul.
    const auto latin = glyphIndicesInInstalledFace (quillmarsh::FontPicker::latinFallback, hangul);
    ASSERT_FALSE (latin.empty());
    EXPECT_EQ (latin.front(), 0u);

    TestEditor editor (processor, 1000, 600);
    auto& knob = addControl (editor, "attack", { 100, 250, 80, 80 }, text);
    editor.addToDesktop (0);
    editor.setVisible (true);
    hints().setEnabled (true);
    enter (knob);
    auto* box = hints().getCurrentTooltip();
    ASSERT_NE (box, nullptr);

    // Takes in 10 px of the editor around the box on every side.
    const auto image = editor.createComponentSnapshot (box->getBounds().expanded (10), true, 1.0f);
    const auto outputDir = juce::File (build_paths::binaryDir()).getChildFile ("test-output");
    ASSERT_TRUE (outputDir.createDirectory());
    const auto png = outputDir.getChildFile ("hint-korean.png");
    // FileOutputStream continues at the end of an existing file, so an image from an earlier run
    // has to go first.
    png.deleteFile();
    {
        // The block closes the stream, so everything is written out before the file's size is
        // read.
        juce::FileOutputStream out (png);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }
    EXPECT_GT (png.getSize(), 0);

    // White text pixels inside the dark box.
    int textPixels = 0;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    // Starting 20 px in skips the 10 px of editor around the box and the outer 10 px of the box
    // itself, so a bright border does not count as text.
    for (int y = 20; y < image.getHeight() - 20; ++y)
        for (int x = 20; x < image.getWidth() - 20; ++x)
            textPixels += pixels.getPixelColour (x, y).getBrightness() > 0.6f ? 1 : 0;
    EXPECT_GT (textPixels, 100);

    EXPECT_TRUE (log.contains ("HintSystem: Global settings - Language: 1, Advanced: false"));
    editor.removeFromDesktop();
}

// A box repaints with everything under it, many times a second while it shows: the settings
// line is logged by its first paint and after a change of the settings, never per paint.
TEST_F (HoverHints, TheSettingsLineIsLoggedWhenItChangesNotPerPaint)
{
    // Large enough to tell the cases apart: a line per paint would give 40 lines in the first step
    // instead of one.
    constexpr int paintsPerStep = 40;
    auto& settings = GlobalSettings::getInstance();
    // The fixture restores the language but not this setting, so the test puts it back at the end.
    const bool advancedBefore = settings.advancedOnly;

    TestEditor editor (processor, 1000, 600);
    auto& knob = addControl (editor, "knob", { 100, 250, 80, 80 }, "KNOB: turns things");
    hints().setEnabled (true);
    enter (knob);
    ASSERT_NE (hints().getCurrentTooltip(), nullptr);

    const auto settingsLines = [this] {
        juce::StringArray found;
        for (const auto& line : log.lines())
            if (line.startsWith ("HintSystem: Global settings"))
                found.add (line);
        return found;
    };

    struct Step
    {
        const char* name;
        std::function<void()> change;
        const char* lastLine; // the newest settings line after the step's paints
        int lines;            // settings lines logged since the box first painted
    };
    // The counts run on from step to step. The last step changes two settings but adds one line,
    // from 3 to 4, because no paint happens between the two changes.
    const Step steps[] = {
        { "the box shows", [] {}, "HintSystem: Global settings - Language: 0, Advanced: false", 1 },
        { "nothing changes", [] {}, "HintSystem: Global settings - Language: 0, Advanced: false", 1 },
        { "the language changes", [&] { settings.setGlobalLanguageIndex (4); },
          "HintSystem: Global settings - Language: 4, Advanced: false", 2 },
        { "advanced only", [&] { settings.setGlobalAdvancedOnly (true); },
          "HintSystem: Global settings - Language: 4, Advanced: true", 3 },
        { "both back", [&] { settings.setGlobalLanguageIndex (0); settings.setGlobalAdvancedOnly (false); },
          "HintSystem: Global settings - Language: 0, Advanced: false", 4 },
    };

    log.clear();
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        step.change();
        // Fetched again after each change, so no pointer is held across a change of the settings.
        auto* box = hints().getCurrentTooltip();
        ASSERT_NE (box, nullptr);
        for (int i = 0; i < paintsPerStep; ++i)
        {
            juce::Image image (juce::Image::ARGB, box->getWidth(), box->getHeight(), true);
            juce::Graphics g (image);
            // Painting into an image calls the paint code directly, without a window or a message
            // loop, so the number of paints is exactly known.
            box->paintEntireComponent (g, true);
        }
        const auto lines = settingsLines();
        // Asserted first because the next check reads the last line, which has to exist.
        ASSERT_EQ (lines.size(), step.lines) << lines.joinIntoString (" | ").substring (0, 300);
        EXPECT_EQ (lines[lines.size() - 1], step.lastLine);
    }
    settings.setGlobalAdvancedOnly (advancedBefore);
}

// A real editor's start registers dozens of hints, and a language change all of them again:
// each logs one line for them, not one per hint.
TEST (HintLog, AnEditorsStartAndALanguageChangeLogOneLineEach)
{
    auto& settings = GlobalSettings::getInstance();
    const int languageBefore = settings.globalLanguageIndex;
    constexpr int fewestHintsOfAnEditor = 20;

    // Created before the editor, so the lines logged while it is being built are caught.
    LogCapture log;
    const auto hintLines = [&log] {
        juce::StringArray found;
        for (const auto& line : log.lines())
            if (line.startsWith ("HintSystem"))
                found.add (line);
        return found;
    };

    EditorHarness open;
    const auto started = hintLines();
    ASSERT_EQ (started.size(), 1) << started.size() << " lines, the first: " << started[0];
    EXPECT_TRUE (started[0].endsWith (" hints registered")) << started[0];
    // Reads the number that follows the prefix: "HintSystem: 34 hints registered" would give 34. A
    // single line that reported only a few hints would fail here.
    EXPECT_GT (started[0].fromFirstOccurrenceOf ("HintSystem: ", false, false).getIntValue(), fewestHintsOfAnEditor)
        << started[0];

    log.clear();
    // The next language, wrapping round after the last, so the index stays valid whichever one was
    // set before.
    settings.setGlobalLanguageIndex ((languageBefore + 1) % LanguageManager::numLanguages);
    EXPECT_EQ (hintLines().size(), 1) << hintLines().joinIntoString (" | ").substring (0, 500);
    settings.setGlobalLanguageIndex (languageBefore);
}

} // namespace hint_system_tests
