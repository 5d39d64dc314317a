// What the processor tells its waveform display about the transport: only a host that reports
// a stopped transport stops the display; the stand-alone app's player, a host without a play
// head and play heads without a transport let the audio show.

#include "displays/WaveformComponent.h"
#include "helpers/ProcessorHarness.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace quillmarsh::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr float amplitude = 0.5f;

// A play head that has nothing to say.
class SilentPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return {}; }
};

// A play head that counts samples and nothing else, as the JUCE VST3 wrapper reports a host
// that gives no transport.
class SampleCountPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setTimeInSamples (1024);
        info.setTimeInSeconds (1024.0 / rate);
        return info;
    }
};

// The audio device the stand-alone app's player is started with, without any hardware.
class StandInDevice : public juce::AudioIODevice
{
public:
    StandInDevice() : juce::AudioIODevice ("stand-in", "test") {}
    juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override { return { "L", "R" }; }
    juce::Array<double> getAvailableSampleRates() override { return { rate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { blockSize }; }
    int getDefaultBufferSize() override { return blockSize; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 3; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
};

// A display linked to the processor as the editor's second stage links it.
std::shared_ptr<WaveformComponent> linkDisplay (PluginProcessor& p)
{
    auto display = std::make_shared<WaveformComponent> (p);
    {
        const juce::ScopedLock sl (display->bufferLock);
        display->sampleRate = (int) rate;
        display->primeDelayLines();
        display->updateWindowSize();
    }
    p.waveformComponent = display;
    return display;
}

// The loudest of the newest input values the display holds.
float newestInputPeak (const WaveformComponent& display)
{
    const auto copies = display.copyTraces();
    if (copies.input.size() < 1000)
        return 0.0f;
    return *std::max_element (copies.input.end() - 1000, copies.input.end());
}
} // namespace

TEST (Transport, OnlyAHostThatSaysStoppedStopsTheDisplay)
{
    enum class Head { playing, stopped, none, noPosition, samplesOnly };
    struct Case
    {
        const char* name;
        Head head;
        bool shows;
    };
    const Case cases[] = {
        { "a host playing", Head::playing, true },
        { "a host stopped", Head::stopped, false },
        { "no play head", Head::none, true },
        { "a play head without a position", Head::noPosition, true },
        { "a position without a transport", Head::samplesOnly, true },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h;
        h.prepare (rate, blockSize);
        SilentPlayHead silent;
        SampleCountPlayHead samplesOnly;
        h.playHead.playing = c.head == Head::playing;
        switch (c.head)
        {
            case Head::none: h.processor().setPlayHead (nullptr); break;
            case Head::noPosition: h.processor().setPlayHead (&silent); break;
            case Head::samplesOnly: h.processor().setPlayHead (&samplesOnly); break;
            case Head::playing:
            case Head::stopped: break;
        }
        auto display = linkDisplay (h.processor());

        h.render (makeSine (2, (int) rate / 2, rate, 200.0, amplitude));
        h.processor().waveformComponent.reset();

        EXPECT_EQ (display->isPlaying.load(), c.shows) << c.name;
        if (c.shows)
            EXPECT_NEAR (newestInputPeak (*display), amplitude, 0.01f) << c.name;
        else
            EXPECT_EQ (newestInputPeak (*display), 0.0f) << c.name;
    }
}

// The stand-alone app runs the processor through the framework's player, whose play head
// gives a sample count and no transport.
TEST (Transport, TheStandAlonePlayerShowsTheAudio)
{
    ProcessorHarness h;
    h.processor().setPlayHead (nullptr);
    StandInDevice device;
    juce::AudioProcessorPlayer player;
    player.audioDeviceAboutToStart (&device);
    player.setProcessor (&h.processor());
    auto display = linkDisplay (h.processor());

    const auto sine = makeSine (2, blockSize, rate, 200.0, amplitude);
    std::vector<float> out[2] = { std::vector<float> (blockSize), std::vector<float> (blockSize) };
    const float* inputs[] = { sine[0].data(), sine[1].data() };
    float* outputs[] = { out[0].data(), out[1].data() };
    for (int block = 0; block < 30; ++block)
        player.audioDeviceIOCallbackWithContext (inputs, 2, outputs, 2, blockSize, {});

    h.processor().waveformComponent.reset();
    player.setProcessor (nullptr);
    player.audioDeviceStopped();

    EXPECT_TRUE (display->isPlaying.load());
    EXPECT_NEAR (newestInputPeak (*display), amplitude, 0.02f);
}
