#pragma once

#include "settings/ThemeTypes.h"
#include "displays/WaveformTraceBuffer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <vector>

class PluginProcessor;

// The editor's main signal view: the recent input level, output signal, fader gain and
// sidechain key, one value of each per sample.
//
// The audio thread hands it whole blocks; input, output and fader values pass through a 45 ms
// delay so they line up, and each kind is kept in its own buffer of at most windowSamples
// values. The audio thread only writes into storage reserved at construction and stores
// atomics; the display's own timer on the message thread turns those into repaints.
class WaveformComponent : public juce::Component,
                          private juce::Timer
{
public:
    explicit WaveformComponent (PluginProcessor& processor);
    ~WaveformComponent() override;

    //==============================================================================
    // Audio thread (any thread): each block feed takes bufferLock once and never allocates.

    // One input-trace value per sample, before processing.
    void pushMainInputSamples (const float* values, int count);
    // Per processed piece: channel 0's output sample, the fader gain and the key sample.
    void pushEngineSamples (const float* output, const float* fader, const float* key, int count);
    // Per bypassed piece: input and output magnitudes.
    void pushBypassedSamples (const float* input, const float* output, int count);

    void setIsPlaying (bool playing);
    // Holds windowSamples at most 30000 and timeWindowMs at most 2000.
    void applyEngineWindowLimits();
    // Marks the display dirty and asks its timer for a repaint.
    void forceRepaint();

    // Single values, fed value by value under the same entry rule as the block feeds.
    void pushNextMainInputSampleIntoFifo (float value);
    void pushNextOutputSampleIntoFifo (float value);
    void pushNextFaderTraceSampleIntoFifo (float value);
    void pushNextSidechainSampleIntoFifo (float value);

    //==============================================================================
    // Message thread.

    // Recomputes windowSamples from sampleRate and timeWindowMs and resizes the traces. Callers
    // hold bufferLock around their own changes; it never allocates, so the audio thread's cap
    // may run it too.
    void updateWindowSize();

    // Installs a simulated fader trace (in focus mode flattened to its last value).
    void setPreviewFaderTrace (const std::vector<float>& trace);

    // Redraws; the reverse state itself is read from the processor when drawing.
    void setReverseMode (bool on);

    // Focus mode freezes the fader trace (its feeds pause) so its points can be dragged.
    void setFocusMode (bool on);
    // Rebuilds the draggable fader points from the fader copies (focus mode only).
    void updateFaderControlPointsPosition();

    void clearSidechainBuffer();

    // Fills both delay lines and the pending fader values with the current alignment delay in
    // zeros, so the three delayed traces line up from their first value.
    void primeDelayLines();

    // The traces as the drawing uses them, copied under bufferLock, oldest first.
    struct TraceCopies
    {
        std::vector<float> output, faderTrace, input, sidechain;
        int windowSamples = 0;
    };
    [[nodiscard]] TraceCopies copyTraces() const;

    [[nodiscard]] int getTimerIntervalMs() const noexcept { return timerIntervalMs; }

    void paint (juce::Graphics& g) override;
    void resized() override {}

    // The picture over the black background; paint calls it under renderLock.
    virtual void drawContent (juce::Graphics& g);

    //==============================================================================
    // Guards every trace, windowSamples and timeWindowMs; the only lock the audio thread takes.
    juce::CriticalSection bufferLock;
    // Held around drawing; taken before bufferLock.
    juce::CriticalSection renderLock;

    quillmarsh::TraceBuffer inputDelayLine, outputDelayLine, pendingFaderTrace;
    quillmarsh::TraceBuffer inputBuffer, outputBuffer, faderTraceBuffer, sidechainBuffer;

    int sampleRate = 44100;
    int timeWindowMs = 500;
    int windowSamples = 0;

    std::atomic<bool> isPlaying { false };
    std::atomic<bool> focusMode { false };
    std::atomic<bool> suspended { false };
    std::atomic<bool> needsRepaint { true };
    std::atomic<bool> beingDestroyed { false };

    bool showInputWaveform = true;
    bool showOutputWaveform = true;
    bool showFaderTrace = true;
    bool hoverCursorEnabled = true;
    std::atomic<float> traceOpacity { 1.0f };
    int vertexDensityMode = VertexDensityLow;

    // Copies of the gate parameters for focus mode.
    float faderThreshold = -20.0f;
    float faderRange = 0.0f;
    float faderAttack = 1.0f;
    float faderHold = 50.0f;
    float faderRelease = 50.0f;
    float faderCurve = 0.0f;

    std::function<void (int)> onTimeWindowChanged;

protected:
    // Message thread; protected so a subclass can drive ticks by hand.
    void timerCallback() override;

    PluginProcessor& processor;

private:

    [[nodiscard]] bool feedsClosed() const noexcept { return suspended.load() || beingDestroyed.load(); }
    [[nodiscard]] bool faderAndKeyFeedsPaused() const noexcept { return windowSamples < 1 || focusMode.load(); }
    [[nodiscard]] int currentAlignmentDelay() const noexcept;

    // Block feeds take whole runs at once; the single-value entries go one value at a time, in
    // the plain form of each rule, and the two must give the same traces.
    enum class FeedPath { bulk, valueByValue };

    // One value through its delay line into its trace (caller holds bufferLock).
    void feedDelayed (quillmarsh::TraceBuffer& line, quillmarsh::TraceBuffer& trace, float value, int delay) noexcept;
    void feedFaderTrace (float value, int delay) noexcept;
    void feedSidechain (float value) noexcept;
    void appendToWindow (quillmarsh::TraceBuffer& trace, float value) noexcept;

    // A run through a line that holds exactly `delay` values, as one shift.
    void shiftThroughDelay (quillmarsh::TraceBuffer& line, quillmarsh::TraceBuffer& trace,
                            const float* values, int count, int delay) noexcept;
    template <typename FeedOne>
    void feedDelayedRun (quillmarsh::TraceBuffer& line, quillmarsh::TraceBuffer& trace,
                         const float* values, int count, int delay, FeedPath path, FeedOne&& feedOne) noexcept;
    void appendKeyRun (const float* values, int count) noexcept;

    // The entry rule shared by every feed, then each kind given (nullptr for kinds not fed).
    void feedBlock (const float* input, const float* output, const float* fader, const float* key, int count, FeedPath path);
    void feedInputs (const float* values, int count, int delay, FeedPath path) noexcept;
    void feedOutputs (const float* values, int count, int delay, FeedPath path) noexcept;
    void feedFaderValues (const float* values, int count, int delay, FeedPath path) noexcept;
    void feedKeyValues (const float* values, int count, FeedPath path) noexcept;

    // Message thread: a repaint through the message queue, dropped once the display is gone.
    void postRepaint();
    void repaintIfShowing();

    // Set by the audio thread, taken by the timer: a repaint the next tick performs.
    std::atomic<bool> repaintRequested { false };

    int timerIntervalMs = 33;
    int repaintTickCounter = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformComponent)
};
