// The ticker's text and the ticker label: standing and scrolling, the wrap at the left edge,
// drawing only what is in view, and its picture.

#include "editor/ScrollingMessageLabel.h"
#include "notices/NoticeTicker.h"
#include "platform/FontPicker.h"

#include "helpers/BuildPaths.h"
#include "helpers/PixelProbe.h"

#include <gtest/gtest.h>

#include <optional>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace notice_ticker_tests
{

using namespace quillmarsh::notices;
using namespace quillmarsh::test;

namespace
{
// Content defaults to empty, so a one-argument notice stands for a message that has a title alone.
ServerMessage notice (const char* title, const char* content = "")
{
    ServerMessage m;
    m.title = title;
    m.content = content;
    return m;
}

// Shared by the label and the reference drawing, so that a comparison of their pixels shows
// differences in the glyphs and not in the background.
const juce::Colour tickerBackground { 0xff2a2a2a };

// A ticker set up as the editor sets it up.
void styleLikeTheEditor (ScrollingMessageLabel& ticker, int width)
{
    ticker.setColour (juce::Label::backgroundColourId, tickerBackground);
    ticker.setColour (juce::Label::textColourId, juce::Colours::white);
    ticker.setFont (juce::Font (10.0f, juce::Font::bold));
    ticker.setJustificationType (juce::Justification::centredLeft);
    // The width decides where a scrolling text enters, so a test calls this before
    // showMessageText; at width 0 the text would start at offset 0.
    ticker.setSize (width, 20);
}

// A text whose width in the ticker's font is at least the given number of pixels.
juce::String textWiderThan (ScrollingMessageLabel& ticker, int pixels)
{
    juce::String text = "[Server] ";
    int n = 1;
    ticker.messageText = text;
    // The loop goes on while the width equals the limit, so the result is strictly wider. That
    // matters because a text that exactly fits stands still. The ticker is left holding the text,
    // but its scroll offset is not set here; callers pass the result to showMessageText for that.
    while (ticker.getMessageTextWidth() <= pixels)
    {
        text << "Notice " << n++ << " | ";
        ticker.messageText = text;
    }
    return text;
}

// Pixels that are glyph in one image and background in the other (not antialiasing shades).
int clearlyDifferingPixels (const juce::Image& a, const juce::Image& b)
{
    int n = 0;
    // White on the ticker's background differs by about 0.84 in brightness (1.0 against 42/255)
    // and counts. A half-covered edge pixel lies near 0.58, about 0.42 from either, and does not.
    // The second image is read over the size of the first, so both need the same size.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            n += std::abs (a.getPixelAt (x, y).getBrightness() - b.getPixelAt (x, y).getBrightness()) > 0.5f ? 1 : 0;
    return n;
}
} // namespace

TEST (NoticeTickerText, JoinsTitlesAndContentThatAddsSomething)
{
    const struct
    {
        // The rows show the rules: content that equals the title or begins with it is dropped,
        // while content that mentions it later in other capitals is kept. A message without a
        // title is left out together with its separator, so a list of nothing else gives an empty
        // string without the prefix.
        std::vector<ServerMessage> list;
        const char* expected;
    } cases[] = {
        { { notice ("Hello", "World"), notice ("Sale") }, "[Server] Hello: World | [Server] Sale" },
        { { notice ("Update", "Update") }, "[Server] Update" },
        { { notice ("Beta", "Beta ends soon") }, "[Server] Beta" },
        { { notice ("Beta", "The BETA ends") }, "[Server] Beta: The BETA ends" },
        { { notice ("", "Orphan content"), notice ("Kept") }, "[Server] Kept" },
        { { notice ("", "Only content") }, "" },
        { {}, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (buildTickerText (c.list), c.expected);
}

TEST (NoticeTickerScroll, StepsLeftAndWrapsToTheRightEdge)
{
    const struct
    {
        float offset;
        int textWidth, labelWidth;
        // No value means that the text stands still and the caller keeps its present offset, which
        // differs from a returned offset of 0.
        std::optional<float> expected;
    } cases[] = {
        { 200.0f, 300, 200, 199.0f },   // just entered at the right edge
        { -299.0f, 300, 200, -300.0f }, // right end exactly at x = 0: still on screen
        { -300.0f, 300, 200, 200.0f },  // would reach -301: back to the right edge
        { 37.0f, 150, 200, std::nullopt }, // fits: stands still
        { 5.0f, 200, 200, std::nullopt },  // exactly fits
        { 0.0f, 300, 0, -1.0f },        // not laid out yet: scrolls from the left edge
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.offset) + " " + juce::String (c.textWidth) + " in " + juce::String (c.labelWidth));
        // Exact float comparison works because the offsets are whole numbers and the step is 1.
        // The wrap depends on the right end after the step: -299 - 1 + 300 is 0 and stays, -300 -
        // 1 + 300 is -1 and returns the label width, 200.
        EXPECT_EQ (ScrollingMessageLabel::nextScrollOffset (c.offset, 1.0f, c.textWidth, c.labelWidth), c.expected);
    }
}

TEST (NoticeTickerLabel, EntersAtTheRightEdgeAndStandsWhenItFits)
{
    ScrollingMessageLabel ticker;
    EXPECT_EQ (ticker.getText(), "");
    EXPECT_EQ (ticker.scrollOffset, 0.0f);
    EXPECT_EQ (ticker.scrollSpeed, 1.0f);

    // The label has no size yet, and the entry offset is the label's width, here 0.
    ticker.showMessageText ("[Server] Early");
    EXPECT_EQ (ticker.scrollOffset, 0.0f) << "width 0: starts at the left edge";

    styleLikeTheEditor (ticker, 200);
    ticker.showMessageText (textWiderThan (ticker, 300));
    EXPECT_EQ (ticker.scrollOffset, 200.0f);
    ticker.advanceScroll();
    EXPECT_EQ (ticker.scrollOffset, 199.0f);

    ticker.showMessageText ("[Server] Short");
    // An arbitrary mark: had advanceScroll moved the short text, the offset would no longer be 42.
    ticker.scrollOffset = 42.0f;
    ticker.advanceScroll();
    EXPECT_EQ (ticker.scrollOffset, 42.0f);
    EXPECT_EQ (ticker.getText(), "") << "the base label's own text stays empty";
}

TEST (NoticeTickerLabel, MeasuresTheTextAgainWhenTextOrFontChange)
{
    ScrollingMessageLabel ticker;
    styleLikeTheEditor (ticker, 200);
    ticker.messageText = "[Server] Hello";
    const auto small = ticker.getMessageTextWidth();
    // The field is changed in place, without showMessageText, so the measured width has to follow
    // the text itself and not a call that announces a change.
    ticker.messageText << " and more";
    EXPECT_GT (ticker.getMessageTextWidth(), small);

    const auto before = ticker.getMessageTextWidth();
    // Now the text stays the same and the font alone changes, so a width remembered by text alone
    // would fail here.
    ticker.setFont (juce::Font (20.0f, juce::Font::bold));
    EXPECT_GT (ticker.getMessageTextWidth(), before);
}

TEST (NoticeTickerLabel, DrawsAtTheTruncatedOffset)
{
    ScrollingMessageLabel ticker;
    styleLikeTheEditor (ticker, 200);
    ticker.showMessageText (textWiderThan (ticker, 400));

    // Sets the offset and renders at once, so the two calls inside one comparison may be evaluated
    // in either order.
    const auto at = [&] (float offset)
    {
        ticker.scrollOffset = offset;
        return renderComponent (ticker);
    };

    // Truncation goes toward zero: -10.7 draws at -10, where rounding or flooring would draw at
    // -11. The check against -11 also proves that a shift of one pixel is visible in these images.
    EXPECT_TRUE (sameImages (at (-10.7f), at (-10.0f)));
    EXPECT_FALSE (sameImages (at (-10.7f), at (-11.0f)));
}

TEST (NoticeTickerLabel, DrawsTheVisiblePartOfALongTextAsTheWholeLineWould)
{
    ScrollingMessageLabel ticker;
    styleLikeTheEditor (ticker, 300);
    ticker.showMessageText (textWiderThan (ticker, 20000));
    const auto font = ticker.getFont();

    // The offsets cover the text just outside the right edge, its start inside the label, a
    // stretch from its middle, and its end flush with the right edge. For a text 20100 wide the
    // last one is 300 - 20100 = -19800.
    for (const float offset : { 300.0f, 120.0f, -5000.4f, (float) (300 - ticker.getMessageTextWidth()) })
    {
        SCOPED_TRACE (offset);
        ticker.scrollOffset = offset;
        const auto drawn = renderComponent (ticker);
        const auto wholeLineAt = [&] (float x)
        {
            return renderWith (300, 20, [&] (juce::Graphics& g)
            {
                g.fillAll (tickerBackground);
                g.setColour (juce::Colours::white);
                g.setFont (quillmarsh::makeFontForText (quillmarsh::FontOptions (font.getTypefaceName(), font.getHeight(),
                                                                                    font.getStyleFlags()),
                                                        ticker.messageText));
                // drawText cuts off what does not fit its rectangle, so two spare pixels leave
                // room for rounding in the measured width.
                g.drawText (ticker.messageText, juce::Rectangle<float> (x, 0.0f, (float) ticker.getMessageTextWidth() + 2.0f, 20.0f),
                            juce::Justification::centredLeft, false);
            });
        };

        // Far along the line, the whole-line layout's own rounding drifts by a fraction of a
        // pixel: compare with it at the nearest of a few sub-pixel shifts.
        int fewest = std::numeric_limits<int>::max();
        // Nine shifts in quarter pixels, which floats hold exactly, so the loop does reach 1.0.
        // The offset is truncated first, as the label does it: -5000.4 is compared from -5001 to
        // -4999.
        for (float shift = -1.0f; shift <= 1.0f; shift += 0.25f)
            fewest = juce::jmin (fewest, clearlyDifferingPixels (drawn, wholeLineAt ((float) (int) offset + shift)));
        EXPECT_LT (fewest, 20);
    }
}

TEST (NoticeTickerLabel, DrawsSignsAndEmojiInThePictographFace)
{
    if (! quillmarsh::FontPicker::isInstalled (quillmarsh::FontPicker::pictographFace))
        GTEST_SKIP() << "no pictograph face installed";

    ScrollingMessageLabel ticker;
    styleLikeTheEditor (ticker, 300);
    ticker.showMessageText ("[Server] " + juce::String::fromUTF8 ("\xf0\x9f\x8e\x89\xef\xb8\x8f") + " Sale");
    const auto withSign = renderComponent (ticker);
    // Both spaces around the sign are kept, so the sign is all that the two texts differ in.
    ticker.showMessageText ("[Server]  Sale");
    const auto withoutSign = renderComponent (ticker);

    EXPECT_FALSE (sameImages (withSign, withoutSign));
    // The sign stands between "[Server]" and "Sale": its pixels are lit where the plain text has a gap.
    const auto gapX = (float) quillmarsh::makeFont (quillmarsh::FontOptions ({}, 10.0f, juce::Font::bold)).getStringWidth ("[Server] ") + 4.0f;
    // The images would also differ if the sign merely pushed "Sale" aside, so this looks for lit
    // pixels in the gap itself, at half the label's height. The background's brightness is about
    // 0.16, well below the limit.
    EXPECT_GT (brightestNear (withSign, { gapX, 10.0f }, 3), 0.5f);
}

TEST (NoticeTickerLabel, Picture)
{
    ScrollingMessageLabel standing, scrolling;
    styleLikeTheEditor (standing, 420);
    styleLikeTheEditor (scrolling, 420);
    standing.showMessageText (buildTickerText ({ notice ("Welcome", "Quillmarsh 1.0.4 is out") }));
    const auto party = juce::String::fromUTF8 ("\xf0\x9f\x8e\x89");
    ServerMessage sale;
    sale.title = party + " Sale";
    sale.content = juce::String::fromUTF8 ("\xe2\x9a\xa0\xef\xb8\x8f Presets half price this week");
    scrolling.showMessageText (buildTickerText ({ notice ("Update available", "Quillmarsh 1.0.5 brings a faster gate"),
                                                  sale,
                                                  notice ("Tutorial", "Gating drums with a sidechain key") }));
    // Set after showMessageText, which chooses a starting offset of its own and would overwrite
    // this one.
    scrolling.scrollOffset = -60.0f;

    juce::Component strip;
    strip.setSize (440, 60);
    strip.addAndMakeVisible (standing);
    strip.addAndMakeVisible (scrolling);
    standing.setTopLeftPosition (10, 8);
    scrolling.setTopLeftPosition (10, 34);

    // Twice the strip's 440 by 60, to match the scale of 2 applied below. The background is filled
    // here because the plain component that holds the labels paints none.
    const auto image = renderWith (880, 120, [&] (juce::Graphics& g)
    {
        g.fillAll (juce::Colour (0xff1a1a1a));
        g.addTransform (juce::AffineTransform::scale (2.0f));
        strip.paintEntireComponent (g, true);
    });
    juce::File (build_paths::binaryDir()).getChildFile ("looks/notices").createDirectory();
    ASSERT_TRUE (writePng (image, "notices/ticker.png"));
    // In doubled pixels, (40, 36) is (20, 18) on the strip: 10 pixels into the standing label and
    // halfway down it, as it spans 8 to 28.
    EXPECT_GT (brightestNear (image, { 40.0f, 36.0f }, 20), 0.8f) << "the standing text is drawn";
}

} // namespace notice_ticker_tests
