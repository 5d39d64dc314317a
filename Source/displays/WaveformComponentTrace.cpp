// The fader trace: the fader's course modelled from the gate parameters, and its key points.

#include "displays/WaveformComponent.h"

#include "processor/PluginProcessor.h"

#include <cmath>

namespace wf = quillmarsh::waveform;

namespace
{
// Key points in their recorded order.
enum KeyPoint
{
    triggerKey = 0,
    attackPeakKey,
    attackEndKey,
    holdEndKey,
    releaseEndKey,
    midReleaseKey,
    lastVertexKey,
    numKeyPoints
};

const juce::Colour traceColour { 0xFFFFF8DC };
constexpr float traceFillShare = 0.3f;
constexpr float traceLineWidth = 3.0f;
// A normal-mode trace would only hide a busy picture at thresholds this low while playing.
constexpr float hiddenWhilePlayingThresholdDb = -40.0f;
// Focus mode's glowing trace, wide and faint to thin and solid.
constexpr struct { juce::uint32 colour; float width; } focusStrokes[] = {
    { 0x1A00FF00, 8.0f }, { 0x4C00FF00, 5.0f }, { 0x9900FF00, 3.5f }, { 0xFF00FF00, 2.0f }
};
// The normal-mode release begins this long after the hold ends.
constexpr float normalReleaseDelayMs = 1.0f;
constexpr float smallestTime = 0.0001f;
// A knee shapes the attack only of attacks this fast or faster.
constexpr float kneeAttackLimitMs = 10.0f;

// The reverse-mode transient: a jump of the output over the mean of the two values before it,
// followed by nine values that stay audible.
constexpr float transientAudible = 0.005f;
constexpr float transientJump = 0.05f;
constexpr int transientFollowers = 9;
constexpr int shortestTransientSearch = 13;

// First index of a transient in the output, or -1.
[[nodiscard]] int findTransient (const std::vector<float>& o)
{
    const int m = (int) o.size();
    if (m < shortestTransientSearch)
        return -1;
    for (int j = 2; j <= m - 11; ++j)
    {
        const float here = std::abs (o[(size_t) j]);
        if (! (here > transientAudible) || ! (here - (std::abs (o[(size_t) j - 1]) + std::abs (o[(size_t) j - 2])) / 2.0f > transientJump))
            continue;
        bool sustained = true;
        for (int k = 1; k <= transientFollowers && sustained; ++k)
            sustained = std::abs (o[(size_t) (j + k)]) > transientAudible;
        if (sustained)
            return j;
    }
    return -1;
}

// First index from `from` whose level is above (or, with below set, below) the threshold, or -1.
[[nodiscard]] int firstCrossing (const std::vector<float>& values, int from, float threshold, float floorDb, bool below)
{
    // Values clearly on the near side of the threshold need no logarithm: the margin is far
    // wider than the logarithm's rounding, so the values compared exactly are the same.
    const bool prefilter = std::isfinite (threshold) && threshold > floorDb && threshold < 100.0f;
    const float linear = prefilter ? std::pow (10.0f, threshold / 20.0f) : 0.0f;
    const float clearlyBelow = linear * 0.999f, clearlyAbove = linear * 1.001f;
    for (int i = juce::jmax (from, 0); i < (int) values.size(); ++i)
    {
        const float v = values[(size_t) i];
        if (prefilter && (below ? v > clearlyAbove : v < clearlyBelow))
            continue;
        const float level = wf::levelDb (v, floorDb);
        if (below ? level < threshold : level > threshold)
            return i;
    }
    return -1;
}
} // namespace

void WaveformComponent::drawFaderTrace (juce::Graphics& g, juce::Rectangle<float> area, const std::vector<float>& faderTrace,
                                        const std::vector<float>& input, int windowSamplesToDraw, const std::vector<float>& outputCopy)
{
    if (! buildFaderTrace (area, faderTrace, input, windowSamplesToDraw, outputCopy))
        return;

    const float opacity = focusMode ? 1.0f : normalTraceOpacity();
    if (! focusMode && opacity > 0.0f)
    {
        auto fill = traceLinePath();
        fill.lineTo (area.getX(), area.getBottom());
        fill.closeSubPath();
        g.setColour (traceColour.withAlpha (traceFillShare * opacity));
        g.fillPath (fill);
    }
    strokeFaderTrace (g, opacity);
}

juce::Path WaveformComponent::traceLinePath() const
{
    juce::Path path;
    path.preallocateSpace (3 * (int) traceLine.size() + 12);
    path.startNewSubPath (traceLine.front());
    for (size_t k = 1; k < traceLine.size(); ++k)
        path.lineTo (traceLine[k]);
    return path;
}

float WaveformComponent::normalTraceOpacity() const
{
    // A missing threshold counts as 0 dB here, so the trace then stays visible.
    const bool hidden = isPlaying && rawParameterOr ("threshold", 0.0f) <= hiddenWhilePlayingThresholdDb;
    return hidden ? 0.0f : juce::jlimit (0.0f, 1.0f, traceOpacity.load());
}

