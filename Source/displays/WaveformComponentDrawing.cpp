// The waveform display's picture: scales, waveforms, overlays and the focus-mode points.

#include "displays/WaveformComponent.h"
#include "displays/WaveformLayer.h"

#include "platform/FontPicker.h"
#include "processor/PluginProcessor.h"
#include "settings/GlobalSettings.h"

#include <algorithm>
#include <cmath>

namespace wf = quillmarsh::waveform;

namespace
{
// Marks the trigger position in the layer's background at 1 pixel width; drawOverlays later draws
// triggerMarkerOverColour at the same x, 2 pixels wide and partly transparent, so the two blend on
// screen.
const juce::Colour triggerMarkerUnderColour { 0xFFFF8C42 };
// Colour values are alpha, red, green, blue: 0x99 is 153 of 255, so this white is 60 % opaque.
const juce::Colour scaleColour { 0x99FFFFFF };
const juce::Colour sidechainFillColour { 0x4C757575 };
const juce::Colour sidechainLineColour { 0xFF757575 };
const juce::Colour triggerMarkerOverColour { 0xB2808080 };
const juce::Colour thresholdLineColour { 0xFFFF0000 };
const juce::Colour kneeLineColour { 0xFFFFFF00 };
const juce::Colour overlayLabelColour { 0xE6FFFFFF };
const juce::Colour reverseCaptionColour { 0xFFFF4444 };
const juce::Colour controlPointColour { 0xFFFFF8E1 };

// Waveform fills are their line colour at this alpha.
constexpr juce::uint8 waveFillAlpha = 0x4C;
// Line widths are in component pixels and are multiplied by layerScale when a shape is listed,
// because shapes are in layer pixels: at scale 2 the input line is 3 layer pixels wide.
constexpr float inputLineWidth = 1.5f;
constexpr float waveLineWidth = 2.0f;

constexpr float levelTicksDb[] = { -60.0f, -40.0f, -20.0f, 0.0f };
constexpr float levelTickLength = 15.0f;
// The number of equal steps across the width. The loop in drawOverlays includes both ends, so
// marks stand at 0, 20, 40, 60, 80 and 100 %.
constexpr int numTimeTicks = 5;
constexpr float timeTickHeight = 4.0f;
constexpr float pointSize = 8.0f;
constexpr float draggedPointSize = 12.0f;
constexpr float glowAlpha = 0.2f;
constexpr float reverseCaptionWidth = 110.0f;

// Smallest sidechain peak worth drawing.
constexpr float sidechainShowLevel = 0.001f;

// The outline of a waveform: from the bottom left through the points to the bottom right.
template <typename PointAt>
std::vector<juce::Point<float>> waveOutline (juce::Rectangle<float> bounds, int numPoints, PointAt&& pointAt)
{
    std::vector<juce::Point<float>> outline;
    // The two extra places are for the bottom corners, so the vector never grows while it is
    // filled.
    outline.reserve ((size_t) numPoints + 2);
    outline.emplace_back (bounds.getX(), bounds.getBottom());
    for (int i = 0; i < numPoints; ++i)
        outline.push_back (pointAt (i));
    outline.emplace_back (bounds.getRight(), bounds.getBottom());
    return outline;
}

// Cuts towards zero so text boxes start on whole pixels: 40.6 becomes 40 and -0.5 becomes 0. The
// value must be finite and within int range, as the cast is undefined otherwise.
[[nodiscard]] int truncated (float v) noexcept { return (int) v; }
} // namespace

//==============================================================================
std::atomic<float>* WaveformComponent::findRawParameter (const juce::String& id) const
{
    return processor.apvts.getRawParameterValue (id);
}

juce::AudioParameterFloat* WaveformComponent::findGateParameter (const juce::String& id) const
{
    // The cast gives nullptr both for an unknown ID and for a parameter of another type, so
    // callers have one case to test.
    return dynamic_cast<juce::AudioParameterFloat*> (processor.apvts.getParameter (id));
}

