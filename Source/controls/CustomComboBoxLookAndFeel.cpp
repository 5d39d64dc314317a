/*
 * Draws combo boxes, their popup rows and their labels in one translucent style. Row and label
 * text may begin with a mark that needs its own typeface, so text is split into indent, mark and
 * rest both when it is measured and when it is drawn. The menu's ideal width and the fitting of
 * label text rely on that measurement, so a change to the drawing needs the same change in the
 * measuring. Shapes and label bounds come from the look rules, typefaces from the font picker.
 */
#include "controls/CustomComboBoxLookAndFeel.h"

#include "controls/LookRules.h"
#include "platform/FontPicker.h"

namespace
{
constexpr float boxCorner = 8.0f;
// One less than the box corner, because the ring runs one pixel further in.
constexpr float focusRingCorner = 7.0f;
constexpr float focusRingThickness = 2.5f;
constexpr float outlineThickness = 1.8f;
constexpr float rowCorner = 6.0f;
constexpr float rowRingThickness = 2.0f;
// Applied on each side, so neighbouring rows show a gap of four pixels.
constexpr int rowInset = 2;
// Counted from the item's area, not from the inset row, and used by both the drawing and the ideal
// width.
constexpr int rowTextIndent = 12;
constexpr float itemFontHeight = 15.0f;
// A list never grows wider than this for one long name; the row's text ends in "...".
constexpr int maximumRowWidth = 480;
constexpr float labelFontHeight = 15.0f;
constexpr float boxFontHeight = 12.0f;
constexpr float menuFontHeight = 14.0f;

// These colours are ARGB, so the first two digits are the opacity: 0x2E is about 18 percent.
const juce::Colour boxBackground { 0x2E000000 };
const juce::Colour boxFocusRing { 0x59FFC896 };
const juce::Colour boxOutline { 0xB2FFC896 };
const juce::Colour boxArrow { 0xD9FFC896 };
const juce::Colour rowBackground { 0x1F000000 };
const juce::Colour highlightedRowBackground { 0x40000000 };
const juce::Colour highlightedRowRing { 0x40FFC896 };
const juce::Colour separatorColour { 0x4C808080 };

// The pictograph face draws thin line art; a little larger it reads like the text beside it.
constexpr float markScale = 1.2f;

quillmarsh::FontOptions markOptions (const quillmarsh::FontOptions& options)
{
    // Measuring and drawing both go through here, so they agree on the size: text at 15 gets a
    // mark at 18.
    return options.withHeight (options.height * markScale);
}

// Width of a text as drawRowText draws it.
float rowTextWidth (const juce::String& text, const quillmarsh::FontOptions& options)
{
    const auto split = quillmarsh::looks::splitLeadingMark (text);
    if (split.mark.isEmpty())
        return quillmarsh::makeFontForText (options, text).getStringWidthFloat (text);

    // The face is chosen without the mark in the text, so the mark cannot sway the choice.
    const auto usual = quillmarsh::makeFontForText (options, split.indent + split.rest);
    const auto markWidth = quillmarsh::FontPicker::symbolFamily().isEmpty()
                               ? 0.0f
                               : quillmarsh::makeSymbolFont (markOptions (options)).getStringWidthFloat (split.mark);
    return usual.getStringWidthFloat (split.indent) + markWidth + usual.getStringWidthFloat (split.rest);
}

// Draws a text left-aligned and vertically centred in the area: a leading factory or folder
// mark in the pictograph face (left out when none is installed), the rest in the usual face.
void drawRowText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                  const quillmarsh::FontOptions& options)
{
    // Text without a mark takes the short path in a single font; otherwise x moves along the row
    // as the parts are placed.
    const auto split = quillmarsh::looks::splitLeadingMark (text);
    if (split.mark.isEmpty())
    {
        g.setFont (quillmarsh::makeFontForText (options, text));
        g.drawText (text, area, juce::Justification::centredLeft, true);
        return;
    }

    const auto usual = quillmarsh::makeFontForText (options, split.indent + split.rest);
    auto x = area.getX() + usual.getStringWidthFloat (split.indent);
    auto rest = split.rest;

    if (quillmarsh::FontPicker::symbolFamily().isNotEmpty())
    {
        const auto symbol = quillmarsh::makeSymbolFont (markOptions (options));
        const auto markWidth = symbol.getStringWidthFloat (split.mark);
        g.setFont (symbol);
        // The rectangle is exactly as wide as the mark, so ellipsis is off; otherwise rounding
        // could replace the mark with dots.
        g.drawText (split.mark, juce::Rectangle<float> (x, area.getY(), markWidth, area.getHeight()),
                    juce::Justification::centredLeft, false);
        x += markWidth;
    }
    else
    {
        // Without the mark, the space that parted it from the name would look like a stray indent.
        rest = rest.trimStart();
    }

    g.setFont (usual);
    // Indent and mark can use up a narrow area, so the width left is held at zero or more.
    g.drawText (rest, juce::Rectangle<float> (x, area.getY(), juce::jmax (area.getRight() - x, 0.0f), area.getHeight()),
                juce::Justification::centredLeft, true);
}
} // namespace

