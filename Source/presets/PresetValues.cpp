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
    const auto limited = (float) juce::jlimit ((double) range.start, (double) range.end, wanted);
    return parameter.convertFrom0to1 (parameter.convertTo0to1 (limited));
}

float setParameterNotifyingHost (juce::RangedAudioParameter& parameter, double value, double fallback)
{
    const auto legal = legalValueFor (parameter, value, fallback);
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (legal));
    parameter.endChangeGesture();
    return parameter.convertFrom0to1 (parameter.getValue());
}
} // namespace quillmarsh::presets
