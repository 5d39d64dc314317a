#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>

namespace quillmarsh::fuzz
{
// Once per process: a private home folder, the framework and a logger that drops every line.
void initialise();

// Stops the run with a report libFuzzer shows as a crash.
[[noreturn]] void fail (const juce::String& what);

inline void check (bool condition, const juce::String& what)
{
    if (! condition)
        fail (what);
}

// Text from the input as a user could type it: the bytes as UTF-8 when they are, else one
// character per byte (the framework's conversion reads past the end of damaged UTF-8).
[[nodiscard]] juce::String textFrom (const std::string& bytes);

// Writes the bytes as the whole file (folders made as needed).
void writeFile (const juce::File& file, const std::string& bytes);

[[nodiscard]] std::string bytesOf (const juce::File& file);

// Every file below the folder with its size and content hash, for "nothing else changed".
[[nodiscard]] juce::StringArray snapshot (const juce::File& folder, const juce::File& except = {});
} // namespace quillmarsh::fuzz
