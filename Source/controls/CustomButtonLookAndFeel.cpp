/*
 * Paints text buttons in two separate steps, first the body and then the caption. The body is flat
 * red or raised, and the button's caption text decides which, so changing the text can change the
 * style. Captions get a font chosen for their script, and Korean, Japanese and Chinese ones are
 * enlarged as far as the button allows. Nothing is kept between calls: each paint works from the
 * button's current size, text and state.
 */
#include "controls/CustomButtonLookAndFeel.h"

#include "controls/LookRules.h"
#include "platform/FontPicker.h"

namespace
{
constexpr float cornerSize = 2.0f;
constexpr float captionHeight = 9.5f;
constexpr float glossReach = 0.4f;
constexpr float disabledAlpha = 0.5f;
// Long captions in other languages are condensed this far before they are cut.
constexpr float captionMinimumScale = 0.55f;
// Korean, Japanese and Chinese signs need more pixels than Latin capitals to be read: their
// captions are as tall as the button and their width allow.
constexpr float cjkCaptionHeight = 16.0f;
// Taken off each side, so a button 20 high leaves 16 for the caption, just enough for the full CJK
// height.
constexpr float cjkCaptionMargin = 2.0f;
constexpr float cjkCaptionStep = 0.5f;
// A long caption in a narrow button keeps its height and is condensed up to this far instead.
constexpr float cjkCaptionCondensing = 0.65f;

// Judges the script by the typeface the font picker chose, not by looking at the characters.
[[nodiscard]] bool drawsWithCjkFace (const juce::Font& font)
{
    // Korean, Japanese, Chinese.
    constexpr int cjkLanguages[] = { 1, 2, 3 };
    for (const auto language : cjkLanguages)
        if (font.getTypefaceName() == quillmarsh::FontPicker::cjkFamilyForLanguage (language))
            return true;
    return false;
}

// Starts from the ordinary bold caption font and enlarges it when the picker chose a CJK face.
[[nodiscard]] juce::Font captionFont (const juce::String& text, juce::Rectangle<int> area)
{
    const auto font = quillmarsh::makeFontForText (quillmarsh::FontOptions (captionHeight).bold(), text);
    if (! drawsWithCjkFace (font))
        return font;

    const auto room = area.toFloat().reduced (cjkCaptionMargin);
    // Tries heights from the tallest down in half-pixel steps and takes the first that fits once
    // condensed to 0.65. In a button 60 wide the room is 56, so a caption up to about 86 wide at
    // its natural scale is accepted.
    for (float h = juce::jmin (cjkCaptionHeight, room.getHeight()); h > captionHeight; h -= cjkCaptionStep)
        if (const auto taller = font.withHeight (h); taller.getStringWidthFloat (text) * cjkCaptionCondensing <= room.getWidth())
            return taller;
    // Too long even at the smallest step, or no room in height: the ordinary size stays and
    // drawFittedText condenses or cuts it.
    return font;
}

// A gradient whose two points fall together has no direction: it paints its end colour.
juce::FillType verticalGradient (juce::Colour top, float y1, juce::Colour bottom, float y2)
{
    constexpr float minimumLength = 0.001f;
    // The test also catches an end above the start, as well as a body of zero height.
    if (y2 - y1 < minimumLength)
        return juce::FillType (bottom);

    return juce::FillType (juce::ColourGradient (top, 0.5f, y1, bottom, 0.5f, y2, false));
}

// Hover and press share one lighter red. The shadow goes first, so the face covers it except along
// the right and bottom.
void drawFlat (juce::Graphics& g, juce::Rectangle<float> r, bool highlightedOrDown)
{
    constexpr float shadowOffset = 2.0f;
    g.setColour (juce::Colour (0x80000000));
    g.fillRect (r.translated (shadowOffset, shadowOffset));

    g.setColour (juce::Colour (highlightedOrDown ? 0xFFD42A2A : 0xFFCC0000));
    g.fillRect (r);

    g.setColour (juce::Colours::black);
    g.drawRect (r, 1.0f);
}

void drawRaised (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour base, bool down)
{
    constexpr float shadowOffset = 1.5f, shadowStep = 0.3f, shadowAlpha = 0.2f, shadowAlphaStep = 0.05f;
    // Three overlapping shadows at offsets 1.5, 1.8 and 2.1 with alpha 0.2, 0.15 and 0.1: they add
    // up near the body and fade outwards.
    for (int i = 0; i < 3; ++i)
    {
        const auto d = shadowOffset + shadowStep * (float) i;
        g.setColour (juce::Colours::black.withAlpha (shadowAlpha - shadowAlphaStep * (float) i));
        g.fillRoundedRectangle (r.translated (d, d), cornerSize);
    }

    const auto shade = quillmarsh::looks::raisedShadeAmount (down);
    const auto W = r.getWidth(), H = r.getHeight();
    // Lighter at the top and darker at the bottom by the same amount, which depends on whether the
    // button is down.
    g.setFillType (verticalGradient (base.brighter (shade), r.getY(), base.darker (shade), r.getY() + H));
    g.fillRoundedRectangle (r, cornerSize);

    // Placed at a fixed (1, 1), not relative to r, so this layer does not follow a body drawn
    // elsewhere. The limits keep a tiny button from giving a negative size.
    const juce::Rectangle<float> r2 { 1.0f, 1.0f, juce::jmax (W - 1.0f, 0.0f), juce::jmax (H - 1.0f, 0.0f) };
    // With a body 20 high the gloss fades out 8 pixels below the top; beyond that the gradient
    // stays transparent.
    g.setFillType (verticalGradient (juce::Colour (0x40FFFFFF), r.getY(), juce::Colours::transparentBlack, r.getY() + glossReach * H));
    g.fillRoundedRectangle (r2, cornerSize);

    g.setColour (juce::Colour (0x99666666));
    g.drawRoundedRectangle (r, cornerSize, 1.0f);

    g.setColour (juce::Colour (0x30000000));
    g.drawLine (1.5f, H, W - 0.5f, H, 0.5f);
}
} // namespace

void CustomButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                    const juce::Colour& backgroundColour,
                                                    bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto r = quillmarsh::looks::halfPixelInset (button.getWidth(), button.getHeight());

    // This branch ignores the background colour, keyboard focus and enabled state, which count for
    // the raised body alone.
    if (quillmarsh::looks::isAGainModeCaption (button.getButtonText()))
    {
        drawFlat (g, r, shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown);
        return;
    }

    const auto base = quillmarsh::looks::raisedBaseColour (backgroundColour, button.hasKeyboardFocus (true),
                                                           button.isEnabled(), shouldDrawButtonAsHighlighted,
                                                           shouldDrawButtonAsDown);
    drawRaised (g, r, base, shouldDrawButtonAsDown);
}

void CustomButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto text = button.getButtonText();
    const auto area = button.getLocalBounds();
    g.setFont (captionFont (text, area));

    // A faint black pass lies under the coloured one. Both need the same font, area and minimum
    // scale, or the two texts would not coincide.
    g.setColour (juce::Colour (0x20000000));
    g.drawFittedText (text, area, juce::Justification::centred, 1, captionMinimumScale);

    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : disabledAlpha));
    g.drawFittedText (text, area, juce::Justification::centred, 1, captionMinimumScale);
}
