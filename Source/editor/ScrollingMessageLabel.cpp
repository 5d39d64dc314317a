#include "editor/ScrollingMessageLabel.h"

int ScrollingMessageLabel::textWidth() const
{
    return getFont().getStringWidth (messageText);
}

void ScrollingMessageLabel::paint (juce::Graphics& g)
{
    g.setColour (findColour (juce::Label::backgroundColourId));
    g.fillRect (0, 0, getWidth(), getHeight());
    if (messageText.isEmpty())
        return;

    g.setColour (findColour (juce::Label::textColourId));
    g.setFont (getFont());
    const int w = textWidth();
    if (w <= getWidth())
        g.drawText (messageText, 0, 0, getWidth(), getHeight(), getJustificationType(), true);
    else
        g.drawText (messageText, (int) scrollOffset, 0, w, getHeight(), juce::Justification::centredLeft, true);
}
