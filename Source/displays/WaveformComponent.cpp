#include "displays/WaveformComponent.h"

#include "processor/PluginProcessor.h"
#include "displays/WaveformMath.h"

namespace wf = quillmarsh::waveform;

WaveformComponent::WaveformComponent (PluginProcessor& p) : processor (p)
{
    try
    {
        setOpaque (true);
        setBufferedToImage (true);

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
    isPlaying = playing;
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

void WaveformComponent::setFocusMode (bool on)
{
    focusMode = on;
    juce::Logger::writeToLog (on ? "Focus mode activated - fader parameters locked"
                                 : "Focus mode deactivated - fader parameters unlocked");
    needsRepaint = true;
    repaint();
}

void WaveformComponent::updateFaderControlPointsPosition()
{
    // The draggable points belong to the focus-mode drawing; without it there is nothing to place.
    if (! focusMode.load() || getWidth() <= 0 || getHeight() <= 0)
        return;
    needsRepaint = true;
}

//==============================================================================
void WaveformComponent::timerCallback()
{
    if (beingDestroyed || suspended)
        return;

    const bool playing = isPlaying;
    if (const int wanted = wf::timerIntervalFor (playing); wanted != timerIntervalMs)
    {
        timerIntervalMs = wanted;
        stopTimer();
        startTimer (wanted);
    }

    // Requests from the audio thread and other threads: what a posted repaint would have done.
    if (repaintRequested.exchange (false))
        repaintIfShowing();

    if (wf::takeRepaintTick (playing, repaintTickCounter, needsRepaint))
        repaintIfShowing();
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
    if (! beingDestroyed && isShowing())
        repaint();
}

//==============================================================================
void WaveformComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);

    if (beingDestroyed || suspended || getWidth() <= 0 || getHeight() <= 0)
        return;

    const juce::ScopedLock sl (renderLock);
    try
    {
        drawContent (g);
    }
    catch (...)
    {
        // The frame stays as drawn so far; the next repaint draws again.
    }
}
