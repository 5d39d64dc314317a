// The waveform display draws a frame from what changed since the last one. A display that has
// painted a run of moving frames must show what a display painting only the last frame shows:
// the same fixture through both, in every mode of the picture. The pairs are written side by
// side (full repaint left, frame-by-frame right) to build/looks/editor-cost/.

#include "displays/WaveformComponent.h"
#include "helpers/PixelProbe.h"
#include "helpers/ProcessorHarness.h"
#include "settings/GlobalSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace waveform_frames_tests
{

using namespace quillmarsh::test;

namespace
{
constexpr int displayWidth = 1000;
constexpr int displayHeight = 441;
constexpr double rate = 48000.0;
constexpr int window = 24000;
// One frame of audio at 60 frames a second.
constexpr int valuesPerFrame = 800;
constexpr int framesBefore = 6;

// Both paths blend the same colours into the same pixels in the same order, so today they agree
// exactly. The allowance is for anti-aliased edge pixels, whose coverage is rounded to 8 bits per
// blend: a later change that draws a span's edges in another order may move such a pixel by a
// step or two, which no eye sees; anything more is a different picture.
constexpr int allowedChannelStep = 2;
constexpr double allowedShareOfEdgePixels = 0.002;

// Decaying hits every 250 ms over a quiet floor, with a slow key tone beside them.
struct Signals
{
    Signals()
    {
        const int n = window + (framesBefore + 1) * valuesPerFrame;
        juce::Random noise (11);
        for (int i = 0; i < n; ++i)
        {
            const double t = i / rate;
            const double inHit = std::fmod (t, 0.25);
            const float envelope = inHit < 0.12 ? (float) std::exp (-inHit * 30.0) : 0.0f;
            const float v = 0.8f * envelope * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 180.0 * t)
                            + 0.002f * (noise.nextFloat() - 0.5f);
            input.push_back (std::abs (v));
            output.push_back (envelope > 0.05f ? v : 0.1f * v);
            fader.push_back (envelope > 0.05f ? 1.0f : 0.1f);
            key.push_back (0.05f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 3.0 * t));
        }
    }

    std::vector<float> input, output, fader, key;
};

const Signals& signals()
{
    static const Signals s;
    return s;
}

// A preset preview's fader trace: the gate open for a stretch in the middle.
std::vector<float> previewTrace()
{
    std::vector<float> trace ((size_t) window);
    for (size_t i = 0; i < trace.size(); ++i)
        trace[i] = i > trace.size() / 3 && i < trace.size() / 2 ? 1.0f : 0.05f;
    return trace;
}

// A state of the picture, set on a display before its last frame.
struct Scene
{
    const char* name;
    std::function<void (WaveformComponent&, PluginProcessor&)> set;
};

struct Display
{
    explicit Display (PluginProcessor& processor) : component (processor)
    {
        component.setBounds (0, 0, displayWidth, displayHeight);
        component.vertexDensityMode = VertexDensityHigh;
        component.isPlaying = true;
        component.sampleRate = (int) rate;
    }

    // The window as it stands after `frame` frames of audio.
    void load (int frame)
    {
        const auto& s = signals();
        const int start = frame * valuesPerFrame;
        const juce::ScopedLock sl (component.bufferLock);
        component.windowSamples = window;
        component.inputBuffer.assign (s.input.data() + start, window);
        component.outputBuffer.assign (s.output.data() + start, window);
        component.faderTraceBuffer.assign (s.fader.data() + start, window);
        component.sidechainBuffer.assign (s.key.data() + start, window);
    }

    juce::Image paint()
    {
        juce::Image image (juce::Image::RGB, displayWidth, displayHeight, true);
        juce::Graphics g (image);
        component.paint (g);
        return image;
    }

    WaveformComponent component;
};

struct Difference
{
    int largestStep = 0;
    int pixels = 0;
};

Difference compare (const juce::Image& a, const juce::Image& b)
{
    Difference d;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const int step = juce::jmax (std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                         std::abs (p.getBlue() - q.getBlue()));
            d.largestStep = juce::jmax (d.largestStep, step);
            d.pixels += step > 0 ? 1 : 0;
        }
    return d;
}

// The processor the pictures are drawn for: a gate at -30 dB with a -40 dB range, a 500 ms window.
PluginProcessor& preparedGate (ProcessorHarness& harness, float knee)
{
    harness.prepare (rate, 512);
    harness.set ("threshold", -30.0f);
    harness.set ("range", -40.0f);
    harness.set ("knee", knee);
    auto& p = harness.processor();
    p.waveformTimeWindow = 500;
    return p;
}

void writeSideBySide (const juce::Image& before, const juce::Image& after, const juce::String& name)
{
    constexpr int gap = 12;
    juce::Image sheet (juce::Image::RGB, 2 * displayWidth + gap, displayHeight, true);
    {
        juce::Graphics g (sheet);
        g.fillAll (juce::Colour (0xFF3A3A3A));
        g.drawImageAt (before, 0, 0);
        g.drawImageAt (after, displayWidth + gap, 0);
    }
    EXPECT_TRUE (writePng (sheet, "editor-cost/" + name + ".png"));
}
} // namespace

