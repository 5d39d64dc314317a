#include "editor/AccordionDropdown.h"

#include "platform/FontPicker.h"

namespace
{
constexpr int rowPitch = 25;
constexpr int rowInset = 5;
constexpr int rowHeight = 20;
} // namespace

AccordionDropdown::AccordionDropdown (const juce::String& listTitle, const juce::StringArray& rows)
    : items (rows), title (listTitle)
{
    setVisible (false);
}

AccordionDropdown::~AccordionDropdown() = default;

int AccordionDropdown::rowAt (juce::Point<int> position) const noexcept
{
    for (int i = 0; i < items.size(); ++i)
        if (juce::Rectangle<int> (rowInset, rowInset + rowPitch * i, getWidth() - 2 * rowInset, rowHeight).contains (position))
            return i;
    return -1;
}

void AccordionDropdown::mouseMove (const juce::MouseEvent& e)
{
    hoverPosition = e.getPosition();
    repaint();
}

void AccordionDropdown::mouseExit (const juce::MouseEvent&)
{
    hoverPosition = { -1, -1 };
    repaint();
}

void AccordionDropdown::mouseDown (const juce::MouseEvent& e)
{
    const int row = rowAt (e.getPosition());
    if (row < 0)
        return;
    if (onSelect)
        onSelect (row);
}

void AccordionDropdown::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xF0202020));
    g.setFont (quillmarsh::makeFontForText (quillmarsh::FontOptions (12.0f), items.joinIntoString ("")));
    const int hovered = rowAt (hoverPosition);
    for (int i = 0; i < items.size(); ++i)
    {
        const juce::Rectangle<int> row (rowInset, rowInset + rowPitch * i, getWidth() - 2 * rowInset, rowHeight);
        g.setColour (i == hovered ? juce::Colour (0xFF555555) : juce::Colour (0xFF333333));
        g.fillRect (row);
        g.setColour (juce::Colours::white);
        g.drawText (items[i], row, juce::Justification::centred, true);
    }
}
