#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

// Arithmetic of the waveform display: buffer sizes, the alignment delay, the repaint rule, the
// drawing's scales and envelopes, and the focus-mode points.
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
// A hidden display (the side panel's own, which is never shown; the editor's in mini mode) looks
// this often whether it is shown again.
inline constexpr int offScreenTimerIntervalMs = 250;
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

//==============================================================================
// Drawing.

// Where the trigger marker stands and where focus mode triggers its modelled gate.
inline constexpr float triggerFraction = 0.3f;
// Bottom of the level scale; silence is drawn here.
inline constexpr float levelFloorDb = -80.0f;
// Bottom of the tick scale, which sits a little below the level scale.
inline constexpr float tickFloorDb = -82.0f;
// The reverse-mode searches compare levels down to this floor.
inline constexpr float reverseSearchFloorDb = -100.0f;
// While stopped, input and fader trace are drawn this much later.
inline constexpr double stoppedShiftSeconds = 0.02;
// A display too narrow to have a pixel still gets this many vertices.
inline constexpr int narrowVertexTarget = 32;
// The fader trace never reaches full level, so it stays visible under the top edge.
inline constexpr float traceCeilingDb = -0.1f;

// Vertices a waveform gets across a width: 1250, 625 and 500 for 1000 pixels at High, Medium
// and Low density; never fewer than half a vertex per pixel.
[[nodiscard]] inline int vertexTargetFor (float width, int densityMode) noexcept
{
    if (! (width >= 1.0f))
        return narrowVertexTarget;
    const int w = width >= (float) INT32_MAX / 4 ? INT32_MAX / 4 : (int) width;
    const int perEightHundredPixels = densityMode == 0 ? 1000 : densityMode == 1 ? 500 : densityMode == 2 ? 200 : 500;
    const int n = (int) ((double) w / 800.0 * perEightHundredPixels);
    const int half = (int) (0.5 * w);
    if (n < half)
        return half;
    return std::min (n, 2 * w);
}

// Number of values downsampleBuffer gives, without making them.
[[nodiscard]] constexpr int downsampledSize (int numValues, int target) noexcept
{
    if (target < 1 || numValues <= 0)
        return 0;
    if (numValues <= target)
        return numValues;
    return std::min (2 * target, numValues);
}

// A long buffer as up to twice `target` peaks: each the larger magnitude of a pair of
// neighbours picked at even steps; a buffer within the target is copied as it is, signs kept.
[[nodiscard]] inline std::vector<float> downsampleBuffer (const std::vector<float>& values, int target)
{
    const int n = (int) values.size();
    if (target < 1 || n == 0)
        return {};
    if (n <= target)
        return values;
    const int m = downsampledSize (n, target);

    std::vector<float> peaks ((size_t) m);
    const float step = (float) n / (float) m;
    for (int i = 0; i < m; ++i)
    {
        const int s = (int) ((float) i * step);
        if (s >= n)
            continue;
        const float a = std::abs (values[(size_t) s]);
        peaks[(size_t) i] = s + 1 < n ? std::max (a, std::abs (values[(size_t) s + 1])) : a;
    }
    return peaks;
}

// The history moved `shift` values to the right: zeros come in at the left, the newest drop out.
[[nodiscard]] inline std::vector<float> buildStoppedDisplayBuffer (const std::vector<float>& values, int shift)
{
    const int n = (int) values.size();
    const int k = std::clamp (shift, 0, n);
    std::vector<float> shifted ((size_t) n, 0.0f);
    std::copy (values.begin(), values.end() - k, shifted.begin() + k);
    return shifted;
}

// Values the stopped picture shifts by: 20 ms at the rate, rounded (882 at 44.1 kHz).
[[nodiscard]] inline int stoppedShiftFor (double sampleRate) noexcept
{
    return (int) std::lround (sampleRate * stoppedShiftSeconds);
}

// The S-curve of the fader's moves over a position 0..1: curve 0 is the straight line (the
// position comes back as it is), -12 bends it one way, 12 the other.
[[nodiscard]] inline float shapeWithSineCurve (float position, float curve) noexcept
{
    if (std::abs (curve) < 0.001f)
        return position;
    const float q = std::clamp (position, 0.0f, 1.0f);
    const float a = 1.0f - curve / 12.0f;
    return std::clamp ((2.0f * a - 2.0f) * q * q * q + (3.0f - 3.0f * a) * q * q + a * q, 0.0f, 1.0f);
}