TEST (WaveformFrames, FramesDrawnFromChangesMatchAFullRepaint)
{
    const Scene scenes[] = {
        { "playing", [] (WaveformComponent&, PluginProcessor&) {} },
        { "stopped", [] (WaveformComponent& d, PluginProcessor&) { d.isPlaying = false; } },
        { "sidechain", [] (WaveformComponent&, PluginProcessor& p) { p.extKeySolo = true; } },
        { "focus", [] (WaveformComponent& d, PluginProcessor&) { d.setFocusMode (true); } },
        { "focus-reverse", [] (WaveformComponent& d, PluginProcessor& p) { d.setFocusMode (true); p.reverseMode = true; } },
        { "reverse", [] (WaveformComponent&, PluginProcessor& p) { p.reverseMode = true; } },
        { "theme", [] (WaveformComponent&, PluginProcessor&) { GlobalSettings::getInstance().globalTheme = 6; } },
        { "low-density", [] (WaveformComponent& d, PluginProcessor&) { d.vertexDensityMode = VertexDensityLow; } },
        { "preview", [] (WaveformComponent& d, PluginProcessor&) { d.setPreviewFaderTrace (previewTrace()); } },
    };

    for (const auto& scene : scenes)
    {
        SCOPED_TRACE (scene.name);
        ProcessorHarness harness;
        auto& p = preparedGate (harness, -6.0f);
        GlobalSettings::getInstance().globalTheme = defaultThemeIndex;

        // Moving frames in the plain playing picture, then one more with the scene's change.
        Display moving (p);
        for (int frame = 0; frame < framesBefore; ++frame)
        {
            moving.load (frame);
            moving.paint();
        }
        moving.load (framesBefore);
        scene.set (moving.component, p);
        const auto fast = moving.paint();

        Display fresh (p);
        fresh.load (framesBefore);
        scene.set (fresh.component, p);
        const auto full = fresh.paint();

        const auto d = compare (full, fast);
        EXPECT_LE (d.largestStep, allowedChannelStep);
        EXPECT_LE (d.pixels, (int) (allowedShareOfEdgePixels * displayWidth * displayHeight));
        writeSideBySide (full, fast, juce::String ("waveform-") + scene.name);

        p.reverseMode = false;
        p.extKeySolo = false;
        GlobalSettings::getInstance().globalTheme = defaultThemeIndex;
    }
}

// The fader trace's fill is drawn into the picture layer, column by column, where the renderer
// used to fill its path over the finished picture. Both, side by side (renderer left, layer
// right): the same picture but for the fill's anti-aliased edge, which lies under the trace's
// 3-pixel line wherever the line is opaque.
TEST (WaveformFrames, TraceFillInTheLayerMatchesTheRenderersFill)
{
    struct Case { const char* name; float opacity; int allowedStep; double allowedShare; };
    // The layer gives each column's edge pixel the share of the fill below the middle of the
    // outline there, the renderer the exact area. Under an opaque line that shows only in the
    // last columns, where the line runs down into the bottom right corner (a few pixels, under
    // ten levels); with the line half transparent the edge shows through it along steep
    // stretches, by up to about a sixth of the fill's 30 %.
    const Case cases[] = { { "opaque", 1.0f, 10, 0.0005 }, { "half", 0.5f, 16, 0.005 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProcessorHarness harness;
        auto& p = preparedGate (harness, 0.0f);

        Display layered (p);
        layered.component.traceOpacity = c.opacity;
        layered.load (framesBefore);
        const auto now = layered.paint();

        // The renderer's way: the picture without the trace, then the trace's path filled and
        // stroked over it.
        Display rendered (p);
        rendered.component.traceOpacity = c.opacity;
        rendered.load (framesBefore);
        rendered.component.showFaderTrace = false;
        juce::Image before (juce::Image::RGB, displayWidth, displayHeight, true);
        {
            juce::Graphics g (before);
            rendered.component.paint (g);
            rendered.component.showFaderTrace = true;
            const auto copies = rendered.component.copyTraces();
            rendered.component.drawFaderTrace (g, rendered.component.getLocalBounds().toFloat(), copies.faderTrace, copies.input,
                                               copies.windowSamples, copies.output);
        }

        // The display draws its trigger marker over the trace; built from its parts here, the
        // renderer's picture has the marker under it. Those columns are left out.
        const int marker = juce::roundToInt (0.3f * (float) displayWidth);
        auto beforeMasked = before.createCopy(), nowMasked = now.createCopy();
        for (auto* image : { &beforeMasked, &nowMasked })
            image->clear ({ marker - 3, 0, 6, displayHeight });
        const auto d = compare (beforeMasked, nowMasked);
        EXPECT_LE (d.largestStep, c.allowedStep);
        EXPECT_LE (d.pixels, (int) (c.allowedShare * displayWidth * displayHeight));
        writeSideBySide (before, now, juce::String ("trace-fill-") + c.name);
    }
}

} // namespace waveform_frames_tests