// Looks an ID up through findRawParameter once and keeps the pointer. The list has no lock and may
// grow here, so this must stay on the message thread.
float WaveformComponent::rawParameterOr (const char* id, float fallback) const
{
    const auto known = std::find_if (knownRawParameters.begin(), knownRawParameters.end(),
                                     [id] (const auto& entry) { return entry.first == id; });
    // A missing parameter is stored too, as nullptr, so it yields the fallback from then on
    // without another lookup. Only the pointer is taken out of the entry, so later growth of the
    // list does not matter.
    const auto* value = known != knownRawParameters.end() ? known->second
                                                          : knownRawParameters.emplace_back (id, findRawParameter (id)).second;
    // Relaxed order is enough: the value is used by itself and no other data is published with it.
    return value != nullptr ? value->load (std::memory_order_relaxed) : fallback;
}

wf::GateShape WaveformComponent::readGateShape() const
{
    wf::GateShape shape; // its defaults are the drawing's fallbacks
    // Each fallback is the field's own default, read before the result is assigned over it, so a
    // missing parameter leaves its field unchanged.
    shape.threshold = rawParameterOr ("threshold", shape.threshold);
    shape.range = rawParameterOr ("range", shape.range);
    shape.attack = rawParameterOr ("attack", shape.attack);
    shape.hold = rawParameterOr ("hold", shape.hold);
    shape.release = rawParameterOr ("release", shape.release);
    shape.curve = rawParameterOr ("curve", shape.curve);
    return shape;
}

// The drawing below calls the wf function directly, so a change made only in this wrapper would
// not reach the picture.
std::vector<float> WaveformComponent::downsampleBuffer (const std::vector<float>& values, int target) const
{
    return wf::downsampleBuffer (values, target);
}

std::vector<float> WaveformComponent::buildStoppedDisplayBuffer (const std::vector<float>& values, int shift) const
{
    return wf::buildStoppedDisplayBuffer (values, shift);
}

float WaveformComponent::shapeWithSineCurve (float position, float curve) const
{
    return wf::shapeWithSineCurve (position, curve);
}

//==============================================================================
void WaveformComponent::drawContent (juce::Graphics& g)
{
    // One copy under the lock; the audio thread waits for it, so nothing is drawn while held.
    // The message thread never waits for the audio thread: while a block is being fed, the frame
    // is drawn from the last copies and drawn again at the next tick. The copies are kept, so
    // a frame does not allocate them anew.
    if (! copyTracesIfFree (frameCopies))
    {
        // Both flags are needed while stopped: timerCallback drops a bare request when the
        // picture's inputs equal lastFrameInputs, and paint has just stored those. needsRepaint
        // goes through takeRepaintTick, which is reached without that comparison.
        needsRepaint = true;
        repaintRequested = true;
    }
    // Before the first successful copy windowSamples is still 0, so a failed first attempt leads
    // to the background alone.
    const auto& copies = frameCopies;
    const auto bounds = getLocalBounds().toFloat();

    // Taken from the width in component pixels, not layer pixels, so a screen with a higher pixel
    // scale gets the same number of vertices.
    const int target = wf::vertexTargetFor (bounds.getWidth(), vertexDensityMode);

    if (focusMode)
    {
        drawWaveLayer (g, bounds, [&] (std::vector<WaveShape>& shapes, juce::Rectangle<float> layerBounds) {
            drawFocusWaveforms (shapes, layerBounds, copies, target);
        });
        // Must come after the layer, which would cover it, and before drawControlPoints, whose
        // points are placed on the key points recorded here.
        drawFaderTrace (g, bounds, copies.faderTrace, copies.input, copies.windowSamples, copies.output);
    }
    else if (copies.windowSamples == 0 || beingDestroyed)
    {
        // With nothing to show the layer is still drawn: the component is opaque and paint does
        // not fill it first, so skipping this would leave its area unpainted.
        drawWaveLayer (g, bounds, [] (std::vector<WaveShape>&, juce::Rectangle<float>) {});
    }
    else
    {
        drawWave (g, bounds, copies.output, copies.faderTrace, copies.input, copies.sidechain, copies.windowSamples);
    }

    // Overlays go straight onto g in each frame, not into the kept background, because threshold,
    // knee and reverse mode can change while the size stays the same.
    drawOverlays (g, bounds);

    if (focusMode)
        drawControlPoints (g);
}