// Level in dB of a value, never below the floor; zero, negative and NaN values give the floor.
[[nodiscard]] inline float levelDb (float value, float floorDb = levelFloorDb) noexcept
{
    if (! (value > 0.0f))
        return floorDb;
    return std::max (20.0f * std::log10 (value), floorDb);
}

// Level scale: 0 dB at the top, -80 dB at the bottom.
[[nodiscard]] constexpr float levelScaleY (float db, float top, float height) noexcept
{
    return top + height - (db - levelFloorDb) / -levelFloorDb * height;
}

// Tick scale of the level ticks and their labels: 0 dB at the top, -82 dB at the bottom.
[[nodiscard]] constexpr float tickScaleY (float db, float top, float height) noexcept
{
    return top + height - (db - tickFloorDb) / -tickFloorDb * height;
}

// The six gate settings the modelled envelopes are drawn from (dB, dB, ms, ms, ms, -12..12).
struct GateShape
{
    float threshold = -12.0f, range = -12.0f, attack = 10.0f, hold = 10.0f, release = 100.0f, curve = 0.0f;
    [[nodiscard]] float rest() const noexcept { return threshold + range; }
};

[[nodiscard]] inline float unitPosition (float elapsed, float length) noexcept
{
    return std::clamp (elapsed / length, 0.0f, 1.0f);
}

// Envelope in dB at time t (ms) of a gate with these settings, triggered at 30 % of a span of
// T ms: what focus mode limits the captured output by. Reverse mode rests at the threshold and
// dips to the range level while the gate is open.
[[nodiscard]] inline float modelledEnvelopeDb (float t, float T, const GateShape& s, bool reverse) noexcept
{
    constexpr float smallestTime = 0.0001f;
    const float rest = s.rest();
    const float tT = triggerFraction * T, tA = tT + s.attack, tH = tA + s.hold, tR = tH + s.release;

    if (! reverse)
    {
        if (t < tT)
            return rest;
        if (t < tA)
            return rest + unitPosition (t - tT, s.attack) * (s.threshold - rest);
        if (t < tH)
            return s.threshold;
        if (t < tR)
            return s.threshold + shapeWithSineCurve (unitPosition (t - tH, s.release), s.curve) * s.range;
        return rest;
    }

    if (t < tT)
        return s.threshold;
    if (t < tA)
        return s.threshold + unitPosition (t - tT, std::max (s.attack, smallestTime)) * s.range;
    if (t < tH)
        return rest;
    if (t < tR)
        return rest - shapeWithSineCurve (unitPosition (t - tH, std::max (s.release, smallestTime)), s.curve) * s.range;
    return s.threshold;
}

// Vertical extent of a polyline over one pixel column; empty (top above bottom) where it
// does not reach the column.
struct ColumnExtent
{
    float top = std::numeric_limits<float>::infinity();
    float bottom = -std::numeric_limits<float>::infinity();
    [[nodiscard]] bool isEmpty() const noexcept { return top > bottom; }
};

// The extents of a polyline whose x never decreases over the columns 0 .. numColumns - 1:
// what a waveform covers in each column, so it can be drawn a column at a time.
inline void polylineColumnExtents (const std::vector<juce::Point<float>>& points, int numColumns, std::vector<ColumnExtent>& extents)
{
    extents.assign ((size_t) std::max (numColumns, 0), ColumnExtent {});
    const auto include = [&extents, numColumns] (int column, float y) {
        if (column < 0 || column >= numColumns)
            return;
        auto& e = extents[(size_t) column];
        e.top = std::min (e.top, y);
        e.bottom = std::max (e.bottom, y);
    };

    if (points.size() == 1)
        include ((int) std::floor (points[0].x), points[0].y);

    for (size_t k = 0; k + 1 < points.size(); ++k)
    {
        const auto p = points[k], q = points[k + 1];
        if (! (q.x > p.x))
        {
            const int column = (int) std::floor (p.x);
            include (column, p.y);
            include (column, q.y);
            continue;
        }

        const int first = std::max ((int) std::floor (p.x), 0);
        const int last = std::min (std::max ((int) std::ceil (q.x) - 1, (int) std::floor (p.x)), numColumns - 1);
        const float slope = (q.y - p.y) / (q.x - p.x);
        for (int column = first; column <= last; ++column)
        {
            const float xa = std::max (p.x, (float) column), xb = std::min (q.x, (float) column + 1.0f);
            include (column, p.y + slope * (xa - p.x));
            include (column, p.y + slope * (xb - p.x));
        }
    }
}

