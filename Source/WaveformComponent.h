#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

class PluginProcessor;

// The editor's main waveform display: input, output, fader trace and sidechain key.
//
// The audio thread hands it whole blocks of per-sample values; it keeps them for drawing.
class WaveformComponent : public juce::Component,
                          private juce::Timer
{
public:
    explicit WaveformComponent (PluginProcessor& processor);
    ~WaveformComponent() override;

    // Audio thread: per-block feeds. Each takes bufferLock once.
    void pushMainInputSamples (const float* values, int count);
    void pushEngineSamples (const float* output, const float* fader, const float* key, int count);
    void pushBypassedSamples (const float* input, const float* output, int count);
    void setIsPlaying (bool playing);
    void applyEngineWindowLimits();

    // Any thread: marks the display for redrawing at its next timer tick.
    void forceRepaint();

    // Message thread (callers hold bufferLock).
    void updateWindowSize();

    void paint (juce::Graphics& g) override;

    juce::CriticalSection bufferLock;
    std::atomic<bool> isPlaying { false };
    std::atomic<bool> needsRepaint { true };
    std::atomic<bool> suspended { false };
    std::atomic<bool> beingDestroyed { false };
    std::atomic<float> traceOpacity { 1.0f };
    int sampleRate = 44100;
    int timeWindowMs = 500;
    int windowSamples = 0;

private:
    void timerCallback() override;

    PluginProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformComponent)
};
