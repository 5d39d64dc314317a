// processBlock cost per stereo frame at 48 kHz, 512-sample blocks, with the gate opening
// and closing on tone bursts.

#include "displays/FFTVisualizer.h"
#include "processor/PluginProcessor.h"
#include "displays/WaveformComponent.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{
// Times the processor on a looped stereo signal, with the reverb and the displays switched on one
// at a time. Before the clock starts, a Bench sets the parameters, prepares the processor, builds
// the signal and, if asked, attaches the displays. Each timed pass then copies one block in,
// processes it in place and clears the views' ready flags, so the copy and the clearing count
// towards the figure.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int signalBlocks = 200; // about 2 s of material, looped

class PlayingHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        return info;
    }
};

struct Bench
{
    Bench (float detect, bool reverb, bool displays)
    {
        processor = std::make_unique<PluginProcessor>();
        // Takes plain values and scales them, since the host call expects 0 to 1. The id must
        // exist: an unknown one yields a null pointer, which is used unchecked.
        const auto set = [this] (const char* id, float value) {
            auto* p = processor->apvts.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (value));
        };
        set ("threshold", -24.0f);
        set ("range", -40.0f);
        set ("attack", 2.0f);
        set ("hold", 10.0f);
        set ("release", 30.0f);
        set ("detect", detect);
        processor->ambienceMode = reverb ? AmbienceSmall : AmbienceOff;
        processor->setPlayHead (&head);
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);

        // Bursts of 40 ms every 100 ms: the gate keeps opening and closing.
        source.setSize (2, blockSize * signalBlocks);
        for (int i = 0; i < source.getNumSamples(); ++i)
        {
            const bool on = std::fmod (i / sampleRate * 1000.0, 100.0) < 40.0;
            // The tone peaks near -6 dB and the gap sits near -54 dB, either side of the -24
            // threshold.
            const float v = on ? 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / sampleRate) : 0.002f;
            source.setSample (0, i, v);
            // Opposite polarity: the two channels sum to zero throughout.
            source.setSample (1, i, -v);
        }
        buffer.setSize (2, blockSize);

        if (displays)
        {
            waveform = std::make_shared<WaveformComponent> (*processor);
            {
                const juce::ScopedLock sl (waveform->bufferLock);
                waveform->sampleRate = (int) sampleRate;
                waveform->primeDelayLines();
                waveform->updateWindowSize();
            }
            processor->waveformComponent = waveform;
            processor->analyzerFFT = &analyzer;
            processor->sidechainFFT = &keyView;
        }
    }

    // Detaches the views while they still exist. Members then go in reverse order, so the
    // processor goes before the play head it was given, and the framework, declared first, goes
    // last.
    ~Bench()
    {
        processor->waveformComponent.reset();
        processor->analyzerFFT.reset();
        processor->sidechainFFT.reset();
    }

    // What the views' timers do with a finished block, so the views keep taking blocks.
    void consumeFrames()
    {
        for (auto* view : { &analyzer, &keyView })
        {
            view->inputBlockReady = false;
            view->outputBlockReady = false;
        }
    }

    void runBlock()
    {
        buffer.copyFrom (0, 0, source, 0, position, blockSize);
        buffer.copyFrom (1, 0, source, 1, position, blockSize);
        processor->processBlock (buffer, midi);
        // The source is a whole number of blocks, 102400 samples, so position runs 0, 512, up to
        // 101888 and back to 0, and no copy passes its end.
        position = (position + blockSize) % source.getNumSamples();
    }

    juce::ScopedJuceInitialiser_GUI framework;
    PlayingHead head;
    FFTVisualizer analyzer, keyView;
    std::shared_ptr<WaveformComponent> waveform;
    std::unique_ptr<PluginProcessor> processor;
    juce::AudioBuffer<float> source, buffer;
    juce::MidiBuffer midi;
    int position = 0;
};

void processBlockStereo48k (benchmark::State& state)
{
    Bench bench ((float) state.range (0), state.range (1) != 0, state.range (2) != 0);
    for (auto _ : state)
    {
        bench.runBlock();
        bench.consumeFrames();
        benchmark::DoNotOptimize (bench.buffer.getReadPointer (0));
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
    // Rate and invert together give seconds per frame: 1000 passes are 512000 frames, and 5.12 ms
    // for them gives 1e-8, shown as 10n.
    state.counters["ns_per_frame"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

// Reverb and displays are never on together, so subtracting the plain row with the same detect
// value gives the cost of one.
BENCHMARK (processBlockStereo48k)
    ->ArgNames ({ "detect", "reverb", "displays" })
    ->Args ({ 1, 0, 0 })
    ->Args ({ 2, 0, 0 })
    ->Args ({ 1, 1, 0 })
    ->Args ({ 2, 1, 0 })
    ->Args ({ 1, 0, 1 })
    ->Args ({ 2, 0, 1 })
    ->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    // A benchmark never asks a server off this machine.
    ::setenv ("QUILLMARSH_MESSAGE_SERVER", "off", 1);

    benchmark::Initialize (&argc, argv);
    // A mistyped option ends the program with status 1 before anything is timed.
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
