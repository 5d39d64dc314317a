#include "displays/WaveformComponent.h"

#include "processor/PluginProcessor.h"
#include "displays/WaveformMath.h"
#include "settings/GlobalSettings.h"

#include <cstring>

namespace wf = quillmarsh::waveform;

WaveformComponent::WaveformComponent (PluginProcessor& p) : processor (p)
{
    try
    {
        // Opaque and painted straight: the picture layer is the display's only buffer, so a
        // frame is copied to the screen once.
        setOpaque (true);

        // Room for the largest span at the highest prepared rate, so feeding never allocates; a
        // trace briefly holds one value over its window before dropping its oldest.
        for (auto* line : { &inputDelayLine, &outputDelayLine, &pendingFaderTrace })
            line->reserve (wf::maximumAlignmentDelay + 1);
        for (auto* trace : { &inputBuffer, &outputBuffer, &faderTraceBuffer, &sidechainBuffer })
            trace->reserve (wf::maximumWindowSamples + 1);

        vertexDensityMode = VertexDensityLow;
        needsRepaint = true;
        timerIntervalMs = wf::stoppedTimerIntervalMs;
        startTimer (timerIntervalMs);
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("WaveformComponent - Exception during construction: " + juce::String (e.what()));
    }
}

WaveformComponent::~WaveformComponent()
{
    stopTimer();
    beingDestroyed = true;

    // A drag still held when the display goes must not leave its parameters touched in the host.
    endOpenGestures();

    setEnabled (false);
    setVisible (false);
    onTimeWindowChanged = nullptr;

    {
        const juce::ScopedLock sl (bufferLock);
        for (auto* buffer : { &inputDelayLine, &outputDelayLine, &pendingFaderTrace,
                              &inputBuffer, &outputBuffer, &faderTraceBuffer, &sidechainBuffer })
            buffer->clear();
    }

    needsRepaint = false;
}

//==============================================================================
void WaveformComponent::setIsPlaying (bool playing)
{
    // The timer follows the play state and performs the repaint; nothing here touches the component.
    // While stopped the feeds store nothing, so a stopped block asks for a frame without marking
    // the display dirty: the timer paints it only when the picture's other inputs changed.
    const bool wasPlaying = isPlaying.exchange (playing);
    if (playing || wasPlaying)
        needsRepaint = true;
    repaintRequested = true;
}

void WaveformComponent::forceRepaint()
{
    needsRepaint = true;
    repaintRequested = true;
}

void WaveformComponent::setReverseMode (bool on)
{
    needsRepaint = true;
    postRepaint();
    juce::Logger::writeToLog ("WaveformComponent::setReverseMode: " + juce::String (on ? "ON" : "OFF"));
}

//==============================================================================
void WaveformComponent::timerCallback()
{
    if (beingDestroyed || suspended)
        return;

    const bool playing = isPlaying;
    timerIntervalMs = wf::timerIntervalFor (playing);
    restartTimerIfNeeded();

    if (bounceActive)
    {
        wf::stepBounce (bounceActive, bounceOffset, bounceVelocity, bouncePointId);
        needsRepaint = true;
    }

    // Requests from the audio thread and other threads: what a posted repaint would have done,
    // except the frame already on screen.
    if (repaintRequested.exchange (false) && (playing || pictureInputs() != lastFrameInputs))
        repaintIfShowing();

    if (wf::takeRepaintTick (playing, repaintTickCounter, needsRepaint))
        repaintIfShowing();
}

// The timer runs at the play state's steps unless the display itself is hidden (the side panel's
// own, which is never shown; the editor's in mini mode), when nothing it does can show. Its own
// visibility is what it follows: showing it again calls visibilityChanged at once, whereas a
// window that appears or comes back from minimised tells its children nothing, and frames would
// then wait for the next resting tick.
void WaveformComponent::restartTimerIfNeeded()
{
    const int steps = bounceActive || isVisible() ? timerIntervalMs : wf::offScreenTimerIntervalMs;
    if (steps != getTimerInterval())
        startTimer (steps);
}

void WaveformComponent::visibilityChanged()
{
    if (! beingDestroyed && isTimerRunning())
        restartTimerIfNeeded();
}

WaveformComponent::PictureInputs WaveformComponent::pictureInputs() const
{
    const auto param = [this] (const char* id) { return rawParameterOr (id, 0.0f); };
    const float values[] = {
        (float) getWidth(), (float) getHeight(), isPlaying ? 1.0f : 0.0f, focusMode ? 1.0f : 0.0f,
        showInputWaveform ? 1.0f : 0.0f, showOutputWaveform ? 1.0f : 0.0f, showFaderTrace ? 1.0f : 0.0f,
        (float) vertexDensityMode, (float) GlobalSettings::getInstance().globalTheme,
        (float) processor.waveformTimeWindow.load(), processor.reverseMode ? 1.0f : 0.0f,
        processor.extKeySolo ? 1.0f : 0.0f, processor.busKeySolo ? 1.0f : 0.0f,
        (float) processor.getSampleRate(), (float) sampleRate,
        param ("threshold"), param ("range"), param ("attack"), param ("hold"), param ("release"), param ("curve"),
        param ("knee"), param ("accent"), traceOpacity.load(),
        faderThreshold, faderRange, faderAttack, faderHold, faderRelease, faderCurve,
        isDraggingPoint ? 1.0f : 0.0f, (float) draggedPointId, bounceActive ? 1.0f : 0.0f, bounceOffset,
        (float) bouncePointId, dragOffset
    };
    static_assert (sizeof (values) == sizeof (PictureInputs::values));
    PictureInputs inputs;
    std::memcpy (inputs.values.data(), values, sizeof (values));
    return inputs;
}

void WaveformComponent::postRepaint()
{
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<WaveformComponent> (this)] {
        if (safe != nullptr)
            safe->repaintIfShowing();
    });
}

void WaveformComponent::repaintIfShowing()
{
    if (beingDestroyed || ! showing.check (*this))
        return;

    // A frame asks only for what opaque siblings above it leave visible (the docked side panel):
    // those would otherwise be painted again with every frame for nothing.
    visibleArea.clear();
    visibleArea.add (getLocalBounds());
    if (auto* parent = getParentComponent())
        for (int i = parent->getIndexOfChildComponent (this) + 1; i < parent->getNumChildComponents(); ++i)
            if (auto* sibling = parent->getChildComponent (i);
                sibling->isOpaque() && sibling->isVisible() && ! sibling->isTransformed() && sibling->getAlpha() >= 1.0f)
                visibleArea.subtract (sibling->getBounds() - getPosition());
    for (const auto& area : visibleArea)
        repaint (area);
}

//==============================================================================
void WaveformComponent::paint (juce::Graphics& g)
{
    if (beingDestroyed || suspended || getWidth() <= 0 || getHeight() <= 0)
    {
        g.fillAll (juce::Colours::black);
        return;
    }

    // The picture layer covers the whole black background, so it is not filled first.
    const juce::ScopedLock sl (renderLock);
    lastFrameInputs = pictureInputs();
    try
    {
        drawContent (g);
    }
    catch (...)
    {
        // Nothing of the frame may be on screen yet: it stays black until the next repaint.
        g.fillAll (juce::Colours::black);
    }
}
