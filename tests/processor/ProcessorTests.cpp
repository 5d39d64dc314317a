// The processor object: parameters, bus layouts and its lifecycle.

#include "helpers/ProcessorHarness.h"

#include <gtest/gtest.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace processor_tests
{

using namespace quillmarsh::test;

// Compares the list position by position, so inserting, moving or removing a parameter fails here,
// as does a changed id, name, range or default.
TEST (ParameterLayout, ThirtyFiveParametersInHostOrderWithTheirDefaults)
{
    struct Row
    {
        const char* id;
        const char* name;
        float min, max, defaultValue;
    };
    // The row order is part of the expectation: row i is checked against the parameter at host
    // index i.
    const Row table[] = {
        { "knee", "Knee", -20, 0, 0 },                     { "threshold", "Thresh", -60, 0, -12 },
        { "range", "Range", -75, 0, 0 },                   { "attack", "Attack", 0.1f, 50, 1 },
        { "accent", "Accent", 0, 12, 0 },                  { "hysteresis", "Hyst", -20, 0, 0 },
        { "hold", "Hold", 0, 500, 50 },                    { "release", "Release", 1, 1500, 50 },
        { "curve", "S-Curve", -12, 12, 0 },                { "actGain", "A-GAIN", -20, 20, 0 },
        { "saturation", "SATURATION", 0, 10, 0 },          { "detect", "Detect", 1, 5, 1 },
        { "reverse", "Reverse", 0, 1, 0 },                 { "inputGain", "Input", -24, 24, 0 },
        { "outputGain", "Output", -24, 24, 0 },            { "sidechainSource", "Sidechain Source", 0, 2, 0 },
        { "bypass", "Bypass", 0, 1, 0 },                   { "timeWindow", "TimeWindow", 100, 1200, 1000 },
        { "sidechainHPFFreq", "Sidechain HPF", 20, 20000, 20 }, { "sidechainLPFFreq", "Sidechain LPF", 20, 20000, 20000 },
        { "theme", "Theme", 0, 6, 0 },                     { "vertexDensity", "Vertex Density", 0, 3, 1 },
        { "faderOpacity", "Fader Opacity", 0, 4, 2 },      { "bufferSize", "Buffer Size", 256, 2048, 256 },
        { "sidechainSolo", "Sidechain Solo", 0, 1, 0 },    { "mainOutput", "Main Output", 0, 1, 1 },
        { "advancedOnly", "Advanced Only", 0, 1, 0 },      { "miniMode", "Mini Mode", 0, 1, 0 },
        { "sidechainCutoff", "Sidechain Cutoff", 20, 20000, 1000 }, { "sidechainLevel", "Sidechain Level", -60, 12, 0 },
        { "sidechainGain", "Sidechain Gain", -24, 24, 0 }, { "sidechainHpf", "Sidechain HPF", 20, 20000, 20 },
        { "sidechainLpf", "Sidechain LPF", 20, 20000, 20000 }, { "duration", "Duration", 1, 200, 50 },
        { "balance", "Balance", -100, 100, 0 },
    };

    PluginProcessor p;
    const auto& params = p.getParameters();
    // This has to stop the test on a mismatch, because the loop uses the parameter count to index
    // the table and would read past its end if there were more parameters than rows.
    ASSERT_EQ (params.size(), 35);
    for (int i = 0; i < params.size(); ++i)
    {
        const auto& row = table[i];
        // The host list holds base class pointers; the id, range and version hint are reached
        // through the ranged type.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        // The id tells parameters apart, since names repeat: sidechainHPFFreq and sidechainHpf are
        // both called "Sidechain HPF".
        EXPECT_EQ (ranged->getParameterID(), row.id) << i;
        // The argument is a maximum length, well above the longest name here, so no name is cut
        // short.
        EXPECT_EQ (ranged->getName (100), row.name) << row.id;
        EXPECT_FLOAT_EQ (ranged->getNormalisableRange().start, row.min) << row.id;
        EXPECT_FLOAT_EQ (ranged->getNormalisableRange().end, row.max) << row.id;
        // The raw value is in real units, not 0 to 1. The small tolerance allows for rounding on
        // the way through the normalised form.
        EXPECT_NEAR (p.apvts.getRawParameterValue (row.id)->load(), row.defaultValue, 1.0e-6f) << row.id;
        EXPECT_EQ (ranged->getVersionHint(), 1) << row.id;
    }

    // Float steps: 0.01 everywhere but the two continuous preset cutoffs.
    EXPECT_FLOAT_EQ (p.apvts.getParameterRange ("detect").interval, 0.01f);
    // An interval of 0 means that values are not snapped to a step.
    EXPECT_FLOAT_EQ (p.apvts.getParameterRange ("sidechainHPFFreq").interval, 0.0f);
    auto* source = p.apvts.getParameter ("sidechainSource");
    // The choices run from 0 to 2, so the middle one is (1 - 0) / (2 - 0) = 0.5 for the host.
    EXPECT_FLOAT_EQ (source->convertTo0to1 (1.0f), 0.5f);
    // Compares pointers: the host must be given the very parameter that the state tree holds, not
    // a second one.
    EXPECT_EQ (p.getBypassParameter(), p.apvts.getParameter ("bypass"));
}

TEST (BusLayouts, AcceptedAndRefused)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* name;
        Set in, out, sidechain;
        bool accepted;
    };
    // Main input and output must match and be mono or stereo. The sidechain may be off, mono or
    // stereo, and need not be as wide as the main bus.
    const Case cases[] = {
        { "mono", Set::mono(), Set::mono(), Set::disabled(), true },
        { "stereo", Set::stereo(), Set::stereo(), Set::disabled(), true },
        { "mono in, stereo out", Set::mono(), Set::stereo(), Set::disabled(), false },
        { "5.1", Set::create5point1(), Set::create5point1(), Set::disabled(), false },
        { "no main buses", Set::disabled(), Set::disabled(), Set::disabled(), false },
        { "mono sidechain", Set::stereo(), Set::stereo(), Set::mono(), true },
        { "stereo sidechain", Set::stereo(), Set::stereo(), Set::stereo(), true },
        { "quad sidechain", Set::stereo(), Set::stereo(), Set::quadraphonic(), false },
    };

    // One instance serves every case, because the check only answers whether a layout would do and
    // does not apply it.
    PluginProcessor p;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        // Buses are told apart by position, main input first. A disabled sidechain still takes its
        // place, as JUCE turns down a layout whose number of buses differs from the processor's.
        layout.inputBuses.add (c.sidechain);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted) << c.name;
    }
}