// Works in component pixels, unlike the waveform drawers: drawWaveLayer puts the scale into the
// graphics context as a transform before calling it.
void WaveformComponent::drawScales (juce::Graphics& g, juce::Rectangle<float> bounds)
{
    const float xm = bounds.getX() + wf::triggerFraction * bounds.getWidth();
    g.setColour (triggerMarkerUnderColour);
    g.drawLine (xm, bounds.getY(), xm, bounds.getBottom(), 1.0f);

    g.setColour (scaleColour);
    for (const float v : levelTicksDb)
        g.drawLine (xm - levelTickLength, wf::tickScaleY (v, bounds.getY(), bounds.getHeight()), xm,
                    wf::tickScaleY (v, bounds.getY(), bounds.getHeight()), 1.0f);

    g.setFont (quillmarsh::makeFont (quillmarsh::FontOptions (10.0f)));
    for (const float v : levelTicksDb)
    {
        const float yv = wf::tickScaleY (v, bounds.getY(), bounds.getHeight());
        // The box ends about 20 pixels left of the marker, clear of the 15 pixel tick. With xm =
        // 100.6 it spans 40 to 80 and the tick starts at 85.6. It reaches from just above the tick
        // to about 15 pixels below, so the centred text sits under the tick's height.
        g.drawText (juce::String ((int) v) + "dB", juce::Rectangle<float> ((float) truncated (xm - 60.0f), (float) truncated (yv - 1.0f), 40.0f, 16.0f),
                    juce::Justification::centredRight, true);
    }
}

//==============================================================================
template <typename DrawLayers>
void WaveformComponent::drawWaveLayer (juce::Graphics& g, juce::Rectangle<float> bounds, DrawLayers&& drawLayers)
{
    // Background, scales and waveforms go into one opaque image at the screen's pixel scale,
    // which is then shown at once: blending a transparent layer would cost as much again.
    const float scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    // Rounding can leave the layer a fraction of a pixel off the scaled size: 401 pixels at 1.25
    // are 501.25 and become 501. At least one pixel remains in each direction.
    const int width = juce::jmax (1, juce::roundToInt ((float) getWidth() * scale));
    const int height = juce::jmax (1, juce::roundToInt ((float) getHeight() * scale));
    // setSize stands first so that it runs in each frame; behind the scale test it would be
    // skipped whenever the scale changed. The scale needs its own test because 400 pixels at 1.0
    // and 200 at 2.0 give the same layer width. layerScale starts at 0 and scale is at least 1, so
    // the first frame draws the background.
    if (waveLayer.setSize (width, height) || scale != layerScale)
    {
        // The background and its scales change only with the size.
        layerScale = scale;
        // The transform below uses layerScale, so the new value has to be stored before it.
        juce::Graphics background (waveLayer.getBackground());
        background.addTransform (juce::AffineTransform::scale (layerScale));
        background.fillAll (juce::Colours::black);
        drawScales (background, bounds);
        waveLayer.backgroundDrawn();
    }

    // Drops the last frame's shapes but keeps the vector's storage for the next ones.
    waveShapes.clear();
    // The drawers build their outlines in layer pixels and read layerScale for line widths, so
    // they can run only after the block above has updated it.
    drawLayers (waveShapes, bounds * layerScale);
    waveLayer.drawWaves (waveShapes, bounds * layerScale);

    // The exact comparison works because jmax returns exactly 1 for a screen scale of 1 or less;
    // the layer then has the component's own size and needs no resampling.
    if (layerScale == 1.0f)
    {
        g.drawImageAt (waveLayer.getImage(), 0, 0);
    }
    else
    {
        // A resampled layer may leave its edge pixels partly covered: black shows there.
        g.fillAll (juce::Colours::black);
        g.drawImage (waveLayer.getImage(), getLocalBounds().toFloat());
    }
}

