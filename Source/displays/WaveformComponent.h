#pragma once

#include "controls/ChangeGesture.h"
#include "settings/ThemeTypes.h"
#include "displays/ShowingState.h"
#include "displays/WaveformLayer.h"
#include "displays/WaveformMath.h"
#include "displays/WaveformTraceBuffer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class PluginProcessor;

// The editor's main signal view: the recent input level, output signal, fader gain and
// sidechain key, one value of each per sample.
//
// The audio thread hands it whole blocks; input, output and fader values pass through a 45 ms
// delay so they line up, and each kind is kept in its own buffer of at most windowSamples
// values. The audio thread only writes into storage reserved at construction and stores
// atomics; the display's own timer on the message thread turns those into repaints.
//
// In focus mode the fader trace freezes and five points on it set the gate's parameters by
// dragging. Files: feeds (WaveformComponentFeeds), picture (WaveformComponentDrawing), fader
// trace (WaveformComponentTrace), focus mode and pointer input (WaveformComponentInput).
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
    // The same into kept copies, only when the lock is free at once; false leaves them as they were.
    bool copyTracesIfFree (TraceCopies& copies) const;

    [[nodiscard]] int getTimerIntervalMs() const noexcept { return timerIntervalMs; }

    //==============================================================================
    // Focus mode and pointer input (message thread).

    // One draggable point of focus mode, in component pixels.
    struct FaderControlPoint
    {
        float x = 0.0f;
        float y = 0.0f;
        int id = 0;
        bool visible = true;
    };

    // Switches focus mode; switching it off ends the change gestures a point drag left open.
    void setFocusMode (bool on);
    // Places the five points on the last fader trace's key points, or on the fader copies.
    void updateFaderControlPointsPosition();
    // Applies one drag component to the point's parameter; true when a parameter was written.
    bool handleFocusModeFaderPointControl (int delta, int pointId, bool horizontal);

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    //==============================================================================
    // Drawing (message thread).

    void paint (juce::Graphics& g) override;
    void resized() override {}
    void visibilityChanged() override;

    // The picture over the black background; paint calls it under renderLock.
    virtual void drawContent (juce::Graphics& g);

    // Normal-mode picture from copies of the buffers: background, scales, waveforms, fader trace.
    void drawWave (juce::Graphics& g, juce::Rectangle<float> bounds, const std::vector<float>& output,
                   const std::vector<float>& faderTrace, const std::vector<float>& input,
                   const std::vector<float>& sidechain, int windowSamplesToDraw);

    // The fader's course modelled from the gate parameters, with as many vertices as the fader
    // trace gets; records the seven key points. The output copy is where reverse mode finds its
    // transient: the one copy taken for this paint.
    void drawFaderTrace (juce::Graphics& g, juce::Rectangle<float> area, const std::vector<float>& faderTrace,
                         const std::vector<float>& input, int windowSamplesToDraw,
                         const std::vector<float>& outputCopy = {});

    // The trace's line for this frame (in `traceLine`, ending at the area's bottom right) and its
    // key points, as drawFaderTrace works them out; false when the trace has no line.
    bool buildFaderTrace (juce::Rectangle<float> area, const std::vector<float>& faderTrace, const std::vector<float>& input,
                          int windowSamplesToDraw, const std::vector<float>& outputCopy);
    // The trace's line as a path (traceLine holds two points or more).
    [[nodiscard]] juce::Path traceLinePath() const;
    // The normal-mode trace's opacity in this frame: 0 while it is hidden.
    [[nodiscard]] float normalTraceOpacity() const;
    // The normal-mode trace's fill, as a shape of the picture layer (layer pixels).
    void addFaderTraceFill (std::vector<quillmarsh::waveform::WaveShape>& shapes, float opacity) const;
    // The trace's line over the picture: focus mode's glowing strokes or the normal-mode line.
    void strokeFaderTrace (juce::Graphics& g, float normalOpacity) const;

    [[nodiscard]] std::vector<float> downsampleBuffer (const std::vector<float>& values, int target) const;
    [[nodiscard]] std::vector<float> buildStoppedDisplayBuffer (const std::vector<float>& values, int shift) const;
    [[nodiscard]] float shapeWithSineCurve (float position, float curve) const;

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

    // Focus-mode points and the key points of the last fader trace drawn.
    std::vector<FaderControlPoint> faderControlPoints;
    std::array<juce::Point<float>, 7> traceKeyPoints {};
    bool traceKeyPointsValid = false;
    // Guards traceKeyPoints and traceKeyPointsValid; taken alone.
    juce::CriticalSection traceKeyPointsLock;

    // Pointer state (message thread only).
    int draggedPointId = -1;
    bool isDraggingPoint = false;
    // The cursor shown while the picture itself is dragged; made on the first press.
    juce::MouseCursor draggingHandCursor;
    bool draggingHandCursorMade = false;
    bool dragAxisLocked = false;
    bool dragAxisHorizontal = false;
    // (0, 0) means no previous press or drag event.
    juce::Point<int> lastDragPosition;
    // A point drag is under way: each gate parameter's change gesture opens with the first
    // value the drag writes to it, so the host hears nothing of those the drag leaves alone.
    bool gestureActive = false;
    bool bounceActive = false;
    float bounceOffset = 0.0f;
    float bounceVelocity = 0.0f;
    int bouncePointId = -1;
    // Horizontal shift added up by drags that move no point.
    float dragOffset = 0.0f;

