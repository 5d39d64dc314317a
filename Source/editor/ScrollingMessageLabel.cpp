/*
 * Draws one line of text as a ticker by cutting it into short measured runs and drawing just the
 * ones in view. showMessageText stores the text and advanceScroll moves its offset, while the
 * layout is rebuilt lazily: both advanceScroll, through getMessageTextWidth, and paint call
 * refreshLayout before they use widths or runs. Text that fits is placed by the label's
 * justification; wider text is drawn at scrollOffset.
 */
#include "editor/ScrollingMessageLabel.h"

#include "platform/FontPicker.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int charactersPerRun = 24;
constexpr float runSlack = 2.0f; // keeps the last glyph of a run clear of the ellipsis rule
constexpr juce::juce_wchar variationSelector = 0xFE0F; // asks for the emoji form; draws nothing itself
} // namespace

ScrollingMessageLabel::ScrollingMessageLabel() : juce::Label ({}, {}) {}

ScrollingMessageLabel::~ScrollingMessageLabel() = default;

// The layout is left alone here: refreshLayout notices the changed buffer at the next tick or
// paint.
void ScrollingMessageLabel::showMessageText (const juce::String& text)
{
    messageText = text;
    scrollOffset = (float) juce::jmax (0, getWidth());
    repaint();
}

std::optional<float> ScrollingMessageLabel::nextScrollOffset (float offset, float speed, int widthOfText, int labelWidth)
{
    if (widthOfText <= labelWidth)
        return std::nullopt;

    const auto next = offset - speed;
    // With a 300-pixel text in a 100-pixel label at speed 1, offset -299 gives -300; the step
    // after that would give -301, so 100 is returned instead.
    if ((float) widthOfText + next < 0.0f)
        return (float) labelWidth;
    return next;
}

void ScrollingMessageLabel::advanceScroll()
{
    if (messageText.isEmpty())
        return;

    if (const auto next = nextScrollOffset (scrollOffset, scrollSpeed, getMessageTextWidth(), getWidth()))
    {
        scrollOffset = *next;
        repaint();
    }
}

int ScrollingMessageLabel::getMessageTextWidth()
{
    refreshLayout();
    return textWidth;
}

void ScrollingMessageLabel::refreshLayout()
{
    // A copy of the text shares its buffer, so an unchanged buffer means an unchanged text.
    const auto labelFont = getFont();
    if (layoutValid && layoutText.getCharPointer().getAddress() == messageText.getCharPointer().getAddress()
        && layoutFont == labelFont)
        return;

    // Holding this copy keeps the old buffer alive, so a later text cannot land at the same
    // address and pass for the unchanged one.
    layoutText = messageText;
    layoutFont = labelFont;
    drawFont = quillmarsh::makeFontForText (
        quillmarsh::FontOptions (labelFont.getTypefaceName(), labelFont.getHeight(), labelFont.getStyleFlags()), messageText);
    const bool pictographFaceInstalled = quillmarsh::FontPicker::symbolFamily().isNotEmpty();
    pictographFont = pictographFaceInstalled
                         ? quillmarsh::makeFont (quillmarsh::FontOptions (quillmarsh::FontPicker::pictographFace, labelFont.getHeight(), 0))
                         : drawFont;

    // Runs of at most a few characters, split where text meets a sign or an emoji, which
    // the text faces cannot draw.
    runs.clear();
    hasPictographs = false;
    float x = 0.0f;
    Run run;
    int length = 0;
    auto runStart = messageText.getCharPointer();
    const auto finishRun = [&] (juce::CharPointer_UTF8 runEnd)
    {
        if (length == 0)
            return;
        run.text = juce::String (runStart, runEnd).removeCharacters (juce::String::charToString (variationSelector));
        run.x = x;
        run.width = (run.pictograph ? pictographFont : drawFont).getStringWidthFloat (run.text);
        x += run.width;
        runs.push_back (std::move (run));
        run = {};
        length = 0;
        runStart = runEnd;
    };

    for (auto p = messageText.getCharPointer(); ! p.isEmpty();)
    {
        const auto here = p;
        const auto c = p.getAndAdvance();
        const bool pictograph = pictographFaceInstalled && quillmarsh::FontPicker::isPictograph (c);
        // The run ends at here, before the current character, since p has already moved past it.
        // Fifty plain characters give runs of 24, 24 and 2; a pictograph between two letters gives
        // three runs when its face is installed.
        if (length == charactersPerRun || (length > 0 && pictograph != run.pictograph))
            finishRun (here);
        run.pictograph = pictograph;
        hasPictographs = hasPictographs || pictograph;
        ++length;
    }
    // The loop closes a run only when another character follows, so the last one is closed here;
    // empty text adds none.
    finishRun (messageText.getCharPointer().findTerminatingNull());

    // Plain text is measured whole, as the framework lays it out; mixed text by its runs.
    textWidth = hasPictographs ? juce::roundToInt (x) : drawFont.getStringWidth (messageText);
    layoutValid = true;
}

void ScrollingMessageLabel::drawRuns (juce::Graphics& g, std::vector<Run>::const_iterator first,
                                      std::vector<Run>::const_iterator last, float left) const
{
    const auto height = (float) getHeight();
    while (first != last)
    {
        // Neighbouring runs in the same face are drawn as one text.
        auto end = first;
        juce::String text;
        float width = 0.0f;
        for (; end != last && end->pictograph == first->pictograph; ++end)
        {
            text += end->text;
            width += end->width;
        }

        g.setFont (first->pictograph ? pictographFont : drawFont);
        g.drawText (text, juce::Rectangle<float> (left + first->x, 0.0f, std::ceil (width) + runSlack, height),
                    juce::Justification::centredLeft, true);
        first = end;
    }
}

void ScrollingMessageLabel::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::Label::backgroundColourId));
    if (messageText.isEmpty())
        return;

    refreshLayout();
    g.setColour (findColour (juce::Label::textColourId));
    g.setFont (drawFont);

    const auto width = getWidth();
    // The same test as in nextScrollOffset, so a text that the ticks leave still is also drawn
    // still.
    if (textWidth <= width)
    {
        if (! hasPictographs)
        {
            g.drawText (messageText, 0, 0, width, getHeight(), getJustificationType(), true);
            return;
        }

        const auto labelJustification = getJustificationType();
        // Runs are placed from the left, so the justification becomes an offset: 60 pixels of text
        // in a 100-pixel label start at 40, 20 or 0.
        const auto spare = (float) (width - textWidth);
        const auto left = labelJustification.testFlags (juce::Justification::right)              ? spare
                          : labelJustification.testFlags (juce::Justification::horizontallyCentred) ? spare * 0.5f
                                                                                                   : 0.0f;
        drawRuns (g, runs.begin(), runs.end(), left);
        return;
    }

    // Only the runs that cross the visible span are laid out and drawn.
    const auto left = (float) static_cast<int> (scrollOffset);
    // Run positions count from the text's left edge. At offset -50.5 the cast gives -50, so a
    // 100-pixel label shows 50 to 150 of the text.
    const auto visibleFrom = -left;
    const auto visibleTo = visibleFrom + (float) width;
    // The binary search relies on the runs lying left to right, with right ends that never
    // decrease.
    const auto first = std::lower_bound (runs.cbegin(), runs.cend(), visibleFrom,
                                         [] (const Run& r, float from) { return r.x + r.width < from; });
    auto last = first;
    while (last != runs.cend() && last->x <= visibleTo)
        ++last;

    drawRuns (g, first, last, left);
}