// Builds the fader trace first, then lists the waveforms and the trace's fill for the layer, and
// strokes the trace's line last. The order matters because fill and line both use the traceLine
// that buildFaderTrace leaves behind.
void WaveformComponent::drawWave (juce::Graphics& g, juce::Rectangle<float> bounds, const std::vector<float>& output,
                                  const std::vector<float>& faderTrace, const std::vector<float>& input,
                                  const std::vector<float>& sidechain, int windowSamplesToDraw)
{
    if (windowSamplesToDraw == 0 || beingDestroyed)
        return;

    // Stopped: the input and the modelled fader trace are drawn 20 ms later, so they do not sit
    // on the right edge where the last block ended; the output and the key are left in place.
    std::vector<float> shiftedInput, shiftedFader;
    // These point either at the caller's vectors or at the shifted locals above, which must
    // therefore outlive the drawing; that is why the locals are declared outside the block that
    // fills them.
    const auto* inputToDraw = &input;
    const auto* faderToDraw = &faderTrace;
    if (! focusMode && ! isPlaying)
    {
        // A processor that has not been prepared reports a rate of 0, and the display's own
        // sampleRate stands in. At 48000 Hz the 20 ms are 960 values.
        const double rate = processor.getSampleRate() > 0.0 ? processor.getSampleRate() : (double) sampleRate;
        if (const int shift = wf::stoppedShiftFor (rate); shift >= 1)
        {
            if (! input.empty())
                inputToDraw = &(shiftedInput = wf::buildStoppedDisplayBuffer (input, shift));
            if (! faderTrace.empty())
                faderToDraw = &(shiftedFader = wf::buildStoppedDisplayBuffer (faderTrace, shift));
        }
    }

    const float componentBottom = (float) getHeight();
    const float traceBottom = juce::jmin (bounds.getBottom(), componentBottom);
    // The top is held at or above the bottom so the height cannot turn negative: bounds from 110
    // to 150 in a component 100 high give an area from 100 to 100.
    const auto traceArea = juce::Rectangle<float>::leftTopRightBottom (bounds.getX(), juce::jmin (bounds.getY(), traceBottom),
                                                                       bounds.getRight(), traceBottom);

    // The trace's fill lies over the waveforms and under its line: it is drawn into the layer
    // with them, where only the rows it changed cost anything, rather than blended over the whole
    // picture at every frame.
    const bool withTrace = ! focusMode && showFaderTrace && faderToDraw->size() >= 2
                           && buildFaderTrace (traceArea, *faderToDraw, *inputToDraw, windowSamplesToDraw, output);
    // Read once per frame: traceOpacity is atomic and could change between the fill and the line,
    // which would then differ in strength.
    const float traceOpacityNow = withTrace ? normalTraceOpacity() : 0.0f;

    const int target = wf::vertexTargetFor (bounds.getWidth(), vertexDensityMode);
    drawWaveLayer (g, bounds, [&] (std::vector<WaveShape>& shapes, juce::Rectangle<float> layerBounds) {
        drawInputWave (shapes, layerBounds, *inputToDraw, target);
        drawSidechainWave (shapes, layerBounds, sidechain, target);
        // The drawer spreads whatever it gets over the full width, so a window that is not yet
        // full would be stretched: 1000 of 22050 values would look like the whole span.
        if ((int) output.size() == windowSamplesToDraw)
            drawOutputWave (shapes, layerBounds, output, target);
        if (withTrace)
            addFaderTraceFill (shapes, traceOpacityNow);
    });

    // Goes onto g once the layer is shown, so the line lies over all the waveforms and is in
    // component pixels.
    if (withTrace)
        strokeFaderTrace (g, traceOpacityNow);
}

