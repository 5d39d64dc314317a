#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

// The gate's arithmetic, free of any processor or host state, so that each rule can be
// checked on its own. The engine calls these exactly as written here: the audio output
// depends on the order of the float operations, so nothing is "simplified" on the way.
namespace quillmarsh::gate
{
inline constexpr float silenceFloorDb = -100.0f;
inline constexpr int rmsRingLength = 240;
inline constexpr int longChunkLength = 40;
inline constexpr float faderSnapDistance = 0.05f;
inline constexpr float faderSmoothing = 0.98f;
inline constexpr float releaseJumpLimitDb = 10.0f;
inline constexpr float holdBoostSlope = 0.1f;
inline constexpr float holdBoostMaxDb = 2.0f;
inline constexpr float aGainCrossfadeStart = 0.99f;
inline constexpr float aGainCrossfadeWidth = 0.01f;
inline constexpr float curveEpsilon = 0.001f;
inline constexpr float accentOnThresholdDb = 0.001f;
inline constexpr float hardLimit = 1.0f;

// dB to linear for gains, thresholds and levels: -100 dB and below is silence.
[[nodiscard]] inline float decibelsToGain (float db) noexcept
{
    return db > silenceFloorDb ? std::pow (10.0f, db / 20.0f) : 0.0f;
}

// Level of a linear amplitude in dB, floored at -100 dB.
[[nodiscard]] inline float gainToDecibels (float gain) noexcept
{
    if (! (gain > 0.0f))
        return silenceFloorDb;

    return std::max (20.0f * std::log10 (gain), silenceFloorDb);
}

// The five detector modes of the "detect" parameter.
struct DetectMode
{
    int mode;        // 1..5
    int chunkLength; // samples per detector decision
    int code;        // published code: 1, 40, 3, 4, 5
};

[[nodiscard]] inline DetectMode detectModeFor (float detectValue) noexcept
{
    int mode = std::isfinite (detectValue) ? static_cast<int> (detectValue) : 3;
    if (mode < 1 || mode > 5)
        mode = 3;

    switch (mode)
    {
        case 1:  return { 1, 1, 1 };
        case 2:  return { 2, longChunkLength, 40 };
        default: return { mode, longChunkLength, mode };
    }
}

// The attack/release shape: S(t) = a t + c2 t^2 + c3 t^3, with a running from 2 (curve -12)
// through 1 (straight, curve 0) to 0 (smooth step, curve 12).
struct SCurve
{
    float a = 1.0f, c2 = 0.0f, c3 = 0.0f;
    bool shaped = false;

    [[nodiscard]] static SCurve fromCurve (float curve) noexcept
    {
        SCurve s;
        s.shaped = std::abs (curve) >= curveEpsilon;
        s.a = 1.0f - curve / 12.0f;
        s.c3 = 2.0f * s.a - 2.0f;
        s.c2 = 3.0f - 3.0f * s.a;
        return s;
    }

    [[nodiscard]] float operator() (float t) const noexcept
    {
        if (! shaped)
            return t;

        return a * t + c2 * t * t + c3 * t * t * t;
    }
};

// Gate settings taken once per block.
struct GateSettings
{
    float openThresholdDb = -12.0f;
    float closeThresholdDb = -12.0f;
    float rangeDb = 0.0f;
    float attackMs = 1.0f;
    float holdMs = 50.0f;
    float releaseMs = 50.0f;
    SCurve curve;

    [[nodiscard]] static GateSettings from (float threshold, float knee, float hysteresis, float range,
                                            float attack, float hold, float release, float curve) noexcept
    {
        GateSettings s;
        s.openThresholdDb = threshold + knee;
        s.closeThresholdDb = s.openThresholdDb + hysteresis;
        s.rangeDb = range;
        s.attackMs = attack;
        s.holdMs = hold;
        s.releaseMs = release;
        s.curve = SCurve::fromCurve (curve);
        return s;
    }
};

// The state machine's own memory: at most one of the three flags is set.
struct GateState
{
    bool attacking = false;
    bool holding = false;
    bool releasing = false;
    float rampElapsedMs = 0.0f;
    float holdElapsedMs = 0.0f;
    float previousGainDb = 0.0f; // release jump smoothing

    void resetToRest() noexcept
    {
        attacking = holding = releasing = false;
        rampElapsedMs = holdElapsedMs = 0.0f;
    }
};

struct GateStep
{
    float gainDb;      // the chunk's target in dB (gDb)
    bool accentActive; // attacking after the attack start, before a completion in this chunk
};

// A chunk level given directly in dB.
struct ExactLevel
{
    float levelDb;

