#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>

namespace quillmarsh
{
// Whether a text contains any of the parts, case-sensitively.
[[nodiscard]] inline bool containsAny (const juce::String& text, std::initializer_list<const char*> parts)
{
    for (auto* part : parts)
        if (text.contains (part))
            return true;
    return false;
}
} // namespace quillmarsh
