#pragma once

#include <cmath>
#include <vector>

// The simulated fader trace the editor hands the waveform display: the same for the live
// parameters and for a previewed preset.
namespace quillmarsh::fadertrace
{
inline constexpr int traceLength = 2000;
// Seconds of the simulated envelope per point: 1/48 of a 500-point block.
inline constexpr float secondsPerPoint = 0.020833334f / 500.0f;
// The envelope rests at the threshold until its attack starts here, past the last point.
inline constexpr float attackStartSeconds = 0.2f;
inline constexpr float silentDb = -100.0f;

// Linear gain of a level; silent at or below the floor (and for a level that is no number).
[[nodiscard]] inline float gainOf (float levelDb) noexcept
{
    return levelDb > silentDb ? std::pow (10.0f, 0.05f * levelDb) : 0.0f;
}

// The envelope's attack, hold and release lie past the last point, so every point rests at
// the threshold's gain.
static_assert ((float) (traceLength - 1) * secondsPerPoint < attackStartSeconds);

// The 2000 points for a gate with this threshold.
[[nodiscard]] inline std::vector<float> buildTrace (float thresholdDb)
{
    return std::vector<float> ((size_t) traceLength, gainOf (thresholdDb));
}
} // namespace quillmarsh::fadertrace