    [[nodiscard]] float db() const noexcept { return levelDb; }
    [[nodiscard]] bool aboveOpen (const GateSettings& s) const noexcept { return levelDb > s.openThresholdDb; }
    [[nodiscard]] bool atOrBelowClose (const GateSettings& s) const noexcept { return levelDb <= s.closeThresholdDb; }
    [[nodiscard]] float holdBoost (const GateSettings& s) const noexcept
    {
        return aboveOpen (s) ? std::min ((levelDb - s.openThresholdDb) * holdBoostSlope, holdBoostMaxDb) : 0.0f;
    }
};

// One detector chunk of the state machine: attack start, hold, then the chunk's target.
template <typename Level>
[[nodiscard]] inline GateStep stepGate (GateState& st, const GateSettings& gs, const Level& level,
                                        float deltaMs, bool reverse) noexcept
{
    // Attack start: from rest, or interrupting a release (which restarts the ramp).
    const bool mayStart = st.releasing || (! st.attacking && ! st.holding);
    if (mayStart && level.aboveOpen (gs))
    {
        st.attacking = true;
        st.releasing = false;
        st.holding = false;
        st.rampElapsedMs = 0.0f;
        st.holdElapsedMs = 0.0f;
    }

    if (st.holding)
    {
        st.holdElapsedMs += deltaMs;
        const bool holdOver = gs.holdMs > 0.0f ? st.holdElapsedMs >= gs.holdMs
                                               : level.atOrBelowClose (gs);
        if (holdOver)
        {
            st.holding = false;
            st.releasing = true;
            st.rampElapsedMs = 0.0f;
        }
    }

    const float range = gs.rangeDb;
    GateStep out { reverse ? 0.0f : range, st.attacking };

    if (st.attacking)
    {
        st.rampElapsedMs += deltaMs;
        const float t = std::min (st.rampElapsedMs / gs.attackMs, 1.0f);
        const float s = gs.curve (t);
        out.gainDb = reverse ? range * s : range + (0.0f - range) * s;

        if (t >= 1.0f)
        {
            st.attacking = false;
            st.holding = true;
            st.holdElapsedMs = 0.0f;
            out.gainDb = reverse ? range : 0.0f;
        }
    }
    else if (st.holding)
    {
        const float boost = level.holdBoost (gs);
        out.gainDb = reverse ? range + boost : boost;
    }
    else if (st.releasing)
    {
        st.rampElapsedMs += deltaMs;
        const float t = std::min (st.rampElapsedMs / gs.releaseMs, 1.0f);
        const float s = gs.curve (t);
        float gDb = reverse ? range + (0.0f - range) * s : range * s;

        if (std::abs (gDb - st.previousGainDb) > releaseJumpLimitDb)
            gDb = 0.9f * st.previousGainDb + 0.1f * gDb;
        st.previousGainDb = gDb;

        if (t >= 1.0f)
        {
            st.releasing = false;
            st.previousGainDb = 0.0f;
            gDb = reverse ? 0.0f : range;
        }
        out.gainDb = gDb;
    }

    return out;
}

[[nodiscard]] inline GateStep stepGate (GateState& st, const GateSettings& gs, float levelDb,
                                        float deltaMs, bool reverse) noexcept
{
    return stepGate (st, gs, ExactLevel { levelDb }, deltaMs, reverse);
}

// The fader: jumps to a target within 0.05, otherwise moves 2 % of the way per chunk.
[[nodiscard]] inline float nextFaderGain (float previous, float target) noexcept
{
    if (std::abs (target - previous) > faderSnapDistance)
    {
        const float g = faderSmoothing * previous + (1.0f - faderSmoothing) * target;
        if (! std::isfinite (g) || g < 0.0f || g > 2.0f)
            return std::clamp (previous, 0.0f, 1.0f);
        return g;
    }
    return target;
}

// Gain applied to the signal for fader value g: the fader below 0.99, a linear crossfade to
// the A-Gain level between 0.99 and 1, and exactly the A-Gain level from 1 up.
[[nodiscard]] inline float effectiveGainFor (float g, float aGainLinear) noexcept
{
    if (g < aGainCrossfadeStart)
        return g;

    const float b = std::clamp ((g - aGainCrossfadeStart) / aGainCrossfadeWidth, 0.0f, 1.0f);
    return (1.0f - b) * g + b * aGainLinear;
}

// Drive of the tanh shaping from the "saturation" parameter.
[[nodiscard]] inline float saturationDrive (float saturation) noexcept
{
    return saturation < 0.1f ? 0.1f : std::min (saturation, 10.0f);
}

// Full-scale limit: non-finite samples become silence, everything else is held to +-1.
template <typename T>
[[nodiscard]] inline T limitToFullScale (T y) noexcept
{
    if (! (std::abs (y) <= std::numeric_limits<T>::max()))
        return T (0);
    return std::clamp (y, T (-1), T (1));
}

// Position of a level inside the hysteresis band: 0 at the close threshold, 1 at the open one.
[[nodiscard]] inline float hysteresisBlend (float levelDb, float closeThresholdDb, float hysteresis) noexcept
{
    if (hysteresis < -0.001f && levelDb > closeThresholdDb)
        return std::clamp ((levelDb - closeThresholdDb) / -hysteresis, 0.0f, 1.0f);
    return 0.0f;
}

// Key gain of the sidechain level control.
[[nodiscard]] inline float keyGainFor (float sidechainLevelDb) noexcept
{
    return decibelsToGain (sidechainLevelDb);
}

// Makeup of the external key after its filters (a band-pass loses more level than one filter).
inline constexpr float externalKeySingleFilterMakeup = 1.6f;
inline constexpr float externalKeyBandPassMakeup = 2.5f;
} // namespace quillmarsh::gate