// Both preparing and releasing raise the activation counter, so prepare, release, prepare reads 1,
// 2, 3, and a refused preparation leaves it at 3.
TEST (Lifecycle, ActivationCountsAndResets)
{
    ProcessorHarness h { 2 };
    auto& p = h.processor();
    // Set before prepare, so that the gain checked afterwards shows preparation starting the gate
    // at its range level, 10^(-75 / 20), and not at 1.
    h.set ("range", -75.0f);
    h.prepare (48000.0, 512);
    EXPECT_EQ (p.activationCounter.load(), 1);
    EXPECT_NEAR (p.currentGain.load(), 0.000177828f, 1.0e-8f);

    h.render (makeConstant (2, 2048, 0.5f));
    // Makes sure the level has risen, or the check for 0 after the release would prove nothing.
    EXPECT_GT (p.inputLevel.load(), 0.0f);
    p.releaseResources();
    EXPECT_EQ (p.activationCounter.load(), 2);
    // Releasing goes back to unity gain, not to the range level, although range is still -75 dB.
    EXPECT_FLOAT_EQ (p.currentGain.load(), 1.0f);
    EXPECT_FLOAT_EQ (p.inputLevel.load(), 0.0f);

    // Both the rate and the block size differ from the first preparation, so a value left over
    // from it would show.
    h.prepare (44100.0, 256);
    EXPECT_EQ (p.activationCounter.load(), 3);
    EXPECT_DOUBLE_EQ (p.preparedSampleRate, 44100.0);

    // A refused preparation keeps the previous one.
    h.prepare (0.0, 256);
    // A sample rate of 0 is the refused case; neither the counter nor the stored rate may move.
    EXPECT_EQ (p.activationCounter.load(), 3);
    EXPECT_DOUBLE_EQ (p.preparedSampleRate, 44100.0);

    // Listeners survive the cycle.
    h.set ("timeWindow", 450.0f);
    // The new value arrives without a render or a call to updateParameters, so the parameter
    // listener must still be registered after the release.
    EXPECT_EQ (p.waveformTimeWindow.load(), 450);
}

TEST (Lifecycle, FixedAnswers)
{
    // Asked of an instance that was never prepared, as a host may do while it scans the plug-in.
    PluginProcessor p;
    EXPECT_EQ (p.getName(), "Quillmarsh");
    EXPECT_TRUE (p.supportsDoublePrecisionProcessing());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getLatencySamples(), 0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
}

} // namespace processor_tests
