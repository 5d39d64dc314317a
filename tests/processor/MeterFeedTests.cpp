// The levels the processor keeps for the editor's rings, meters and read-outs, from rendered
// signals: output peak, A-Gain path level, hysteresis blend, above-threshold time, peak hold.

#include "helpers/ProcessorHarness.h"

#include "editor/EditorMeters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace meter_feed_tests
{

namespace
{
using quillmarsh::test::makeConstant;
using quillmarsh::test::ProcessorHarness;
using quillmarsh::test::Signal;

Signal<float> joined (std::initializer_list<Signal<float>> parts)
{
    Signal<float> out (2);
    for (const auto& part : parts)
        for (size_t ch = 0; ch < 2; ++ch)
            out[ch].insert (out[ch].end(), part[ch].begin(), part[ch].end());
    return out;
}

float dbToGain (float db) { return std::pow (10.0f, db / 20.0f); }

constexpr int holdSamplesAt48k = 144000;

TEST (MeterFeeds, RenderedSignalsGiveTheEditorsLevels)
{
    struct Case
    {
        const char* name;
        std::function<void (ProcessorHarness&)> settings;
        Signal<float> signal;
        std::function<float (PluginProcessor&)> read;
        float expected, tolerance;
    };
    const Case cases[] = {
        { "output peak while open", [] (auto& h) { h.set ("threshold", -60.0f); }, makeConstant (2, 4800, 0.5f),
          [] (auto& p) { return p.outputLevel.load(); }, 0.5f, 0.01f },
        { "output falls while closed", [] (auto& h) { h.set ("threshold", -20.0f); h.set ("range", -75.0f); },
          makeConstant (2, 9600, 0.01f), [] (auto& p) { return p.outputLevel.load(); }, 0.0f, 1e-4f },
        { "A-Gain path at unity", [] (auto& h) { h.set ("threshold", -60.0f); }, makeConstant (2, 9600, 0.5f),
          [] (auto& p) { return p.aGainLevel.load(); }, 0.5f, 0.01f },
        { "A-Gain path at +6 dB, input gain left out",
          [] (auto& h) { h.set ("threshold", -60.0f); h.set ("actGain", 6.0f); h.set ("inputGain", -6.0f); },
          makeConstant (2, 9600, 0.25f), [] (auto& p) { return p.aGainLevel.load(); }, 0.25f * dbToGain (6.0f), 0.01f },
        { "blend half way through the band at -35 dB",
          [] (auto& h) { h.set ("threshold", -30.0f); h.set ("hysteresis", -10.0f); },
          makeConstant (2, 4800, dbToGain (-35.0f)), [] (auto& p) { return p.aGainBlend.load(); }, 0.5f, 0.01f },
        { "blend 0 without hysteresis", [] (auto& h) { h.set ("threshold", -30.0f); },
          makeConstant (2, 4800, dbToGain (-35.0f)), [] (auto& p) { return p.aGainBlend.load(); }, 0.0f, 0.0f },
        { "three 40-sample chunks above: 2.5 ms at 48 kHz",
          [] (auto& h) { h.set ("threshold", -30.0f); h.set ("detect", 2.0f); },
          joined ({ makeConstant (2, 120, 0.5f), makeConstant (2, 2000, 0.0f) }),
          [] (auto& p) { return p.lastAboveThresholdMs.load(); }, 2.5f, 1e-4f },
        { "peak held for 3000 ms: 144000 samples at 48 kHz", [] (auto& h) { h.set ("threshold", -60.0f); },
          joined ({ makeConstant (2, 1, 0.8f), makeConstant (2, holdSamplesAt48k, 0.0f) }),
          [] (auto& p) { return p.peakHoldLevel.load(); }, 0.8f, 1e-6f },
        { "then decaying by 0.9999 a sample", [] (auto& h) { h.set ("threshold", -60.0f); },
          joined ({ makeConstant (2, 1, 0.8f), makeConstant (2, holdSamplesAt48k + 1000, 0.0f) }),
          [] (auto& p) { return p.peakHoldLevel.load(); }, 0.8f * std::pow (0.9999f, 1000.0f), 1e-4f },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h;
        h.prepare (48000.0, 480);
        c.settings (h);
        h.processor().updateParameters();
        h.render (c.signal);
        EXPECT_NEAR (c.read (h.processor()), c.expected, c.tolerance) << c.name;
    }
}

// The peak read-out's title promises a 3000 ms hold: over bursts that come back every 500 ms
// it reads the bursts' peak steadily, and after a last burst it holds 3000 ms, then falls, at
// every sample rate.
TEST (MeterFeeds, ThePeakReadOutHolds3000Milliseconds)
{
    constexpr float burstDb = -0.9f;
    constexpr double burstMs = 50.0, periodMs = 500.0, renderedMs = 4000.0, readEveryMs = 10.0;
    // Bursts of a 1 kHz tone: each burst's sampled peaks differ by a hair.
    constexpr float steadyWithinDb = 0.2f;

    struct Case
    {
        double sampleRate;
        bool repeated; // bursts every 500 ms, or one burst and then silence
    };
    const Case cases[] = { { 48000.0, true }, { 44100.0, true }, { 48000.0, false }, { 44100.0, false }, { 96000.0, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << (c.repeated ? " Hz, repeated bursts" : " Hz, one burst"));
        ProcessorHarness h;
        const int readEvery = (int) std::lround (c.sampleRate * readEveryMs / 1000.0);
        h.prepare (c.sampleRate, readEvery);
        h.set ("threshold", -60.0f);
        h.processor().updateParameters();

        const int total = (int) std::lround (c.sampleRate * renderedMs / 1000.0);
        const auto bursts = quillmarsh::test::makeBursts (2, total, c.sampleRate, 1000.0, dbToGain (burstDb), burstMs,
                                                          periodMs - burstMs);
        const int firstBurstEnd = (int) std::lround (c.sampleRate * burstMs / 1000.0);
        const auto slice = [&] (int from) {
            Signal<float> part (2);
            for (size_t ch = 0; ch < 2; ++ch)
            {
                part[ch].assign (bursts[ch].begin() + from, bursts[ch].begin() + from + readEvery);
                if (! c.repeated && from >= firstBurstEnd)
                    std::fill (part[ch].begin(), part[ch].end(), 0.0f);
            }
            return part;
        };

        // What the read-out shows after each slice, in dB, from the end of the first burst on.
        std::vector<std::pair<double, float>> shown; // (ms from the start, dB)
        for (int from = 0; from + readEvery <= total; from += readEvery)
        {
            h.render (slice (from));
            const int end = from + readEvery;
            if (end < firstBurstEnd)
                continue;
            const auto text = quillmarsh::editormeters::peakHoldReadOut (h.processor().peakHoldLevel.load()).value;
            shown.emplace_back (end * 1000.0 / c.sampleRate, text.isEmpty() ? -200.0f : text.getFloatValue());
        }
        ASSERT_FALSE (shown.empty());
        const float peakDb = shown.front().second;
        EXPECT_NEAR (peakDb, burstDb, 0.5f);

        // The burst's peak comes within its first cycle, 3000 ms before the hold ends.
        for (const auto& [ms, db] : shown)
        {
            if (c.repeated || ms < 2990.0)
            {
                EXPECT_NEAR (db, peakDb, steadyWithinDb) << ms << " ms";
            }
            else if (ms > 3000.0 + burstMs + 100.0)
            {
                EXPECT_LT (db, peakDb - 1.0f) << ms << " ms: the hold is over";
            }
        }
    }
}
} // namespace

} // namespace meter_feed_tests
