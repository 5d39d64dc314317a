#pragma once

#include "helpers/ProcessorHarness.h"
#include "hosts/SpawnedProcess.h"

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <vector>

namespace quillmarsh::test
{
enum class HostedFormat
{
    vst3,
    lv2
};

[[nodiscard]] juce::String formatArgument (HostedFormat format);
[[nodiscard]] juce::File builtBundle (HostedFormat format);

// What one run of QuillmarshTestHost printed and how it ended.
struct TestHostRun
{
    ExitStatus status;
    juce::StringArray lines; // standard output
    juce::String errors;     // standard error

    // The "parameter <index> <id> "<name>" <value>" lines.
    struct Parameter
    {
        int index = -1;
        juce::String id, name;
        float value = 0.0f;
    };
    [[nodiscard]] std::vector<Parameter> parameters() const;
    // The value a "parameter" line gives the ID, if there is one.
    [[nodiscard]] std::optional<float> valueOf (const juce::String& id) const;
    [[nodiscard]] juce::String lineStartingWith (const juce::String& prefix) const;

    // With --log-traffic: what the host heard during one step ("0" opening the editor, "1" the
    // first input step, "close"), per parameter ID, with each run of values folded into one
    // "value": "begin value end". Empty when the host heard nothing then.
    [[nodiscard]] std::map<juce::String, juce::String> heard (const juce::String& step) const;

    // For failure messages: how it ended and the tail of what it said.
    [[nodiscard]] juce::String summary() const;
};

// Runs the test host (no shell) with "<format> <bundle>" and the given options; its output
// goes to files in the folder.
[[nodiscard]] TestHostRun runTestHost (HostedFormat format, const juce::StringArray& options, const juce::File& folder);

// A private, empty folder under the temporary home for one test's files.
[[nodiscard]] juce::File freshTestFolder (const juce::String& name);

void writeFloatWav (const juce::File& file, const Signal<float>& signal, double sampleRate);
[[nodiscard]] Signal<float> readWav (const juce::File& file);
} // namespace quillmarsh::test