void WaveformComponent::addFaderTraceFill (std::vector<WaveShape>& shapes, float opacity) const
{
    // The area under the line, closed along the bottom; a fill without a line of its own, as the
    // stroke is drawn over the picture afterwards.
    if (traceLine.size() < 2 || ! (opacity > 0.0f))
        return;
    WaveShape fill;
    fill.outline.reserve (traceLine.size());
    for (const auto& p : traceLine)
        fill.outline.push_back (p * layerScale);
    fill.fill = traceColour.withAlpha (traceFillShare * opacity);
    fill.line = juce::Colours::transparentBlack;
    fill.lineWidth = 0.0f;
    shapes.push_back (std::move (fill));
}

void WaveformComponent::strokeFaderTrace (juce::Graphics& g, float normalOpacity) const
{
    if (traceLine.size() < 2)
        return;
    const auto trace = traceLinePath();

    const juce::PathStrokeType::JointStyle joints = juce::PathStrokeType::mitered;
    if (focusMode)
    {
        for (const auto& stroke : focusStrokes)
        {
            g.setColour (juce::Colour (stroke.colour));
            g.strokePath (trace, juce::PathStrokeType (stroke.width, joints, juce::PathStrokeType::butt));
        }
    }
    else if (normalOpacity > 0.0f)
    {
        g.setColour (traceColour.withAlpha (normalOpacity));
        g.strokePath (trace, juce::PathStrokeType (traceLineWidth, joints, juce::PathStrokeType::butt));
    }
}

