#pragma once

#include <juce_core/juce_core.h>

#include <set>

namespace quillmarsh::test
{
// The lowest descriptor number this process has free: with its limit there, no open succeeds.
[[nodiscard]] inline int lowestFreeDescriptor()
{
    std::set<int> open;
    for (const auto& entry : juce::File ("/proc/self/fd").findChildFiles (juce::File::findFiles, false, "*"))
        open.insert (entry.getFileName().getIntValue());
    int lowest = 0;
    while (open.count (lowest) != 0)
        ++lowest;
    return lowest;
}
} // namespace quillmarsh::test
