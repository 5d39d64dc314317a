#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// How values stored in presets and slots (numbers, booleans or text, depending on where
// they came from) are read, and how they reach a parameter.
namespace quillmarsh::presets
{
// A value as a number: numbers as they are, text parsed (0 when it does not parse),
// booleans as 1 or 0; the fallback when the result is not finite.
[[nodiscard]] double numberFrom (const juce::var& value, double fallback);

// A value as a whole number, truncated toward zero; the fallback when it is not finite.
[[nodiscard]] int integerFrom (const juce::var& value, int fallback);

// A value as an on/off flag by the framework's conversion ("true", "yes", non-zero numbers).
[[nodiscard]] bool flagFrom (const juce::var& value);

// "reverse" as presets store it: a boolean as it is, a 32-bit integer when non-zero, text
// when it is "true" or "1" in any letter case; anything else is off.
[[nodiscard]] bool reverseFlagFrom (const juce::var& value);

// The legal value nearest to the given one: limited to the parameter's range and snapped
// to its steps; the fallback stands in for a value that is not finite.
[[nodiscard]] float legalValueFor (const juce::RangedAudioParameter& parameter, double value, double fallback);

// Makes every parameter value a saved state holds legal before the state is restored: a value
// that is not a finite number (or is missing) becomes the parameter's current value, so a
// damaged session never changes a running value into garbage; others are held to the
// parameter's range and steps. Afterwards the state holds exactly what will run. Returns the
// ids whose stored values were not numbers.
[[nodiscard]] juce::StringArray makeStateValuesLegal (juce::ValueTree& state, juce::AudioProcessorValueTreeState& parameters);

// Sets the parameter as a host would (inside a change gesture, notifying the host and the
// listeners) and returns the value in its own units that it holds afterwards.
float setParameterNotifyingHost (juce::RangedAudioParameter& parameter, double value, double fallback);

// The same, but only when the legal value differs from the one the parameter holds: a gesture
// around an unchanged value still reads as the user touching that control to a host that
// records automation. Returns the value it holds afterwards.
float setParameterIfChanged (juce::RangedAudioParameter& parameter, double value, double fallback);

// Whether the parameter holds the given value in its own units once made legal.
[[nodiscard]] bool holdsValue (const juce::RangedAudioParameter& parameter, double value, double fallback);
} // namespace quillmarsh::presets