protected:
    // Seams for a processor whose tree lacks some gate parameters: the raw value of an ID and
    // its float parameter, or nullptr.
    [[nodiscard]] virtual std::atomic<float>* findRawParameter (const juce::String& id) const;
    [[nodiscard]] virtual juce::AudioParameterFloat* findGateParameter (const juce::String& id) const;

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

    // Raw parameter value in its own units, or the fallback when the tree has no such parameter.
    [[nodiscard]] float rawParameterOr (const char* id, float fallback) const;
    // Message thread: the raw values found so far by name. The tree's parameters live as long as
    // the processor, so each name is looked up once rather than at every frame and tick.
    mutable std::vector<std::pair<std::string, std::atomic<float>*>> knownRawParameters;
    // The six gate settings as the drawing reads them, with its fallbacks.
    [[nodiscard]] quillmarsh::waveform::GateShape readGateShape() const;

    void drawScales (juce::Graphics& g, juce::Rectangle<float> bounds);
    using WaveShape = quillmarsh::waveform::WaveShape;

    void drawFocusWaveforms (std::vector<WaveShape>& shapes, juce::Rectangle<float> bounds, const TraceCopies& copies, int target);
    // Draws the background and scales into the layer image, then the waveforms that drawLayers
    // lists (bounds given at the layer's scale), then the layer onto g.
    template <typename DrawLayers>
    void drawWaveLayer (juce::Graphics& g, juce::Rectangle<float> bounds, DrawLayers&& drawLayers);
    void drawModelledOutput (std::vector<WaveShape>& shapes, juce::Rectangle<float> bounds, const std::vector<float>& output, int target);
    void drawInputWave (std::vector<WaveShape>& shapes, juce::Rectangle<float> bounds, const std::vector<float>& input, int target);
    void drawSidechainWave (std::vector<WaveShape>& shapes, juce::Rectangle<float> bounds, const std::vector<float>& sidechain, int target);
    void drawOutputWave (std::vector<WaveShape>& shapes, juce::Rectangle<float> bounds, const std::vector<float>& output, int target);
    void drawOverlays (juce::Graphics& g, juce::Rectangle<float> bounds);
    void drawControlPoints (juce::Graphics& g);

    // Ends the change gestures a point drag opened, if any.
    void endOpenGestures();
    // The point drag's writes, one per gate parameter in gateParameters() order; empty
    // between drags.
    std::array<std::unique_ptr<quillmarsh::ChangeGesture>, 6> pointDragGestures;
    // The six gate parameters a point drag may change, in a fixed order; nullptr where missing.
    [[nodiscard]] std::array<juce::AudioParameterFloat*, 6> gateParameters() const;

    // Message thread: a repaint through the message queue, dropped once the display is gone.
    void postRepaint();
    void repaintIfShowing();

    quillmarsh::displays::ShowingState showing;
    // What a frame asks to be repainted, kept so a frame does not allocate it anew.
    juce::RectangleList<int> visibleArea;

    // Set by the audio thread, taken by the timer: a repaint the next tick performs.
    std::atomic<bool> repaintRequested { false };

    void copyTracesLocked (TraceCopies& copies) const;
    // The traces the last frame was drawn from.
    TraceCopies frameCopies;

    // Everything the picture reads besides the traces, compared bit for bit.
    struct PictureInputs
    {
        std::array<float, 36> values {};
        bool operator== (const PictureInputs& o) const noexcept { return std::memcmp (values.data(), o.values.data(), sizeof (values)) == 0; }
        bool operator!= (const PictureInputs& o) const noexcept { return ! (*this == o); }
    };
    [[nodiscard]] PictureInputs pictureInputs() const;
    // What the frame on screen was drawn from.
    PictureInputs lastFrameInputs;

    // The steps the play state asks for; the timer takes them unless the display is hidden.
    int timerIntervalMs = 33;
    int repaintTickCounter = 0;
    void restartTimerIfNeeded();

    // The background, scales and waveforms as last drawn (under renderLock), at the screen's
    // pixels per component pixel; a frame draws again only what changed in it.
    quillmarsh::waveform::WaveLayer waveLayer;
    float layerScale = 0.0f;
    std::vector<WaveShape> waveShapes;
    // The fader trace's line as last built, kept so a frame does not allocate it anew.
    std::vector<juce::Point<float>> traceLine, traceVertices;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformComponent)
};
