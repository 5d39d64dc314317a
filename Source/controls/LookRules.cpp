/*
 * Works out fonts, colours, rectangles and texts for several controls as plain functions of their
 * arguments, with no state kept between calls. Text widths come in through a callback, so the
 * fitting rules do not depend on how a caller measures. The shapes are returned in the control's
 * own coordinates, except the side knob's, which start from the x and y passed in.
 */
#include "controls/LookRules.h"

#include "platform/FontPicker.h"

#include <optional>

namespace quillmarsh::looks
{
juce::Font defaultTextButtonFont (const juce::String& caption, int buttonHeight)
{
    constexpr float largest = 16.0f, shareOfHeight = 0.6f;
    // A button 20 high gets a 12 pixel font; from about 27 upwards the limit of 16 holds.
    return makeFontForText (FontOptions (juce::jmin (largest, (float) buttonHeight * shareOfHeight)), caption);
}

bool isAGainModeCaption (const juce::String& text)
{
    return text == "L" || text == "S" || text == "O";
}

juce::Colour raisedBaseColour (juce::Colour background, bool hasFocus, bool enabled, bool highlighted, bool down) noexcept
{
    constexpr float focusedSaturation = 1.3f, unfocusedSaturation = 0.9f, disabledAlpha = 0.5f;
    constexpr float downContrast = 0.05f, hoverContrast = 0.1f;

    auto base = background.withMultipliedSaturation (hasFocus ? focusedSaturation : unfocusedSaturation)
                    .withMultipliedAlpha (enabled ? 1.0f : disabledAlpha);

    // Being held down wins over hovering, so a pressed button under the mouse gets the weaker
    // contrast of 0.05, not 0.1.
    if (highlighted || down)
        base = base.contrasting (down ? downContrast : hoverContrast);

    return base;
}

float raisedShadeAmount (bool down) noexcept
{
    return down ? 0.05f : 0.15f;
}

juce::Rectangle<float> halfPixelInset (int width, int height) noexcept
{
    return { 0.5f, 0.5f, juce::jmax ((float) width - 1.0f, 0.0f), juce::jmax ((float) height - 1.0f, 0.0f) };
}

juce::Rectangle<int> comboLabelBounds (int width, int height) noexcept
{
    constexpr int textIndent = 8, arrowRoom = 28;
    // The indent comes out of the 28 pixels: at width 100 the label covers 8 to 80, and the arrow,
    // from 84.4 to 96.4, stays clear of it.
    return { textIndent, 0, juce::jmax (width - arrowRoom, 0), juce::jmax (height, 0) };
}

juce::Path comboArrow (int width, int height)
{
    constexpr float fromRight = 9.6f, halfWidth = 6.0f, halfHeight = 3.5f;
    const auto cx = (float) width - fromRight;
    const auto cy = (float) height * 0.5f;

    juce::Path arrow;
    arrow.addTriangle (cx - halfWidth, cy - halfHeight, cx + halfWidth, cy - halfHeight, cx, cy + halfHeight);
    return arrow;
}

FieldText fitFieldText (const juce::String& text, const juce::String& leadIn, float width, float usualHeight,
                        const TextWidth& widthOf)
{
    // Heights are tried in quarter pixels, largest first; a squeezed text keeps a hair of room,
    // so that rounding never turns its last letters into an ellipsis.
    constexpr float heightStep = 0.25f;
    constexpr float squeezeMargin = 0.995f;
    const auto smallest = usualHeight * fieldTextSmallestScale;
    const auto fitting = [&] (const juce::String& candidate) -> std::optional<FieldText> {
        // The half step of tolerance lets the loop end on the step nearest the smallest height,
        // whatever the rounding. A usual height of 14 tries 14, 13.75 and so on down to 10.5.
        for (float h = usualHeight; h >= smallest - heightStep / 2.0f; h -= heightStep)
            if (widthOf (candidate, h) <= width)
                return FieldText { candidate, h };
        const auto atSmallest = widthOf (candidate, smallest);
        // The zero check guards the division. A text 100 wide at the smallest height in a field of
        // 80 gives 0.8, which is above 0.65, so it is drawn at a scale of 0.796.
        if (atSmallest > 0.0f && width / atSmallest >= narrowestTextScale)
            return FieldText { candidate, smallest, width / atSmallest * squeezeMargin };
        return std::nullopt;
    };

    if (const auto whole = fitting (text))
        return *whole;

    // A text that is nothing but the lead-in keeps it, as cutting it would leave an empty name.
    const bool hasLeadIn = leadIn.isNotEmpty() && text.startsWith (leadIn) && text.length() > leadIn.length();
    const auto name = hasLeadIn ? text.substring (leadIn.length()).trimStart() : text;
    if (const auto alone = fitting (name))
        return *alone;

    return { name, smallest }; // drawn with an ellipsis
}

SideKnobLayout sideKnobLayout (int x, int y, int width, int height) noexcept
{
    constexpr float shadowGrow = 2.0f, shadowDrop = 5.0f, arcInset = 3.0f;
    constexpr float valueRise = 14.0f, unitDrop = 4.0f;
    constexpr int valueRowHeight = 20, unitRowHeight = 14;

    SideKnobLayout k;
    k.size = (float) juce::jmin (width, height);
    k.radius = k.size / 2.0f;
    k.centre = { (float) x + k.radius, (float) y + k.radius };
    k.disc = { (float) x, (float) y, k.size, k.size };
    k.shadow = { (float) x - shadowGrow, (float) y - shadowGrow + shadowDrop, k.size + 2.0f * shadowGrow, k.size + 2.0f * shadowGrow };
    // For a 60 pixel knob at the origin the centre is at 30, so the value row covers 16 to 36 and
    // the unit row 34 to 48. The shadow square there is 64 wide and starts at -2, 3.
    k.valueRow = { x, (int) (k.centre.y - valueRise), width, valueRowHeight };
    k.unitRow = { x, (int) (k.centre.y + unitDrop), width, unitRowHeight };
    k.arcRadius = k.radius - arcInset;
    return k;
}

LeadingMark splitLeadingMark (const juce::String& text)
{
    // The factory and folder pictographs; the star and the check mark are in the text faces.
    constexpr juce::juce_wchar factoryMark = 0x1F3ED;
    constexpr juce::juce_wchar folderMark = 0x1F4C1;

    const auto indentLength = text.length() - text.trimStart().length();
    // For an empty or all-blank text this index is the end of the string and reads as the
    // terminating zero, which matches no mark, so the text comes back whole. Strings are indexed
    // by whole characters, so the mark takes up one place, and the rest starts right after it with
    // its blanks kept.
    const auto first = text[indentLength];
    if (first != factoryMark && first != folderMark)
        return { {}, {}, text };

    return { text.substring (0, indentLength), juce::String::charToString (first), text.substring (indentLength + 1) };
}
} // namespace quillmarsh::looks
