/*
 * Turns a single stat or lstat call into a PathStatus. Both public lookups go through look, which
 * differs only in the call it is handed, and statusFrom sorts the outcome by result and error
 * code.
 */
#include "util/PathStatus.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace quillmarsh
{
namespace
{
constexpr juce::int64 nanosecondsPerMillisecond = 1000000;
constexpr juce::int64 millisecondsPerSecond = 1000;

[[nodiscard]] PathStatus statusFrom (int result, int code, const struct stat& info)
{
    PathStatus status;
    if (result != 0)
    {
        // Kept for a missing path too, so a nonzero error alone does not mean unknown; size and
        // time stay 0.
        status.error = code;
        status.kind = meansMissing (status.error) ? PathStatus::Kind::missing : PathStatus::Kind::unknown;
        return status;
    }

    status.kind = S_ISREG (info.st_mode)   ? PathStatus::Kind::file
                  : S_ISDIR (info.st_mode) ? PathStatus::Kind::folder
                                           : PathStatus::Kind::other;
    status.size = (juce::int64) info.st_size;
    // Whole milliseconds, the rest cut off: 5 s and 250900000 ns give 5250.
    status.modifiedMs = (juce::int64) info.st_mtim.tv_sec * millisecondsPerSecond
                        + (juce::int64) info.st_mtim.tv_nsec / nanosecondsPerMillisecond;
    return status;
}

[[nodiscard]] PathStatus look (const juce::File& path, int (*call) (const char*, struct stat*))
{
    // An empty path names nothing.
    const auto name = path.getFullPathName();
    if (name.isEmpty())
        return statusFrom (-1, ENOENT, {});

    struct stat info {};
    const auto result = call (name.toRawUTF8(), &info);
    // Taken before any other call can change errno; statusFrom ignores it when the result is 0.
    const auto code = errno;
    return statusFrom (result, code, info);
}
} // namespace

bool meansMissing (int code) noexcept
{
    return code == ENOENT || code == ENOTDIR;
}

PathStatus PathStatus::of (const juce::File& path)
{
    return look (path, ::stat);
}

PathStatus PathStatus::ofLinkItself (const juce::File& path)
{
    return look (path, ::lstat);
}

juce::String PathStatus::problem (const juce::File& path) const
{
    // A missing path yields no text either, although its error is set.
    if (kind != Kind::unknown)
        return {};
    return "could not check " + path.getFullPathName() + ": " + juce::String (std::strerror (error));
}
} // namespace quillmarsh
