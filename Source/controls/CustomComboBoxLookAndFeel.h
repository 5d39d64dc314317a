#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A look for combo boxes and their pop-up menus: a dark translucent field with a peach
// outline and arrow, and dark rounded menu rows. A leading factory or folder mark is drawn
// in the pictograph face and the rest of the text in the usual one.
class CustomComboBoxLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CustomComboBoxLookAndFeel() = default;
    ~CustomComboBoxLookAndFeel() override = default;

    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;

    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;

    juce::Font getComboBoxFont (juce::ComboBox& box) override;

    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;

    // The box's text keeps its size and style, in a face that can draw it.
    juce::Font getLabelFont (juce::Label& label) override;

    // As the framework draws labels, with a leading mark in the pictograph face; a text too
    // wide for the field is drawn a little smaller or without its lead-in before it is cut.
    void drawLabel (juce::Graphics& g, juce::Label& label) override;

    // The opening words that the field may leave out to show the whole name after them.
    void setDroppableLeadIn (const juce::String& leadIn) { droppableLeadIn = leadIn; }

    // Rows are measured in the faces they are drawn with.
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

private:
    juce::String droppableLeadIn;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomComboBoxLookAndFeel)
};
