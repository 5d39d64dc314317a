#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <optional>
#include <set>
#include <sys/resource.h>
#include <unistd.h>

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

// Lowers the process's descriptor limit to what it has open, so that the next open fails with
// EMFILE. Gives the limit before, to put back, and says whether an open now fails that way;
// nothing when the limit could not be read or set.
struct DescriptorsRunOut
{
    rlimit before {};
    bool outOfDescriptors = false;
};

[[nodiscard]] inline std::optional<DescriptorsRunOut> runOutOfDescriptors()
{
    DescriptorsRunOut result;
    if (::getrlimit (RLIMIT_NOFILE, &result.before) != 0)
        return std::nullopt;
    auto limit = result.before;
    limit.rlim_cur = (rlim_t) lowestFreeDescriptor();
    if (::setrlimit (RLIMIT_NOFILE, &limit) != 0)
        return std::nullopt;
    const auto probe = ::dup (0);
    result.outOfDescriptors = probe < 0 && errno == EMFILE;
    if (probe >= 0)
        ::close (probe);
    return result;
}
} // namespace quillmarsh::test
