#pragma once

#include "controls/KnobType.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>

// The arithmetic of the knob faces (geometry, arcs, ring colours, value and unit texts),
// apart from any drawing, so that each rule can be checked by a table of cases.
namespace quillmarsh::knob
{
inline constexpr float pi = juce::MathConstants<float>::pi;

// The knobs travel clockwise from about 7 o'clock through 12 o'clock to about 5 o'clock.
inline constexpr float scaleStart = 1.2f * pi;
inline constexpr float scaleTop = 2.0f * pi;
inline constexpr float scaleEnd = 2.8f * pi;
inline constexpr float scaleSweep = 1.6f * pi;

inline constexpr float bodyRadiusFactor = 0.85f;
inline constexpr float pointerRadiusFactor = 0.85f;
inline constexpr float arcGap = 3.0f;
inline constexpr float meterInset = 4.0f;
inline constexpr float meterRadiusFactor = 0.95f;
inline constexpr float innerShadowInset = 5.0f;
inline constexpr float innerShadowOverhang = 8.0f;
inline constexpr float previewTickLengthFactor = 0.33f;
inline constexpr float previewBarGap = 8.0f;
inline constexpr float previewBarHalfLength = 10.0f;

// Where a knob of a given size puts its body, arcs and texts.
struct Geometry
{
    float width = 0, height = 0;
    int halfSize = 0;           // the smaller of width / 2 and height / 2, in whole pixels
    float radius = 0;           // body radius
    juce::Point<float> centre;
    float left = 0, top = 0, diameter = 0;
    float arcRadius = 0;        // value and remainder arcs
    float meterRadius = 0;      // meter track and ring
    juce::Rectangle<float> body;
    juce::Rectangle<float> innerShadow; // empty when nothing is drawn
};

[[nodiscard]] Geometry geometryFor (int width, int height) noexcept;

// The darkening over a body's top-left, reaching past the body on its right and bottom and
// cut to the drawing area; empty when nothing of it lies in the area.
[[nodiscard]] juce::Rectangle<float> innerShadowArea (juce::Rectangle<float> body, float areaWidth, float areaHeight) noexcept;

// The point at `angle` (clockwise from 12 o'clock) on a circle of `radius` about `centre`.
[[nodiscard]] juce::Point<float> pointOnCircle (juce::Point<float> centre, float radius, float angle) noexcept;

// The slider's position along its travel, not clamped; 0 for an empty range.
[[nodiscard]] float sliderPosition (double value, double minimum, double maximum) noexcept;

[[nodiscard]] inline float pointerAngle (float sliderPos) noexcept { return scaleStart + sliderPos * scaleSweep; }

// A value's position in its range, limited to 0..1; 0 for an empty range.
[[nodiscard]] float limitedProportion (double value, double minimum, double maximum) noexcept;

// The preview tick's position along the travel, limited to the scale.
[[nodiscard]] inline float previewPosition (double previewValue, double minimum, double maximum) noexcept
{
    return limitedProportion (previewValue, minimum, maximum);
}

// How a knob's value arc runs, decided by its component name (case-sensitive).
enum class ScaleKind { upperRange, centreOut, other };

// Knobs whose arc fills from the value up to the end of the scale.
[[nodiscard]] bool isUpperRangeName (const juce::String& name);

// Knobs whose arc fills from the top to the value; "A-GAIN" only with its symmetric range.
[[nodiscard]] bool isCentreOutName (const juce::String& name, double minimum, double maximum);

[[nodiscard]] ScaleKind scaleKindFor (const juce::String& name, double minimum, double maximum);

struct AngleSpan
{
    float from = 0, to = 0;
};

// The value arc, its colour and the remainder arc of a knob face; the remainder is left out
// on the far side of the top for a centre-out knob.
struct FaceArcs
{
    AngleSpan value;
    AngleSpan remainder;
    juce::Colour valueColour;
};

inline constexpr juce::uint32 valueArcColour = 0xFFFF5F1F;
inline constexpr juce::uint32 belowCentreArcColour = 0xFF00BFFF;

// `plainFace` draws every value arc in the one arc colour.
[[nodiscard]] FaceArcs faceArcs (ScaleKind kind, float angle, bool plainFace) noexcept;

// The meter ring's colour and extent for a level; only drawn while the level is above 0.
[[nodiscard]] juce::Colour meterRingColour (KnobType kind, float level) noexcept;
[[nodiscard]] AngleSpan meterRingSpan (KnobType kind, float level) noexcept;

// Which texts a face shows.
enum class Face { metered, plain };

// "HOLD", "RELEASE" and "ATTACK" never show a plus sign on the metered face.
[[nodiscard]] bool meteredFaceShowsPlus (const juce::String& name);

// Sliders whose name contains "ATTACK", "HOLD" or "RELEASE" never show a plus sign when
// drawn through the framework's slider painting.
[[nodiscard]] bool standardSliderShowsPlus (const juce::String& name);

// The value with one decimal place and its sign: "-" below 0, "+" above it when allowed.
[[nodiscard]] juce::String signedValueText (double value, bool allowPlus);

// The detection knob's texts: its steps read as chunk lengths and units.
[[nodiscard]] juce::String detectValueText (double value);
[[nodiscard]] juce::String detectUnitText (double value);

// The value text of a face for the displayed value.
[[nodiscard]] juce::String valueText (Face face, KnobType kind, const juce::String& name, double displayedValue);

// The unit text of a face: the detection unit from the current value, else the trimmed suffix.
[[nodiscard]] juce::String unitText (Face face, KnobType kind, double currentValue, const juce::String& suffix);

// The arcs of a slider drawn through the framework's painting, with its own travel: the value
// arc and its gradient, and the track beyond the value.
struct StandardSliderArcs
{
    AngleSpan value;
    AngleSpan track;
    bool centreOut = false;  // the gradient runs from the middle of the travel to the value
    bool belowMiddle = false; // blue instead of orange
};

[[nodiscard]] StandardSliderArcs standardSliderArcs (const juce::String& name, double minimum, double maximum,
                                                     float angle, float startAngle, float endAngle);

// The number a value box's text begins with (after any spaces, an optional sign and at least
// one digit); none for a text that begins with no number ("-", "", "abc"), which sets nothing.
[[nodiscard]] std::optional<double> typedValue (const juce::String& text);

[[nodiscard]] juce::Rectangle<int> valueTextArea (const Geometry& g) noexcept;
[[nodiscard]] juce::Rectangle<int> unitTextArea (const Geometry& g, Face face) noexcept;
} // namespace quillmarsh::knob
