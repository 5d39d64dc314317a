// Paints of the waveform display at the editor's size (1000 x 441) with full 30000-value
// buffers, in normal and focus mode, at each drawing density: the same window painted again (a
// repaint that only the overlays asked for), and a frame whose window moved on as it does while
// audio plays. The display repaints up to 60 times a second while audio plays, so a moving frame
// should stay well within half a millisecond.

#include "displays/WaveformComponent.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
constexpr int windowValues = 30000;
constexpr double sampleRate = 48000.0;

struct PaintBench
{
    PaintBench (bool focus, int density)
    {
        processor = std::make_unique<PluginProcessor>();
        const auto set = [this] (const char* id, float value) {
            auto* p = processor->apvts.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (value));
        };
        set ("threshold", -30.0f);
        set ("range", -40.0f);
        set ("attack", 2.0f);
        set ("hold", 40.0f);
        set ("release", 120.0f);
        set ("knee", -6.0f);
        processor->setRateAndBufferSizeDetails (sampleRate, 512);
        processor->prepareToPlay (sampleRate, 512);
        processor->waveformTimeWindow = 1000;
        processor->extKeySolo = true;

        display = std::make_unique<WaveformComponent> (*processor);
        display->setBounds (0, 0, 1000, 441);
        display->vertexDensityMode = density;
        display->isPlaying = true;
        display->focusMode = focus;

        // Decaying hits over a noise floor: busy waveforms, as in use.
        std::vector<float> signal (windowValues), key (windowValues), fader (windowValues);
        juce::Random noise (3);
        for (int i = 0; i < windowValues; ++i)
        {
            const double t = i / sampleRate;
            const double inHit = std::fmod (t, 0.25);
            const float envelope = inHit < 0.12 ? (float) std::exp (-inHit * 30.0) : 0.0f;
            signal[(size_t) i] = 0.8f * envelope * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 180.0 * t) + 0.002f * (noise.nextFloat() - 0.5f);
            key[(size_t) i] = 0.05f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 3.0 * t);
            fader[(size_t) i] = envelope > 0.01f ? 1.0f : 0.01f;
        }

        const juce::ScopedLock sl (display->bufferLock);
        display->windowSamples = windowValues;
        display->inputBuffer.assign (signal.data(), windowValues);
        display->outputBuffer.assign (signal.data(), windowValues);
        display->faderTraceBuffer.assign (fader.data(), windowValues);
        display->sidechainBuffer.assign (key.data(), windowValues);
    }

    juce::ScopedJuceInitialiser_GUI framework;
    std::unique_ptr<PluginProcessor> processor;
    std::unique_ptr<WaveformComponent> display;
    // The window's own image, as the framework paints a Linux window: ARGB wherever the X server
    // keeps 32 bits a pixel, which is nearly everywhere.
    juce::Image image { juce::Image::ARGB, 1000, 441, true };
};

void waveformPaint1000x441 (benchmark::State& state)
{
    PaintBench bench (state.range (0) != 0, (int) state.range (1));
    for (auto _ : state)
    {
        juce::Graphics g (bench.image);
        bench.display->paint (g);
        benchmark::ClobberMemory();
    }
}

// One frame while audio plays: the window has moved on by a frame's worth of values (60 frames
// a second at 48 kHz) since the last paint.
void waveformMovingFrame1000x441 (benchmark::State& state)
{
    constexpr int valuesPerFrame = 800;
    PaintBench bench (state.range (0) != 0, (int) state.range (1));
    const auto window = bench.display->copyTraces();
    int offset = 0;
    std::vector<float> input (windowValues), output (windowValues), fader (windowValues), key (windowValues);
    for (auto _ : state)
    {
        offset = (offset + valuesPerFrame) % windowValues;
        const auto rotated = [offset] (const std::vector<float>& from, std::vector<float>& to) {
            std::rotate_copy (from.begin(), from.begin() + offset, from.end(), to.begin());
        };
        rotated (window.input, input);
        rotated (window.output, output);
        rotated (window.faderTrace, fader);
        rotated (window.sidechain, key);
        {
            const juce::ScopedLock sl (bench.display->bufferLock);
            bench.display->inputBuffer.assign (input.data(), windowValues);
            bench.display->outputBuffer.assign (output.data(), windowValues);
            bench.display->faderTraceBuffer.assign (fader.data(), windowValues);
            bench.display->sidechainBuffer.assign (key.data(), windowValues);
        }
        juce::Graphics g (bench.image);
        bench.display->paint (g);
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK (waveformPaint1000x441)
    ->ArgNames ({ "focus", "density" })
    ->ArgsProduct ({ { 0, 1 }, { 0, 1, 2 } })
    ->Unit (benchmark::kMillisecond);
BENCHMARK (waveformMovingFrame1000x441)
    ->ArgNames ({ "focus", "density" })
    ->ArgsProduct ({ { 0, 1 }, { 0, 2 } })
    ->Unit (benchmark::kMillisecond);

// The analyzer's spectrogram stretched to a docked view's size: by the framework's renderer
// (0) and by the view's own stretch (1).
#include "displays/ImageStretch.h"
#include "displays/SpectrumMath.h"

namespace
{
void spectrogramStretch (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI framework;
    juce::Image source (juce::Image::ARGB, quillmarsh::spectrum::imageWidth, quillmarsh::spectrum::tallestImageHeight, false);
    juce::Random random (3);
    for (int y = 0; y < source.getHeight(); ++y)
        for (int x = 0; x < source.getWidth(); ++x)
            source.setPixelAt (x, y, juce::Colour::fromHSV ((float) x / 512.0f, 1.0f, random.nextFloat(), 1.0f));
    juce::Image view (juce::Image::ARGB, 260, 392, true);
    for (auto _ : state)
    {
        if (state.range (0) == 0)
        {
            juce::Graphics g (view);
            g.drawImage (source, view.getBounds().toFloat());
        }
        else
        {
            quillmarsh::displays::stretchImage (source, view);
        }
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK (spectrogramStretch)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
