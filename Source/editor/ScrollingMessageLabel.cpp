#include "editor/ScrollingMessageLabel.h"

#include "platform/FontPicker.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int charactersPerRun = 24;
constexpr float runSlack = 2.0f; // keeps the last glyph of a run clear of the ellipsis rule
} // namespace

ScrollingMessageLabel::ScrollingMessageLabel() : juce::Label ({}, {}) {}

ScrollingMessageLabel::~ScrollingMessageLabel() = default;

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

    layoutText = messageText;
    layoutFont = labelFont;
    drawFont = quillmarsh::makeFontForText (
        quillmarsh::FontOptions (labelFont.getTypefaceName(), labelFont.getHeight(), labelFont.getStyleFlags()), messageText);
    textWidth = drawFont.getStringWidth (messageText);

    runs.clear();
    float x = 0.0f;
    auto p = messageText.getCharPointer();
    while (! p.isEmpty())
    {
        const auto start = p;
        for (int i = 0; i < charactersPerRun && ! p.isEmpty(); ++i)
            p.getAndAdvance();
        Run run;
        run.text = juce::String (start, p);
        run.x = x;
        run.width = drawFont.getStringWidthFloat (run.text);
        x += run.width;
        runs.push_back (std::move (run));
    }
    layoutValid = true;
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
    const auto height = getHeight();
    if (textWidth <= width)
    {
        g.drawText (messageText, 0, 0, width, height, getJustificationType(), true);
        return;
    }

    // Only the runs that cross the visible span are laid out and drawn.
    const auto left = (float) static_cast<int> (scrollOffset);
    const auto visibleFrom = -left;
    const auto visibleTo = visibleFrom + (float) width;
    auto first = std::lower_bound (runs.begin(), runs.end(), visibleFrom,
                                   [] (const Run& r, float from) { return r.x + r.width < from; });
    if (first == runs.end() || first->x > visibleTo)
        return;

    juce::String visible;
    float visibleWidth = 0.0f;
    for (auto run = first; run != runs.end() && run->x <= visibleTo; ++run)
    {
        visible += run->text;
        visibleWidth += run->width;
    }

    g.drawText (visible, juce::Rectangle<float> (left + first->x, 0.0f, std::ceil (visibleWidth) + runSlack, (float) height),
                juce::Justification::centredLeft, true);
}
