#pragma once

#include <juce_core/juce_core.h>

namespace quillmarsh
{
// The name of the key that editing shortcuts hold on this system, as texts name it: the
// Command key on macOS, Ctrl everywhere else (the framework's command modifier).
[[nodiscard]] inline juce::String shortcutKeyName()
{
   #if JUCE_MAC
    return "Cmd";
   #else
    return "Ctrl";
   #endif
}

// The name of the key that a click holds to reset a knob (the framework's Alt modifier), as
// texts name it: Option on macOS, Alt everywhere else.
[[nodiscard]] inline juce::String resetClickKeyName()
{
   #if JUCE_MAC
    return "Option";
   #else
    return "Alt";
   #endif
}
} // namespace quillmarsh
