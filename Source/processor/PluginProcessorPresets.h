#pragma once

#include <juce_data_structures/juce_data_structures.h>

class PluginProcessor;

namespace quillmarsh::presets
{
// Writes a preset's values into the processor, key by key, with the defaults for missing
// keys: the part of PluginProcessor::loadPreset after the preset has been found.
void applyPresetState (PluginProcessor& processor, const juce::ValueTree& state);
} // namespace quillmarsh::presets
