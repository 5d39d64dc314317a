#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace quillmarsh::testhost
{
enum class PluginFormatKind
{
    vst3,
    lv2
};

// One "--set id=value": a parameter in its own units.
struct ParameterSetting
{
    juce::String id;
    float value = 0.0f;
};

// What one run of the test host does.
struct Options
{
    static constexpr double defaultSampleRate = 48000.0;
    static constexpr int defaultBlockSize = 512;

    PluginFormatKind format = PluginFormatKind::vst3;
    juce::File plugin;
    double sampleRate = defaultSampleRate;
    int blockSize = defaultBlockSize;
    juce::File input;
    juce::File sidechain; // none: the sidechain bus stays disabled
    juce::File output;
    std::vector<ParameterSetting> settings;
    std::optional<int> program;
    juce::String programName; // chosen by name when the host's order is not fixed (LV2)
    bool doublePrecision = false;
    bool printOnly = false;
    int stateFuzzRounds = 0; // damaged state blocks to hand the plug-in after the round trip
    juce::File stateText;    // XML text handed to the plug-in as its own saved state after the settings
};

struct ParsedCommandLine
{
    Options options;
    juce::String error; // empty when the command line is valid
};

[[nodiscard]] ParsedCommandLine parseCommandLine (const juce::StringArray& arguments);

[[nodiscard]] juce::String usageText();
} // namespace quillmarsh::testhost
