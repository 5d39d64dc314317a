// The memory of what the user preset folders held when they were last read.

#include "presets/PresetFolderReadings.h"

#include "presets/PresetManager.h"
#include "util/SafeXml.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace quillmarsh::presets
{
namespace
{
// File systems stamp changes with a coarse clock (a few milliseconds on Linux, more on
// network file systems): a folder or file changed this lately may change again without its
// stamps moving, so it is looked at again until it has been still for this long.
constexpr std::int64_t settleNanoseconds = 250'000'000;

// A preset file holds one small element; a larger file is not one of ours.
constexpr size_t maximumPresetFileBytes = 256 * 1024;

std::atomic<std::uint64_t> parsedFiles { 0 };

// How a file or folder stood: a file replaced whole is a new file (another inode), even
// where its size and time stamps stay the same.
struct Stamp
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0, changed = 0;

    bool operator== (const Stamp&) const = default;
};

[[nodiscard]] std::int64_t nanoseconds (const timespec& t) noexcept
{
    return (std::int64_t) t.tv_sec * 1'000'000'000 + t.tv_nsec;
}

[[nodiscard]] Stamp stampOf (const struct stat& s) noexcept
{
    return { s.st_dev, s.st_ino, s.st_size, nanoseconds (s.st_mtim), nanoseconds (s.st_ctim) };
}

[[nodiscard]] std::int64_t now() noexcept
{
    timespec t {};
    ::clock_gettime (CLOCK_REALTIME, &t);
    return nanoseconds (t);
}

[[nodiscard]] bool settledBy (const Stamp& stamp, std::int64_t readStart) noexcept
{
    return std::max (stamp.modified, stamp.changed) < readStart - settleNanoseconds;
}

// A preset file as last parsed; an empty name when it did not parse or names no preset.
struct KnownFile
{
    juce::File file;
    juce::String name;
    Stamp stamp;
    bool settled = false;
    std::uint64_t seenInListing = 0;
};

// File names looked up by the listing's own text, without a copy per entry.
struct NameHash
{
    using is_transparent = void;
    size_t operator() (std::string_view name) const noexcept { return std::hash<std::string_view> {}(name); }
};

struct KnownFolder
{
    Stamp stamp;
    bool settled = false;
    std::unordered_map<std::string, KnownFile, NameHash, std::equal_to<>> files;
    std::uint64_t listings = 0;
    // The folder's stamp when every file's stamps were last looked at.
    Stamp statted;
    // A file was noted since the reading was made: the next listing makes a new one.
    bool noted = false;
    std::shared_ptr<const FolderReading> reading;
};

thread_local PresetFolderSnapshot* innermostSnapshot = nullptr;

std::mutex knownMutex;
std::unordered_map<std::string, KnownFolder> knownFolders;

[[nodiscard]] juce::String presetNameIn (const juce::File& file)
{
    parsedFiles.fetch_add (1, std::memory_order_relaxed);
    juce::String error;
    const auto xml = SafeXml::parseFile (file, error, maximumPresetFileBytes);
    if (xml == nullptr)
    {
        juce::Logger::writeToLog ("Preset file skipped: " + file.getFullPathName() + " - " + error);
        return {};
    }
    return xml->getStringAttribute ("name");
}

// "*.qmp", its letters in either case, as the framework's listing matches it.
[[nodiscard]] bool isPresetFileName (std::string_view name) noexcept
{
    const std::string_view extension = presetFileExtension;
    if (name.size() < extension.size())
        return false;
    const auto ending = name.substr (name.size() - extension.size());
    return std::equal (ending.begin(), ending.end(), extension.begin(),
                       [] (char a, char b) { return std::tolower ((unsigned char) a) == std::tolower ((unsigned char) b); });
}

// Lists the folder again, parsing only the files that are new or have changed since `known`
// was read. Without `statEveryFile`, a file that keeps its inode and had settled is taken as it
// was without looking at it: every save replaces a preset file whole, under a new inode.
// Returns false when the folder cannot be listed.
bool reread (const juce::File& folder, const std::string& path, const Stamp& folderStamp, std::int64_t readStart,
             bool statEveryFile, KnownFolder& known)
{
    DIR* const dir = ::opendir (path.c_str());
    if (dir == nullptr)
        return false;

    const auto listing = ++known.listings;
    std::vector<std::string> subFolderNames;
    // Whether the folder holds the same preset files under the same names as before.
    bool same = known.reading != nullptr && ! known.noted;
    known.noted = false;
    size_t seen = 0;
    const int dirFd = ::dirfd (dir);
    while (const auto* d = ::readdir (dir))
    {
        const std::string_view name = d->d_name;
        if (name == "." || name == "..")
            continue;

        bool realFolder = d->d_type == DT_DIR;
        if (d->d_type == DT_UNKNOWN)
        {
            struct stat own {};
            realFolder = ::fstatat (dirFd, d->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR (own.st_mode);
        }
        // Sub-folders are real folders only: a link could lead anywhere.
        if (realFolder)
        {
            subFolderNames.emplace_back (name);
            continue;
        }
        if (! isPresetFileName (name))
            continue;

        auto old = known.files.find (name);
        if (old != known.files.end() && ! statEveryFile && d->d_type == DT_REG && old->second.settled
            && old->second.stamp.inode == d->d_ino)
        {
            old->second.seenInListing = listing;
            ++seen;
            continue;
        }

        // A link to a preset file counts as the file, as the framework's listing has it.
        struct stat target {};
        if (::fstatat (dirFd, d->d_name, &target, 0) != 0 || ! S_ISREG (target.st_mode))
            continue;

        const auto stamp = stampOf (target);
        if (old == known.files.end())
        {
            same = false;
            const auto file = folder.getChildFile (juce::String::fromUTF8 (d->d_name));
            old = known.files.emplace (std::string (name), KnownFile { file, presetNameIn (file), stamp }).first;
        }
        else if (! (old->second.settled && old->second.stamp == stamp))
        {
            auto presetName = presetNameIn (old->second.file);
            same = same && presetName == old->second.name;
            old->second.name = std::move (presetName);
            old->second.stamp = stamp;
        }
        old->second.settled = settledBy (stamp, readStart);
        old->second.seenInListing = listing;
        ++seen;
    }
    ::closedir (dir);

    if (seen != known.files.size())
    {
        same = false;
        std::erase_if (known.files, [listing] (const auto& entry) { return entry.second.seenInListing != listing; });
    }

    std::sort (subFolderNames.begin(), subFolderNames.end());
    same = same && (int) subFolderNames.size() == known.reading->subFolders.size();
    for (size_t i = 0; same && i < subFolderNames.size(); ++i)
        same = known.reading->subFolders.getReference ((int) i).getFileName() == juce::String::fromUTF8 (subFolderNames[i].c_str());

    known.stamp = folderStamp;
    known.settled = settledBy (folderStamp, readStart);
    if (same)
        return true;

    // In file-name order: byte order is UTF-8's code point order.
    std::vector<const std::pair<const std::string, KnownFile>*> named;
    named.reserve (known.files.size());
    for (const auto& entry : known.files)
        if (entry.second.name.isNotEmpty())
            named.push_back (&entry);
    std::sort (named.begin(), named.end(), [] (const auto* a, const auto* b) { return a->first < b->first; });

    auto reading = std::make_shared<FolderReading>();
    reading->presets.reserve (named.size());
    for (const auto* entry : named)
        reading->presets.push_back ({ entry->second.file, entry->second.name });
    for (const auto& name : subFolderNames)
        reading->subFolders.add (folder.getChildFile (juce::String::fromUTF8 (name.c_str())));

    known.reading = std::move (reading);
    return true;
}

std::shared_ptr<const FolderReading> readFolderNow (const juce::File& folder, const std::string& path)
{
    static const auto nothing = std::make_shared<const FolderReading>();

    // Stamped before listing, so that a change made while listing shows at the next reading.
    const auto readStart = now();
    struct stat own {};
    const bool isFolder = ! path.empty() && ::stat (path.c_str(), &own) == 0 && S_ISDIR (own.st_mode);

    const std::scoped_lock lock (knownMutex);
    if (! isFolder)
    {
        knownFolders.erase (path);
        return nothing;
    }

    const auto stamp = stampOf (own);
    auto& known = knownFolders[path];
    if (known.reading != nullptr && known.settled && known.stamp == stamp)
        return known.reading;

    // Every file is looked at once per settled change of the folder: a file rewritten in place,
    // or removed and made anew under the inode it had, shows then. A folder just changed (by a
    // save of this process, most likely) is listed by inode alone until it has settled.
    const bool statEveryFile = known.reading == nullptr || (settledBy (stamp, readStart) && known.statted != stamp);
    if (statEveryFile)
        known.statted = stamp;
    if (! reread (folder, path, stamp, readStart, statEveryFile, known))
    {
        knownFolders.erase (path);
        return nothing;
    }
    return known.reading;
}
} // namespace

void notePresetFileWritten (const juce::File& file, const juce::String& presetName)
{
    const auto path = file.getParentDirectory().getFullPathName().toStdString();
    const auto fileName = file.getFileName().toStdString();
    struct stat written {};
    if (::lstat (file.getFullPathName().toRawUTF8(), &written) != 0 || ! S_ISREG (written.st_mode))
        return;

    const std::scoped_lock lock (knownMutex);
    const auto known = knownFolders.find (path);
    if (known == knownFolders.end())
        return;
    // Taken as settled: it was written whole under a new inode, which any later replacement changes.
    auto& entry = known->second.files[fileName];
    entry = { file, presetName, stampOf (written), true, known->second.listings };
    known->second.noted = true;
}

struct PresetFolderSnapshot::Readings
{
    std::unordered_map<std::string, std::shared_ptr<const FolderReading>> byPath;
};

PresetFolderSnapshot::PresetFolderSnapshot() : outer (innermostSnapshot), readings (std::make_unique<Readings>())
{
    innermostSnapshot = this;
}

PresetFolderSnapshot::~PresetFolderSnapshot()
{
    innermostSnapshot = outer;
}

std::shared_ptr<const FolderReading> readPresetFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName().toStdString();
    auto* const snapshot = innermostSnapshot;
    if (snapshot != nullptr)
        if (const auto taken = snapshot->readings->byPath.find (path); taken != snapshot->readings->byPath.end())
            return taken->second;

    auto reading = readFolderNow (folder, path);
    if (snapshot != nullptr)
        snapshot->readings->byPath.emplace (path, reading);
    return reading;
}


std::uint64_t presetFilesParsed() noexcept
{
    return parsedFiles.load (std::memory_order_relaxed);
}
} // namespace quillmarsh::presets
