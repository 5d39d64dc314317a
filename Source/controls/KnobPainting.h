#pragma once

#include "controls/KnobFace.h"

#include <juce_graphics/juce_graphics.h>

// Drawing layers that the knob faces and the knob look's slider drawing share.
namespace quillmarsh::knob
{
// The shaded body: drop shadows, body, rims, inner cap.
void drawBody (juce::Graphics& g, juce::Rectangle<float> body);

// Three soft black ellipses over the body's top-left.
void drawInnerShadow (juce::Graphics& g, juce::Rectangle<float> area);

// An arc about `centre`, stroked 3 pixels wide with mitred joints and butt ends.
void strokeFlatArc (juce::Graphics& g, juce::Point<float> centre, float radius, AngleSpan span, juce::Colour colour);

// The arc as a path of one sub-path.
[[nodiscard]] juce::Path arcPath (juce::Point<float> centre, float radius, AngleSpan span);

// The small pointer dot, with or without its white centre.
void drawPointerDot (juce::Graphics& g, juce::Point<float> at, bool whiteCentre);

// A bar 2 pixels wide along the radius from the body's edge a third of the way in.
[[nodiscard]] juce::Path radialTick (juce::Point<float> centre, float radius, float angle);

// Draws a text centred in an area, shortened with an ellipsis when it does not fit.
void drawCentredText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                      const juce::Font& font, juce::Colour colour);
} // namespace quillmarsh::knob
