#include "util/UnreadableFile.h"

#include "util/AtomicFile.h"

#include <algorithm>
#include <limits>

namespace quillmarsh
{
namespace
{
constexpr const char* unreadableSuffix = ".unreadable-";
constexpr int maximumKeptNames = 1000;
} // namespace

namespace
{
// A free name beside the file, made of its name, the marker and the time; an existing file
// when every numbered name is taken.
juce::File freeNameBeside (const juce::File& file, const juce::String& marker)
{
    const auto stamp = juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");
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
    if (keptAs.exists() || ! AtomicFile::read (file, std::numeric_limits<size_t>::max(), data, error))
        return {};
    if (! AtomicFile::writeText (keptAs, data.toString(), error))
        return {};
    return keptAs;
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
