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

// A pointer gesture on the plug-in's editor, in the editor's own pixels: a click when it
// ends where it starts, otherwise a drag from one point to the other with the button held.
struct PointerGesture
{
    int fromX = 0, fromY = 0, toX = 0, toY = 0;
};

// The play head the host gives the plug-in: a running or stopped transport, or none at all
// (as a host without a transport, such as a stand-alone player). rollsThenStops rolls with the
// editor open and stops, with the audio going silent, before the screenshot; its play head
// reports the transport only when it changes, as LV2 hosts such as jalv and Ardour do.
enum class TransportKind
{
    playing,
    stopped,
    none,
    rollsThenStops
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
    bool openEditor = false; // opens the plug-in's editor on the display while audio runs
    bool hostBypass = false; // switches the plug-in off with the host's own bypass (VST3's bypass parameter, LV2's enabled port)
    bool hostSwitchOn = false; // with hostBypass: switches it on again after processing, before the values are printed
    std::vector<PointerGesture> gestures; // real pointer events on the open editor, in order
    juce::File stateText;    // XML text handed to the plug-in as its own saved state after the settings
    TransportKind transport = TransportKind::playing;
    juce::File screenshot;   // PNG of the screen under the open editor, taken after the gestures
};

struct ParsedCommandLine
{
    Options options;
    juce::String error; // empty when the command line is valid
};

[[nodiscard]] ParsedCommandLine parseCommandLine (const juce::StringArray& arguments);

[[nodiscard]] juce::String usageText();
} // namespace quillmarsh::testhost
