/*
 * Gives each control a font at the framework's size, in a face picked by makeFontForText or
 * defaultTextButtonFont for the text the control shows. Pop-up rows need a detour, as the
 * framework asks for the menu font without naming the row. Drawing and measuring a row therefore
 * put its text in rowText before they call the base class, which calls getPopupMenuFont in turn.
 */
#include "controls/InstalledFontLook.h"

#include "controls/LookRules.h"
#include "platform/FontPicker.h"

namespace quillmarsh::looks
{
namespace
{
// The framework's own default font sizes.
constexpr float comboFontMaxHeight = 16.0f;
constexpr float comboFontShareOfHeight = 0.85f;
constexpr float popupMenuFontHeight = 17.0f;
} // namespace

juce::Font InstalledFontLook::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    return defaultTextButtonFont (button.getButtonText(), buttonHeight);
}

juce::Font InstalledFontLook::getComboBoxFont (juce::ComboBox& box)
{
    // An 18 pixel high box gets 15.3; from 19 pixels up the limit of 16 applies.
    const auto height = juce::jmin (comboFontMaxHeight, (float) box.getHeight() * comboFontShareOfHeight);
    return makeFontForText (FontOptions (height), box.getText());
}

juce::Font InstalledFontLook::getLabelFont (juce::Label& label)
{
    const auto font = label.getFont();
    // Only height and style flags are carried over, not the label's own typeface name.
    return makeFontForText (FontOptions ({}, font.getHeight(), font.getStyleFlags()), label.getText());
}

juce::Font InstalledFontLook::getPopupMenuFont()
{
    return makeFontForText (FontOptions (popupMenuFontHeight), rowText);
}

void InstalledFontLook::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                           const juce::String& text, const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon, const juce::Colour* textColour)
{
    // Puts the former text back on every way out.
    const juce::ScopedValueSetter<juce::String> row (rowText, text);
    LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text,
                                       shortcutKeyText, icon, textColour);
}

void InstalledFontLook::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                   int& idealWidth, int& idealHeight)
{
    // Measured in the face it is drawn in, so the width fits.
    const juce::ScopedValueSetter<juce::String> row (rowText, text);
    LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
}
} // namespace quillmarsh::looks
