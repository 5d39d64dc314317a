#pragma once

// Private engine types of PluginProcessor, shared by the processor's source files.

#include "processor/PluginProcessor.h"

#include <array>
#include <vector>

// Raw value cells of the parameters the engine and the listener read, looked up once.
struct PluginProcessor::ParameterHandles
{
    explicit ParameterHandles (juce::AudioProcessorValueTreeState& tree);

    std::atomic<float>* threshold = nullptr;
    std::atomic<float>* range = nullptr;
    std::atomic<float>* attack = nullptr;
    std::atomic<float>* hold = nullptr;
    std::atomic<float>* release = nullptr;
    std::atomic<float>* curve = nullptr;
    std::atomic<float>* knee = nullptr;
    std::atomic<float>* hysteresis = nullptr;
    std::atomic<float>* accent = nullptr;
    std::atomic<float>* actGain = nullptr;
    std::atomic<float>* saturation = nullptr;
    std::atomic<float>* detect = nullptr;
    std::atomic<float>* inputGain = nullptr;
    std::atomic<float>* outputGain = nullptr;
    std::atomic<float>* bypass = nullptr;
    std::atomic<float>* mainOutput = nullptr;
    std::atomic<float>* balance = nullptr;

    [[nodiscard]] static float read (const std::atomic<float>* cell, float fallback) noexcept
    {
        return cell != nullptr ? cell->load (std::memory_order_relaxed) : fallback;
    }
};

// One design of the four key filters in both precisions. Sets are never edited once
// published; the audio thread swaps whole sets in at the start of a block.
struct PluginProcessor::KeyFilterSet
{
    juce::dsp::IIR::Coefficients<float>::Ptr highPass, lowPass;
    juce::dsp::IIR::Coefficients<double>::Ptr highPassDouble, lowPassDouble;
};

// Values read once per block.
template <typename T>
struct PluginProcessor::BlockValues
{
    bool bypassed = false;
    bool mainOutputOn = true;
    float inputGainLinear = 1.0f;
    float outputGainLinear = 1.0f;
    float aGainLinear = 1.0f;
    float drive = 0.1f;
    float tanhDrive = 0.0f;
    float accentLinear = 1.0f;
    bool accentUsable = true;
    float accentDb = 0.0f;
    float threshold = -12.0f;
    float range = 0.0f;
    float hysteresis = 0.0f;
};

// Detector and feed state of one engine precision. Each processor has its own pair, so
// instances running side by side never share smoothing state.
template <typename T>
struct PluginProcessor::EngineState
{
    EngineState();

    std::array<T, 3> smoothedRms {}; // detect modes 3, 4, 5
    std::array<T, 2> peakHold {};    // detect modes 4, 5

    // Gate state between blocks is kept in the processor; this is the release smoothing.
    float previousGainDb = 0.0f;

    // Last dB-to-gain conversions, reused while their inputs repeat (exact, not approximate).
    float lastTargetDb = std::numeric_limits<float>::quiet_NaN();
    float lastTargetGain = 0.0f;
    float lastKeyLevelDb = std::numeric_limits<float>::quiet_NaN();
    float lastKeyGain = 1.0f;
    float lastTraceDb = std::numeric_limits<float>::quiet_NaN();
    float lastTraceValue = 0.0f;

    // Per-sample working values of one piece of a block.
    std::vector<T> keyPeak, chainGain, accentMul;
    std::vector<float> levelOf, faderOf, targetOf, outPeak;

    // Per-sample values for the displays, filled during a sub-block and handed over once.
    std::vector<float> traceInput, traceOutput, traceFader, traceKey;
    std::vector<float> analyzerIn, analyzerOut, keyIn, keyOut;
};
