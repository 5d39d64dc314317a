/*
 * Turns loosely typed stored values into numbers, flags and legal parameter values, and carries
 * them into saved state or live parameters. The plain readers accept what the framework's
 * conversion gives, while restoring a session goes through a stricter reader that tells a real
 * zero from text that is no number. Both the repair of a saved state and the setters rely on
 * legalValueFor, so a value is limited and snapped the same way on either path.
 */
#include "presets/PresetValues.h"

#include <cmath>
#include <limits>

namespace quillmarsh::presets
{
double numberFrom (const juce::var& value, double fallback)
{
    const auto number = static_cast<double> (value);
    return std::isfinite (number) ? number : fallback;
}

int integerFrom (const juce::var& value, int fallback)
{
    const auto number = numberFrom (value, (double) fallback);
    // Limiting comes before the cast because converting an out-of-range double to int is
    // undefined: 1e12 becomes 2147483647, and -2.9 becomes -2.
    constexpr auto lowest = (double) std::numeric_limits<int>::min();
    constexpr auto highest = (double) std::numeric_limits<int>::max();
    return (int) std::trunc (juce::jlimit (lowest, highest, number));
}

bool flagFrom (const juce::var& value)
{
    return static_cast<bool> (value);
}

bool reverseFlagFrom (const juce::var& value)
{
    if (value.isBool())
        return (bool) value;

    // Only 32-bit integers count here; a 64-bit integer or a double of 1.0 falls through to off.
    if (value.isInt())
        return (int) value != 0;

    if (value.isString())
    {
        const auto text = value.toString().toLowerCase();
        return text == "true" || text == "1";
    }

    return false;
}

float legalValueFor (const juce::RangedAudioParameter& parameter, double value, double fallback)
{
    const auto& range = parameter.getNormalisableRange();
    const double wanted = std::isfinite (value) ? value : fallback;
    // Limited while still a double, so a huge value never overflows the float. The fallback is not
    // tested for being finite, so callers must pass one that is.
    const auto limited = (float) juce::jlimit ((double) range.start, (double) range.end, wanted);
    // The round trip does the snapping: with a range of 0 to 10 in steps of 0.5, 3.3 becomes 0.33
    // and comes back as 3.5.
    return parameter.convertFrom0to1 (parameter.convertTo0to1 (limited));
}

namespace
{
// A stored value as a number only when all of it is one: text such as "abc" is no number.
double strictNumberFrom (const juce::var& value)
{
    constexpr auto notANumber = std::numeric_limits<double>::quiet_NaN();
    if (value.isString())
    {
        const auto text = value.toString().trim();
        // The framework's conversion would read "12abc" as 12; this check rejects it, along with
        // "nan" and "inf", yet lets "1e3" through.
        if (text.isEmpty() || ! text.containsOnly ("0123456789+-.eE"))
            return notANumber;
    }
    else if (value.isVoid() || value.isUndefined() || value.isObject() || value.isArray() || value.isMethod()
             || value.isBinaryData())
    {
        // A missing property arrives as a void value, which would otherwise convert to 0 and
        // overwrite the running value.
        return notANumber;
    }
    return static_cast<double> (value);
}
} // namespace

juce::StringArray makeStateValuesLegal (juce::ValueTree& state, juce::AudioProcessorValueTreeState& parameters)
{
    juce::StringArray notNumbers;
    static const juce::Identifier idProperty ("id");
    static const juce::Identifier valueProperty ("value");
    static const juce::Identifier parameterType ("PARAM");

    // The framework connects any child that carries a parameter's id, whatever its type.
    juce::StringArray present;
    // Each child is a handle to shared data, so writing to the copy changes the caller's state.
    // Only direct children are visited.
    for (auto child : state)
    {
        const auto id = child[idProperty].toString();
        auto* parameter = parameters.getParameter (id);
        if (parameter == nullptr)
            continue;

        const auto current = (double) parameter->convertFrom0to1 (parameter->getValue());
        const auto stored = strictNumberFrom (child[valueProperty]);
        if (! std::isfinite (stored))
            notNumbers.addIfNotAlreadyThere (id);
        // A stored NaN makes legalValueFor fall back to the current value. The null undo manager
        // keeps the repair out of the undo history.
        child.setProperty (valueProperty, legalValueFor (*parameter, stored, current), nullptr);
        present.addIfNotAlreadyThere (id);
    }

    // A parameter the state leaves out keeps running as it is, and the state says so.
    for (auto* processorParameter : parameters.processor.getParameters())
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processorParameter))
            if (! present.contains (parameter->paramID) && parameters.getParameter (parameter->paramID) == parameter)
                state.appendChild (juce::ValueTree (parameterType, { { idProperty, parameter->paramID },
                                                                    { valueProperty, parameter->convertFrom0to1 (parameter->getValue()) } }),
                                   nullptr);
    return notNumbers;
}

float setParameterNotifyingHost (juce::RangedAudioParameter& parameter, double value, double fallback)
{
    const auto legal = legalValueFor (parameter, value, fallback);
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (legal));
    parameter.endChangeGesture();
    return parameter.convertFrom0to1 (parameter.getValue());
}

bool holdsValue (const juce::RangedAudioParameter& parameter, double value, double fallback)
{
    // Both sides through the same conversion: a value set at construction is not snapped to
    // the parameter's steps until it is first converted.
    return legalValueFor (parameter, value, fallback) == parameter.convertFrom0to1 (parameter.getValue());
}

float setParameterIfChanged (juce::RangedAudioParameter& parameter, double value, double fallback)
{
    // With steps of 0.5 and 3.5 held, a request for 3.3 snaps to 3.5 and sends nothing to the
    // host.
    if (holdsValue (parameter, value, fallback))
        return parameter.convertFrom0to1 (parameter.getValue());
    return setParameterNotifyingHost (parameter, value, fallback);
}
} // namespace quillmarsh::presets
