/*
 * Keeps sliders, buttons and plain callbacks in step with plugin parameters. A parameter change on
 * the message thread is shown at once; one from another thread is left in atomics until the shared
 * ticker collects it. User changes travel the other way through writeFromControl, which ignores
 * the notifications caused by the link's own updates. Controls and parameters are held by
 * reference and must outlive their links.
 */
#include "controls/ParameterLinks.h"

#include "util/TickedSet.h"

namespace quillmarsh
{
namespace
{
// A change from another thread shows up about 30 ms late at most while the message thread is free.
constexpr int pendingCheckMs = 30;

juce::RangedAudioParameter& parameterFor (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    auto* parameter = state.getParameter (id);
    // The id must exist in the state: jassert checks only in debug builds, and the pointer is
    // dereferenced next.
    jassert (parameter != nullptr);
    return *parameter;
}
} // namespace

// The one timer of all links on the message thread; it runs while any link exists.
class PendingValueTicker final : private juce::Timer
{
public:
    void add (ParameterControlLink& link)
    {
        links.add (link);
        if (! isTimerRunning())
            startTimer (pendingCheckMs);
    }

    void remove (ParameterControlLink& link)
    {
        links.remove (link);
        // The last link to go stops the timer; the next add starts it again.
        if (links.empty())
            stopTimer();
    }

private:
    // A shown value can make a control's listener remove links (a view rebuilt).
    void timerCallback() override { links.forEach ([] (ParameterControlLink& link) { link.showPendingValue(); }); }

    TickedSet<ParameterControlLink> links;
};

ParameterControlLink::ParameterControlLink (juce::RangedAudioParameter& parameterToFollow) : parameter (parameterToFollow)
{
    parameter.addListener (this);
    ticker->add (*this);
}

ParameterControlLink::~ParameterControlLink()
{
    ticker->remove (*this);
    parameter.removeListener (this);
}

void ParameterControlLink::showCurrentValue()
{
    // The flag covers only what happens inside showValue, so controls must notify synchronously. A
    // later notification would find it cleared and be written back to the parameter.
    showingValue = true;
    showValue (parameter.convertFrom0to1 (parameter.getValue()));
    showingValue = false;
}

void ParameterControlLink::writeFromControl (float value)
{
    // Converts to the normalised range: on a linear range from 0 to 10, a value of 2.5 is written
    // as 0.25.
    if (! showingValue)
        gesture.write (parameter.convertTo0to1 (value));
}

void ParameterControlLink::parameterValueChanged (int, float normalisedValue)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // Drops an older value still waiting from another thread, which the next tick would
        // otherwise show over this newer one.
        pending = false;
        showingValue = true;
        showValue (parameter.convertFrom0to1 (normalisedValue));
        showingValue = false;
        return;
    }
    // Stored before the flag is raised, so whoever sees the flag reads this value or a newer one.
    // Several changes between two ticks collapse into the last.
    pendingValue = normalisedValue;
    pending = true;
}

void ParameterControlLink::showPendingValue()
{
    // The flag is cleared before the value is read: a change arriving in between raises it again
    // and is shown at the next tick, not lost.
    if (! pending.exchange (false))
        return;
    showingValue = true;
    showValue (parameter.convertFrom0to1 (pendingValue.load()));
    showingValue = false;
}

//==============================================================================
ParameterFollower::ParameterFollower (juce::RangedAudioParameter& parameterToFollow, std::function<void (float)> showFunction)
    : ParameterControlLink (parameterToFollow), show (std::move (showFunction))
{
}

void ParameterFollower::showValue (float value)
{
    // The constructor does not show the current value, so the function first runs when the
    // parameter changes.
    if (show != nullptr)
        show (value);
}

//==============================================================================
SliderParameterLink::SliderParameterLink (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                                          juce::Slider& control)
    : ParameterControlLink (parameterFor (state, parameterID)), slider (control)
{
    // The text functions stay in the slider after the link is gone, so they capture the parameter
    // and not the link.
    auto& param = parameter;
    slider.valueFromTextFunction = [&param] (const juce::String& text) {
        return (double) param.convertFrom0to1 (param.getValueForText (text));
    };
    slider.textFromValueFunction = [&param] (double value) { return param.getText (param.convertTo0to1 ((float) value), 0); };
    slider.setDoubleClickReturnValue (true, param.convertFrom0to1 (param.getDefaultValue()));

    // The slider maps and snaps exactly as the parameter does.
    auto range = param.getNormalisableRange();
    // Each function owns a copy of the range and is mutable because it overwrites the ends with
    // those the slider passes in.
    auto from0To1 = [range] (double start, double end, double normalised) mutable {
        range.start = (float) start;
        range.end = (float) end;
        return (double) range.convertFrom0to1 ((float) normalised);
    };
    auto to0To1 = [range] (double start, double end, double value) mutable {
        range.start = (float) start;
        range.end = (float) end;
        return (double) range.convertTo0to1 ((float) value);
    };
    auto snap = [range] (double start, double end, double value) mutable {
        range.start = (float) start;
        range.end = (float) end;
        return (double) range.snapToLegalValue ((float) value);
    };
    juce::NormalisableRange<double> sliderRange { (double) range.start, (double) range.end, std::move (from0To1),
                                                  std::move (to0To1), std::move (snap) };
    // The constructor that takes functions leaves these three at their defaults, so they are
    // copied by hand.
    sliderRange.interval = range.interval;
    sliderRange.skew = range.skew;
    sliderRange.symmetricSkew = range.symmetricSkew;
    slider.setNormalisableRange (sliderRange);

    showCurrentValue();
    // setValue notifies only when the value differs, so this lets the slider react even if it
    // already held the value. Listening starts afterwards, so the setup writes nothing to the
    // parameter.
    slider.valueChanged();
    slider.addListener (this);
}

SliderParameterLink::~SliderParameterLink()
{
    slider.removeListener (this);
}

void SliderParameterLink::showValue (float value)
{
    // Other listeners hear of the change; this link's own sliderValueChanged runs too, but
    // showingValue stops the write.
    slider.setValue (value, juce::sendNotificationSync);
}

void SliderParameterLink::sliderValueChanged (juce::Slider*)
{
    writeFromControl ((float) slider.getValue());
}

// The slider brackets each of its user actions (drag, wheel step, Alt+click reset, typed
// value) by a drag start and end, also those that change nothing.
void SliderParameterLink::sliderDragStarted (juce::Slider*)
{
    gesture.actionStarted();
}

void SliderParameterLink::sliderDragEnded (juce::Slider*)
{
    gesture.actionEnded();
}

//==============================================================================
ButtonParameterLink::ButtonParameterLink (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                                          juce::Button& control)
    : ParameterControlLink (parameterFor (state, parameterID)), button (control)
{
    showCurrentValue();
    button.addListener (this);
}

ButtonParameterLink::~ButtonParameterLink()
{
    button.removeListener (this);
}

void ButtonParameterLink::showValue (float value)
{
    // 0.5 counts as on, 0.49 as off. The notification reaches buttonClicked as well, where
    // showingValue stops the write.
    button.setToggleState (value >= 0.5f, juce::sendNotificationSync);
}

void ButtonParameterLink::buttonClicked (juce::Button*)
{
    // Reads the state after the click, so the button itself has to toggle when clicked.
    writeFromControl (button.getToggleState() ? 1.0f : 0.0f);
}
} // namespace quillmarsh
