/*
 * Unfolds a list of text options above a button, lights the row under the mouse and reports a
 * pressed row through onSelect. Drawing, placing and press handling all compute from the same
 * margin and row pitch, so what is seen and what is chosen stay in step. The mouse handlers only
 * store hoverPosition and ask for a repaint; paint then tests it against the row rectangles.
 */
#include "editor/AccordionDropdown.h"

#include "platform/FontPicker.h"

namespace quillmarsh::accordion
{
juce::Rectangle<int> rowBounds (int row, int listWidth) noexcept
{
    // Row 2 of a list 120 wide gives x 5, y 55, width 110, height 20.
    return { margin, margin + rowPitch * row, listWidth - 2 * margin, rowHeight };
}

juce::Rectangle<int> boundsAbove (juce::Rectangle<int> buttonBounds, int rowCount) noexcept
{
    const auto height = listHeight (rowCount);
    return { buttonBounds.getX(), buttonBounds.getY() - height, openedWidth, height };
}
} // namespace quillmarsh::accordion

namespace
{
using namespace quillmarsh::accordion;

constexpr float cornerSize = 4.0f;
constexpr float outlineThickness = 1.0f;
constexpr float fontHeight = 12.0f;
const juce::Colour backgroundColour { 0xFF2A2A2A };
const juce::Colour hoverColour { 0xFF404040 };
// Lies in no row, since rows start 5 pixels in from the top left.
const juce::Point<int> mouseOutside { -1, -1 };
} // namespace

AccordionDropdown::AccordionDropdown (const juce::String& titleText, const juce::StringArray& rows)
    : items (rows), title (titleText)
{
    setWantsKeyboardFocus (false);
    setVisible (false);
}

AccordionDropdown::~AccordionDropdown() = default;

void AccordionDropdown::mouseMove (const juce::MouseEvent& e)
{
    hoverPosition = e.getPosition();
    repaint();
}

void AccordionDropdown::mouseExit (const juce::MouseEvent&)
{
    hoverPosition = mouseOutside;
    repaint();
}

void AccordionDropdown::mouseDown (const juce::MouseEvent& e)
{
    // The 5-pixel gap under a row counts as that row, though it is never lit. With three rows, y
    // 29 gives row 0 and y 80 gives 3, which is refused.
    const auto row = rowAt (e.getPosition().y);
    if (row >= items.size())
        return; // the bottom margin chooses nothing

    // The choice may relabel or rebuild the editor around the list.
    const SafePointer<AccordionDropdown> self (this);
    if (onSelect)
        onSelect (row);

    // The pointer is null if the callback deleted this list; close() would then touch freed
    // members.
    if (self != nullptr)
        close();
}

void AccordionDropdown::paint (juce::Graphics& g)
{
    if (! isOpen)
        return;

    const auto bounds = getLocalBounds().toFloat();
    g.setColour (backgroundColour);
    g.fillRoundedRectangle (bounds, cornerSize);
    g.setColour (juce::Colours::grey);
    g.drawRoundedRectangle (bounds, cornerSize, outlineThickness);

    for (int i = 0; i < items.size(); ++i)
    {
        const auto row = rowBounds (i, getWidth());
        if (row.contains (hoverPosition))
        {
            g.setColour (hoverColour);
            g.fillRect (row);
        }

        g.setColour (juce::Colours::white);
        g.setFont (quillmarsh::makeFontForText (quillmarsh::FontOptions (fontHeight), items[i]));
        g.drawText (items[i], row, juce::Justification::centredLeft, true);
    }
}

void AccordionDropdown::openAbove (juce::Component& parent, juce::Rectangle<int> buttonBounds)
{
    // No row is lit until the mouse moves over the list again.
    hoverPosition = mouseOutside;
    setBounds (boundsAbove (buttonBounds, items.size()));
    setVisible (true);
    parent.addChildComponent (this);
    isOpen = true;
    // Reorders siblings, so the list must already have its parent.
    toFront (false);
    repaint();
}

void AccordionDropdown::close()
{
    isOpen = false;
    hoverPosition = mouseOutside;
    setVisible (false);
    // Detaching doesn't delete the list, so it can be opened again.
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
}

void AccordionDropdown::toggleAbove (juce::Component& parent, juce::Rectangle<int> buttonBounds)
{
    if (isOpen)
        close();
    else
        openAbove (parent, buttonBounds);
}
