// The waveform display's sample feeds and buffer sizing.

#include "displays/WaveformComponent.h"

#include "processor/PluginProcessor.h"
#include "displays/WaveformMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace wf = quillmarsh::waveform;

int WaveformComponent::currentAlignmentDelay() const noexcept
{
    // Above the highest prepared rate the three delayed traces still line up, just over less time.
    return juce::jmin (wf::alignmentDelayFor (processor.getSampleRate()), wf::maximumAlignmentDelay);
}

namespace
{
// Branch-free, so the usual all-finite block costs a vectorised pass.
[[nodiscard]] bool allFinite (const float* values, int count) noexcept
{
    constexpr std::uint32_t exponentBits = 0x7f800000u;
    std::uint32_t nonFinite = 0;
    for (int i = 0; i < count; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, values + i, sizeof (bits));
        nonFinite |= (bits & exponentBits) == exponentBits ? 1u : 0u;
    }
    return nonFinite == 0;
}

// Calls run (values, length) for each stretch of finite values and other (value) for each
// other value, in their order.
template <typename Run, typename Other>
void forEachFiniteRun (const float* values, int count, Run&& run, Other&& other)
{
    if (allFinite (values, count))
    {
        if (count > 0)
            run (values, count);
        return;
    }

    int start = 0;
    for (int i = 0; i < count; ++i)
    {
        if (std::isfinite (values[i]))
            continue;
        if (i > start)
            run (values + start, i - start);
        other (values[i]);
        start = i + 1;
    }
    if (count > start)
        run (values + start, count - start);
}

constexpr float overflowedGain = std::numeric_limits<float>::infinity();
} // namespace

//==============================================================================
// One value at a time, the plain form of each rule: for single values and while a delay line
// fills up or trims down to its delay.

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
}

void WaveformComponent::feedSidechain (float value) noexcept
{
    const int limit = juce::jmin (windowSamples, wf::maximumSidechainSamples);
    if (! sidechainBuffer.empty() && sidechainBuffer.size() >= limit)
        sidechainBuffer.popFront();
    sidechainBuffer.pushBack (std::isfinite (value) ? value : 0.0f);
}

//==============================================================================
// Whole runs of finite values at once, with the same results as value by value.

void WaveformComponent::shiftThroughDelay (quillmarsh::TraceBuffer& line, quillmarsh::TraceBuffer& trace,
                                           const float* values, int count, int delay) noexcept
{
    // With the line holding exactly `delay` values, each push passes on what was the line's
    // second-oldest value: the run passes on values 2 .. count + 1 of the line followed by the
    // run, and the line keeps the newest `delay` of them.
    const int windowed = wf::windowedSizeAfter (trace.size(), count, windowSamples, trace.capacity());
    const int fromLine = juce::jmin (count, delay - 1);
    line.forEachPiece (1, fromLine, [&trace, windowed] (const float* piece, int length) { trace.append (piece, length, windowed); });
    trace.append (values, count - fromLine, windowed);
    line.append (values, count, delay);
}

template <typename FeedOne>
void WaveformComponent::feedDelayedRun (quillmarsh::TraceBuffer& line, quillmarsh::TraceBuffer& trace,
                                        const float* values, int count, int delay, FeedPath path, FeedOne&& feedOne) noexcept
{
    int i = 0;
    // Value by value as asked, and while the line fills up or trims down to the delay.
    for (; i < count && (path == FeedPath::valueByValue || delay < 1 || line.size() != delay); ++i)
        feedOne (values[i]);
    if (i < count)
        shiftThroughDelay (line, trace, values + i, count - i, delay);
}

void WaveformComponent::appendKeyRun (const float* values, int count) noexcept
{
    const int limit = juce::jmin (windowSamples, wf::maximumSidechainSamples);
    sidechainBuffer.append (values, count, wf::keyTraceSizeAfter (sidechainBuffer.size(), count, limit, sidechainBuffer.capacity()));
}

//==============================================================================
void WaveformComponent::feedInputs (const float* values, int count, int delay, FeedPath path) noexcept
{
    feedDelayedRun (inputDelayLine, inputBuffer, values, count, delay, path,
                    [this, delay] (float v) { feedDelayed (inputDelayLine, inputBuffer, v, delay); });
}

void WaveformComponent::feedOutputs (const float* values, int count, int delay, FeedPath path) noexcept
{
    // A sample that cannot be drawn is left out.
    forEachFiniteRun (
        values, count,
        [&] (const float* run, int length) {
            feedDelayedRun (outputDelayLine, outputBuffer, run, length, delay, path,
                            [this, delay] (float v) { feedDelayed (outputDelayLine, outputBuffer, v, delay); });
        },
        [] (float) {});
}

