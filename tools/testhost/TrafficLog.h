#pragma once

#include "ParameterMap.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <mutex>
#include <vector>

namespace quillmarsh::testhost
{
// What the host hears of the plug-in's parameters: the starts and ends of change gestures
// and every value the plug-in reports, on whichever thread it reports them (the message
// thread for a VST3's edits, the audio thread for an LV2's patch messages).
class TrafficLog final : private juce::AudioProcessorParameter::Listener
{
public:
    TrafficLog (const ParameterLayoutTable& layout, const ParameterMap& map);
    ~TrafficLog() override;

    // Prints what was heard since the last call as "heard <when> <id> <events>" lines, one per
    // parameter in the order it was first heard ("heard <when> nothing" for silence), and
    // forgets it. Events are "begin", "end" and "value=<value in the parameter's units>".
    void printAndClear (const juce::String& when);

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    [[nodiscard]] int layoutIndexOf (int parameterIndex) const;
    void add (int parameterIndex, const juce::String& event);

    struct Heard
    {
        int layoutIndex = -1;
        juce::String event;
    };

    const ParameterLayoutTable& layout;
    const ParameterMap& map;
    std::vector<int> layoutIndexByParameterIndex;
    std::mutex lock;
    std::vector<Heard> heard;
};
} // namespace quillmarsh::testhost
