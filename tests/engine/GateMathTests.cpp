// The gate's arithmetic, rule by rule.

#include "engine/GateMath.h"
#include "engine/KeyFilterDesign.h"
#include "engine/LevelCompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace gate_math_tests
{

using namespace quillmarsh::gate;

TEST (GateMath, DetectModeTable)
{
    struct Case { float detect; int mode, chunk, code; };
    const Case cases[] = {
        { 1.0f, 1, 1, 1 },   { 1.99f, 1, 1, 1 }, { 2.0f, 2, 40, 40 }, { 2.9f, 2, 40, 40 },
        { 3.0f, 3, 40, 3 },  { 4.5f, 4, 40, 4 }, { 5.0f, 5, 40, 5 },  { 0.5f, 3, 40, 3 },
        { 6.0f, 3, 40, 3 },  { -1.0f, 3, 40, 3 }, { std::numeric_limits<float>::quiet_NaN(), 3, 40, 3 },
    };
    for (const auto& c : cases)
    {
        const auto m = detectModeFor (c.detect);
        EXPECT_EQ (m.mode, c.mode) << c.detect;
        EXPECT_EQ (m.chunkLength, c.chunk) << c.detect;
        EXPECT_EQ (m.code, c.code) << c.detect;
    }
}

TEST (GateMath, SCurveShapes)
{
    // curve 0 is a straight line, +12 the smooth step, -12 fast at both ends.
    for (float t : { 0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 1.0f })
    {
        EXPECT_FLOAT_EQ (SCurve::fromCurve (0.0f) (t), t);
        EXPECT_NEAR (SCurve::fromCurve (12.0f) (t), 3 * t * t - 2 * t * t * t, 1.0e-6f);
        EXPECT_NEAR (SCurve::fromCurve (-12.0f) (t), 2 * t - 3 * t * t + 2 * t * t * t, 1.0e-6f);
    }
    // Below 0.001 in magnitude the curve is not applied at all.
    EXPECT_FALSE (SCurve::fromCurve (0.0009f).shaped);
    EXPECT_TRUE (SCurve::fromCurve (-0.001f).shaped);
    for (float c : { -12.0f, -5.0f, 3.0f, 12.0f })
    {
        const auto s = SCurve::fromCurve (c);
        EXPECT_NEAR (s (0.0f), 0.0f, 1.0e-6f);
        EXPECT_NEAR (s (1.0f), 1.0f, 1.0e-6f);
    }
}

TEST (GateMath, DecibelConversions)
{
    EXPECT_EQ (decibelsToGain (-100.0f), 0.0f);
    EXPECT_EQ (decibelsToGain (-150.0f), 0.0f);
    EXPECT_NEAR (decibelsToGain (-75.0f), 0.000177828f, 1.0e-9f);
    EXPECT_FLOAT_EQ (decibelsToGain (0.0f), 1.0f);
    EXPECT_EQ (gainToDecibels (0.0f), -100.0f);
    EXPECT_EQ (gainToDecibels (1.0e-7f), -100.0f);
    EXPECT_NEAR (gainToDecibels (0.5f), -6.0206f, 1.0e-3f);
}

TEST (GateMath, FaderSnapsCloseTargetsAndGlidesToFarOnes)
{
    EXPECT_FLOAT_EQ (nextFaderGain (0.5f, 0.54f), 0.54f);
    EXPECT_NEAR (nextFaderGain (0.0f, 1.0f), 0.02f, 1.0e-6f);
    EXPECT_FLOAT_EQ (nextFaderGain (1.0f, 0.0f), 0.98f);
    // A non-finite step falls back to the previous value held to 0..1.
    EXPECT_FLOAT_EQ (nextFaderGain (std::numeric_limits<float>::infinity(), 0.0f), 1.0f);
}

TEST (GateMath, EffectiveGainCrossfadesToAGain)
{
    const float aGain = 2.0f;
    EXPECT_FLOAT_EQ (effectiveGainFor (0.5f, aGain), 0.5f);
    EXPECT_NEAR (effectiveGainFor (0.995f, aGain), 0.5f * 0.995f + 0.5f * aGain, 1.0e-4f);
    EXPECT_NEAR (effectiveGainFor (1.0f, aGain), aGain, 1.0e-5f);
    EXPECT_NEAR (effectiveGainFor (1.25f, aGain), aGain, 1.0e-5f); // the hold boost is inaudible
}

TEST (GateMath, FullScaleLimit)
{
    struct Case { float in, out; };
    const Case cases[] = {
        { 0.5f, 0.5f }, { -0.5f, -0.5f }, { 1.5f, 1.0f }, { -3.0f, -1.0f },
        // Loud but finite samples clip like any other; only non-finite ones are muted.
        { 11.0f, 1.0f }, { -250.0f, -1.0f },
        { std::numeric_limits<float>::infinity(), 0.0f }, { std::numeric_limits<float>::quiet_NaN(), 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_EQ (limitToFullScale (c.in), c.out) << c.in;
}

TEST (GateMath, HysteresisBlend)
{
    // threshold -30, knee 0, hysteresis -10: the band runs from -40 to -30 dB.
    const auto s = GateSettings::from (-30.0f, 0.0f, -10.0f, -60.0f, 1.0f, 50.0f, 100.0f, 0.0f);
    EXPECT_FLOAT_EQ (hysteresisBlend (-35.0f, s.closeThresholdDb, -10.0f), 0.5f);
    EXPECT_FLOAT_EQ (hysteresisBlend (-40.0f, s.closeThresholdDb, -10.0f), 0.0f);
    EXPECT_FLOAT_EQ (hysteresisBlend (-45.0f, s.closeThresholdDb, -10.0f), 0.0f);
    EXPECT_FLOAT_EQ (hysteresisBlend (-30.0f, s.closeThresholdDb, -10.0f), 1.0f);
    EXPECT_FLOAT_EQ (hysteresisBlend (-20.0f, s.closeThresholdDb, -10.0f), 1.0f);
    EXPECT_FLOAT_EQ (hysteresisBlend (-25.0f, -30.0f, 0.0f), 0.0f);
}

TEST (GateMath, KneeShiftsTheOpenThresholdAndHysteresisTheClose)
{
    const auto s = GateSettings::from (-30.0f, -10.0f, -5.0f, -60.0f, 1.0f, 50.0f, 100.0f, 0.0f);
    EXPECT_FLOAT_EQ (s.openThresholdDb, -40.0f);
    EXPECT_FLOAT_EQ (s.closeThresholdDb, -45.0f);
}

//==============================================================================
// The state machine, chunk by chunk.
namespace
{
struct Machine
{
    GateSettings settings;
    GateState state;
    bool reverse = false;
    float delta = 1.0f;

    GateStep step (float levelDb) { return stepGate (state, settings, levelDb, delta, reverse); }
};
} // namespace

TEST (GateStateMachine, AttackHoldReleaseCycle)
{
    Machine m;
    m.settings = GateSettings::from (-20.0f, 0.0f, 0.0f, -60.0f, 4.0f, 3.0f, 10.0f, 0.0f);

    // Idle below the threshold: at range.
    EXPECT_FLOAT_EQ (m.step (-50.0f).gainDb, -60.0f);

    // Attack: linear in dB over 4 ms, accent active while attacking.
    auto s = m.step (-10.0f);
    EXPECT_TRUE (s.accentActive);
    EXPECT_FLOAT_EQ (s.gainDb, -45.0f);
    EXPECT_FLOAT_EQ (m.step (-10.0f).gainDb, -30.0f);
    EXPECT_FLOAT_EQ (m.step (-10.0f).gainDb, -15.0f);
    s = m.step (-10.0f); // completes: 0 dB and holding
    EXPECT_FLOAT_EQ (s.gainDb, 0.0f);
    EXPECT_TRUE (m.state.holding);

    // Hold with a boost of 0.1 dB per dB above the open threshold (here 10 dB -> 1 dB).
    EXPECT_FLOAT_EQ (m.step (-10.0f).gainDb, 1.0f);
    EXPECT_FLOAT_EQ (m.step (-50.0f).gainDb, 0.0f);
    // Hold of 3 ms elapses on the third hold chunk: release starts in that chunk.
    s = m.step (-50.0f);
    EXPECT_TRUE (m.state.releasing);
    EXPECT_NEAR (s.gainDb, -6.0f, 1.0e-5f);

    for (int i = 0; i < 8; ++i)
        m.step (-50.0f);
    s = m.step (-50.0f);
    EXPECT_FALSE (m.state.releasing);
    EXPECT_FLOAT_EQ (s.gainDb, -60.0f);
    EXPECT_FLOAT_EQ (m.state.previousGainDb, 0.0f);
}

TEST (GateStateMachine, HoldZeroWaitsForTheCloseThreshold)
{
    Machine m;
    m.settings = GateSettings::from (-20.0f, 0.0f, -10.0f, -60.0f, 0.5f, 0.0f, 10.0f, 0.0f);
    m.step (-10.0f); // attack completes at once (0.5 ms < 1 ms chunk)
    ASSERT_TRUE (m.state.holding);
    for (int i = 0; i < 20; ++i)
        m.step (-25.0f); // between close (-30) and open (-20)
    EXPECT_TRUE (m.state.holding);
    m.step (-30.0f);
    EXPECT_TRUE (m.state.releasing);
}

TEST (GateStateMachine, ReleaseInterruptedRestartsTheAttack)
{
    Machine m;
    m.settings = GateSettings::from (-20.0f, 0.0f, 0.0f, -60.0f, 4.0f, 1.0f, 10.0f, 0.0f);
    for (int i = 0; i < 5; ++i)
        m.step (-10.0f);
    while (! m.state.releasing)
        m.step (-50.0f);
    m.step (-50.0f);
    const auto s = m.step (-10.0f);
    EXPECT_TRUE (m.state.attacking);
    EXPECT_FLOAT_EQ (m.state.rampElapsedMs, 1.0f);
    EXPECT_FLOAT_EQ (s.gainDb, -45.0f);
}

TEST (GateStateMachine, ReverseMovesTheFaderDownOnAttack)
{
    Machine m;
    m.reverse = true;
    m.settings = GateSettings::from (-20.0f, 0.0f, 0.0f, -60.0f, 4.0f, 3.0f, 10.0f, 0.0f);
    EXPECT_FLOAT_EQ (m.step (-50.0f).gainDb, 0.0f);
    EXPECT_FLOAT_EQ (m.step (-10.0f).gainDb, -15.0f);
    for (int i = 0; i < 3; ++i)
        m.step (-10.0f);
    EXPECT_TRUE (m.state.holding);
    EXPECT_FLOAT_EQ (m.step (-10.0f).gainDb, -59.0f); // range + boost
}

TEST (GateStateMachine, ReleaseJumpsAreSmoothed)
{
    Machine m;
    // A 1 ms release: the first release chunk would jump straight to range.
    m.settings = GateSettings::from (-20.0f, 0.0f, 0.0f, -60.0f, 0.5f, 1.0f, 2.0f, 0.0f);
    m.step (-10.0f);
    m.step (-50.0f); // hold elapses, release starts: t = 0.5 -> -30 dB, jump > 10 dB from 0
    EXPECT_TRUE (m.state.releasing);
    EXPECT_FLOAT_EQ (m.state.previousGainDb, 0.9f * 0.0f + 0.1f * -30.0f);
}

TEST (KeyFilterDesign, CutoffsStayBelowNyquist)
{
    namespace kf = quillmarsh::keyfilter;
    EXPECT_DOUBLE_EQ (kf::designCutoff (20000.0, 44100.0, 20000.0), 20000.0);
    EXPECT_DOUBLE_EQ (kf::designCutoff (20000.0, 48000.0, 20000.0), 20000.0);
    EXPECT_DOUBLE_EQ (kf::designCutoff (20000.0, 32000.0, 20000.0), 0.49 * 32000.0);
    EXPECT_DOUBLE_EQ (kf::designCutoff (0.0, 48000.0, 20.0), 1.0);
    EXPECT_DOUBLE_EQ (kf::designCutoff (-5.0, 48000.0, 20.0), 1.0);
    EXPECT_DOUBLE_EQ (kf::designCutoff (std::numeric_limits<double>::quiet_NaN(), 48000.0, 20.0), 20.0);

    // The low-pass stays stable at 32 kHz: both poles inside the unit circle.
    const auto c = kf::makeLowPass<double> (32000.0, 20000.0);
    const double a1 = c->coefficients[3], a2 = c->coefficients[4];
    EXPECT_LT (std::abs (a2), 1.0);
    EXPECT_LT (std::abs (a1), 1.0 + a2);
}

//==============================================================================

TEST (LevelCompare, CertifiedDecisionsMatchTheExactLevel)
{
    // Sweep every float in a band around several thresholds: the shortcut's answer must be
    // the one the exact dB value gives.
    for (float thresholdDb : { -80.0f, -60.0f, -23.456f, -6.0f, 0.0f, 2.5f })
    {
        const auto s = GateSettings::from (thresholdDb, 0.0f, -7.25f, -40.0f, 1.0f, 0.0f, 10.0f, 0.0f);
        const LevelThresholds t (s);
        for (float centreDb : { s.openThresholdDb, s.closeThresholdDb, s.openThresholdDb + 20.0f })
        {
            const float centre = std::pow (10.0f, centreDb / 20.0f);
            float x = centre * 0.997f;
            for (int i = 0; i < 200000 && x < centre * 1.003f; ++i, x = std::nextafter (x, 2.0f * x + 1.0f))
            {
                const ChunkLevel level (x, t);
                const ExactLevel exact { gainToDecibels (x) };
                ASSERT_EQ (level.aboveOpen (s), exact.aboveOpen (s)) << x;
                ASSERT_EQ (level.atOrBelowClose (s), exact.atOrBelowClose (s)) << x;
                ASSERT_EQ (level.holdBoost (s), exact.holdBoost (s)) << x;
            }
        }
    }
}

TEST (LevelCompare, SilenceAndTheFloor)
{
    const auto s = GateSettings::from (-60.0f, -20.0f, -20.0f, -40.0f, 1.0f, 0.0f, 10.0f, 0.0f); // close at -100
    const LevelThresholds t (s);
    for (float x : { 0.0f, 1.0e-9f, 9.9e-6f, 1.0e-5f, 1.01e-5f })
    {
        const ChunkLevel level (x, t);
        const ExactLevel exact { gainToDecibels (x) };
        EXPECT_EQ (level.atOrBelowClose (s), exact.atOrBelowClose (s)) << x;
        EXPECT_EQ (level.aboveOpen (s), exact.aboveOpen (s)) << x;
    }
}

} // namespace gate_math_tests