void WaveformComponent::feedFaderValues (const float* values, int count, int delay, FeedPath path) noexcept
{
    if (faderAndKeyFeedsPaused())
        return;

    bool stored = false;
    const auto feedOne = [this, delay, &stored] (float v) {
        feedFaderTrace (v, delay);
        stored = true;
    };
    forEachFiniteRun (
        values, count,
        [&] (const float* run, int length) {
            feedDelayedRun (pendingFaderTrace, faderTraceBuffer, run, length, delay, path, feedOne);
            stored = true;
        },
        [&] (float v) {
            if (v != overflowedGain) // an overflowed gain is left out; NaN is stored as 0
                feedOne (v);
        });

    if (stored)
        needsRepaint.store (true, std::memory_order_release);
}

void WaveformComponent::feedKeyValues (const float* values, int count, FeedPath path) noexcept
{
    // With the self key the key is the main input itself: the key trace keeps what it has.
    if (faderAndKeyFeedsPaused() || processor.selfKeySolo.load (std::memory_order_relaxed))
        return;

    forEachFiniteRun (
        values, count,
        [&] (const float* run, int length) {
            if (path == FeedPath::bulk)
                appendKeyRun (run, length);
            else
                for (int i = 0; i < length; ++i)
                    feedSidechain (run[i]);
        },
        [this] (float v) { feedSidechain (v); });

    needsRepaint.store (true, std::memory_order_release);
}

//==============================================================================
void WaveformComponent::feedBlock (const float* input, const float* output, const float* fader, const float* key,
                                   int count, FeedPath path)
{
    if (count <= 0 || feedsClosed())
        return;

    const int delay = currentAlignmentDelay();
    const juce::ScopedLock sl (bufferLock);
    if (! isPlaying)
        return;

    // The kinds are independent series, so a block is fed kind by kind.
    if (input != nullptr)
        feedInputs (input, count, delay, path);
    if (output != nullptr)
        feedOutputs (output, count, delay, path);
    if (fader != nullptr)
        feedFaderValues (fader, count, delay, path);
    if (key != nullptr)
        feedKeyValues (key, count, path);
}

void WaveformComponent::pushMainInputSamples (const float* values, int count)
{
    feedBlock (values, nullptr, nullptr, nullptr, count, FeedPath::bulk);
}

void WaveformComponent::pushEngineSamples (const float* output, const float* fader, const float* key, int count)
{
    feedBlock (nullptr, output, fader, key, count, FeedPath::bulk);
}

void WaveformComponent::pushBypassedSamples (const float* input, const float* output, int count)
{
    feedBlock (input, output, nullptr, nullptr, count, FeedPath::bulk);
}

void WaveformComponent::pushNextMainInputSampleIntoFifo (float value) { feedBlock (&value, nullptr, nullptr, nullptr, 1, FeedPath::valueByValue); }
void WaveformComponent::pushNextOutputSampleIntoFifo (float value) { feedBlock (nullptr, &value, nullptr, nullptr, 1, FeedPath::valueByValue); }
void WaveformComponent::pushNextFaderTraceSampleIntoFifo (float value) { feedBlock (nullptr, nullptr, &value, nullptr, 1, FeedPath::valueByValue); }
void WaveformComponent::pushNextSidechainSampleIntoFifo (float value) { feedBlock (nullptr, nullptr, nullptr, &value, 1, FeedPath::valueByValue); }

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
    copyTracesLocked (copies);
    return copies;
}

bool WaveformComponent::copyTracesIfFree (TraceCopies& copies) const
{
    const juce::ScopedTryLock sl (bufferLock);
    if (! sl.isLocked())
        return false;
    copyTracesLocked (copies);
    return true;
}

void WaveformComponent::copyTracesLocked (TraceCopies& copies) const
{
    const auto copy = [] (const quillmarsh::TraceBuffer& from, std::vector<float>& to) {
        to.resize ((size_t) from.size());
        auto* out = to.data();
        from.forEachPiece (0, from.size(), [&out] (const float* piece, int length) {
            std::copy (piece, piece + length, out);
            out += length;
        });
    };
    copy (outputBuffer, copies.output);
    copy (faderTraceBuffer, copies.faderTrace);
    copy (inputBuffer, copies.input);
    copy (sidechainBuffer, copies.sidechain);
    copies.windowSamples = windowSamples;
}
