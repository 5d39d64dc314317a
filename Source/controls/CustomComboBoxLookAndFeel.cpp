#include "controls/CustomComboBoxLookAndFeel.h"

#include "controls/LookRules.h"
#include "platform/FontPicker.h"

namespace
{
constexpr float boxCorner = 8.0f;
constexpr float focusRingCorner = 7.0f;
constexpr float focusRingThickness = 2.5f;
constexpr float outlineThickness = 1.8f;
constexpr float rowCorner = 6.0f;
constexpr float rowRingThickness = 2.0f;
constexpr int rowInset = 2;
constexpr int rowTextIndent = 12;
constexpr float itemFontHeight = 15.0f;
constexpr float labelFontHeight = 15.0f;
constexpr float boxFontHeight = 12.0f;
constexpr float menuFontHeight = 14.0f;

const juce::Colour boxBackground { 0x2E000000 };
const juce::Colour boxFocusRing { 0x59FFC896 };
const juce::Colour boxOutline { 0xB2FFC896 };
const juce::Colour boxArrow { 0xD9FFC896 };
const juce::Colour rowBackground { 0x1F000000 };
const juce::Colour highlightedRowBackground { 0x40000000 };
const juce::Colour highlightedRowRing { 0x40FFC896 };
const juce::Colour separatorColour { 0x4C808080 };
} // namespace

void CustomComboBoxLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                              int, int, int, int, juce::ComboBox& box)
{
    const auto w = (float) width, h = (float) height;
    g.setColour (boxBackground);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, boxCorner);

    if (box.hasKeyboardFocus (true) || isButtonDown)
    {
        g.setColour (boxFocusRing);
        g.drawRoundedRectangle (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f),
                                focusRingCorner, focusRingThickness);
    }

    g.setColour (boxOutline);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), boxCorner, outlineThickness);

    g.setColour (boxArrow);
    g.fillPath (quillmarsh::looks::comboArrow (width, height));
}

void CustomComboBoxLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (quillmarsh::looks::comboLabelBounds (box.getWidth(), box.getHeight()));
    label.setFont (quillmarsh::makeFont (quillmarsh::FontOptions (labelFontHeight)));
    label.setJustificationType (juce::Justification::centredLeft);
}

juce::Font CustomComboBoxLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return quillmarsh::makeFont (quillmarsh::FontOptions (boxFontHeight).bold());
}

juce::Font CustomComboBoxLookAndFeel::getPopupMenuFont()
{
    return quillmarsh::makeFont (quillmarsh::FontOptions (menuFontHeight));
}

juce::Font CustomComboBoxLookAndFeel::getLabelFont (juce::Label& label)
{
    const auto font = label.getFont();
    const auto options = quillmarsh::FontOptions ({}, font.getHeight(), font.getStyleFlags())
                             .withHorizontalScale (font.getHorizontalScale());
    return quillmarsh::makeFontForText (options, label.getText());
}

void CustomComboBoxLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                                   bool, bool isHighlighted, bool, bool, const juce::String& text,
                                                   const juce::String&, const juce::Drawable*, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        const auto y = (float) (area.getY() + area.getHeight() / 2);
        g.setColour (separatorColour);
        g.drawLine ((float) area.getX(), y, (float) area.getRight(), y, 1.0f);
        return;
    }

    const juce::Rectangle<float> row { (float) (area.getX() + rowInset), (float) (area.getY() + rowInset),
                                       (float) juce::jmax (area.getWidth() - 2 * rowInset, 0),
                                       (float) juce::jmax (area.getHeight() - 2 * rowInset, 0) };
    g.setColour (isHighlighted ? highlightedRowBackground : rowBackground);
    g.fillRoundedRectangle (row, rowCorner);

    if (isHighlighted)
    {
        g.setColour (highlightedRowRing);
        g.drawRoundedRectangle (row, rowCorner, rowRingThickness);
    }

    g.setColour (textColour != nullptr ? *textColour : juce::Colours::white);
    g.setFont (quillmarsh::makeFontForText (quillmarsh::FontOptions (itemFontHeight), text));
    g.drawText (text, juce::Rectangle<int> (area.getX() + rowTextIndent, area.getY(),
                                            juce::jmax (area.getWidth() - 2 * rowTextIndent, 0), juce::jmax (area.getHeight(), 0)),
                juce::Justification::centredLeft, true);
}
