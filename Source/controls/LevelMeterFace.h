#pragma once

#include <juce_graphics/juce_graphics.h>

// The arithmetic of the level-meter knob's face, apart from any drawing.
namespace quillmarsh::levelmeter
{
// The ring follows the level (green, yellow, orange, red) in the level mode; any other mode
// draws it in one pale colour.
inline constexpr int levelColourMode = 0;
inline constexpr int percentageMode = 1;
inline constexpr juce::uint32 fixedRingColour = 0xFFFFF0F0;

// A level limited to 0..1; anything that is not a finite number reads as 0.
[[nodiscard]] float limitedLevel (float level) noexcept;

[[nodiscard]] juce::Colour ringColour (float level, int meterMode) noexcept;

// The whole percentage of a level, as shown in percentage mode: "45%".
[[nodiscard]] juce::String percentageText (float level);

struct Geometry
{
    int halfSize = 0;
    juce::Point<float> centre;
    float discRadius = 0;
    float ringRadius = 0;
};

[[nodiscard]] Geometry geometryFor (int width, int height) noexcept;

struct RingSpan
{
    float from = 0, to = 0;
};

[[nodiscard]] RingSpan ringSpan (float level, bool reversed) noexcept;

// The value's position for drawing: 0 for an empty range, limited to 0..1.
[[nodiscard]] float valueProportion (double value, double minimum, double maximum) noexcept;
} // namespace quillmarsh::levelmeter