void WaveformComponent::drawInputWave (std::vector<WaveShape>& shapes, juce::Rectangle<float> bounds, const std::vector<float>& input, int target)
{
    if (! showInputWaveform || input.empty())
        return;

    const auto d = wf::downsampleBuffer (input, target);
    const int n = (int) d.size();
    if (n < 2)
        return;

    // Built by hand rather than with waveOutline, because a point whose position is not finite has
    // to be left out here, while waveOutline adds one point for each index.
    std::vector<juce::Point<float>> outline;
    outline.reserve ((size_t) n + 2);
    outline.emplace_back (bounds.getX(), bounds.getBottom());
    for (int i = 0; i < n; ++i)
    {
        const float v = std::isfinite (d[(size_t) i]) ? d[(size_t) i] : 0.0f;
        // The step is width / n, so the last point stops one step before the right edge: with 500
        // points on 1000 pixels it lies at 998, and the outline then runs to the corner at 1000.
        const float x = bounds.getX() + (float) i * bounds.getWidth() / (float) n;
        const float y = wf::levelScaleY (wf::levelDb (v), bounds.getY(), bounds.getHeight());
        if (std::isfinite (x) && std::isfinite (y))
            outline.emplace_back (x, y);
    }
    // Only the bottom left corner is there, so no point was usable and no shape is listed.
    if (outline.size() == 1)
        return;
    outline.emplace_back (bounds.getRight(), bounds.getBottom());

    // The theme is read anew in each frame and is also part of pictureInputs, so a change of theme
    // is noticed while playback is stopped.
    const auto colour = getThemeInputColour (GlobalSettings::getInstance().globalTheme);
    // waveFillAlpha is a uint8 so that withAlpha takes it as 0 to 255; 0x4C is 76, about 30 %. As
    // a float the same call would expect 0 to 1.
    shapes.push_back ({ std::move (outline), colour.withAlpha (waveFillAlpha), colour, inputLineWidth * layerScale });
}

void WaveformComponent::drawSidechainWave (std::vector<WaveShape>& shapes, juce::Rectangle<float> bounds, const std::vector<float>& sidechain, int target)
{
    if (! (processor.extKeySolo || processor.busKeySolo) || sidechain.size() < 2)
        return;

    // The peak comes from the full trace, before any downsampling, so a key at or below the limit
    // of 0.001 (-60 dB) costs no outline.
    float peak = 0.0f;
    for (const float v : sidechain)
        peak = juce::jmax (peak, std::abs (v));
    if (! (peak > sidechainShowLevel))
        return;

    const auto d = wf::downsampleBuffer (sidechain, target);
    const int n = (int) d.size();
    if (n < 2)
        return;

    auto outline = waveOutline (bounds, n, [&] (int i) {
        // Dividing by n - 1 puts the last point on the right edge: five points on 100 pixels lie
        // at 0, 25, 50, 75 and 100. The test for two points above keeps the divisor from being
        // zero.
        return juce::Point<float> (bounds.getX() + (float) i / (float) (n - 1) * bounds.getWidth(),
                                   wf::levelScaleY (wf::levelDb (d[(size_t) i]), bounds.getY(), bounds.getHeight()));
    });
    shapes.push_back ({ std::move (outline), sidechainFillColour, sidechainLineColour, waveLineWidth * layerScale });
}

void WaveformComponent::drawOutputWave (std::vector<WaveShape>& shapes, juce::Rectangle<float> bounds, const std::vector<float>& output, int target)
{
    if (! showOutputWaveform)
        return;

    const auto d = wf::downsampleBuffer (output, target);
    const int n = (int) d.size();
    if (n < 2)
        return;

    auto outline = waveOutline (bounds, n, [&] (int i) {
        // Output values are signed samples, so their magnitude is taken and both half-waves are
        // drawn upwards from the bottom.
        return juce::Point<float> (bounds.getX() + (float) i * bounds.getWidth() / (float) (n - 1),
                                   wf::levelScaleY (wf::levelDb (std::abs (d[(size_t) i])), bounds.getY(), bounds.getHeight()));
    });
    const auto colour = getThemeAccentColour (GlobalSettings::getInstance().globalTheme);
    shapes.push_back ({ std::move (outline), colour.withAlpha (waveFillAlpha), colour, waveLineWidth * layerScale });
}

