#include "util/UnreadableFile.h"

#include "util/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <limits>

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
// A free name beside the file, made of its name, the marker and the time; an existing file
// when every numbered name is taken.
juce::File freeNameBeside (const juce::File& file, const juce::String& marker)
{
    const auto fixedMs = timeForTestingMs.load();
    const auto now = fixedMs != 0 ? juce::Time (fixedMs) : juce::Time::getCurrentTime();
    const auto stamp = now.formatted ("%Y%m%d-%H%M%S");
    const auto base = file.getFileName() + marker + stamp;
    auto keptAs = file.getSiblingFile (base);
    for (int n = 2; keptAs.exists() && n <= maximumKeptNames; ++n)
        keptAs = file.getSiblingFile (base + "-" + juce::String (n));
    return keptAs;
}
} // namespace

juce::File UnreadableFile::keepAside (const juce::File& file)
{
    const auto keptAs = freeNameBeside (file, unreadableSuffix);
    if (keptAs.exists() || ! file.moveFileTo (keptAs))
        return {};
    return keptAs;
}

juce::File UnreadableFile::keepCopy (const juce::File& file, const juce::String& marker)
{
    juce::MemoryBlock data;
    juce::String error;
    const auto keptAs = freeNameBeside (file, marker);
    struct stat original {};
    if (keptAs.exists() || ::stat (file.getFullPathName().toRawUTF8(), &original) != 0
        || AtomicFile::read (file, std::numeric_limits<size_t>::max(), data, error) != AtomicFile::Reading::whole)
        return {};

    // The copy is made with the original's permissions before any byte goes in, so that a
    // private file's copy is never readable by others; the writer keeps a file's mode, and
    // writes only a file whose owner may write it.
    const auto mode = (mode_t) (original.st_mode & 0777);
    const auto fd = ::open (keptAs.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return {};
    const bool madePrivate = ::fchmod (fd, mode | S_IWUSR) == 0;
    ::close (fd);
    if (! madePrivate || ! AtomicFile::writeText (keptAs, data.toString(), error)
        || ((mode & S_IWUSR) == 0 && ::chmod (keptAs.getFullPathName().toRawUTF8(), mode) != 0))
    {
        keptAs.deleteFile();
        return {};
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

    // Newest first: by the time each was written, then by name for copies of one moment.
    std::sort (copies.begin(), copies.end(), [] (const juce::File& a, const juce::File& b) {
        const auto ta = a.getLastModificationTime(), tb = b.getLastModificationTime();
        return ta != tb ? ta > tb : a.getFileName() > b.getFileName();
    });
    for (int i = keep; i < copies.size(); ++i)
        copies.getReference (i).deleteFile();
}
} // namespace quillmarsh
