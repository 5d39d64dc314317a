// A validator-style run over rates, block sizes and layouts with parameters changing under
// the engine's feet: the output stays finite and normal, and the state survives.

#include "helpers/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace stress_tests
{

using namespace quillmarsh::test;

namespace
{
// When keyConnected is false, the channels from mainChannels upwards are still passed to the
// processor, but hold zeros.
struct Layout
{
    int mainChannels;
    int sidechainChannels;
    bool keyConnected;
};

// Sets every parameter to a random legal value.
void randomise (PluginProcessor& p, std::mt19937& random)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    for (auto* param : p.getParameters())
        param->setValueNotifyingHost (unit (random));
}

// Tested in T's own precision: 1e-40 is subnormal as a float but normal as a double. Exact zero
// passes, so silent output is accepted.
template <typename T>
bool isBad (T x)
{
    return ! std::isfinite (x) || std::fpclassify (x) == FP_SUBNORMAL;
}

// One run: this thread plays audio through the processor while a second thread keeps writing
// parameters, then the final state is saved and loaded into a fresh instance. The seed fixes the
// random values, but not how the two threads interleave.
template <typename T>
void stressOne (double rate, int blockSize, const Layout& layout, std::uint32_t seed)
{
    ProcessorHarness h { layout.mainChannels, layout.sidechainChannels };
    auto& p = h.processor();
    std::mt19937 random (seed);
    randomise (p, random);
    p.setProcessingPrecision (std::is_same_v<T, double> ? juce::AudioProcessor::doublePrecision
                                                        : juce::AudioProcessor::singlePrecision);
    h.prepare (rate, blockSize);

    const int channels = juce::jmax (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
    // At least three blocks, or a tenth of a second if that is longer. 44100 Hz with blocks of 64
    // gives 4410 samples, 68 blocks and a full change every 3; blocks of 10000 give 3 blocks,
    // where 68 / 20 becomes 3 / 20 = 0 and is raised to 1.
    const int totalSamples = juce::jmax (blockSize * 3, (int) (rate * 0.1));
    const int blocks = totalSamples / blockSize;
    const int changeEvery = juce::jmax (1, blocks / 20);

    std::atomic<bool> running { true };
    // The writer has its own generator because std::mt19937 can't be shared between threads
    // unlocked. It holds references to p and running, so it has to be joined before either goes
    // out of scope.
    std::thread writer ([&p, &running, seed] {
        std::mt19937 r (seed * 7 + 1);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        const auto& params = p.getParameters();
        while (running)
        {
            params[(int) (r() % (unsigned) params.size())]->setValueNotifyingHost (unit (r));
            p.setSidechainHpfFreq (20.0f + unit (r) * 1980.0f);
            p.sidechainFilterOff = unit (r) < 0.3f;
            p.aGainMode = (int) (unit (r) * 3.0f);
            p.ambienceMode = (int) (unit (r) * 3.0f);
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    });

    juce::AudioBuffer<T> buffer (channels, blockSize);
    // A disconnected key reaches the processor as JUCE's wrappers hand it over: silent channels.
    juce::AudioBuffer<T> disconnected (channels, blockSize);
    disconnected.clear();
    T* pointers[8] {};
    juce::MidiBuffer midi;
    std::uniform_real_distribution<double> sample (-1.0, 1.0);
    bool bad = false;

    for (int block = 0; block < blocks && ! bad; ++block)
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            // Loud, quiet and silent stretches, with the odd sample far beyond full scale.
            const double level = ((block / 5) % 3 == 0) ? 0.0005 : ((block % 7 == 0) ? 40.0 : 0.8);
            // Blocks 0 to 4 peak at 0.0005, blocks 5 to 14 at 0.8 except 7 and 14 at 40, and block
            // 15 starts the quiet stretch again.
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, (T) (sample (random) * level));
            const bool keyChannel = ch >= layout.mainChannels;
            // Cleared before each block, since processing is in place and the last call may have
            // left output in these channels.
            if (keyChannel && ! layout.keyConnected)
                disconnected.clear (ch, 0, blockSize);
            pointers[ch] = (keyChannel && ! layout.keyConnected) ? disconnected.getWritePointer (ch) : buffer.getWritePointer (ch);
        }

        if (block % changeEvery == 0)
            randomise (p, random);

        // The view refers to the channel memory without copying it, so the output is read back
        // through it below.
        juce::AudioBuffer<T> view (pointers, channels, blockSize);
        p.processBlock (view, midi);

        for (int ch = 0; ch < p.getTotalNumOutputChannels() && ! bad; ++ch)
            for (int i = 0; i < blockSize; ++i)
                if (isBad (view.getSample (ch, i)))
                {
                    ADD_FAILURE() << "bad sample " << view.getSample (ch, i) << " at rate " << rate << ", block "
                                  << blockSize << ", channel " << ch << ", index " << i;
                    bad = true;
                    break;
                }
    }

    // The writer must be finished before the state is read, or a value could change between the
    // save and the comparison. Destroying a thread that is still joinable would also end the
    // program.
    running = false;
    writer.join();

    // Whatever the parameters ended at, a restored instance has all of them.
    juce::MemoryBlock state;
    p.getStateInformation (state);
    PluginProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    for (auto* param : p.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (param)->getParameterID();
        // The raw values are in the parameter's own units, so the tolerance scales with its range:
        // a span of 1980 allows a difference of about 0.002.
        const auto& range = p.apvts.getParameterRange (id);
        EXPECT_NEAR (p.apvts.getRawParameterValue (id)->load(), restored.apvts.getRawParameterValue (id)->load(),
                     1.0e-6f * (range.end - range.start))
            << id;
    }
}
} // namespace

TEST (Stress, RatesBlocksAndLayouts)
{
    const Layout layouts[] = { { 1, 0, false }, { 2, 0, false }, { 2, 2, true }, { 2, 2, false }, { 1, 1, true } };
    std::uint32_t seed = 1;
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int block : { 1, 7, 64, 512, 4096, 8192, 10000 })
            for (const auto& layout : layouts)
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, block " << block << ", " << layout.mainChannels
                                                 << "+" << layout.sidechainChannels << (layout.keyConnected ? "" : " (key silent)"));
                // The 140 runs take seeds 1 to 140, and every third one uses doubles. Neither the
                // 5 layouts nor the 35 runs per rate divide by 3, so each pair of block size and
                // layout meets both precisions across the four rates.
                if (seed % 3 == 0)
                    stressOne<double> (rate, block, layout, seed++);
                else
                    stressOne<float> (rate, block, layout, seed++);
            }
}

} // namespace stress_tests
