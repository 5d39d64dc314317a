#pragma once

#include "CommandLine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace quillmarsh::testhost
{
// Loads a built bundle through JUCE's own VST3 or LV2 hosting, the way a DAW does.
class PluginLoader
{
public:
    // Finds the plug-in in the bundle; error says why when it cannot.
    PluginLoader (PluginFormatKind format, const juce::File& bundle);

    [[nodiscard]] bool isValid() const { return error.isEmpty(); }
    [[nodiscard]] const juce::String& getError() const { return error; }

    // A new instance each call, so state can be carried from one instance to a fresh one.
    [[nodiscard]] std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate, int blockSize, juce::String& errorOut);

private:
    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;
    juce::AudioPluginFormat* format = nullptr;
    juce::PluginDescription description;
    juce::String error;
};
} // namespace quillmarsh::testhost
