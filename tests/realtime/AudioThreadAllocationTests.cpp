// The audio thread never touches the heap: every case runs its blocks on a thread of its
// own with heap counting switched on from the first block.

#include "realtime/AllocationCounter.h"
#include "displays/FFTVisualizer.h"
#include "displays/WaveformComponent.h"
#include "helpers/MessagePump.h"
#include "helpers/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <thread>

using namespace quillmarsh::test;

namespace
{
// One row of the table below, filled by position. The fields that rarely change come last with
// defaults, so a row stops at the last one it needs: { "reverb", 512, 0, true, false, 2 } means no
// bypass and an ambience of 2. A field inserted in the middle would shift the values of existing
// rows.
struct Case
{
    const char* name;
    int blockSize;
    int sidechainChannels; // 0: bus disabled
    bool keyConnected;     // false: the key channels are silent, as JUCE's wrappers hand a disconnected bus
    bool bypass = false;
    int ambience = 0;
    bool changeDetectBetweenBlocks = false;
    bool writerThread = false; // cutoffs and reverb settings changed concurrently
    bool doublePrecision = false;
};

// Prepares a processor on the calling thread, runs 200 blocks on a new thread and returns the heap
// operations that thread made. Allocations made here or by the writer thread stay out of the
// result, because counting is switched on per thread. T has to match c.doublePrecision, which the
// caller sees to.
template <typename T>
long countDuringProcessing (const Case& c)
{
    ProcessorHarness h { 2, c.sidechainChannels };
    h.set ("threshold", -30.0f);
    h.set ("range", -40.0f);
    h.set ("bypass", c.bypass ? 1.0f : 0.0f);
    h.set ("sidechainSource", c.sidechainChannels > 0 ? 1.0f : 0.0f);
    auto& p = h.processor();
    p.ambienceMode = c.ambience;
    // Set ahead of prepare, so the processor is prepared for the sample type that its blocks will
    // have.
    p.setProcessingPrecision (c.doublePrecision ? juce::AudioProcessor::doublePrecision : juce::AudioProcessor::singlePrecision);
    h.prepare (48000.0, c.blockSize);

    // JUCE processes in place: one buffer carries the inputs in and the outputs out, so it needs
    // the larger of the two counts. Four inputs and two outputs would need four channels.
    const int channels = juce::jmax (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
    juce::AudioBuffer<T> storage (channels, c.blockSize);
    // A sine of amplitude 0.6, shifted by one radian per channel and gated in runs of 300 samples:
    // 0 to 299 are silent, 300 to 599 sound, and so on. A 512-sample block therefore goes from
    // silence to signal at sample 300.
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < c.blockSize; ++i)
            storage.setSample (ch, i, (T) (0.6 * std::sin (0.05 * i + ch) * ((i / 300) % 2)));

    // JUCE's buffers refuse null channel pointers: a disconnected key is a silent one.
    juce::AudioBuffer<T> disconnected (channels, c.blockSize);
    // A new AudioBuffer does not zero its samples, so without this the silent key would hold
    // arbitrary values.
    disconnected.clear();
    // Room for eight channels; the channel count must not exceed it.
    T* pointers[8] {};
    for (int ch = 0; ch < channels; ++ch)
        pointers[ch] = (ch >= 2 && ! c.keyConnected) ? disconnected.getWritePointer (ch) : storage.getWritePointer (ch);

    std::atomic<bool> running { true };
    std::thread writer;
    if (c.writerThread)
        writer = std::thread ([&] {
            // Sweeps stay in range and never cross: the high-pass goes from 20 to 1490 Hz, the
            // low-pass from 20000 down to 10200 Hz, and the wet level from 0 to 0.9.
            int step = 0;
            while (running)
            {
                p.setSidechainHpfFreq (20.0f + (float) (step % 50) * 30.0f);
                p.setSidechainLpfFreq (20000.0f - (float) (step % 50) * 200.0f);
                auto params = p.getAmbienceParameters();
                params.wetLevel = (float) (step % 10) / 10.0f;
                p.setAmbienceParameters (params);
                // Over four steps the flags go off, high-pass only, then neither twice, so the two
                // are not set together.
                p.sidechainFilterOff = step % 4 == 0;
                p.sidechainHpfOnly = step % 4 == 1;
                ++step;
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        });

    // Clears what an earlier case may have counted; it has to happen before the audio thread
    // starts.
    AllocationCounter::reset();
    std::thread audio ([&] {
        // Declared first and so destroyed last: the MIDI buffer's construction and destruction are
        // counted as well as the blocks.
        const AllocationCounter::ScopedCounting counting;
        juce::MidiBuffer midi;
        auto* detect = p.apvts.getRawParameterValue ("detect");
        for (int block = 0; block < 200; ++block)
        {
            // Cycles through 1 to 5: block 0 stores 1, block 4 stores 5, block 5 stores 1 again.
            // Writing the raw value skips the parameter's listeners.
            if (c.changeDetectBetweenBlocks)
                detect->store ((float) (1 + block % 5));
            // Refers to the prepared samples without copying them, so each block's output is the
            // input of the next.
            juce::AudioBuffer<T> buffer (pointers, channels, c.blockSize);
            p.processBlock (buffer, midi);
        }
    });
    // The audio thread is joined first, so the writer keeps changing settings until the last block
    // is done. Both must have ended before the harness they refer to is destroyed.
    audio.join();
    running = false;
    if (writer.joinable())
        writer.join();

    return AllocationCounter::operations();
}
} // namespace

TEST (AudioThreadAllocations, NoneInAnyCase)
{
    const Case cases[] = {
        { "one-sample blocks", 1, 0, true },
        { "odd blocks", 7, 0, true },
        { "512", 512, 0, true },
        { "8192", 8192, 0, true },
        { "longer than a piece", 10000, 0, true },
        { "sidechain connected", 512, 2, true },
        { "sidechain disconnected (silent channels)", 512, 2, false },
        { "mono sidechain", 256, 1, true },
        { "detect mode changes", 512, 0, true, false, 0, true },
        { "bypass", 512, 0, true, true },
        { "reverb", 512, 0, true, false, 2 },
        { "cutoffs and reverb from another thread", 256, 2, true, false, 1, false, true },
        { "double", 512, 2, true, false, 0, true, false, true },
        { "double, other thread", 64, 0, true, false, 2, false, true, true },
    };

    for (const auto& c : cases)
    {
        // The flag picks the buffer type here and the processor's precision inside the function,
        // which keeps the two in step.
        const long operations = c.doublePrecision ? countDuringProcessing<double> (c) : countDuringProcessing<float> (c);
        EXPECT_EQ (operations, 0) << c.name;
    }
}

// With the waveform display and both spectrum views linked, their timers take the frames on
// the message thread while the audio thread processes.
TEST (AudioThreadAllocations, NoneWithDisplaysLinkedAndTheirTimersRunning)
{
    struct DisplayCase
    {
        const char* name;
        int blockSize;
        int sidechainChannels;
        bool bypass = false;
        bool hostBypass = false; // the host calls processBlockBypassed
    };
    const DisplayCase cases[] = {
        { "512", 512, 0 },
        { "one-sample blocks", 1, 0 },
        { "odd blocks", 7, 0 },
        { "longer than a piece", 10000, 0 },
        { "sidechain connected", 256, 2 },
        { "bypass", 512, 0, true },
        { "host bypass", 512, 0, false, true },
    };

    for (const auto& c : cases)
    {
        constexpr double rate = 48000.0;
        ProcessorHarness h { 2, c.sidechainChannels };
        h.set ("threshold", -30.0f);
        h.set ("range", -40.0f);
        h.set ("bypass", c.bypass ? 1.0f : 0.0f);
        h.set ("sidechainSource", c.sidechainChannels > 0 ? 1.0f : 0.0f);
        h.playHead.playing = true;
        auto& p = h.processor();
        h.prepare (rate, c.blockSize);

        auto display = std::make_shared<WaveformComponent> (p);
        {
            // Held over all three steps, so no other holder of the lock meets a half-configured
            // display.
            const juce::ScopedLock sl (display->bufferLock);
            display->sampleRate = (int) rate;
            display->primeDelayLines();
            display->updateWindowSize();
        }
        // Declared after the harness, so the views are destroyed before the processor that is
        // given their addresses. That is why the links are cut at the end of each case.
        FFTVisualizer view, keyView;
        p.waveformComponent = display;
        p.analyzerFFT = &view;
        p.sidechainFFT = &keyView;

        const int channels = juce::jmax (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
        juce::AudioBuffer<float> storage (channels, c.blockSize);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < c.blockSize; ++i)
                storage.setSample (ch, i, (float) (0.6 * std::sin (0.05 * i + ch) * ((i / 300) % 2)));

        std::atomic<bool> running { true };
        std::atomic<int> blocks { 0 };
        AllocationCounter::reset();
        std::thread audio ([&] {
            const AllocationCounter::ScopedCounting counting;
            juce::MidiBuffer midi;
            int samplesSincePause = 0;
            while (running)
            {
                // Host bypass after one played block, which set the display playing.
                if (c.hostBypass && blocks > 0)
                    p.processBlockBypassed (storage, midi);
                else
                    p.processBlock (storage, midi);
                ++blocks;
                // About ten times real time, so the views' timers take frames between blocks.
                if ((samplesSincePause += c.blockSize) >= 480)
                {
                    // At 48 kHz, 480 samples are 10 ms of audio, paid for with a 1 ms sleep.
                    // One-sample blocks pause after 480 calls, 7-sample blocks after 69, and
                    // 512-sample blocks after each call.
                    samplesSincePause = 0;
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                }
            }
        });

        // While the host bypasses the plug-in the spectrum views are not fed.
        const bool framesTaken = pumpUntil ([&] {
            // The condition shows that the displays were really at work; a count of zero with idle
            // timers would say little.
            return blocks > 50 && display->getTimerIntervalMs() == 16
                   && (c.hostBypass || (view.lastUpdateTime > 0.0 && keyView.lastUpdateTime > 0.0));
        });
        pumpMessages (100);
        running = false;
        audio.join();

        EXPECT_TRUE (framesTaken) << c.name;
        EXPECT_EQ (AllocationCounter::operations(), 0) << c.name;

        // Cut only after the join, since the audio thread may use the links until its last block.
        p.waveformComponent.reset();
        p.analyzerFFT.reset();
        p.sidechainFFT.reset();
    }
}

// The editor open: the host's automation changes the parameters the editor listens to from the
// audio thread between blocks, while the editor's timer and the displays run.
TEST (AudioThreadAllocations, NoneWhenParametersChangeOnTheAudioThreadWithTheEditorOpen)
{
    ProcessorHarness h { 2, 0 };
    h.playHead.playing = true;
    h.prepare (48000.0, 256);
    auto& p = h.processor();
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    ASSERT_TRUE (pumpUntil ([&] { return p.waveformComponent.isLinked(); }));
    pumpMessages (100);

    const char* const automated[] = { "threshold", "range", "knee", "release", "detect", "reverse", "actGain", "saturation", "bypass", "inputGain" };
    std::vector<juce::AudioProcessorParameter*> parameters;
    // Looked up before counting starts, because growing the vector allocates.
    for (auto* id : automated)
        parameters.push_back (p.apvts.getParameter (id));

    juce::AudioBuffer<float> storage (2, 256);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            storage.setSample (ch, i, (float) (0.6 * std::sin (0.05 * i + ch)));

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    AllocationCounter::reset();
    std::thread audio ([&] {
        const AllocationCounter::ScopedCounting counting;
        juce::MidiBuffer midi;
        int step = 0;
        while (running)
        {
            auto* param = parameters[(size_t) (step % (int) parameters.size())];
            // Normalised values from 0 to 0.99 that jump about: 0, 0.37, 0.74, 0.11. With ten
            // parameters, each one's value moves by 70 modulo 100 per round, so it differs from
            // the one it was given before.
            param->setValueNotifyingHost ((float) ((step * 37) % 100) / 100.0f);
            ++step;
            p.processBlock (storage, midi);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    // The result is not checked here: if the 10 seconds run out, the block count below fails after
    // the thread has been joined.
    pumpUntil ([&] { return blocks > 300; }, 10000);
    pumpMessages (100);
    running = false;
    audio.join();
    EXPECT_GT (blocks.load(), 300);
    EXPECT_EQ (AllocationCounter::operations(), 0);

    // The editor has to go before its processor, and the short pump delivers messages still queued
    // while the processor exists.
    editor.reset();
    pumpMessages (20);
}
