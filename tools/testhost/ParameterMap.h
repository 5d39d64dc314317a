#pragma once

#include "CommandLine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace quillmarsh::testhost
{
// The product's parameters in their fixed order, read from the layout the processor itself
// builds, so IDs, ranges and defaults here can never drift from the plug-in's.
class ParameterLayoutTable
{
public:
    ParameterLayoutTable();
    ~ParameterLayoutTable();

    [[nodiscard]] int size() const { return (int) parameters.size(); }
    [[nodiscard]] const juce::RangedAudioParameter& operator[] (int index) const { return *parameters[(size_t) index]; }
    [[nodiscard]] int indexOf (const juce::String& id) const;

private:
    class LayoutHolder;
    std::unique_ptr<LayoutHolder> holder;
    std::vector<const juce::RangedAudioParameter*> parameters;
};

// The ID under which JUCE's hosting shows a parameter: a hash of the ID for a JUCE-built
// VST3, the property URI (plug-in URI and ID) for a JUCE-built LV2.
[[nodiscard]] juce::String hostParameterIdFor (PluginFormatKind format, const juce::String& parameterId);

// The program list as a JUCE-built VST3 shows it, one parameter; none in another format.
[[nodiscard]] juce::AudioProcessorParameter* programSwitchOf (PluginFormatKind format, juce::AudioPluginInstance& instance);

// Hosted parameters of one plug-in instance, in layout order.
class ParameterMap
{
public:
    // Empty, with the reason in error, when a layout parameter is missing or the plug-in
    // shows parameters the layout does not have.
    ParameterMap (const ParameterLayoutTable& layout, PluginFormatKind format, juce::AudioPluginInstance& instance);

    [[nodiscard]] bool isValid() const { return error.isEmpty(); }
    [[nodiscard]] const juce::String& getError() const { return error; }

    [[nodiscard]] juce::AudioProcessorParameter& hosted (int layoutIndex) const { return *hostedParameters[(size_t) layoutIndex]; }

    // Value in the parameter's own units.
    [[nodiscard]] float valueOf (int layoutIndex) const;
    void setValue (int layoutIndex, float value) const;

private:
    const ParameterLayoutTable& layout;
    std::vector<juce::AudioProcessorParameter*> hostedParameters;
    juce::String error;
};
} // namespace quillmarsh::testhost
