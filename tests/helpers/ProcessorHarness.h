#pragma once

#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>
#include <vector>

namespace quillmarsh::test
{
// A play head whose transport state the test chooses.
class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setBpm (120.0);
        info.setTimeInSamples (position);
        return info;
    }

    bool playing = true;
    juce::int64 position = 0;
};

// Multichannel audio as plain vectors: channels[ch][sample].
template <typename T = float>
using Signal = std::vector<std::vector<T>>;

// Drives a linked processor the way a host does: layout, parameters by ID, prepare,
// blocks of a chosen size, optional sidechain.
class ProcessorHarness
{
public:
    explicit ProcessorHarness (int mainChannels = 2, int sidechainChannels = 0);

    PluginProcessor& processor() { return *instance; }

    // Sets a parameter in its own units, as a host would (gesture and notification).
    void set (const juce::String& id, float value);
    [[nodiscard]] float get (const juce::String& id) const;

    void prepare (double sampleRate, int blockSize);

    // Renders the input (and key) in blocks; returns the output channels.
    template <typename T = float>
    Signal<T> render (const Signal<T>& input, const Signal<T>& key = {}, int blockSize = 0);

    TestPlayHead playHead;

private:
    std::unique_ptr<PluginProcessor> instance;
    int mainChannels, sidechainChannels;
    double sampleRate = 48000.0;
    int preparedBlockSize = 512;
};

// Signal makers.
Signal<float> makeSine (int channels, int samples, double sampleRate, double hz, float amplitude);
Signal<float> makeConstant (int channels, int samples, float value);
// Bursts of a sine: on for onMs, off for offMs, repeated.
Signal<float> makeBursts (int channels, int samples, double sampleRate, double hz, float amplitude, double onMs, double offMs);

template <typename To, typename From>
Signal<To> convert (const Signal<From>& s)
{
    Signal<To> out (s.size());
    for (size_t ch = 0; ch < s.size(); ++ch)
        out[ch].assign (s[ch].begin(), s[ch].end());
    return out;
}
} // namespace quillmarsh::test
