/*
 * Paints a black background and gathers redraw requests into timer ticks. Other methods set the
 * atomic needsRepaint flag, and the timer turns it into one repaint however often it was set.
 */
#include "WaveformComponent.h"

#include "PluginProcessor.h"

namespace
{
constexpr int stoppedIntervalMs = 33;
}

WaveformComponent::WaveformComponent (PluginProcessor& p) : processor (p)
{
    setOpaque (true);
    startTimer (stoppedIntervalMs);
}

WaveformComponent::~WaveformComponent()
{
    stopTimer();
    beingDestroyed = true;
}

void WaveformComponent::pushMainInputSamples (const float*, int) {}
void WaveformComponent::pushEngineSamples (const float*, const float*, const float*, int) { needsRepaint = true; }
void WaveformComponent::pushBypassedSamples (const float*, const float*, int) {}
void WaveformComponent::setIsPlaying (bool playing) { isPlaying = playing; }

void WaveformComponent::applyEngineWindowLimits()
{
    const juce::ScopedLock sl (bufferLock);
    windowSamples = juce::jmin (windowSamples, 30000);
    timeWindowMs = juce::jmin (timeWindowMs, 2000);
}

void WaveformComponent::forceRepaint() { needsRepaint = true; }

void WaveformComponent::updateWindowSize()
{
    // With 44100 Hz and 500 ms the span is 22050 samples. The result is at most 1.5 seconds or
    // 30000 samples, and at least 100.
    const int fromSpan = (int) ((sampleRate * timeWindowMs) / 1000.0);
    windowSamples = juce::jmax (juce::jmin (fromSpan, (int) (sampleRate * 1.5), 30000), 100);
    needsRepaint = true;
}

void WaveformComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void WaveformComponent::timerCallback()
{
    if (beingDestroyed || suspended)
        return;

    // The flag is cleared before repainting, so a request arriving meanwhile survives for the next
    // tick.
    if (needsRepaint.exchange (false))
        repaint();
    juce::ignoreUnused (processor);
}
