/*
 * Paints an editor knob's whole face in layers, where each later layer covers what it overlaps.
 * Both drawing methods derive one Geometry from the size of the area, so body, arcs, pointer,
 * texts and preview marks share a centre and radius; the metered face adds a level ring before the
 * pointer. Preview state comes in by two routes: arguments decide the tick and the bar, while the
 * value text reads the KnobWithMeter fields. A caller has to keep the two in agreement.
 */
#include "controls/CustomKnobLookAndFeel.h"

#include "controls/KnobPainting.h"
#include "platform/FontPicker.h"

using namespace quillmarsh::knob;

namespace
{
// These heights and scales are tuned for this face; CustomKnobLookAndFeelSlider.cpp defines some
// of the same names with other values. The unnamed namespaces keep them apart, so the two files
// cannot be compiled as one unit.
constexpr float valueFontHeight = 16.0f;
constexpr float valueFontScale = 0.75f;
constexpr float unitFontHeight = 9.6f;
constexpr float previewBarThickness = 4.0f;

const juce::Colour valueColour { juce::Colours::orange };
const juce::Colour previewTextColour { 0xFFFFFF00 };
// The first byte is the opacity: 0xCC is 204 of 255, about 80 percent, and 0x4C in the meter track
// is 76, about 30 percent, so what lies beneath shows through both.
const juce::Colour unitColour { 0xCCD3D3D3 };
const juce::Colour meterTrackColour { 0x4C555555 };
const juce::Colour meteredTickColour { 0xFFFFFF00 };
const juce::Colour plainTickColour { 0xFF00BFFF };

// What the value text shows: the previewed value only while the knob shows it with its tick.
struct DisplayedValue
{
    double value;
    // Follows showPreviewValue alone, whereas the number also needs the tick to be visible. With
    // the tick hidden, the knob's own value therefore appears in the preview colour.
    bool inPreviewColour;
};

DisplayedValue displayedValueOf (juce::Slider& slider)
{
    // The faces accept any slider, but only a KnobWithMeter has preview fields. Any other slider
    // fails the cast and shows its own value in the normal colour.
    if (auto* knob = dynamic_cast<KnobWithMeter*> (&slider))
        return { knob->showPreviewValue && knob->previewTickVisible ? knob->previewValue : slider.getValue(),
                 knob->showPreviewValue };

    return { slider.getValue(), false };
}

// The layers both faces share up to the inner shadow.
void drawBodyAndArcs (juce::Graphics& g, const Geometry& geo, float sliderPos, juce::Slider& slider, bool plainFace)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    drawBody (g, geo.body);

    // The slider's name and limits choose the kind of scale, so renaming a slider or changing its
    // range can alter its arcs.
    const auto kind = scaleKindFor (slider.getName(), slider.getMinimum(), slider.getMaximum());
    const auto arcs = faceArcs (kind, pointerAngle (sliderPos), plainFace);
    strokeFlatArc (g, geo.centre, geo.arcRadius, arcs.value, arcs.valueColour);
    strokeFlatArc (g, geo.centre, geo.arcRadius, arcs.remainder, juce::Colour (0xFF222222));

    // Has to follow the arcs, so that the shadow falls over them wherever they meet.
    drawInnerShadow (g, geo.innerShadow);
}

void drawTexts (juce::Graphics& g, const Geometry& geo, juce::Slider& slider, KnobType kind, Face face)
{
    const auto shown = displayedValueOf (slider);
    drawCentredText (g, valueText (face, kind, slider.getName(), shown.value), valueTextArea (geo),
                     quillmarsh::makeFont (quillmarsh::FontOptions (valueFontHeight).bold().withHorizontalScale (valueFontScale)),
                     shown.inPreviewColour ? previewTextColour : valueColour);

    drawCentredText (g, unitText (face, kind, slider.getValue(), slider.getTextValueSuffix()), unitTextArea (geo, face),
                     quillmarsh::makeFont (quillmarsh::FontOptions (unitFontHeight)), unitColour);
}

