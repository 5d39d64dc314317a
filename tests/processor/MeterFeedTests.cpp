// The levels the processor keeps for the editor's rings, meters and read-outs, from rendered
// signals: output peak, A-Gain path level, hysteresis blend, above-threshold time, peak hold.

#include "helpers/ProcessorHarness.h"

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
        { "peak held for 14400 samples", [] (auto& h) { h.set ("threshold", -60.0f); },
          joined ({ makeConstant (2, 1, 0.8f), makeConstant (2, 14400, 0.0f) }),
          [] (auto& p) { return p.peakHoldLevel.load(); }, 0.8f, 1e-6f },
        { "then decaying by 0.9999 a sample", [] (auto& h) { h.set ("threshold", -60.0f); },
          joined ({ makeConstant (2, 1, 0.8f), makeConstant (2, 14400 + 1000, 0.0f) }),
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
} // namespace

} // namespace meter_feed_tests
