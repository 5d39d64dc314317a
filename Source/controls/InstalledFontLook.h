#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillmarsh::looks
{
// The framework's own look with every text in an installed face that can draw it: button
// captions, labels, combo boxes and each row of their pop-up menus. Colours and shapes stay
// the framework's. For panels that draw in the default look.
class InstalledFontLook : public juce::LookAndFeel_V4
{
public:
    InstalledFontLook() = default;
    ~InstalledFontLook() override = default;

    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;

    // A label keeps its size and style, in a face for its current text.
    juce::Font getLabelFont (juce::Label& label) override;

    // The face for the row being drawn or measured, so that rows in other scripts draw.
    juce::Font getPopupMenuFont() override;

    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;

    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

private:
    // Only set for the length of one row's drawing or measuring.
    juce::String rowText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstalledFontLook)
};
} // namespace quillmarsh::looks
