/*
 * Translates presets between XML and value trees, and decides which values count as numbers.
 * Reading goes from readPresets through presetFrom, which builds one tree per element and passes
 * each value to valueOf. Writing goes through writePresets, where doubles become text by way of
 * formatNumber. parseNumber is the shared rule for numeric text, so a value read from a file and
 * one held as a string are judged alike. The functions keep no state between calls, and callers
 * own the trees they pass in.
 */
#include "presets/NewPresetManagerFormat.h"

#include <charconv>

namespace quillmarsh::newpresets
{
namespace
{
// Used for writing only: readPresets accepts a root of any tag.
const juce::Identifier rootTag { "PRESETS" };

// The first child element named "parameters" in any letter case.
const juce::XmlElement* parametersElementOf (const juce::XmlElement& preset)
{
    for (const auto* child : preset.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (parametersType.toString()))
            return child;
    return nullptr;
}

// A value attribute as a number; text that is no number stays text, so that it is refused
// when applied instead of silently becoming 0.
juce::var valueOf (const juce::XmlElement& entry)
{
    // A missing attribute gives 0.0, while one that is present but not numeric stays text.
    if (! entry.hasAttribute (valueProperty.toString()))
        return 0.0;

    const auto text = entry.getStringAttribute (valueProperty.toString());
    if (const auto number = parseNumber (text))
        return *number;
    return text;
}

juce::ValueTree presetFrom (const juce::XmlElement& element)
{
    // Missing attributes do not reject a preset: name and category become empty and the timestamp
    // 0. The parameters child is added only when the element has one.
    juce::ValueTree preset (presetType);
    preset.setProperty (nameProperty, element.getStringAttribute (nameProperty.toString()), nullptr);
    preset.setProperty (categoryProperty, element.getStringAttribute (categoryProperty.toString()), nullptr);
    preset.setProperty (timestampProperty,
                        element.getStringAttribute (timestampProperty.toString(), "0").getLargeIntValue(), nullptr);

    if (const auto* parameters = parametersElementOf (element))
    {
        juce::ValueTree values (parametersType);
        for (const auto* entryElement : parameters->getChildIterator())
        {
            // Every child becomes an entry whatever its tag, so files with other tags still load.
            juce::ValueTree entry (entryType);
            entry.setProperty (idProperty, entryElement->getStringAttribute (idProperty.toString()), nullptr);
            entry.setProperty (valueProperty, valueOf (*entryElement), nullptr);
            values.appendChild (entry, nullptr);
        }
        preset.appendChild (values, nullptr);
    }

    return preset;
}
} // namespace

std::optional<double> parseNumber (const juce::String& text)
{
    // Both the start and the end are checked: " 0.5 " gives 0.5, "12 dB" fails on the text left
    // over, and empty text fails because nothing was consumed.
    auto position = text.getCharPointer();
    const auto start = position.findEndOfWhitespace();
    const double number = juce::CharacterFunctions::readDoubleValue (position);

    if (position == start)
        return std::nullopt;
    if (! position.findEndOfWhitespace().isEmpty())
        return std::nullopt;
    return number;
}

juce::String formatNumber (double value)
{
    // The shortest round-trip form of a double needs at most 24 characters, so it fits. The length
    // is passed on explicitly, so no terminator is needed.
    char text[32] = {};
    const auto written = std::to_chars (std::begin (text), std::end (text) - 1, value);
    return juce::String (text, (size_t) (written.ptr - text));
}

std::optional<double> numberFromVar (const juce::var& value)
{
    // A bool counts as a number, true being 1.0.
    if (value.isDouble() || value.isInt() || value.isInt64() || value.isBool())
        return (double) value;
    if (value.isString())
        return parseNumber (value.toString());
    return std::nullopt;
}

void readPresets (const juce::XmlElement& root, juce::ValueTree& target)
{
    // Appends without clearing, so the caller passes an empty tree to get just the file's presets.
    for (const auto* element : root.getChildIterator())
        target.appendChild (presetFrom (*element), nullptr);
}

std::unique_ptr<juce::XmlElement> writePresets (const juce::ValueTree& presets)
{
    auto root = std::make_unique<juce::XmlElement> (rootTag);

    for (const auto& preset : presets)
    {
        auto* element = root->createNewChildElement (presetType);
        element->setAttribute (nameProperty, preset[nameProperty].toString());
        element->setAttribute (categoryProperty, preset[categoryProperty].toString());
        element->setAttribute (timestampProperty, preset[timestampProperty].toString());

        // A preset without a parameters child is written with its attributes alone, and reads back
        // the same way.
        const auto values = preset.getChildWithName (parametersType);
        if (! values.isValid())
            continue;

        auto* parameters = element->createNewChildElement (parametersType);
        for (const auto& entry : values)
        {
            auto* entryElement = parameters->createNewChildElement (entryType);
            entryElement->setAttribute (idProperty, entry[idProperty].toString());
            // The framework's own double text keeps only 15 to 16 digits.
            const auto& value = entry[valueProperty];
            entryElement->setAttribute (valueProperty, value.isDouble() ? formatNumber (value) : value.toString());
        }
    }

    return root;
}

void replacePreset (juce::ValueTree& presets, const juce::ValueTree& preset)
{
    const auto name = preset[nameProperty].toString();
    // Runs backwards so that a removal does not shift the indices still to be visited. With "A",
    // "B", "A" and a new "A", the result is "B", "A".
    for (int i = presets.getNumChildren(); --i >= 0;)
        if (presets.getChild (i)[nameProperty].toString() == name)
            presets.removeChild (i, nullptr);

    // A copy is needed because a tree node can have only one parent.
    presets.appendChild (preset.createCopy(), nullptr);
}
} // namespace quillmarsh::newpresets
