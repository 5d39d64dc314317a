#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// The ambience reverb's settings for each choice ("OFF", "S", "M"): the choices differ only in
// their room size; the AMBIENCE knob changes the wet level alone. The dry signal passes at
// unity gain in every choice, so the knob at 0.0 sounds as "OFF" does.
namespace quillmarsh::ambience
{
inline constexpr int numModes = 3;
inline constexpr float roomSizes[numModes] = { 0.0f, 0.001f, 0.003f };
inline constexpr float damping = 0.9f;
inline constexpr float defaultWetLevel = 0.15f;
// juce::Reverb scales its dry level by 2: half of full scale passes the dry signal unchanged.
inline constexpr float reverbDryScale = 2.0f;
inline constexpr float dryLevel = 1.0f / reverbDryScale;
inline constexpr float width = 0.6f;
inline constexpr float lowestWetLevel = 0.0f;
inline constexpr float highestWetLevel = 1.0f;

// A mode held to the choices.
[[nodiscard]] inline int legalMode (int mode) noexcept
{
    return juce::jlimit (0, numModes - 1, mode);
}

// A wet level as the knob can show it; the fallback for a value that is not a number.
[[nodiscard]] inline float legalWetLevel (double wet, float fallback) noexcept
{
    return std::isfinite (wet) ? (float) juce::jlimit ((double) lowestWetLevel, (double) highestWetLevel, wet) : fallback;
}

// The reverb settings of a choice with the given wet level.
[[nodiscard]] inline juce::Reverb::Parameters settingsFor (int mode, float wetLevel) noexcept
{
    juce::Reverb::Parameters p;
    p.roomSize = roomSizes[legalMode (mode)];
    p.damping = damping;
    p.wetLevel = legalWetLevel (wetLevel, defaultWetLevel);
    p.dryLevel = dryLevel;
    p.width = width;
    p.freezeMode = 0.0f;
    return p;
}
} // namespace quillmarsh::ambience
