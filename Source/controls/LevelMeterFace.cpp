/*
 * Turns a level, a value and a size into the numbers, colours and text a meter is drawn from,
 * without touching a graphics context. The ring functions take the level as it comes, so it should
 * go through limitedLevel first; percentageText does that itself.
 */
#include "controls/LevelMeterFace.h"

#include "controls/KnobFace.h"

#include <cmath>

namespace quillmarsh::levelmeter
{
namespace
{
constexpr float yellowFrom = 0.6f;
constexpr float orangeFrom = 0.85f;
constexpr float orangeStepsPerUnit = 4.0f;
constexpr float redSpan = 0.15f;
constexpr float discInset = 4.0f;
constexpr float ringFactor = 0.7f;
// Clockwise from twelve o'clock, the travel runs from 216 to 504 degrees, a sweep of 288 that
// leaves a 72 degree gap at the bottom.
constexpr double travelStart = 1.2 * juce::MathConstants<double>::pi;
constexpr double travelSweep = 1.6 * juce::MathConstants<double>::pi;
constexpr double travelEnd = 2.8 * juce::MathConstants<double>::pi;
} // namespace

float limitedLevel (float level) noexcept
{
    // The finite check must come first: NaN fails every comparison and would pass through jlimit
    // unchanged.
    return std::isfinite (level) ? juce::jlimit (0.0f, 1.0f, level) : 0.0f;
}

juce::Colour ringColour (float level, int meterMode) noexcept
{
    if (meterMode != levelColourMode)
        return juce::Colour (fixedRingColour);

    const juce::Colour green (0xFF008000), yellow (0xFFFFFF00), orange (juce::Colours::orange), red (0xFFFF0000);
    if (level < yellowFrom)
        return green.interpolatedWith (yellow, level / yellowFrom);
    // The factor 4 is 1 / (0.85 - 0.6), so the blend reaches full orange just where the next one
    // starts.
    if (level < orangeFrom)
        return yellow.interpolatedWith (orange, (level - yellowFrom) * orangeStepsPerUnit);
    return orange.interpolatedWith (red, (level - orangeFrom) / redSpan);
}

juce::String percentageText (float level)
{
    constexpr float percent = 100.0f;
    // The cast cuts off the fraction: 0.999 reads "99%".
    return juce::String ((int) juce::jlimit (0.0f, percent, limitedLevel (level) * percent)) + "%";
}

Geometry geometryFor (int width, int height) noexcept
{
    Geometry g;
    g.halfSize = juce::jmin (width / 2, height / 2);
    g.centre = { (float) width / 2.0f, (float) height / 2.0f };
    g.discRadius = (float) g.halfSize - discInset;
    g.ringRadius = ringFactor * g.discRadius;
    return g;
}

RingSpan ringSpan (float level, bool reversed) noexcept
{
    // A reversed ring grows back from the end: level 0.5 spans 2.0 pi to 2.8 pi, against 1.2 pi to
    // 2.0 pi forwards.
    if (reversed)
        return { (float) (travelEnd - travelSweep * (double) level), (float) travelEnd };
    return { (float) travelStart, (float) (travelStart + travelSweep * (double) level) };
}

float valueProportion (double value, double minimum, double maximum) noexcept
{
    return knob::limitedProportion (value, minimum, maximum);
}
} // namespace quillmarsh::levelmeter
