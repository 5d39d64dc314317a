#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quillmarsh
{
// One user action on a control as the host hears it. A host records a gesture as a touch of
// the parameter's automation, so the gesture opens with the first value the action writes
// and closes when the action ends: an action gives the parameter one begin, its values and
// one end, and an action that changes nothing (a click without a move, a reset to the value
// it already has) tells the host nothing. Message thread only.
class ChangeGesture
{
public:
    explicit ChangeGesture (juce::AudioProcessorParameter& parameterToWrite) : parameter (parameterToWrite) {}

    // A control that goes mid-action (the view closed during a drag) leaves nothing touched.
    ~ChangeGesture() { actionEnded(); }

    // A drag, a wheel step, a reset or a typed value begins: the writes until actionEnded()
    // share one gesture.
    void actionStarted() noexcept { inAction = true; }

    // Tells the host a new normalised value; outside an action the write is a whole gesture
    // of its own. An unchanged value is not written.
    void write (float normalised)
    {
        if (parameter.getValue() == normalised)
            return;
        if (! open)
            parameter.beginChangeGesture();
        open = true;
        parameter.setValueNotifyingHost (normalised);
        if (! inAction)
            closeGesture();
    }

    void actionEnded()
    {
        inAction = false;
        closeGesture();
    }

    [[nodiscard]] bool isInAction() const noexcept { return inAction; }

private:
    void closeGesture()
    {
        if (open)
            parameter.endChangeGesture();
        open = false;
    }

    juce::AudioProcessorParameter& parameter;
    bool inAction = false;
    bool open = false;

    JUCE_DECLARE_NON_COPYABLE (ChangeGesture)
};
} // namespace quillmarsh