// The given arrow-button bounds are unused; the arrow is worked out from the whole box size.
void CustomComboBoxLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                              int, int, int, int, juce::ComboBox& box)
{
    const auto w = (float) width, h = (float) height;
    g.setColour (boxBackground);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, boxCorner);

    // Passing true counts focus held by a child, such as the box's text editor.
    if (box.hasKeyboardFocus (true) || isButtonDown)
    {
        g.setColour (boxFocusRing);
        g.drawRoundedRectangle (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f),
                                focusRingCorner, focusRingThickness);
    }

    // Drawn after the focus ring, so the outline lies over the ring's outer edge.
    g.setColour (boxOutline);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), boxCorner, outlineThickness);

    g.setColour (boxArrow);
    g.fillPath (quillmarsh::looks::comboArrow (width, height));
}

void CustomComboBoxLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (quillmarsh::looks::comboLabelBounds (box.getWidth(), box.getHeight()));
    // This sets the height of the text in the box, since drawLabel reads the label's own font;
    // getComboBoxFont plays no part in it.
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
    // Height, style and horizontal scale are kept, while the typeface is picked afresh to suit the
    // label's text.
    const auto font = label.getFont();
    const auto options = quillmarsh::FontOptions ({}, font.getHeight(), font.getStyleFlags())
                             .withHorizontalScale (font.getHorizontalScale());
    return quillmarsh::makeFontForText (options, label.getText());
}

// The unnamed arguments are the active, ticked and submenu states, the shortcut text and the icon.
// None of them affects the row, so an inactive item is drawn like an active one.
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

    // An item 200 by 24 gets a row of 196 by 20. The limits hold very small items at zero size.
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

    // A colour set on the item itself wins over white, highlighted or not.
    g.setColour (textColour != nullptr ? *textColour : juce::Colours::white);
    drawRowText (g, text,
                 juce::Rectangle<int> (area.getX() + rowTextIndent, area.getY(), juce::jmax (area.getWidth() - 2 * rowTextIndent, 0),
                                       juce::jmax (area.getHeight(), 0)).toFloat(),
                 quillmarsh::FontOptions (itemFontHeight));
}

void CustomComboBoxLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                           int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    // Must run first: it fills in idealHeight, which the width below uses, and its result stands
    // unchanged for separators.
    LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
    // Text 100 wide in an item 24 high gives 100 + 24 for the two indents + 24 spare, so 148. The
    // cap covers the total, indents included.
    if (! isSeparator)
        idealWidth = juce::jmin (maximumRowWidth, juce::roundToInt (rowTextWidth (text, quillmarsh::FontOptions (itemFontHeight)))
                                                      + 2 * rowTextIndent + idealHeight);
}

void CustomComboBoxLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // During editing the text belongs to the label's editor, so the base class draws instead of
    // putting a second copy beneath it.
    if (label.isBeingEdited())
    {
        LookAndFeel_V4::drawLabel (g, label);
        return;
    }

    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
    const auto font = label.getFont();
    const auto options = quillmarsh::FontOptions ({}, font.getHeight(), font.getStyleFlags()).withHorizontalScale (font.getHorizontalScale());
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds()).toFloat();
    // The fitting tries texts and heights through this callback, which measures marks as
    // drawRowText draws them and already includes the label's own horizontal scale.
    const auto fitted = quillmarsh::looks::fitFieldText (label.getText(), droppableLeadIn, area.getWidth(), options.height,
                                                         [&options] (const juce::String& text, float height) {
                                                             return rowTextWidth (text, options.withHeight (height));
                                                         });
    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
    // The fitted scale therefore multiplies the label's own instead of replacing it: 0.9 and 0.8
    // give 0.72.
    drawRowText (g, fitted.text, area,
                 options.withHeight (fitted.height).withHorizontalScale (options.horizontalScale * fitted.horizontalScale));

    // The outline follows the full bounds, not the bordered text area, and fades with the text
    // when disabled; the background does not fade.
    g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    g.drawRect (label.getLocalBounds());
}
