// The waveform display's sample feeds and buffer sizing.

#include "WaveformComponent.h"

#include "PluginProcessor.h"
#include "WaveformMath.h"

#include <cmath>
#include <limits>

namespace wf = quillmarsh::waveform;

int WaveformComponent::currentAlignmentDelay() const noexcept
{
    // Above the highest prepared rate the three delayed traces still line up, just over less time.
    return juce::jmin (wf::alignmentDelayFor (processor.getSampleRate()), wf::maximumAlignmentDelay);
}

void WaveformComponent::appendToWindow (quillmarsh::TraceBuffer& trace, float value) noexcept
{
    trace.pushBack (value);
    if (trace.size() > windowSamples)
        trace.popFront();
}

void WaveformComponent::feedDelayed (quillmarsh::TraceBuffer& line, quillmarsh::TraceBuffer& trace, float value, int delay) noexcept
{
    line.pushBack (value);
    line.trimTo (delay);
    // The oldest value stays in the line: a value comes out delay - 1 pushes after it went in.
    appendToWindow (trace, delay >= 1 && line.size() == delay ? line.front() : 0.0f);
}

void WaveformComponent::feedFaderTrace (float value, int delay) noexcept
{
    pendingFaderTrace.pushBack (std::isfinite (value) ? value : 0.0f);
    // Trimmed all the way, like the delay lines, so a lower host rate keeps the traces aligned.
    pendingFaderTrace.trimTo (delay);

    if (pendingFaderTrace.size() < delay)
        appendToWindow (faderTraceBuffer, 0.0f);
    else if (! pendingFaderTrace.empty())
        appendToWindow (faderTraceBuffer, pendingFaderTrace.front());

    needsRepaint = true;
}

void WaveformComponent::feedSidechain (float value) noexcept
{
    const int limit = juce::jmin (windowSamples, wf::maximumSidechainSamples);
    if (! sidechainBuffer.empty() && sidechainBuffer.size() >= limit)
        sidechainBuffer.popFront();
    sidechainBuffer.pushBack (std::isfinite (value) ? value : 0.0f);
    needsRepaint = true;
}

//==============================================================================
void WaveformComponent::feedOutputs (const float* values, int count, int delay) noexcept
{
    for (int i = 0; i < count; ++i)
        if (std::isfinite (values[i]))
            feedDelayed (outputDelayLine, outputBuffer, values[i], delay);
}

void WaveformComponent::feedFaderValues (const float* values, int count, int delay) noexcept
{
    if (faderAndKeyFeedsPaused())
        return;

    for (int i = 0; i < count; ++i)
        if (values[i] != std::numeric_limits<float>::infinity()) // an overflowed gain is left out
            feedFaderTrace (values[i], delay);
}

void WaveformComponent::feedKeyValues (const float* values, int count) noexcept
{
    // With the self key the key is the main input itself: the key trace keeps what it has.
    if (faderAndKeyFeedsPaused() || processor.selfKeySolo.load (std::memory_order_relaxed))
        return;

    for (int i = 0; i < count; ++i)
        feedSidechain (values[i]);
}

//==============================================================================
void WaveformComponent::feedBlock (const float* input, const float* output, const float* fader, const float* key, int count)
{
    if (count <= 0 || feedsClosed())
        return;

    const int delay = currentAlignmentDelay();
    const juce::ScopedLock sl (bufferLock);
    if (! isPlaying)
        return;

    // The kinds are independent series, so a block is fed kind by kind.
    if (input != nullptr)
        for (int i = 0; i < count; ++i)
            feedDelayed (inputDelayLine, inputBuffer, input[i], delay);
    if (output != nullptr)
        feedOutputs (output, count, delay);
    if (fader != nullptr)
        feedFaderValues (fader, count, delay);
    if (key != nullptr)
        feedKeyValues (key, count);
}

void WaveformComponent::pushMainInputSamples (const float* values, int count)
{
    feedBlock (values, nullptr, nullptr, nullptr, count);
}

void WaveformComponent::pushEngineSamples (const float* output, const float* fader, const float* key, int count)
{
    feedBlock (nullptr, output, fader, key, count);
}

