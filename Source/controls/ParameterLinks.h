#pragma once

#include "controls/ChangeGesture.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace quillmarsh
{
class PendingValueTicker;

// Keeps a control and a parameter in step both ways, like the framework's attachments, but a
// change made on another thread (the host's automation on its audio thread) posts nothing: it
// waits in an atomic until a message-thread timer shows it. The framework's attachments post a
// message per change, which takes the heap on the audio thread.
//
// All links share one timer: a timer each would wake the message thread once per link and
// period, each at its own moment, which was most of what an idle editor cost.
class ParameterControlLink : private juce::AudioProcessorParameter::Listener
{
public:
    ~ParameterControlLink() override;

protected:
    explicit ParameterControlLink (juce::RangedAudioParameter& parameterToFollow);

    // Message thread: the control shows a value in the parameter's own units.
    virtual void showValue (float value) = 0;

    // Message thread: the control's value goes to the parameter as the host would see it,
    // inside the gesture of the user's action when one is under way.
    void writeFromControl (float value);
    // Called by subclasses once the control exists: it shows the current value.
    void showCurrentValue();

    juce::RangedAudioParameter& parameter;
    // Set while the link itself moves the control, so the control's change is not written back.
    bool showingValue = false;
    ChangeGesture gesture { parameter };

private:
    void parameterValueChanged (int, float normalisedValue) override;
    void parameterGestureChanged (int, bool) override {}

    friend class PendingValueTicker;
    // Message thread: shows a value that another thread left, if there is one.
    void showPendingValue();

    std::atomic<float> pendingValue { 0.0f };
    std::atomic<bool> pending { false };
    juce::SharedResourcePointer<PendingValueTicker> ticker;

    JUCE_DECLARE_NON_COPYABLE (ParameterControlLink)
};

// The showing half of a link: a view that follows a parameter from any source (the host's
// write or automation, a restore, a program change) and writes nothing back; the control's
// own handler writes the user's choices.
class ParameterFollower final : public ParameterControlLink
{
public:
    // Message thread: show is called with the value in the parameter's own units.
    ParameterFollower (juce::RangedAudioParameter& parameterToFollow, std::function<void (float)> show);

private:
    void showValue (float value) override;

    std::function<void (float)> show;

    JUCE_DECLARE_NON_COPYABLE (ParameterFollower)
};

// A slider attached to a parameter: its range, steps, texts and double-click value come from it.
class SliderParameterLink final : public ParameterControlLink,
                                  private juce::Slider::Listener
{
public:
    SliderParameterLink (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, juce::Slider& control);
    ~SliderParameterLink() override;

private:
    void showValue (float value) override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    juce::Slider& slider;

    JUCE_DECLARE_NON_COPYABLE (SliderParameterLink)
};

// A toggle button attached to a switch parameter.
class ButtonParameterLink final : public ParameterControlLink,
                                  private juce::Button::Listener
{
public:
    ButtonParameterLink (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, juce::Button& control);
    ~ButtonParameterLink() override;

private:
    void showValue (float value) override;
    void buttonClicked (juce::Button*) override;

    juce::Button& button;

    JUCE_DECLARE_NON_COPYABLE (ButtonParameterLink)
};
} // namespace quillmarsh
