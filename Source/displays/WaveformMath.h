#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

// Arithmetic of the waveform display: buffer sizes, the alignment delay and the repaint rule.
namespace quillmarsh::waveform
{
inline constexpr int minimumWindowSamples = 100;
inline constexpr int maximumWindowSamples = 30000;
inline constexpr int maximumTimeWindowMs = 2000;
inline constexpr int maximumSidechainSamples = 1000000;

// Input, output and fader values wait this long so that they line up with each other.
inline constexpr float alignmentDelayMs = 45.0f;
inline constexpr double highestPreparedSampleRate = 192000.0;

inline constexpr int playingTimerIntervalMs = 16;
inline constexpr int stoppedTimerIntervalMs = 33;
inline constexpr int playingTicksPerRepaint = 4;

// A preview trace shorter than this is padded with zeros.
inline constexpr int minimumPreviewTraceLength = 100;

// Samples of the 45 ms alignment at a rate, truncated: 1984 at 44100 Hz, 2160 at 48000 Hz.
[[nodiscard]] constexpr int alignmentDelayFor (double sampleRate) noexcept
{
    const float samples = (float) sampleRate * alignmentDelayMs / 1000.0f;
    if (! (samples > 0.0f))
        return 0;
    return samples >= (float) INT32_MAX ? INT32_MAX : (int) samples;
}

// The largest alignment delay the display keeps room for.
inline constexpr int maximumAlignmentDelay = alignmentDelayFor (highestPreparedSampleRate);

// Values kept per trace for a span: 22050 for 44100 Hz and 500 ms, never below 100 or above 30000.
[[nodiscard]] inline int windowSamplesFor (int sampleRate, int timeWindowMs) noexcept
{
    const auto fromSpan = (std::int64_t) ((double) ((std::int64_t) sampleRate * timeWindowMs) / 1000.0);
    const auto cap = (std::int64_t) (sampleRate * 1.5);
    const auto capped = std::min ({ fromSpan, cap, (std::int64_t) maximumWindowSamples });
    return (int) std::max (capped, (std::int64_t) minimumWindowSamples);
}

// Length of a trace after `appended` values, each appended and then, when the trace holds more
// than `window`, its oldest dropped. A trace already over its window keeps its length; one that
// fills its storage loses one value more.
[[nodiscard]] constexpr int windowedSizeAfter (int size, int appended, int window, int capacity) noexcept
{
    if (appended <= 0 || capacity <= 0)
        return size;
    if (size >= window)
        return size == capacity && capacity > window ? capacity - 1 : size;
    return std::min ({ size + appended, window, capacity });
}

// Length of the key trace after `appended` values, each appended after the oldest was dropped
// when the trace already held `limit` or more.
[[nodiscard]] constexpr int keyTraceSizeAfter (int size, int appended, int limit, int capacity) noexcept
{
    if (appended <= 0 || capacity <= 0)
        return size;
    if (size > 0 && size >= limit)
        return size;
    return std::min ({ size + appended, std::max (limit, 1), capacity });
}

[[nodiscard]] inline int timerIntervalFor (bool playing) noexcept
{
    return playing ? playingTimerIntervalMs : stoppedTimerIntervalMs;
}

// One timer tick of the repaint rule: while playing only every fourth tick may repaint,
// while stopped every tick may; either only when the display was marked dirty (the mark is
// then taken). Returns whether to repaint.
[[nodiscard]] inline bool takeRepaintTick (bool playing, int& repaintTickCounter, std::atomic<bool>& needsRepaint) noexcept
{
    if (playing)
    {
        if (++repaintTickCounter < playingTicksPerRepaint)
            return false;
        repaintTickCounter = 0;
    }
    return needsRepaint.exchange (false);
}
} // namespace quillmarsh::waveform