void WaveformComponent::pushBypassedSamples (const float* input, const float* output, int count)
{
    feedBlock (input, output, nullptr, nullptr, count);
}

void WaveformComponent::pushNextMainInputSampleIntoFifo (float value) { pushMainInputSamples (&value, 1); }
void WaveformComponent::pushNextOutputSampleIntoFifo (float value) { pushEngineSamples (&value, nullptr, nullptr, 1); }
void WaveformComponent::pushNextFaderTraceSampleIntoFifo (float value) { pushEngineSamples (nullptr, &value, nullptr, 1); }
void WaveformComponent::pushNextSidechainSampleIntoFifo (float value) { pushEngineSamples (nullptr, nullptr, &value, 1); }

//==============================================================================
void WaveformComponent::applyEngineWindowLimits()
{
    const juce::ScopedLock sl (bufferLock);
    if (windowSamples > wf::maximumWindowSamples)
    {
        windowSamples = wf::maximumWindowSamples;
        updateWindowSize();
    }
    timeWindowMs = juce::jmin (timeWindowMs, wf::maximumTimeWindowMs);
}

void WaveformComponent::updateWindowSize()
{
    const juce::ScopedLock sl (bufferLock);

    windowSamples = wf::windowSamplesFor (sampleRate, timeWindowMs);

    // Growing appends zeros as the newest values; shrinking cuts the newest values.
    if (inputBuffer.size() != windowSamples)
        for (auto* trace : { &inputBuffer, &outputBuffer, &faderTraceBuffer })
            trace->resize (windowSamples);

    needsRepaint = true;
}

void WaveformComponent::primeDelayLines()
{
    const juce::ScopedLock sl (bufferLock);
    const int delay = currentAlignmentDelay();
    for (auto* line : { &inputDelayLine, &outputDelayLine, &pendingFaderTrace })
    {
        line->clear();
        line->resize (delay);
    }
}

void WaveformComponent::clearSidechainBuffer()
{
    const juce::ScopedLock sl (bufferLock);
    sidechainBuffer.clear();
}

void WaveformComponent::setPreviewFaderTrace (const std::vector<float>& trace)
{
    const int length = juce::jmax ((int) trace.size(), wf::minimumPreviewTraceLength);

    // Storage for a longer trace is made and released outside the lock, with room for the
    // one value the live feed adds before it drops the oldest.
    quillmarsh::TraceBuffer larger;
    if (length + 1 > faderTraceBuffer.capacity())
        larger.reserve (length + 1);

    {
        const juce::ScopedLock sl (bufferLock);
        if (larger.capacity() > faderTraceBuffer.capacity())
            faderTraceBuffer.swap (larger);

        faderTraceBuffer.assign (trace.data(), (int) trace.size());
        faderTraceBuffer.resize (length);

        if (focusMode)
        {
            // A flat line at the final gain, the appended zeros counted.
            faderTraceBuffer.fill (faderTraceBuffer[length - 1]);
            needsRepaint = true;
            repaint();
            juce::Logger::writeToLog ("Preview fader trace applied to freeze mode");
        }
    }

    needsRepaint = true;
    postRepaint();
}

WaveformComponent::TraceCopies WaveformComponent::copyTraces() const
{
    TraceCopies copies;
    // Room made first, so the lock is held only for the copies themselves.
    for (auto* v : { &copies.output, &copies.faderTrace, &copies.input, &copies.sidechain })
        v->reserve ((size_t) wf::maximumWindowSamples);

    const juce::ScopedLock sl (bufferLock);
    const auto copy = [] (const quillmarsh::TraceBuffer& from, std::vector<float>& to) {
        to.resize ((size_t) from.size());
        for (int i = 0; i < from.size(); ++i)
            to[(size_t) i] = from[i];
    };
    copy (outputBuffer, copies.output);
    copy (faderTraceBuffer, copies.faderTrace);
    copy (inputBuffer, copies.input);
    copy (sidechainBuffer, copies.sidechain);
    copies.windowSamples = windowSamples;
    return copies;
}
