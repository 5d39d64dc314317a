/*
 * Drives a plugin processor without a host: it sets up the buses, changes parameters, prepares,
 * and pushes whole signals through in blocks. Rendering splits the input and the sidechain key
 * into buffers, lets the processor work in place and gathers the output, while a play head moves
 * along with the samples. Prepare comes before render, which takes its block size from there when
 * given none. The free functions at the end make test signals in the same channel-by-channel form.
 */
#include "helpers/ProcessorHarness.h"

#include <cmath>

namespace quillmarsh::test
{
ProcessorHarness::ProcessorHarness (int mainCh, int scCh)
    : instance (std::make_unique<PluginProcessor>()), mainChannels (mainCh), sidechainChannels (scCh)
{
    auto layout = instance->getBusesLayout();
    const auto set = [] (int n) {
        return n == 0 ? juce::AudioChannelSet::disabled()
                      : (n == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    };
    // Starts from the processor's own layout and changes only the main buses and, where there is
    // one, the sidechain. A count of 0 disables a bus, 1 is mono and anything else stereo.
    layout.inputBuses.getReference (0) = set (mainChannels);
    layout.outputBuses.getReference (0) = set (mainChannels);
    if (layout.inputBuses.size() > 1)
        layout.inputBuses.getReference (1) = set (sidechainChannels);
    instance->setBusesLayout (layout);
    instance->setPlayHead (&playHead);
}

void ProcessorHarness::set (const juce::String& id, float value)
{
    auto* param = instance->apvts.getParameter (id);
    jassert (param != nullptr);
    param->beginChangeGesture();
    // The value comes in the parameter's own units, while the host side works in 0 to 1. The id
    // must name an existing parameter.
    param->setValueNotifyingHost (param->convertTo0to1 (value));
    param->endChangeGesture();
}

float ProcessorHarness::get (const juce::String& id) const
{
    return instance->apvts.getRawParameterValue (id)->load();
}

void ProcessorHarness::prepare (double rate, int blockSize)
{
    sampleRate = rate;
    preparedBlockSize = blockSize;
    // Goes first so that the processor already reports the new rate and block size inside
    // prepareToPlay.
    instance->setRateAndBufferSizeDetails (rate, blockSize);
    instance->prepareToPlay (rate, blockSize);
}

template <typename T>
Signal<T> ProcessorHarness::render (const Signal<T>& input, const Signal<T>& key, int blockSize)
{
    if (blockSize <= 0)
        blockSize = preparedBlockSize;

    instance->setProcessingPrecision (std::is_same_v<T, double> ? juce::AudioProcessor::doublePrecision
                                                               : juce::AudioProcessor::singlePrecision);

    // The first input channel sets the length, so the other channels and the key must hold at
    // least as many samples.
    const int total = input.empty() ? 0 : (int) input[0].size();
    const int inChannels = instance->getTotalNumInputChannels();
    const int outChannels = instance->getTotalNumOutputChannels();
    const int bufferChannels = juce::jmax (inChannels, outChannels);
    // Key channels follow the main ones in the buffer: with a stereo main bus, key channel 0 lands
    // in buffer channel 2.
    const int keyOffset = instance->getChannelCountOfBus (true, 0);

    Signal<T> output ((size_t) outChannels, std::vector<T> ((size_t) total, T (0)));
    juce::AudioBuffer<T> buffer (bufferChannels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < total; start += blockSize)
    {
        const int n = juce::jmin (blockSize, total - start);
        // The last block may be shorter: 1000 samples in blocks of 256 end with one of 232.
        // Shrinking keeps the memory already allocated.
        buffer.setSize (bufferChannels, n, false, false, true);
        // Wipes the previous block's output, so channels that the caller did not supply go in
        // silent.
        buffer.clear();

        for (int ch = 0; ch < keyOffset && ch < (int) input.size(); ++ch)
            buffer.copyFrom (ch, 0, input[(size_t) ch].data() + start, n);
        for (int ch = 0; ch < inChannels - keyOffset && ch < (int) key.size(); ++ch)
            buffer.copyFrom (keyOffset + ch, 0, key[(size_t) ch].data() + start, n);

        if constexpr (std::is_same_v<T, double>)
            instance->processBlock (buffer, midi);
        else
            instance->processBlock (buffer, midi);

        // Not reset between calls, so a second render carries on where the first one stopped.
        playHead.position += n;

        for (int ch = 0; ch < outChannels; ++ch)
            std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n, output[(size_t) ch].begin() + start);
    }
    return output;
}

// The template's body is in this source file, so other files can link only to the types
// instantiated here.
template Signal<float> ProcessorHarness::render<float> (const Signal<float>&, const Signal<float>&, int);
template Signal<double> ProcessorHarness::render<double> (const Signal<double>&, const Signal<double>&, int);

Signal<float> makeSine (int channels, int samples, double rate, double hz, float amplitude)
{
    Signal<float> s ((size_t) channels, std::vector<float> ((size_t) samples));
    for (int i = 0; i < samples; ++i)
    {
        // The phase comes from the index and not from a running sum, so no rounding error builds
        // up over long signals.
        const auto v = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate);
        for (auto& ch : s)
            ch[(size_t) i] = v;
    }
    return s;
}

Signal<float> makeConstant (int channels, int samples, float value)
{
    return Signal<float> ((size_t) channels, std::vector<float> ((size_t) samples, value));
}

Signal<float> makeBursts (int channels, int samples, double rate, double hz, float amplitude, double onMs, double offMs)
{
    auto s = makeSine (channels, samples, rate, hz, amplitude);
    const double period = (onMs + offMs) * rate / 1000.0;
    const double on = onMs * rate / 1000.0;
    // At 48000 Hz, 10 ms on and 40 ms off give a period of 2400 samples: 0 to 479 sound and 480 to
    // 2399 are zeroed. The sine runs on beneath the gaps, so a burst need not start at phase zero.
    for (int i = 0; i < samples; ++i)
        if (std::fmod ((double) i, period) >= on)
            for (auto& ch : s)
                ch[(size_t) i] = 0.0f;
    return s;
}
} // namespace quillmarsh::test
