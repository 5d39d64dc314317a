#include "util/UnreadableFile.h"

#include "util/AtomicFile.h"
#include "util/PathStatus.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace quillmarsh
{
namespace
{
constexpr const char* unreadableSuffix = ".unreadable-";
constexpr int maximumKeptNames = 1000;

// Milliseconds of the time tests fix for new names; zero for the clock.
std::atomic<juce::int64> timeForTestingMs { 0 };
} // namespace

namespace
{
// A free name beside the file, made of its name, the marker and the time; an invalid file when
// every numbered name is taken, or when a name could not be looked at, which may be taken (the
// reason then in `why`).
juce::File freeNameBeside (const juce::File& file, const juce::String& marker, juce::String* why = nullptr)
{
    const auto fixedMs = timeForTestingMs.load();
    const auto now = fixedMs != 0 ? juce::Time (fixedMs) : juce::Time::getCurrentTime();
    const auto stamp = now.formatted ("%Y%m%d-%H%M%S");
    const auto base = file.getFileName() + marker + stamp;
    for (int n = 1; n <= maximumKeptNames; ++n)
    {
        const auto name = file.getSiblingFile (n == 1 ? base : base + "-" + juce::String (n));
        if (const auto status = PathStatus::ofLinkItself (name); status.isMissing())
            return name;
        else if (status.kind == PathStatus::Kind::unknown)
        {
            if (why != nullptr)
                *why = status.problem (name);
            return {};
        }
    }
    if (why != nullptr)
        *why = "every name for it beside " + file.getFullPathName() + " is taken";
    return {};
}

// Moves the file to a name that must stay free: a file already there is never replaced, so
// nothing kept aside earlier can be lost to a check that failed.
[[nodiscard]] bool moveToFreeName (const juce::File& file, const juce::File& freeName)
{
    const auto from = file.getFullPathName(), to = freeName.getFullPathName();
    if (::renameat2 (AT_FDCWD, from.toRawUTF8(), AT_FDCWD, to.toRawUTF8(), RENAME_NOREPLACE) == 0)
        return true;
    // A file system that cannot promise it: the name was found free a moment ago.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    return PathStatus::ofLinkItself (freeName).isMissing() && ::rename (from.toRawUTF8(), to.toRawUTF8()) == 0;
}
} // namespace

juce::File UnreadableFile::keepAside (const juce::File& file)
{
    const auto keptAs = freeNameBeside (file, unreadableSuffix);
    if (keptAs == juce::File() || ! moveToFreeName (file, keptAs))
        return {};
    return keptAs;
}

juce::File UnreadableFile::keepCopy (const juce::File& file, const juce::String& marker, juce::String* why)
{
    juce::String reason;
    const auto failed = [why, &reason] {
        if (why != nullptr)
            *why = reason;
        return juce::File();
    };

    juce::MemoryBlock data;
    const auto keptAs = freeNameBeside (file, marker, &reason);
    if (keptAs == juce::File())
        return failed();
    struct stat original {};
    if (::stat (file.getFullPathName().toRawUTF8(), &original) != 0)
    {
        reason = file.getFullPathName() + ": " + juce::String (std::strerror (errno));
        return failed();
    }
    if (AtomicFile::read (file, std::numeric_limits<size_t>::max(), data, reason) != AtomicFile::Reading::whole)
    {
        reason = file.getFullPathName() + ": " + reason;
        return failed();
    }

    // The copy is made with the original's permissions before any byte goes in, so that a
    // private file's copy is never readable by others; the writer keeps a file's mode, and
    // writes only a file whose owner may write it.
    const auto mode = (mode_t) (original.st_mode & 0777);
    const auto fd = ::open (keptAs.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        reason = keptAs.getFullPathName() + ": " + juce::String (std::strerror (errno));
        return failed();
    }
    const bool madePrivate = ::fchmod (fd, mode | S_IWUSR) == 0;
    if (! madePrivate)
        reason = keptAs.getFullPathName() + ": " + juce::String (std::strerror (errno));
    ::close (fd);
    bool kept = madePrivate && AtomicFile::writeText (keptAs, data.toString(), reason);
    if (madePrivate && ! kept)
        reason = keptAs.getFullPathName() + ": " + reason;
    if (kept && (mode & S_IWUSR) == 0 && ::chmod (keptAs.getFullPathName().toRawUTF8(), mode) != 0)
    {
        reason = keptAs.getFullPathName() + ": " + juce::String (std::strerror (errno));
        kept = false;
    }
    if (! kept)
    {
        // The copy this call made, never the original: what is left of it keeps its marker.
        juce::String error;
        [[maybe_unused]] const auto removal = AtomicFile::remove (keptAs, error);
        return failed();
    }
    return keptAs;
}

void UnreadableFile::setTimeForTesting (juce::Time time)
{
    timeForTestingMs = time.toMilliseconds();
}

void UnreadableFile::removeOldCopies (const juce::File& file, const juce::String& marker, int keep)
{
    auto copies = file.getParentDirectory().findChildFiles (juce::File::findFiles, false, file.getFileName() + marker + "*");
    if (copies.size() <= keep)
        return;

    // Newest first: by the time each was written, then by name for copies of one moment. A copy
    // whose time could not be read could be the newest: then none is removed this time.
    std::vector<std::pair<juce::int64, juce::File>> dated;
    for (const auto& copy : copies)
    {
        const auto status = PathStatus::of (copy);
        if (! status.isFile())
            return;
        dated.emplace_back (status.modifiedMs, copy);
    }
    std::sort (dated.begin(), dated.end(), [] (const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second.getFileName() > b.second.getFileName();
    });
    juce::String error;
    for (size_t i = (size_t) keep; i < dated.size(); ++i)
        [[maybe_unused]] const auto removal = AtomicFile::remove (dated[i].second, error);
}
} // namespace quillmarsh
