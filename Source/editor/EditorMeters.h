#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

// The arithmetic by which the editor's tick turns the processor's levels into knob rings,
// meter positions and read-out texts.
namespace quillmarsh::editormeters
{
inline constexpr float ringFloorDb = -80.0f;
inline constexpr float meterFloorDb = -60.0f;
inline constexpr float silentLevel = 0.0001f;
inline constexpr float ringThreshold = 0.01f;
inline constexpr float actGainRingThreshold = 0.001f;
inline constexpr float peakHoldShownAboveDb = -79.0f;

// Decibels of a linear level, never below the floor.
[[nodiscard]] inline float toDb (float x, float floorDb) noexcept
{
    const float v = x + 1e-8f;
    if (! (v > 0.0f))
        return floorDb;
    return juce::jmax (20.0f * std::log10 (v), floorDb);
}

[[nodiscard]] inline float proportion (float db, float floorDb) noexcept
{
    return juce::jlimit (0.0f, 1.0f, (db - floorDb) / -floorDb);
}

// The INPUT and THRESH rings: the input level after the input gain, while playing.
[[nodiscard]] inline float inputRing (bool playing, float inputLevel, const float* inputGainDb) noexcept
{
    if (! playing || ! (inputLevel > silentLevel))
        return 0.0f;
    float gain = 1.0f;
    if (inputGainDb != nullptr)
        gain = *inputGainDb > -100.0f ? std::pow (10.0f, *inputGainDb / 20.0f) : 0.0f;
    return proportion (toDb (inputLevel * gain, ringFloorDb), ringFloorDb);
}

[[nodiscard]] inline float outputRing (bool playing, float outputLevel) noexcept
{
    if (! playing || ! (outputLevel > silentLevel))
        return 0.0f;
    return proportion (toDb (outputLevel, ringFloorDb), ringFloorDb);
}

[[nodiscard]] inline float actGainRing (float aGainLevel) noexcept
{
    return proportion (toDb (aGainLevel, meterFloorDb), meterFloorDb);
}

[[nodiscard]] inline float detectRing (float detect) noexcept
{
    return juce::jlimit (0.0f, 1.0f, (detect - 1.0f) * 0.25f);
}

// A ring moves when it drops to exactly 0 from elsewhere, or moves by more than the threshold.
[[nodiscard]] inline bool ringShouldMove (float value, float cached, float threshold = ringThreshold) noexcept
{
    if (! std::isfinite (value))
        return false;
    return (value == 0.0f && cached != 0.0f) || std::abs (value - cached) > threshold;
}

[[nodiscard]] inline float levelMeter (float level) noexcept { return proportion (toDb (level, meterFloorDb), meterFloorDb); }

// Gain reduction: input dB minus output dB, shown from -60 upwards.
[[nodiscard]] inline float gainReductionMeter (float inputLevel, float outputLevel) noexcept
{
    return juce::jlimit (0.0f, 1.0f,
                         (toDb (inputLevel, meterFloorDb) - toDb (outputLevel, meterFloorDb) + 60.0f) / 60.0f);
}

// The switch step of a detection-mode code (other codes pass unchanged; the switch clamps).
[[nodiscard]] constexpr int stepForDetectionCode (int code) noexcept { return code == 40 ? 2 : code; }

[[nodiscard]] constexpr int detectionCodeForStep (int step) noexcept
{
    constexpr int codes[] = { 1, 40, 3, 4, 5 };
    return step >= 1 && step <= 5 ? codes[step - 1] : 2;
}

struct ReadOutText
{
    juce::String value, unit;
};

[[nodiscard]] inline ReadOutText detectionReadOut (int code)
{
    switch (code)
    {
        case 1: return { "1", "Sample" };
        case 40: return { "40", "Sample" };
        case 3: return { "5", "ms" };
        case 4: return { "10", "ms" };
        case 5: return { "30", "ms" };
        default: return {};
    }
}

[[nodiscard]] inline ReadOutText peakHoldReadOut (float peak)
{
    if (! (peak > 0.0f))
        return {};
    const float db = toDb (peak, ringFloorDb);
    if (! (db > peakHoldShownAboveDb))
        return {};
    return { juce::String (db, 1), "dBFS" };
}

[[nodiscard]] inline ReadOutText signalTimeReadOut (float milliseconds)
{
    if (! (milliseconds > 0.0f))
        return {};
    return { juce::String (milliseconds, 1), "ms" };
}
} // namespace quillmarsh::editormeters