//==============================================================================
void WaveformComponent::drawFocusWaveforms (std::vector<WaveShape>& shapes, juce::Rectangle<float> bounds, const TraceCopies& copies, int target)
{
    // Returning here only omits the waveforms; drawWaveLayer has prepared the background before
    // this call and shows the layer after it.
    if (copies.windowSamples == 0 || beingDestroyed)
        return;

    drawInputWave (shapes, bounds, copies.input, target);
    drawSidechainWave (shapes, bounds, copies.sidechain, target);
    if (showOutputWaveform && (int) copies.output.size() == copies.windowSamples)
        drawModelledOutput (shapes, bounds, copies.output, target);
}

void WaveformComponent::drawModelledOutput (std::vector<WaveShape>& shapes, juce::Rectangle<float> bounds, const std::vector<float>& output, int target)
{
    // Settings, span and reverse state are read once before the loop, so one outline never mixes
    // two states even if a parameter moves meanwhile.
    const auto shape = readGateShape();
    const float span = (float) processor.waveformTimeWindow.load();
    const bool reverse = processor.reverseMode;

    const auto d = wf::downsampleBuffer (output, target);
    const int n = (int) d.size();
    if (n < 2)
        return;

    // Without reverse the quieter of signal and envelope (the gate only takes away); in reverse
    // the louder.
    auto outline = waveOutline (bounds, n, [&] (int i) {
        // Index to time within the window, both ends included: with five points and a span of 500
        // the times are 0, 125, 250, 375 and 500.
        const float t = (float) i * span / (float) (n - 1);
        const float ySignal = wf::levelScaleY (wf::levelDb (std::abs (d[(size_t) i])), bounds.getY(), bounds.getHeight());
        const float yEnvelope = wf::levelScaleY (wf::modelledEnvelopeDb (t, span, shape, reverse), bounds.getY(), bounds.getHeight());
        // y grows downwards, so the larger y is the quieter level: a signal at 40 and an envelope
        // at 70 give 70, and 40 in reverse.
        return juce::Point<float> (bounds.getX() + (float) i * bounds.getWidth() / (float) (n - 1),
                                   reverse ? juce::jmin (ySignal, yEnvelope) : juce::jmax (ySignal, yEnvelope));
    });
    const auto colour = getThemeAccentColour (GlobalSettings::getInstance().globalTheme);
    shapes.push_back ({ std::move (outline), colour.withAlpha (waveFillAlpha), colour, waveLineWidth * layerScale });
}

