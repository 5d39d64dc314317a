/*
 * Draws the small labels, rotary discs and slider text boxes of a compact panel and supplies its
 * button and menu fonts. A disc takes all its positions from one sideKnobLayout result, then is
 * painted from the shadow up to the texts. Fonts come from the shared font helpers, and where the
 * text is at hand the font is chosen to suit it.
 */
#include "controls/CustomSliderLookAndFeel.h"

#include "controls/KnobPainting.h"
#include "controls/LookRules.h"
#include "platform/FontPicker.h"

namespace
{
constexpr float sliderLabelFontHeight = 11.0f;
constexpr float sliderValueFontHeight = 16.0f;
constexpr float sliderUnitFontHeight = 9.6f;
constexpr float textBoxFontHeight = 12.0f;
constexpr float arcThickness = 4.0f;
constexpr float highlightStart = 0.5f;
constexpr float highlightEnd = 1.1f;
constexpr float sliderMenuFontHeight = 17.0f;
} // namespace

void CustomSliderLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto text = label.getText();
    // Font size and centring are fixed here, so a label's own font and justification have no
    // effect on what is painted; only its text colour is used.
    g.setFont (quillmarsh::makeFontForText (quillmarsh::FontOptions (sliderLabelFontHeight), text));
    g.setColour (label.findColour (juce::Label::textColourId));
    // Limited to one line: a text that is too wide is squeezed or shortened instead of wrapping.
    g.drawFittedText (text, label.getLocalBounds(), juce::Justification::centred, 1);
}

void CustomSliderLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                                float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const auto k = quillmarsh::looks::sideKnobLayout (x, y, width, height);

    g.setColour (juce::Colour (0x33000000));
    g.fillEllipse (k.shadow);

    g.setColour (juce::Colour (0xFF141E28));
    g.fillEllipse (k.disc);

    // A faint white sheen, 31 of 255 opaque, that fades out downwards. It is measured from the top
    // of the area, not from the centre: with y at 0 and a radius of 20 it fades between 10 and 22.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x1FFFFFFF), k.centre.x, (float) y + highlightStart * k.radius,
                                             juce::Colours::transparentBlack, k.centre.x, (float) y + highlightEnd * k.radius,
                                             false));
    g.fillEllipse (k.disc);

    // An area too small to leave a positive arc radius gets the disc and texts without an arc.
    if (k.arcRadius > 0.0f)
    {
        const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
        g.setColour (juce::Colours::orange);
        g.strokePath (quillmarsh::knob::arcPath (k.centre, k.arcRadius, { rotaryStartAngle, angle }),
                      juce::PathStrokeType (arcThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // Always one decimal, whatever text conversion the slider has: 3.14159 reads 3.1 and 440 reads
    // 440.0.
    quillmarsh::knob::drawCentredText (g, juce::String (slider.getValue(), 1), k.valueRow,
                                       quillmarsh::makeFont (quillmarsh::FontOptions (sliderValueFontHeight)), juce::Colours::white);
    quillmarsh::knob::drawCentredText (g, slider.getTextValueSuffix().trim(), k.unitRow,
                                       quillmarsh::makeFontForText (quillmarsh::FontOptions (sliderUnitFontHeight),
                                                                    slider.getTextValueSuffix()),
                                       juce::Colour (0xCCD3D3D3));
}

juce::Label* CustomSliderLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The base look creates the label and the slider takes ownership of it, so it must be a new
    // object on each call. drawLabel sets its own font, so the height given here does not affect
    // text painted by this look.
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (quillmarsh::makeFont (quillmarsh::FontOptions (textBoxFontHeight)));
    return label;
}

juce::Font CustomSliderLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    return quillmarsh::looks::defaultTextButtonFont (button.getButtonText(), buttonHeight);
}

juce::Font CustomSliderLookAndFeel::getPopupMenuFont()
{
    // This callback is given no item text, so the font cannot be matched to one as it is for
    // buttons.
    return quillmarsh::makeFont (quillmarsh::FontOptions (sliderMenuFontHeight));
}
