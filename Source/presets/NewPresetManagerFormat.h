#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <optional>

// The second preset store's file format and value rules, apart from any file or parameter,
// so that each rule can be checked by table.
namespace quillmarsh::newpresets
{
// Value-tree types and property names of a preset.
inline const juce::Identifier presetType { "PRESET" };
inline const juce::Identifier parametersType { "parameters" };
inline const juce::Identifier entryType { "PARAMETER" };
inline const juce::Identifier nameProperty { "name" };
inline const juce::Identifier categoryProperty { "category" };
inline const juce::Identifier timestampProperty { "timestamp" };
inline const juce::Identifier idProperty { "id" };
inline const juce::Identifier valueProperty { "value" };

// A number written as text: the whole text, spaces around it aside, must be one number
// ("inf" and "nan" included, so that they can be refused as not finite).
[[nodiscard]] std::optional<double> parseNumber (const juce::String& text);

// The shortest text from which the framework's parser reads back exactly the same double.
[[nodiscard]] juce::String formatNumber (double value);

// A preset value in its parameter's own units: numbers as they are, numeric text parsed;
// nothing for anything else.
[[nodiscard]] std::optional<double> numberFromVar (const juce::var& value);

// Fills a tree (whose own type is kept) with one "PRESET" child per child element of the
// root, whatever the tags; see the file table of the store.
void readPresets (const juce::XmlElement& root, juce::ValueTree& target);

// The "PRESETS" document of a tree of presets, in tree order.
[[nodiscard]] std::unique_ptr<juce::XmlElement> writePresets (const juce::ValueTree& presets);

// Every preset named exactly so (case-sensitive) is removed, then a deep copy of the preset
// is appended as the last one.
void replacePreset (juce::ValueTree& presets, const juce::ValueTree& preset);
} // namespace quillmarsh::newpresets