bool WaveformComponent::buildFaderTrace (juce::Rectangle<float> area, const std::vector<float>& faderTrace,
                                         const std::vector<float>& input, int windowSamplesToDraw, const std::vector<float>& outputCopy)
{
    traceLine.clear();
    if (windowSamplesToDraw == 0 || beingDestroyed || faderTrace.size() < 2)
        return false;

    // The fader values only decide how many vertices the trace has.
    const int numVertices = wf::downsampledSize ((int) faderTrace.size(), wf::vertexTargetFor (area.getWidth(), vertexDensityMode));
    if (numVertices < 2)
        return false;

    const auto shape = readGateShape();
    const float thr = shape.threshold, rng = shape.range, atk = shape.attack, hold = shape.hold, rel = shape.release;
    const float rest = shape.rest();
    const float accent = rawParameterOr ("accent", 0.0f);
    const float knee = rawParameterOr ("knee", 0.0f);
    const float span = (float) processor.waveformTimeWindow.load();
    const bool focus = focusMode;
    const bool reverse = processor.reverseMode;

    const int n = (int) input.size();
    const int nm1 = juce::jmax (n, 2) - 1;
    const int lastInput = juce::jmax (n - 1, 0);

    // Normal mode triggers where the shown input first crosses the threshold; focus mode at 30 %.
    const int trigger = focus ? (int) (wf::triggerFraction * (float) n) : juce::jmax (firstCrossing (input, 0, thr, wf::levelFloorDb, false), 0);
    const int s = juce::jmax (trigger, 0);
    const float tT = (float) juce::jmin (s, nm1) / (float) nm1 * span;
    const float tA = tT + atk;

    int e = 0;
    {
        const float f = span > 0.0f ? (tA < tT ? tT : juce::jmin (tA, span)) / span : 0.0f;
        e = (int) (f * (float) n);
        if (e <= s)
            e = (int) ((span > 0.0f ? juce::jmax (atk, 0.0f) / span : 0.0f) * (float) n) + s;
        e = juce::jlimit (0, nm1, e);
    }
    const float tE = (float) e / (float) nm1 * span;
    const float tH = tE + hold, tM = tH + rel / 2.0f, tR = tH + rel;

    const bool kneeShapesAttack = atk <= kneeAttackLimitMs && std::abs (knee) > 0.01f;
    const float attackStart = kneeShapesAttack ? rest + knee : rest;
    const float attackTarget = kneeShapesAttack ? thr + knee : thr;

    // Reverse mode works in fractions of the width from a trigger of its own.
    int reverseTrigger = -1;
    float rF = 0.0f, aF = 0.0f, hF = 0.0f, relF = 0.0f;
    if (reverse)
    {
        if (focus)
            reverseTrigger = (int) (wf::triggerFraction * (float) n);
        else if (const int j = findTransient (outputCopy); j >= 0)
            reverseTrigger = juce::jlimit (0, lastInput, (int) ((float) j / (float) outputCopy.size() * (float) n));
        else
            reverseTrigger = firstCrossing (input, 0, thr, wf::reverseSearchFloorDb, false);

        if (reverseTrigger >= 0)
        {
            const auto fraction = [n] (int index) { return n > 1 ? (float) index / (float) (n - 1) : 0.0f; };
            const auto ofSpan = [span] (float ms) { return span > 0.0f ? ms / span : 0.0f; };
            rF = fraction (reverseTrigger);
            aF = rF + ofSpan (atk);
            const int signalEnd = firstCrossing (input, reverseTrigger, thr, wf::reverseSearchFloorDb, true);
            hF = (signalEnd >= 0 ? fraction (signalEnd) : aF) + ofSpan (hold);
            relF = hF + ofSpan (rel);
        }
    }

    const auto levelAt = [&] (float u, int j, float t) {
        if (reverse)
        {
            if (reverseTrigger < 0 || u < rF)
                return thr;
            if (u < aF)
                return thr + wf::shapeWithSineCurve (wf::unitPosition (u - rF, aF - rF), shape.curve) * rng;
            if (u <= hF)
                return rest;
            if (u <= relF)
                return rest - wf::shapeWithSineCurve (wf::unitPosition (u - hF, relF - hF), shape.curve) * rng;
            return thr;
        }

        if (trigger <= 0 || j < s)
            return rest;
        if (t >= tT && t < tA)
        {
            const float p = wf::unitPosition (t - tT, juce::jmax (atk, smallestTime));
            return attackStart + p * (attackTarget - attackStart) + (accent > 0.0f ? p * accent : 0.0f);
        }
        if (t >= tA && t < tH)
            return focus ? thr : 0.0f;
        if (t >= tH && t < tR)
        {
            if (! focus && t < tH + normalReleaseDelayMs)
                return 0.0f;
            return thr + wf::shapeWithSineCurve (wf::unitPosition (t - tH, rel), shape.curve) * rng;
        }
        return rest;
    };

    // Key points are found at the first vertex that reaches their phase time, within the span.
    const auto withinSpan = [span] (float ms) { return juce::jlimit (0.0f, juce::jmax (span, 0.0f), ms); };
    const float keyTimes[numKeyPoints] = { withinSpan (tT), 0.0f, withinSpan (tE), withinSpan (tH), withinSpan (tR), withinSpan (tM), 0.0f };
    std::array<juce::Point<float>, numKeyPoints> keys {};
    std::array<bool, numKeyPoints> found {};
    const float vertexSpan = span / (float) (numVertices - 1);
    const float attackPeakTolerance = span / (float) numVertices;

    const float top = area.getY(), bottom = area.getBottom();
    auto& vertices = traceVertices;
    vertices.clear();
    vertices.reserve ((size_t) numVertices);

    for (int i = 0; i < numVertices; ++i)
    {
        const float u = (float) i / (float) (numVertices - 1);
        const int j = n > 0 ? juce::jlimit (0, n - 1, (int) (u * (float) (n - 1))) : 0;
        // Without an input history to place it by, a vertex's time follows its place across the width.
        const float t = (n > 1 ? (float) j / (float) (n - 1) : u) * span;
        const float x = area.getX() + (float) i * area.getWidth() / (float) numVertices;

        float level = levelAt (u, j, t);
        if (level < rest)
            level = rest;
        if (level > wf::traceCeilingDb)
            level = wf::traceCeilingDb;
        const float y = juce::jlimit (top, bottom, bottom + (level - wf::levelFloorDb) * (top - bottom) / -wf::levelFloorDb);

        vertices.emplace_back (x, y);

        for (const int k : { triggerKey, attackEndKey, holdEndKey, midReleaseKey, releaseEndKey })
            if (! found[(size_t) k] && t + vertexSpan >= keyTimes[k])
            {
                keys[(size_t) k] = { x, y };
                found[(size_t) k] = true;
            }

        if (! found[attackPeakKey] && std::abs (t - tA) < attackPeakTolerance)
        {
            const float peakLevel = accent > 0.0f ? thr + accent : thr;
            keys[attackPeakKey] = { area.getX() + area.getWidth() * tA / span,
                                    juce::jlimit (top, bottom, wf::levelScaleY (peakLevel, top, area.getHeight())) };
            found[attackPeakKey] = true;
        }

        if (i == numVertices - 1)
        {
            keys[lastVertexKey] = { x, y };
            found[lastVertexKey] = true;
        }
    }

    // Level stretches (rest, hold) need only their two ends: the line is the same with fewer edges.
    traceLine.reserve (vertices.size() + 1);
    traceLine.push_back (vertices.front());
    for (size_t k = 1; k < vertices.size(); ++k)
        if (k + 1 == vertices.size() || vertices[k].y != vertices[k - 1].y || vertices[k].y != vertices[k + 1].y)
            traceLine.push_back (vertices[k]);
    traceLine.emplace_back (area.getRight(), bottom);

    const bool allFound = std::all_of (found.begin(), found.end(), [] (bool b) { return b; });
    const juce::ScopedLock sl (traceKeyPointsLock);
    traceKeyPointsValid = allFound;
    if (allFound)
        traceKeyPoints = keys;
    return true;
}
