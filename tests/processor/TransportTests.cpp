// What the processor tells its waveform display about the transport: only a host that reports
// a stopped transport stops the display; the stand-alone app's player, a host without a play
// head and play heads without a transport let the audio show.

#include "displays/WaveformComponent.h"
#include "helpers/ProcessorHarness.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace transport_tests
{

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

namespace
{
// A play head as JUCE's LV2 wrapper hands one out: a position only in the block that brought
// the host's time:Position. jalv on a JACK transport without a tempo master reports no more
// than the frame and the speed; a host with a tempo map adds tempo, bar and beat.
class ReportOnChangePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return next; }
    juce::Optional<PositionInfo> next;
};

enum class Report
{
    none,
    rolling,
    stopped,
    stoppedWithTempo
};

juce::Optional<juce::AudioPlayHead::PositionInfo> positionFor (Report report)
{
    if (report == Report::none)
        return {};
    juce::AudioPlayHead::PositionInfo info;
    info.setIsPlaying (report == Report::rolling);
    info.setTimeInSamples (blockSize * 10);
    if (report == Report::stoppedWithTempo)
    {
        info.setBpm (120.0);
        info.setBarCount (3);
        info.setPpqPosition (12.0);
    }
    return info;
}
} // namespace

// Once an LV2 host has reported its transport, the blocks without a report keep that report:
// a stopped transport holds the picture until the host says it rolls again.
TEST (Transport, AnLv2HostsLastReportHoldsUntilItReportsAnother)
{
    struct Step
    {
        const char* what;
        Report report;
        bool bypassedBlock; // the host has the plug-in switched off for this block
        int blocks;
        bool shows;         // the display runs after the step (asked only after running blocks)
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        { "roll, stop, roll (jalv: frame and speed only)",
          { { "before any report", Report::none, false, 5, true },
            { "roll", Report::rolling, false, 1, true },
            { "rolling on", Report::none, false, 20, true },
            { "stop", Report::stopped, false, 1, false },
            { "stopped on", Report::none, false, 20, false },
            { "roll again", Report::rolling, false, 1, true },
            { "rolling on again", Report::none, false, 20, true } } },
        { "stop with a tempo map",
          { { "roll", Report::rolling, false, 1, true },
            { "stop", Report::stoppedWithTempo, false, 1, false },
            { "stopped on", Report::none, false, 20, false } } },
        { "stopped while the host had the plug-in switched off",
          { { "roll", Report::rolling, false, 3, true },
            { "stop, switched off", Report::stopped, true, 1, true },
            { "still off", Report::none, true, 5, true },
            { "switched on again", Report::none, false, 20, false } } },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
        ProcessorHarness h;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        h.prepare (rate, blockSize);
        ReportOnChangePlayHead head;
        h.processor().setPlayHead (&head);
        auto display = linkDisplay (h.processor());
        const auto sine = makeSine (2, blockSize, rate, 200.0, amplitude);
        juce::AudioBuffer<float> bypassed (h.processor().getTotalNumInputChannels(), blockSize);
        juce::MidiBuffer midi;

        for (const auto& step : c.steps)
        {
            for (int block = 0; block < step.blocks; ++block)
            {
                // Only the first block of a step brings the report; the wrapper clears it after.
                head.next = block == 0 ? positionFor (step.report) : juce::Optional<juce::AudioPlayHead::PositionInfo>();
                if (step.bypassedBlock)
                    h.processor().processBlockBypassed (bypassed, midi);
                else
                    juce::ignoreUnused (h.render (sine));
            }
            if (! step.bypassedBlock)
            {
                EXPECT_EQ (display->isPlaying.load(), step.shows) << c.name << ": " << step.what;
            }
        }
        h.processor().waveformComponent.reset();
    }
}

} // namespace transport_tests
