/*
 * Builds a knob's picture from layers that each write straight into the caller's graphics context,
 * so whatever is called later covers what came before. Nothing is kept between calls, and the
 * colour and font last set stay in the context. The body and pointer dot are stacks of filled and
 * outlined ellipses, while the arc and the tick are first made as paths that a caller can stroke
 * or fill in its own way.
 */
#include "controls/KnobPainting.h"

namespace quillmarsh::knob
{
namespace
{
constexpr float pointerDotSize = 6.0f;
constexpr float pointerRimSize = 5.0f;
constexpr float pointerHubSize = 1.8f;
constexpr float pointerCentreSize = 1.2f;
constexpr float flatArcThickness = 3.0f;
constexpr float tickWidth = 2.0f;

void fillEllipse (juce::Graphics& g, juce::Rectangle<float> r, juce::uint32 colour)
{
    g.setColour (juce::Colour (colour));
    g.fillEllipse (r);
}

void outlineEllipse (juce::Graphics& g, juce::Rectangle<float> r, float thickness, juce::uint32 colour)
{
    g.setColour (juce::Colour (colour));
    g.drawEllipse (r, thickness);
}

juce::Rectangle<float> squareAround (juce::Point<float> centre, float size)
{
    return { centre.x - 0.5f * size, centre.y - 0.5f * size, size, size };
}
} // namespace

// Only the width is read, so an area that is not square still gets a round body, placed from its
// top-left corner. The order counts: the two translucent shadows must lie under the opaque body,
// and the cap at inset 6 must come before its own rims.
void drawBody (juce::Graphics& g, juce::Rectangle<float> body)
{
    const auto L = body.getX(), T = body.getY(), D = body.getWidth();
    fillEllipse (g, { L + 2, T + 2, D, D }, 0x20000000);
    fillEllipse (g, { L + 1, T + 1, D, D }, 0x10000000);
    fillEllipse (g, { L, T, D, D }, 0xFF2A2A2A);
    outlineEllipse (g, { L + 1, T + 1, D - 2, D - 2 }, 1.0f, 0xFF4A4A4A);
    outlineEllipse (g, { L + 2, T + 2, D - 4, D - 4 }, 0.5f, 0x801A1A1A);
    fillEllipse (g, { L + 6, T + 6, D - 12, D - 12 }, 0xFF3A3A3A);
    outlineEllipse (g, { L + 6, T + 6, D - 12, D - 12 }, 0.5f, 0xFF5A5A5A);
    outlineEllipse (g, { L + 7, T + 7, D - 14, D - 14 }, 0.3f, 0x802A2A2A);
}

void drawInnerShadow (juce::Graphics& g, juce::Rectangle<float> area)
{
    if (area.isEmpty())
        return;

    constexpr float step = 0.8f;
    constexpr float firstAlpha = 0.3f;
    constexpr float alphaStep = 0.1f;
    // The passes have insets 0, 0.8 and 1.6 and alphas 0.3, 0.2 and 0.1. They overlap, so the
    // middle ends up about half black (1 - 0.7 * 0.8 * 0.9 = 0.496) while the edge fades out.
    for (int i = 0; i < 3; ++i)
    {
        const auto inset = step * (float) i;
        g.setColour (juce::Colours::black.withAlpha (firstAlpha - alphaStep * (float) i));
        g.fillEllipse (area.getX() + inset, area.getY() + inset,
                       area.getWidth() - 2.0f * inset, area.getHeight() - 2.0f * inset);
    }
}

juce::Path arcPath (juce::Point<float> centre, float radius, AngleSpan span)
{
    juce::Path p;
    // Angles are in radians, clockwise from twelve o'clock. The last argument starts a new
    // sub-path; without it the empty path would gain a line from the origin to the arc.
    p.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, span.from, span.to, true);
    return p;
}

void strokeFlatArc (juce::Graphics& g, juce::Point<float> centre, float radius, AngleSpan span, juce::Colour colour)
{
    g.setColour (colour);
    g.strokePath (arcPath (centre, radius, span),
                  juce::PathStrokeType (flatArcThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void drawPointerDot (juce::Graphics& g, juce::Point<float> at, bool whiteCentre)
{
    fillEllipse (g, squareAround (at, pointerDotSize), 0xFF2A2A2A);
    outlineEllipse (g, squareAround (at, pointerRimSize), 0.5f, 0xFF6A6A6A);
    outlineEllipse (g, squareAround (at, pointerRimSize), 0.3f, 0x801A1A1A);
    fillEllipse (g, squareAround (at, pointerHubSize), 0xFF8A8A8A);
    if (whiteCentre)
        fillEllipse (g, squareAround (at, pointerCentreSize), 0xFFFFFFFF);
}

juce::Path radialTick (juce::Point<float> centre, float radius, float angle)
{
    juce::Path p;
    // The bar is built pointing straight up from the origin, its outer end at -radius. Rotation
    // must come before the translation, or the bar would swing about the component's corner
    // instead of the knob's centre.
    p.addRectangle (-0.5f * tickWidth, -radius, tickWidth, previewTickLengthFactor * radius);
    p.applyTransform (juce::AffineTransform::rotation (angle).translated (centre));
    return p;
}

void drawCentredText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                      const juce::Font& font, juce::Colour colour)
{
    if (text.isEmpty())
        return;

    g.setColour (colour);
    g.setFont (font);
    g.drawText (text, area, juce::Justification::centred, true);
}
} // namespace quillmarsh::knob
