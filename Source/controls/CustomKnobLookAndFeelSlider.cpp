/*
 * Draws sliders that paint through the framework's look-and-feel callbacks, in the dark style of
 * the editor knobs. The rotary callback turns the slider's proportion into an angle, lets that
 * angle shape the value arc, its gradient and the pointer, and then sets the number and unit
 * around the centre. The linear callback is a plain bar filled from its left edge. Neither keeps
 * state between calls, so everything shown comes from the arguments and the slider.
 */
#include "controls/CustomKnobLookAndFeel.h"

#include "controls/KnobPainting.h"
#include "platform/FontPicker.h"

using namespace quillmarsh::knob;

namespace
{
constexpr float valueArcThickness = 3.5f;
constexpr float glowThickness = 5.5f;
constexpr float valueFontHeight = 14.0f;
constexpr float valueFontScale = 0.75f;
constexpr float unitFontHeight = 8.4f;
constexpr float linearCorner = 4.0f;

// A gradient whose two points fall together has no direction: it paints its end colour.
juce::FillType gradientOrSolid (juce::Colour from, juce::Point<float> p1, juce::Colour to, juce::Point<float> p2)
{
    constexpr float minimumLength = 0.001f;
    // A value span whose two angles are equal puts both points on the same spot of the ring, for
    // instance. The cut-off also catches points that differ only by rounding.
    if (p1.getDistanceFrom (p2) < minimumLength)
        return juce::FillType (to);

    return juce::FillType (juce::ColourGradient (from, p1, to, p2, false));
}
} // namespace

void CustomKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                              float sliderPosProportional, float rotaryStartAngle,
                                              float rotaryEndAngle, juce::Slider& slider)
{
    // The halves are whole-number divisions but the centre is not: a 61 by 50 area gives min (30,
    // 25) = 25 before the factor, with the centre at x + 30.5.
    const auto R = bodyRadiusFactor * (float) juce::jmin (width / 2, height / 2);
    const juce::Point<float> c { (float) x + 0.5f * (float) width, (float) y + 0.5f * (float) height };
    // Linear between the two end angles: from 4.0 to 8.0 radians, a proportion of 0.25 gives 5.0,
    // and the middle is 6.0.
    const auto a = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    const auto middle = 0.5f * (rotaryStartAngle + rotaryEndAngle);
    const auto A = R + arcGap;
    const juce::Rectangle<float> body { c.x - R, c.y - R, 2.0f * R, 2.0f * R };

    drawBody (g, body);

    const auto name = slider.getName();
    const auto arcs = standardSliderArcs (name, slider.getMinimum(), slider.getMaximum(), a, rotaryStartAngle, rotaryEndAngle);
    const auto valuePath = arcPath (c, A, arcs.value);

    // An arc that grows from the middle is blue below it and orange above it, shaded from half the
    // ring's radius out to the pointer's angle. Other arcs are orange, shaded from one end of the
    // span to the other.
    if (arcs.centreOut)
        g.setFillType (arcs.belowMiddle
                           ? gradientOrSolid (juce::Colour (0xFF00BFFF), pointOnCircle (c, 0.5f * A, middle),
                                              juce::Colour (0xFF0080FF), pointOnCircle (c, A, a))
                           : gradientOrSolid (juce::Colour (0xFFFF8C42), pointOnCircle (c, 0.5f * A, middle),
                                              juce::Colour (0xFFFF5F1F), pointOnCircle (c, A, a)));
    else
        g.setFillType (gradientOrSolid (juce::Colour (0xFFFF8C42), pointOnCircle (c, A, arcs.value.from),
                                        juce::Colour (0xFFFF5F1F), pointOnCircle (c, A, arcs.value.to)));

    // Strokes with the gradient set just above, so no colour may be set in between.
    const juce::PathStrokeType rounded (valueArcThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.strokePath (valuePath, rounded);

    // The same path again, wider and about 30 percent opaque: 5.5 against 3.5 leaves a halo one
    // unit wide on each side and tints the arc itself.
    g.setColour (juce::Colour (0x4CFF5F1F));
    g.strokePath (valuePath, juce::PathStrokeType (glowThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    strokeFlatArc (g, c, A, arcs.track, juce::Colour (0xFF222222));
    drawInnerShadow (g, innerShadowArea (body, (float) width, (float) height));
    drawPointerDot (g, pointOnCircle (c, pointerRadiusFactor * R, a), false);

    // The rows touch without overlapping: the number takes 16 units from 10 above the centre, and
    // the unit starts 6 below it. With the centre at 30.5 the tops truncate to 20 and 36.
    const auto value = slider.getValue();
    drawCentredText (g, signedValueText (value, standardSliderShowsPlus (name)),
                     { x, (int) (c.y - 10.0f), width, 16 },
                     quillmarsh::makeFont (quillmarsh::FontOptions (valueFontHeight).bold().withHorizontalScale (valueFontScale)),
                     juce::Colours::orange);

    // Only a KnobWithMeter of the Detect kind derives its unit from the value. For any other
    // slider the cast or the test fails and its own suffix is used, trimmed so that padding does
    // not shift the centring.
    const auto* knob = dynamic_cast<const KnobWithMeter*> (&slider);
    const auto unit = knob != nullptr && knob->knobType == KnobType::Detect ? detectUnitText (value)
                                                                            : slider.getTextValueSuffix().trim();
    drawCentredText (g, unit, { x, (int) (c.y + 6.0f), width, 12 },
                     quillmarsh::makeFont (quillmarsh::FontOptions (unitFontHeight)), juce::Colour (0xCCD3D3D3));
}

void CustomKnobLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                              float, float, juce::Slider::SliderStyle, juce::Slider&)
{
    g.setColour (juce::Colour (0xFF23242A));
    g.fillRoundedRectangle ((float) x, (float) y, (float) width, (float) height, linearCorner);

    // sliderPos is a coordinate in the component, not a length: with x at 10 and a position of 60
    // the fill is 50 wide. At or left of the edge nothing is filled, which avoids a rectangle of
    // negative width.
    const auto filled = sliderPos - (float) x;
    if (filled > 0.0f)
    {
        g.setColour (juce::Colour (0xFFFF8000));
        g.fillRoundedRectangle ((float) x, (float) y, filled, (float) height, linearCorner);
    }
}
