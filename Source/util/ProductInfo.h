#pragma once

#include <juce_core/juce_core.h>

namespace quillmarsh
{
// The product's version: the build's own number, the one every window and file shows.
inline constexpr const char* productVersion = JucePlugin_VersionString;

// The plug-in formats and the stand-alone program that this build makes, comma-separated
// ("VST3, LV2, Standalone" on Linux).
[[nodiscard]] juce::String builtFormatNames();
} // namespace quillmarsh