void drawPreviewBar (juce::Graphics& g, const Geometry& geo, bool previewActive, juce::Colour previewColour)
{
    // Transparent black is the default of KnobWithMeter::previewColour and counts as no colour
    // set, so an active preview still draws no bar until a colour has been given.
    if (! previewActive || previewColour == juce::Colours::transparentBlack)
        return;

    // The bar stands outside the body, previewBarGap to the right of its edge, and reaches equally
    // far above and below the centre. An area with no room there clips it.
    const auto x = geo.centre.x + geo.radius + previewBarGap;
    g.setColour (previewColour);
    g.drawLine (x, geo.centre.y - previewBarHalfLength, x, geo.centre.y + previewBarHalfLength, previewBarThickness);
}
} // namespace

void CustomKnobLookAndFeel::drawSpecialKnob (juce::Graphics& g, int width, int height, float sliderPos, juce::Slider& slider,
                                             float meterLevel, KnobType knobType, bool previewActive,
                                             juce::Colour previewColour, double previewValue, bool previewTickVisible)
{
    const auto geo = geometryFor (width, height);
    drawBodyAndArcs (g, geo, sliderPos, slider, false);

    // The full track goes down first, since the level arc has the same radius and is painted on
    // top of it. A level of zero or less leaves the bare track.
    strokeFlatArc (g, geo.centre, geo.meterRadius, { 0.0f, scaleTop }, meterTrackColour);
    if (meterLevel > 0.0f)
        strokeFlatArc (g, geo.centre, geo.meterRadius, meterRingSpan (knobType, meterLevel),
                       meterRingColour (knobType, meterLevel));

    const auto angle = pointerAngle (sliderPos);
    drawPointerDot (g, pointOnCircle (geo.centre, pointerRadiusFactor * geo.radius, angle), true);

    // Position, angle and path are worked out once because the tick is filled twice and the log
    // reports the first two. Tick and pointer both go through pointerAngle, so equal positions
    // give equal angles.
    const auto p = previewPosition (previewValue, slider.getMinimum(), slider.getMaximum());
    const auto tickAngle = pointerAngle (p);
    const auto tick = radialTick (geo.centre, geo.radius, tickAngle);
    if (previewTickVisible)
    {
        g.setColour (meteredTickColour);
        g.fillPath (tick);
    }

    drawTexts (g, geo, slider, knobType, Face::metered);

    if (previewTickVisible)
    {
        juce::Logger::writeToLog ("Drawing preview tick - previewValue: " + juce::String (previewValue)
                                  + ", slider min: " + juce::String (slider.getMinimum())
                                  + ", slider max: " + juce::String (slider.getMaximum())
                                  + ", slider current: " + juce::String (slider.getValue()));
        juce::Logger::writeToLog ("Preview tick calculation - sliderPos: " + juce::String ((double) p)
                                  + ", angle: " + juce::String ((double) tickAngle));

        // Again above the texts, so the tick is never hidden by them.
        g.setColour (meteredTickColour);
        g.fillPath (tick);
    }

    drawPreviewBar (g, geo, previewActive, previewColour);
}

void CustomKnobLookAndFeel::drawPlainKnob (juce::Graphics& g, int width, int height, float sliderPos, juce::Slider& slider,
                                           bool previewActive, juce::Colour previewColour, double previewValue,
                                           bool previewTickVisible)
{
    const auto geo = geometryFor (width, height);
    drawBodyAndArcs (g, geo, sliderPos, slider, true);
    drawPointerDot (g, pointOnCircle (geo.centre, pointerRadiusFactor * geo.radius, pointerAngle (sliderPos)), true);
    // The kind is fixed here and not read from the slider, so this face uses the Plain text rules
    // whatever slider it is given.
    drawTexts (g, geo, slider, KnobType::Plain, Face::plain);

    // The texts are already down, so a single fill puts the tick on top; the metered face fills
    // its tick both before and after them.
    if (previewTickVisible)
    {
        const auto p = previewPosition (previewValue, slider.getMinimum(), slider.getMaximum());
        g.setColour (plainTickColour);
        g.fillPath (radialTick (geo.centre, geo.radius, pointerAngle (p)));
    }

    drawPreviewBar (g, geo, previewActive, previewColour);
}