//==============================================================================
// Focus mode.

inline constexpr int numControlPoints = 5;
// A press this close to a point grabs it.
inline constexpr float pointHitRadius = 25.0f;
// Point 3's drag picks an axis once one component leads the other by this much.
inline constexpr float axisLockMargin = 1.5f;

// Where the five points sit when the last fader trace gave no key points: from the display's
// copies of the gate settings, on a -80..0 dB scale over the height and `timeWindowMs` over the width.
[[nodiscard]] inline std::array<juce::Point<float>, numControlPoints>
    fallbackControlPoints (const GateShape& s, int timeWindowMs, float width, float height) noexcept
{
    const auto y = [height] (float db) { return levelScaleY (db, 0.0f, height); };
    const auto x = [timeWindowMs, width] (float ms) { return timeWindowMs > 0 ? ms / (float) timeWindowMs * width : 0.0f; };
    constexpr float attackStartMs = 50.0f;
    const float holdEnd = s.attack + attackStartMs + s.hold;

    return { juce::Point<float> (triggerFraction * width, y (s.threshold)),
             { x (holdEnd + s.release), y (s.threshold + s.range) },
             { x (holdEnd), y (s.threshold) },
             { x (holdEnd + s.release / 2.0f), y (s.threshold + s.range * (1.0f - s.curve)) },
             { x (holdEnd + s.release), y (s.threshold + s.range) } };
}

// What a drag of a point along one axis edits, and its limits (the drag's own, before the
// parameter's range).
struct PointDragEdit
{
    const char* parameterId;
    float minimum, maximum;
    // "curve" moves by 0.15 of a step.
    float stepScale = 1.0f;
};

[[nodiscard]] inline std::optional<PointDragEdit> pointDragEdit (int pointId, bool horizontal) noexcept
{
    static constexpr PointDragEdit threshold { "threshold", -60.0f, 0.0f }, range { "range", -75.0f, 0.0f },
        release { "release", 1.0f, 1000.0f };
    switch (pointId)
    {
        case 0: if (horizontal) return std::nullopt; return range;
        case 1: if (horizontal) return PointDragEdit { "attack", 0.1f, 100.0f }; return threshold;
        case 2: if (horizontal) return PointDragEdit { "hold", 0.0f, 1000.0f }; return threshold;
        case 3: if (horizontal) return release; return PointDragEdit { "curve", -12.0f, 12.0f, 0.15f };
        case 4: if (horizontal) return release; return range;
        default: return std::nullopt;
    }
}

// Units per pixel of a point's drag.
[[nodiscard]] constexpr float dragSensitivity (int pointId, bool horizontal) noexcept
{
    if (! horizontal)
        return 1.5f;
    if (pointId == 1)
        return 1.5f;
    if (pointId >= 2 && pointId <= 4)
        return 5.0f;
    return 3.0f;
}

// Value change of one drag event of `delta` pixels (up is positive for vertical drags): a fast
// move of 75 pixels or more in one event goes 1.75 times as far per pixel.
[[nodiscard]] inline float dragStep (int delta, int pointId, bool horizontal) noexcept
{
    const float signedDelta = horizontal ? (float) delta : (float) -delta;
    const float acceleration = 1.0f + 0.5f * std::min (std::abs ((float) delta) / 50.0f, 1.5f);
    return signedDelta * acceleration * dragSensitivity (pointId, horizontal);
}

// The released point's bounce, one timer tick at a time.
inline constexpr float bounceGravity = 0.5f;
inline constexpr float bounceDamping = 0.85f;
inline constexpr float bounceStartVelocity = -8.0f;

// One tick: falls under gravity and bounces back damped at rest. It ends at the first landing
// that leaves less upward speed than one tick of gravity takes away, since such a hop would
// land again at once and never show.
inline void stepBounce (bool& active, float& offset, float& velocity, int& pointId) noexcept
{
    velocity += bounceGravity;
    offset += velocity;
    if (offset < 0.0f)
        return;

    offset = 0.0f;
    velocity = -bounceDamping * velocity;
    if (std::abs (velocity) < bounceGravity)
    {
        active = false;
        velocity = 0.0f;
        pointId = -1;
    }
}

} // namespace quillmarsh::waveform
