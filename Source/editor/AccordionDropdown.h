#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The arithmetic of the option lists: rows 25 pixels apart with a 5-pixel margin around them.
namespace quillmarsh::accordion
{
inline constexpr int margin = 5;
inline constexpr int rowPitch = 25;
inline constexpr int rowHeight = 20;
inline constexpr int openedWidth = 120;

// Height of a list of n rows.
[[nodiscard]] constexpr int listHeight (int rowCount) noexcept { return rowPitch * rowCount + 2 * margin; }

// The row a press at y chooses: the top margin belongs to the first row; a result at or
// past the row count is the bottom margin.
[[nodiscard]] constexpr int rowAt (int y) noexcept { return (y - margin) / rowPitch; }

// A row's rectangle inside a list of the given width.
[[nodiscard]] juce::Rectangle<int> rowBounds (int row, int listWidth) noexcept;

// The bounds of a list opened above a button: its bottom edge on the button's top edge.
[[nodiscard]] juce::Rectangle<int> boundsAbove (juce::Rectangle<int> buttonBounds, int rowCount) noexcept;
} // namespace quillmarsh::accordion

// A short list of options drawn by the editor itself, unfolded above the button that opens
// it and folded away when a row is chosen. It is a child of the editor only while open.
class AccordionDropdown : public juce::Component
{
public:
    AccordionDropdown (const juce::String& title, const juce::StringArray& items);
    ~AccordionDropdown() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // Unfolds the list inside `parent` above the button bounds (in parent coordinates) and
    // brings it to the front without taking the keyboard focus.
    void openAbove (juce::Component& parent, juce::Rectangle<int> buttonBounds);

    // Folds the list away and takes it out of its parent.
    void close();

    // What a click on the opening button does: close an open list, open a closed one.
    void toggleAbove (juce::Component& parent, juce::Rectangle<int> buttonBounds);

    bool isOpen = false;
    std::function<void (int)> onSelect;      // called with the chosen row
    juce::StringArray items;                 // row texts, top to bottom
    juce::String title;                      // the list's name; not drawn
    juce::Point<int> hoverPosition { 0, 0 }; // (-1, -1) once the mouse has left

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AccordionDropdown)
};