//==============================================================================
void WaveformComponent::drawOverlays (juce::Graphics& g, juce::Rectangle<float> bounds)
{
    const float top = bounds.getY(), bottom = bounds.getBottom(), height = bounds.getHeight();

    g.setColour (scaleColour);
    for (int i = 0; i <= numTimeTicks; ++i)
    {
        const float xi = bounds.getX() + bounds.getWidth() * (float) i / (float) numTimeTicks;
        g.drawLine (xi, bottom - timeTickHeight, xi, bottom, 1.0f);
    }

    const float xm = bounds.getX() + wf::triggerFraction * bounds.getWidth();
    g.setColour (triggerMarkerOverColour);
    g.drawLine (xm, top, xm, bottom, 2.0f);

    // The fallback is the same default readGateShape uses, so the line agrees with the modelled
    // envelope when the parameter is missing.
    const float thr = rawParameterOr ("threshold", wf::GateShape().threshold);
    // Both ends are excluded, so a threshold of exactly 0 dB or at the tick floor shows neither
    // line nor label; NaN fails the test as well.
    if (thr > wf::tickFloorDb && thr < 0.0f)
    {
        const float yT = wf::levelScaleY (thr, top, height);
        // The line runs from 20 pixels left of the marker to 30 right of it, and the label's box
        // begins where the line ends.
        const float x1 = xm - 20.0f;
        g.setColour (thresholdLineColour);
        g.drawLine (x1, yT, x1 + 50.0f, yT, 2.0f);
        g.setColour (overlayLabelColour);
        g.setFont (quillmarsh::makeFont (quillmarsh::FontOptions (10.0f).bold()));
        g.drawText (juce::String (thr, 1) + " dB", juce::Rectangle<float> ((float) truncated (x1 + 50.0f), (float) truncated (yT + 5.0f), 60.0f, 12.0f),
                    juce::Justification::centred, true);
    }

    // The fallback of 0 falls under the 0.01 limit below, so a missing knee parameter draws
    // nothing.
    const float knee = rawParameterOr ("knee", 0.0f);
    if (std::isfinite (knee) && std::abs (knee) >= 0.01f && knee >= wf::levelFloorDb && knee <= 0.0f)
    {
        // The knee line lies below the threshold by the knee's size: threshold -20 and knee -6
        // give -26 dB. It uses thr even when the threshold line itself was not drawn, and the
        // limits keep the result on the scale.
        const float level = juce::jlimit (wf::levelFloorDb, 0.0f, thr - std::abs (knee));
        const float yK = wf::levelScaleY (level, top, height);
        g.setColour (kneeLineColour);
        g.drawLine (xm - 20.0f, yK, xm + 30.0f, yK, 3.0f);
        g.setColour (overlayLabelColour);
        g.setFont (quillmarsh::makeFont (quillmarsh::FontOptions (12.0f)));
        g.drawText ("KNEE: " + juce::String (knee, 1) + "dB", juce::Rectangle<float> ((float) truncated (xm - 120.0f), (float) truncated (yK + 2.0f), 110.0f, 20.0f),
                    juce::Justification::centredRight, true);
    }

    if (processor.reverseMode)
    {
        const juce::String caption ("REVERSE MODE");
        const auto font = quillmarsh::makeFont (quillmarsh::FontOptions (16.0f).bold());
        // The installed bold face is wider than the box was made for: the box grows to the caption.
        const float width = juce::jmax (reverseCaptionWidth, std::ceil (font.getStringWidthFloat (caption)) + 2.0f);
        g.setColour (reverseCaptionColour);
        g.setFont (font);
        g.drawText (caption, juce::Rectangle<float> ((float) truncated (bounds.getX() + 10.0f), (float) truncated (bottom - 30.0f), width, 20.0f),
                    juce::Justification::centredLeft, true);
    }
}

void WaveformComponent::drawControlPoints (juce::Graphics& g)
{
    // Positions are refreshed in each frame, so the points follow the trace just drawn and any
    // parameter changed from outside.
    updateFaderControlPointsPosition();

    for (const auto& point : faderControlPoints)
    {
        if (! point.visible)
            continue;

        const bool dragged = isDraggingPoint && draggedPointId == point.id;
        // The bounce factor below stays between 0.5 and 1.5: an offset of -5 gives 1.25, so a
        // point of 8 pixels grows to 10, while anything from -10 down stops at 12.
        float size = dragged ? draggedPointSize : pointSize;
        // An upward bounce (negative offset) enlarges the point.
        if (bounceActive && bouncePointId == point.id)
            size *= juce::jlimit (0.5f, 1.5f, 1.0f - bounceOffset / 20.0f);

        if (dragged)
            for (int k = 3; k >= 1; --k)
            {
                // Rings go from widest and faintest to narrowest: a dragged point of 12 pixels
                // gets 18, 16 and 14 at alpha 0.067, 0.1 and 0.2. They overlap, so the glow grows
                // stronger towards the point, which is filled last and covers their centre.
                const float diameter = size + 2.0f * (float) k;
                g.setColour (controlPointColour.withAlpha (glowAlpha / (float) k));
                g.fillEllipse (point.x - diameter / 2.0f, point.y - diameter / 2.0f, diameter, diameter);
            }

        g.setColour (controlPointColour);
        g.fillEllipse (point.x - size / 2.0f, point.y - size / 2.0f, size, size);
    }
}
