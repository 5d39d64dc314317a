// Signal tests of the gate engine on rendered audio.

#include "helpers/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace engine_tests
{

using namespace quillmarsh::test;

namespace
{
constexpr double rate = 48000.0;

float dbToGain (float db) { return std::pow (10.0f, db / 20.0f); }

// Ratio of output to input at one sample of channel 0.
float gainAt (const Signal<float>& out, const Signal<float>& in, size_t i)
{
    return out[0][i] / in[0][i];
}

// A harness with the gate in a known state: threshold -20 dB, range -40 dB, mode 1.
struct GateFixture : ::testing::Test
{
    ProcessorHarness h { 1 };

    void SetUp() override
    {
        h.set ("threshold", -20.0f);
        h.set ("range", -40.0f);
        h.set ("detect", 1.0f);
        h.set ("attack", 5.0f);
        h.set ("hold", 20.0f);
        h.set ("release", 50.0f);
        h.prepare (rate, 480);
    }

    static int ms (double milliseconds) { return (int) std::lround (milliseconds * rate / 1000.0); }
};
} // namespace

TEST_F (GateFixture, QuietSignalRestsAtTheRangeLevel)
{
    const auto in = makeConstant (1, ms (100), 0.01f); // -40 dBFS, below the threshold
    const auto out = h.render (in);
    EXPECT_NEAR (gainAt (out, in, (size_t) ms (50)), dbToGain (-40.0f), 1.0e-6f);
    EXPECT_NEAR (gainAt (out, in, (size_t) ms (99)), dbToGain (-40.0f), 1.0e-6f);
}

TEST_F (GateFixture, AttackOpensHoldKeepsReleaseCloses)
{
    // 30 ms loud, then quiet: attack 5 ms, hold 20 ms from the attack's end, release 50 ms.
    auto in = makeConstant (1, ms (200), 0.01f);
    for (int i = 0; i < ms (30); ++i)
        in[0][(size_t) i] = 0.5f;
    const auto out = h.render (in);

    EXPECT_LT (gainAt (out, in, 0), 0.05f);                            // onset: near the range level
    EXPECT_GT (gainAt (out, in, (size_t) ms (20)), 0.95f);             // open after attack + glide
    // Quiet from 30 ms; hold (which began at 5 ms) ends at 25 ms after the first loud hold...
    // ...the release then takes 50 ms and ends at the range level.
    EXPECT_NEAR (gainAt (out, in, (size_t) ms (190)), dbToGain (-40.0f), 2.0e-3f);
    // The release is gradual: half-way through it the gain is between the two levels.
    const float mid = gainAt (out, in, (size_t) ms (55));
    EXPECT_GT (mid, dbToGain (-40.0f) * 2.0f);
    EXPECT_LT (mid, 0.9f);
}

TEST_F (GateFixture, SteadyInputRestartsTheAttackAfterEachHold)
{
    // Above the threshold all the time: attack, hold, release start, attack again. The
    // target dips to the range level for one chunk each cycle and the fader follows it.
    const auto in = makeConstant (1, ms (200), 0.5f);
    const auto out = h.render (in);

    int dips = 0;
    bool inDip = false;
    for (int i = ms (10); i < ms (200); ++i)
    {
        const bool low = gainAt (out, in, (size_t) i) < 0.99f;
        if (low && ! inDip)
            ++dips;
        inDip = low;
    }
    EXPECT_GE (dips, 5); // one per attack + hold cycle of about 25 ms
}

TEST_F (GateFixture, HysteresisKeepsTheGateOpenInsideTheBand)
{
    h.set ("hysteresis", -15.0f); // close threshold -35 dB
    h.set ("hold", 0.0f);
    auto in = makeConstant (1, ms (200), 0.5f);
    for (int i = ms (20); i < ms (200); ++i)
        in[0][(size_t) i] = 0.05f; // -26 dB: below open, above close
    const auto out = h.render (in);
    EXPECT_GT (gainAt (out, in, (size_t) ms (190)), 0.99f);

    // The same signal without hysteresis closes.
    ProcessorHarness plain { 1 };
    plain.set ("threshold", -20.0f);
    plain.set ("range", -40.0f);
    plain.set ("hold", 0.0f);
    plain.prepare (rate, 480);
    const auto closed = plain.render (in);
    EXPECT_LT (gainAt (closed, in, (size_t) ms (190)), 0.05f);
}

TEST_F (GateFixture, KneeLowersTheOpenThreshold)
{
    const auto in = makeConstant (1, ms (100), 0.05f); // -26 dB
    h.set ("knee", -10.0f);                             // opens above -30 dB
    h.set ("hold", 0.0f);
    const auto out = h.render (in);
    EXPECT_GT (gainAt (out, in, (size_t) ms (90)), 0.99f);
}

TEST_F (GateFixture, LongChunkModesDecideEvery40Samples)
{
    h.set ("detect", 2.0f);
    auto in = makeConstant (1, 4800, 0.01f);
    for (int i = 1000; i < 4800; ++i)
        in[0][(size_t) i] = 0.5f;
    const auto out = h.render (in);
    EXPECT_EQ (h.processor().currentDetectionMode.load(), 40);
    // Within each 40-sample chunk the gain is constant.
    for (int chunk = 0; chunk < 4800 / 40; ++chunk)
    {
        const float g0 = gainAt (out, in, (size_t) chunk * 40);
        for (int i = 1; i < 40; ++i)
            ASSERT_FLOAT_EQ (gainAt (out, in, (size_t) (chunk * 40 + i)), g0) << "chunk " << chunk;
    }
}

TEST (EngineDetectModes, PublishedCodes)
{
    struct Case { float detect; int code; };
    for (const auto& c : { Case { 1.0f, 1 }, Case { 2.9f, 40 }, Case { 3.0f, 3 }, Case { 4.0f, 4 }, Case { 5.0f, 5 } })
    {
        ProcessorHarness h { 1 };
        h.set ("detect", c.detect);
        h.prepare (rate, 256);
        h.render (makeConstant (1, 512, 0.5f));
        EXPECT_EQ (h.processor().currentDetectionMode.load(), c.code) << c.detect;
    }
}

TEST (EngineDetectModes, RmsModeSmoothsTheLevel)
{
    // Mode 3 on a constant 0.5: the ring's RMS is 0.5 from the first chunk and the smoothed
    // level approaches it as 0.5 (1 - 0.85^k).
    ProcessorHarness h { 1 };
    h.set ("detect", 3.0f);
    h.set ("threshold", -7.0f); // 0.5 is -6.02 dB: opens only once smoothing nears 0.5
    h.set ("range", -40.0f);
    h.prepare (rate, 40);
    const auto in = makeConstant (1, 40 * 30, 0.5f);
    const auto out = h.render (in, {}, 40);

    // L after k chunks: 0.5 (1 - 0.85^k) > 10^(-7/20) = 0.4467 first at k = 14.
    EXPECT_LT (gainAt (out, in, 40 * 13), 0.05f);
    EXPECT_GT (h.processor().inputLevel.load(), 0.44f);
}

TEST (EngineReverse, ReverseOpensOnSilenceAndDucksOnSignal)
{
    ProcessorHarness h { 1 };
    h.set ("threshold", -20.0f);
    h.set ("range", -40.0f);
    h.set ("reverse", 1.0f);
    h.prepare (rate, 480);
    EXPECT_TRUE (h.processor().reverseMode.load());

    auto in = makeConstant (1, 9600, 0.01f);
    for (int i = 4800; i < 9600; ++i)
        in[0][(size_t) i] = 0.5f;
    const auto out = h.render (in);
    EXPECT_GT (gainAt (out, in, 4700), 0.99f); // quiet: full level
    EXPECT_LT (gainAt (out, in, 9500), 0.05f); // loud: down to range (+ hold boost)
}

TEST (EngineOutputChain, GainStagesTable)
{
    struct Case
    {
        const char* name;
        float inputGain, actGain, saturation, accent;
        int aGainMode;
        float sample, expected;
    };
    const Case cases[] = {
        { "unity", 0.0f, 0.0f, 0.0f, 0.0f, 0, 0.25f, 0.25f },
        { "a-gain +6 dB", 0.0f, 6.0f, 0.0f, 0.0f, 0, 0.25f, 0.25f * 1.9952623f },
        { "a-gain limited to full scale", 0.0f, 20.0f, 0.0f, 0.0f, 0, 0.5f, 1.0f },
        { "beyond 10 clips instead of muting", 24.0f, 20.0f, 0.0f, 0.0f, 0, 1.0f, 1.0f },
        { "saturation at 0 is nearly linear", 0.0f, 0.0f, 0.0f, 0.0f, 1, 0.5f, std::tanh (0.05f) / std::tanh (0.1f) },
        { "saturation at 10", 0.0f, 0.0f, 10.0f, 0.0f, 1, 0.1f, std::tanh (1.0f) / std::tanh (10.0f) },
        { "overdrive equals saturation", 0.0f, 0.0f, 10.0f, 0.0f, 2, 0.1f, std::tanh (1.0f) / std::tanh (10.0f) },
        { "negative samples keep their sign", 0.0f, 6.0f, 0.0f, 0.0f, 0, -0.25f, -0.25f * 1.9952623f },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h { 1 };
        h.set ("threshold", -60.0f);
        h.set ("hold", 500.0f);
        h.set ("inputGain", c.inputGain);
        h.set ("actGain", c.actGain);
        h.set ("saturation", c.saturation);
        h.set ("accent", c.accent);
        h.processor().aGainMode = c.aGainMode;
        h.prepare (rate, 480);
        const auto in = makeConstant (1, 4800, c.sample);
        const auto out = h.render (in);
        EXPECT_NEAR (out[0][4000], c.expected, 1.0e-5f) << c.name;
    }
}

TEST (EngineOutputChain, AccentPushesAttackSamplesTowardsFullScale)
{
    ProcessorHarness h { 1 };
    h.set ("threshold", -30.0f);
    h.set ("range", 0.0f);
    h.set ("attack", 50.0f);
    h.set ("accent", 12.0f);
    h.prepare (rate, 480);

    auto in = makeConstant (1, 4800, 0.01f);
    for (int i = 480; i < 4800; ++i)
        in[0][(size_t) i] = (i % 2 == 0) ? 0.1f : 0.5f;
    const auto out = h.render (in);

    // During the 50 ms attack (range 0, so the fader is at 1): 0.1 -> 0.398, 0.5 -> 1.0.
    EXPECT_NEAR (out[0][1000], 0.1f * 3.9810717f, 1.0e-4f);
    EXPECT_FLOAT_EQ (out[0][1001], 1.0f);
    // Before the attack the accent is off.
    EXPECT_FLOAT_EQ (out[0][100], 0.01f);
}

TEST (EngineBypass, BypassPassesInputTimesGainsEvenForQuietBlocks)
{
    ProcessorHarness h { 2 };
    h.set ("range", -60.0f);
    h.set ("inputGain", 6.0f);
    h.set ("outputGain", -6.0f);
    h.set ("bypass", 1.0f);
    h.prepare (rate, 256);

    for (float level : { 0.5f, 0.0005f }) // the second is a "silent" block for the gate
    {
        const auto in = makeSine (2, 1024, rate, 1000.0, level);
        const auto out = h.render (in);
        const float gains = dbToGain (6.0f) * dbToGain (-6.0f);
        for (int i = 0; i < 1024; i += 37)
            EXPECT_FLOAT_EQ (out[1][(size_t) i], in[1][(size_t) i] * dbToGain (6.0f) * dbToGain (-6.0f)) << level;
        (void) gains;
    }
}

TEST (EngineBlocks, LongBlocksAreGatedInPieces)
{
    // One 20000-sample block gives the same audio as the host handing over 8192-sample pieces.
    const auto in = makeBursts (2, 20000, rate, 200.0, 0.5f, 40.0, 60.0);
    Signal<float> outs[2];
    int index = 0;
    for (int block : { 20000, 8192 })
    {
        ProcessorHarness h { 2 };
        h.set ("threshold", -20.0f);
        h.set ("range", -50.0f);
        h.set ("detect", 2.0f);
        h.set ("hold", 0.0f);
        h.set ("release", 5.0f);
        h.prepare (rate, block);
        outs[index++] = h.render (in, {}, block);
    }
    ASSERT_EQ (outs[0][0].size(), outs[1][0].size());
    for (size_t i = 0; i < outs[0][0].size(); ++i)
        ASSERT_EQ (outs[0][0][i], outs[1][0][i]) << i;
    // ...and it really was gated: a burst that starts after a closed gap starts quiet.
    EXPECT_GT (std::abs (in[0][14410]), 0.1f);
    EXPECT_LT (std::abs (outs[0][0][14410]), 0.5f * std::abs (in[0][14410]));
}

TEST (EngineBlocks, BlockSizesAcceptedByPrepare)
{
    for (int block : { 1, 7, 8192, 10000, 65536 })
    {
        ProcessorHarness h { 1 };
        const int before = h.processor().activationCounter.load();
        h.prepare (rate, block);
        EXPECT_EQ (h.processor().activationCounter.load(), before + 1) << block;
    }
    for (auto [r, block] : { std::pair { 0.0, 512 }, { -1.0, 512 }, { 192001.0, 512 }, { 48000.0, 0 } })
    {
        ProcessorHarness h { 1 };
        const int before = h.processor().activationCounter.load();
        h.prepare (r, block);
        EXPECT_EQ (h.processor().activationCounter.load(), before) << r << " " << block;
    }
}

TEST (EngineKeySource, FreshInstanceGatesFromItsFirstBlock)
{
    // "sidechainSource" is Self: after activation the detector must hear the main input.
    ProcessorHarness h { 2 };
    h.set ("threshold", -20.0f);
    h.set ("range", -60.0f);
    h.prepare (rate, 480);
    EXPECT_TRUE (h.processor().selfKeySolo.load());
    const auto in = makeConstant (2, 4800, 0.5f);
    const auto out = h.render (in);
    EXPECT_GT (out[0][2000], 0.49f);
}

TEST (EngineKeySource, ExternalKeyOpensTheGate)
{
    ProcessorHarness h { 2, 2 };
    h.set ("threshold", -20.0f);
    h.set ("range", -60.0f);
    h.set ("sidechainSource", 1.0f);
    h.prepare (rate, 480);
    ASSERT_TRUE (h.processor().extKeySolo.load());

    const auto in = makeConstant (2, 9600, 0.05f); // -26 dB: below the threshold itself
    auto key = makeConstant (2, 9600, 0.0f);
    for (int i = 4800; i < 9600; ++i)
        key[0][(size_t) i] = key[1][(size_t) i] = 0.5f;
    const auto out = h.render (in, key);
    EXPECT_LT (out[0][4000], 0.001f);
    EXPECT_GT (out[0][9000], 0.049f);
}

TEST (EngineKeySource, NullSidechainPointerMeansNoKeyBus)
{
    PluginProcessor p;
    auto layout = p.getBusesLayout();
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
    ASSERT_TRUE (p.setBusesLayout (layout));
    p.apvts.getParameter ("sidechainSource")->setValueNotifyingHost (0.5f);
    p.apvts.getParameter ("range")->setValueNotifyingHost (1.0f); // 0 dB: unity when at rest
    p.prepareToPlay (rate, 256);

    std::vector<float> l (256, 0.3f), r (256, 0.3f);
    float* channels[4] = { l.data(), r.data(), nullptr, nullptr };
    juce::AudioBuffer<float> buffer (channels, 4, 256);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    EXPECT_FLOAT_EQ (l[100], 0.3f); // processed (at unity), not skipped
    EXPECT_FALSE (p.busExists);
}

TEST (EngineReverseFlag, FollowsTheParameterEverywhere)
{
    ProcessorHarness h { 1 };
    auto& p = h.processor();
    h.set ("reverse", 1.0f);
    EXPECT_TRUE (p.reverseMode.load());
    h.set ("reverse", 0.0f);
    EXPECT_FALSE (p.reverseMode.load());

    // After a release/prepare cycle the engine still follows the parameter.
    h.set ("reverse", 1.0f);
    h.prepare (rate, 256);
    p.releaseResources();
    h.prepare (rate, 256);
    EXPECT_TRUE (p.reverseMode.load());

    // And after a state restore into a fresh instance.
    juce::MemoryBlock state;
    p.getStateInformation (state);
    ProcessorHarness other { 1 };
    other.processor().setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (other.processor().reverseMode.load());
}

TEST (EnginePrecision, FloatAndDoubleAgree)
{
    const auto in = makeBursts (2, 24000, rate, 150.0, 0.6f, 30.0, 70.0);
    for (float detect : { 1.0f, 2.0f, 3.0f, 5.0f })
    {
        ProcessorHarness hf { 2 }, hd { 2 };
        for (auto* h : { &hf, &hd })
        {
            h->set ("threshold", -24.0f);
            h->set ("range", -40.0f);
            h->set ("detect", detect);
            h->prepare (rate, 512);
        }
        const auto outF = hf.render (in);
        const auto outD = hd.render (convert<double> (in));
        double worst = 0.0;
        for (size_t i = 0; i < outF[0].size(); ++i)
            worst = std::max (worst, std::abs ((double) outF[0][i] - outD[0][i]));
        EXPECT_LT (worst, 1.0e-5) << "detect " << detect;
    }
}

TEST (EngineInstances, SmoothingStateIsPerInstance)
{
    // Two instances interleaved give the same audio as each alone.
    const auto a = makeBursts (1, 9600, rate, 300.0, 0.7f, 20.0, 30.0);
    const auto b = makeConstant (1, 9600, 0.02f);

    const auto setUp = [] (ProcessorHarness& h) {
        h.set ("detect", 4.0f);
        h.set ("threshold", -30.0f);
        h.set ("range", -40.0f);
        h.prepare (rate, 480);
    };

    ProcessorHarness alone { 1 };
    setUp (alone);
    const auto expected = alone.render (a);

    ProcessorHarness first { 1 }, second { 1 };
    setUp (first);
    setUp (second);
    Signal<float> got (1, std::vector<float> (9600));
    for (int start = 0; start < 9600; start += 480)
    {
        Signal<float> pa (1, std::vector<float> (a[0].begin() + start, a[0].begin() + start + 480));
        Signal<float> pb (1, std::vector<float> (b[0].begin() + start, b[0].begin() + start + 480));
        const auto oa = first.render (pa);
        second.render (pb);
        std::copy (oa[0].begin(), oa[0].end(), got[0].begin() + start);
    }
    EXPECT_EQ (got[0], expected[0]);
}

} // namespace engine_tests
