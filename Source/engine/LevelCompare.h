#pragma once

#include "engine/GateMath.h"

#include <cmath>

namespace quillmarsh::gate
{
// Decides "level in dB above / at or below a threshold" without a logarithm whenever the
// answer is certain: the linear level is compared with the threshold widened by a small
// margin on either side, and only a level inside that margin gets the exact dB value. The
// margin (0.01 dB) is far larger than the rounding of either computation, so the decision
// is always the one the exact dB value gives.
class LinearThreshold
{
public:
    static constexpr double marginDb = 0.01;

    LinearThreshold() = default;
    explicit LinearThreshold (float thresholdDb) noexcept
        : db (thresholdDb),
          below ((float) std::pow (10.0, ((double) thresholdDb - marginDb) / 20.0)),
          above ((float) std::pow (10.0, ((double) thresholdDb + marginDb) / 20.0)) {}

    // +1 certainly above, -1 certainly at or below, 0 too close to call.
    [[nodiscard]] int classify (float linear) const noexcept
    {
        if (linear > above) return 1;
        if (linear < below) return -1;
        return 0;
    }

    float db = 0.0f;

private:
    float below = 0.0f, above = 0.0f;
};

struct LevelThresholds
{
    LevelThresholds() = default;
    explicit LevelThresholds (const GateSettings& s) noexcept
        : open (s.openThresholdDb), close (s.closeThresholdDb),
          boostCap (s.openThresholdDb + holdBoostMaxDb / holdBoostSlope + 0.1f) {}

    LinearThreshold open, close, boostCap;
};

// The detector level of one chunk, with its dB value computed only when needed.
class ChunkLevel
{
public:
    ChunkLevel (float linearLevel, const LevelThresholds& t) noexcept : linear (linearLevel), thresholds (&t) {}

    [[nodiscard]] float db() const noexcept
    {
        if (! known)
        {
            cachedDb = gainToDecibels (linear);
            known = true;
        }
        return cachedDb;
    }

    [[nodiscard]] bool aboveOpen (const GateSettings& s) const noexcept
    {
        const int c = thresholds->open.classify (linear);
        return c != 0 ? c > 0 : db() > s.openThresholdDb;
    }

    [[nodiscard]] bool atOrBelowClose (const GateSettings& s) const noexcept
    {
        const int c = thresholds->close.classify (linear);
        return c != 0 ? c < 0 : db() <= s.closeThresholdDb;
    }

    [[nodiscard]] float holdBoost (const GateSettings& s) const noexcept
    {
        if (! aboveOpen (s))
            return 0.0f;
        if (thresholds->boostCap.classify (linear) > 0)
            return holdBoostMaxDb; // far enough above that the boost is at its cap
        return std::min ((db() - s.openThresholdDb) * holdBoostSlope, holdBoostMaxDb);
    }

private:
    float linear;
    const LevelThresholds* thresholds;
    mutable float cachedDb = 0.0f;
    mutable bool known = false;
};
} // namespace quillmarsh::gate
