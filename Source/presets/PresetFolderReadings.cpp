// The memory of what the user preset folders held when they were last read.

#include "presets/PresetFolderReadings.h"

#include "presets/PresetManager.h"
#include "util/AtomicFile.h"
#include "util/PathStatus.h"
#include "util/SafeXml.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace quillmarsh::presets
{
namespace
{
std::atomic<std::uint64_t> parsedFiles { 0 };

[[nodiscard]] std::int64_t nanoseconds (const timespec& t) noexcept
{
    return (std::int64_t) t.tv_sec * 1'000'000'000 + t.tv_nsec;
}

[[nodiscard]] std::int64_t now() noexcept
{
    timespec t {};
    ::clock_gettime (CLOCK_REALTIME, &t);
    return nanoseconds (t);
}

// `lookedAt` is taken before the stamps are read, and before what the file holds is. Only the
// change time decides: any program may date a file ahead (an archive from a machine whose clock
// is ahead), and such a file would otherwise be parsed again at every listing.
[[nodiscard]] FileStamp stampOf (const struct stat& s, std::int64_t lookedAt) noexcept
{
    FileStamp stamp { true, (std::uint64_t) s.st_dev, (std::uint64_t) s.st_ino, (std::int64_t) s.st_size,
                      nanoseconds (s.st_mtim), nanoseconds (s.st_ctim), false };
    constexpr std::int64_t second = 1'000'000'000;
    const auto step = stamp.changed % second == 0 ? coarsestTimeStampStepNanoseconds : fineTimeStampSettleNanoseconds;
    stamp.settled = stamp.changed < lookedAt - step;
    return stamp;
}

std::mutex readEntryCallMutex;
ReadEntryCall readEntryCall;

[[nodiscard]] ReadEntryCall currentReadEntryCall()
{
    const std::scoped_lock lock (readEntryCallMutex);
    return readEntryCall;
}

[[nodiscard]] bool sameStamps (const FileStamp& a, const FileStamp& b) noexcept
{
    return a.exists == b.exists && a.device == b.device && a.inode == b.inode && a.size == b.size && a.modified == b.modified
           && a.changed == b.changed;
}

// A preset file as last parsed; an empty name when it did not parse or names no preset.
struct KnownFile
{
    juce::File file;
    juce::String name;
    FileStamp stamp;
    std::uint64_t seenInListing = 0;
    // It could not be read: what it holds is unknown, and it is read again at the next listing.
    bool unread = false;
};

// File names looked up by the listing's own text, without a copy per entry.
struct NameHash
{
    using is_transparent = void;
    size_t operator() (std::string_view name) const noexcept { return std::hash<std::string_view> {}(name); }
};

struct KnownFolder
{
    std::unordered_map<std::string, KnownFile, NameHash, std::equal_to<>> files;
    std::uint64_t listings = 0;
    std::shared_ptr<const FolderReading> reading;
    // A listing cut short changed `files` without a reading of them: the next whole one makes one.
    bool readingBehind = false;
    // The log has said that the folder could not be listed to its end, since it last was.
    bool toldCutShort = false;
    // What the last listing cut short handed out: the reading then standing, with why it
    // stands. Handed out again while both are the same, so that readers see no change.
    std::shared_ptr<const FolderReading> standing, standingOn;
};

// How a listing of a folder ended.
enum class Listing
{
    whole,
    missing, // no such folder
    cutShort // it could not be read to its end
};

// Only "no such file" means the folder is not there; any other failure is a listing cut short.
[[nodiscard]] Listing failedListing (int code) noexcept
{
    return code == ENOENT || code == ENOTDIR ? Listing::missing : Listing::cutShort;
}

thread_local PresetFolderSnapshot* innermostSnapshot = nullptr;

std::mutex knownMutex;
std::unordered_map<std::string, KnownFolder> knownFolders;

// What a preset file's root names, when the file could be read whole.
struct NameRead
{
    juce::String name;
    bool read = true;
};

[[nodiscard]] NameRead presetNameIn (const juce::File& file, const FileStamp& stamp, bool quiet)
{
    parsedFiles.fetch_add (1, std::memory_order_relaxed);
    if (stamp.size > (std::int64_t) maximumPresetFileBytes)
    {
        juce::Logger::writeToLog ("Preset file skipped: " + file.getFullPathName() + " - file too large");
        return {};
    }

    // Only a file read whole that does not parse is skipped until it changes: one that could
    // not be read (out of file handles, no permission) is looked at again at the next listing.
    auto document = SafeXml::readFile (file, maximumPresetFileBytes);
    using State = SafeXml::FileDocument::State;
    if (document.state == State::notRead || document.state == State::missing)
    {
        if (! quiet)
            juce::Logger::writeToLog ("Preset file not read, looked at again at the next listing: " + file.getFullPathName() + " - "
                                      + document.error);
        return { {}, false };
    }
    if (document.state == State::damaged)
    {
        juce::Logger::writeToLog ("Preset file skipped: " + file.getFullPathName() + " - " + document.error);
        return {};
    }
    return { document.root->getStringAttribute ("name") };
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

// The reading of what `known` holds now, in file-name order.
std::shared_ptr<const FolderReading> readingOf (const KnownFolder& known, juce::Array<juce::File> subFolders)
{
    // Byte order is UTF-8's code point order.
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
    for (const auto& entry : known.files)
        if (entry.second.unread)
            reading->unread.add (entry.second.file);
    reading->subFolders = std::move (subFolders);
    return reading;
}

// The reading with one file's entry as it now stands, its place found in the order readingOf
// keeps rather than the whole folder sorted again: a save into a folder of a hundred thousand
// presets sorted them all.
std::shared_ptr<const FolderReading> withFileAs (const FolderReading& before, const juce::File& file, const std::string& fileName,
                                                 const juce::String& name)
{
    auto reading = std::make_shared<FolderReading>();
    reading->subFolders = before.subFolders;
    reading->unread = before.unread;
    reading->unread.removeAllInstancesOf (file);

    const auto& presets = before.presets;
    const auto place = std::lower_bound (presets.begin(), presets.end(), fileName, [] (const PresetFileEntry& entry, const std::string& key) {
        return entry.file.getFileName().toStdString() < key;
    });
    reading->presets.reserve (presets.size() + 1);
    for (auto entry = presets.begin();; ++entry)
    {
        if (entry == place && name.isNotEmpty())
            reading->presets.push_back ({ file, name });
        if (entry == presets.end())
            break;
        // Its earlier entry, wherever a name the order cannot place put it.
        if (entry->file != file)
            reading->presets.push_back (*entry);
    }
    return reading;
}

// Lists the folder again, parsing only the files that are new or may have changed since
// `known` was read: a file is taken as it was only when none of its stamps has moved and they
// were older than their file system's step when it was parsed, so that a change in place,
// or a file removed and made anew under its inode, shows whatever the file system's stamp step.
// A listing cut short leaves the reading as it was; `error` then says why.
Listing reread (const juce::File& folder, const std::string& path, std::int64_t readStart, KnownFolder& known, juce::String& error)
{
    DIR* const dir = ::opendir (path.c_str());
    if (dir == nullptr)
    {
        const auto code = errno;
        error = std::strerror (code);
        return failedListing (code);
    }

    const auto listing = ++known.listings;
    std::vector<std::string> subFolderNames;
    // Whether the folder holds the same preset files under the same names as before.
    bool same = known.reading != nullptr && ! known.readingBehind;
    size_t seen = 0;
    const int dirFd = ::dirfd (dir);
    const auto readEntry = currentReadEntryCall();
    // readdir(3) tells its end from its failure only by errno.
    const auto next = [&readEntry, dir]() -> const dirent* {
        errno = 0;
        return readEntry ? readEntry (dir) : ::readdir (dir);
    };
    int failure = 0;
    const auto cutShort = [&failure] (int code) {
        if (failure == 0)
            failure = code;
    };
    for (;;)
    {
        const auto* d = next();
        if (d == nullptr)
        {
            cutShort (errno);
            break;
        }
        const std::string_view name = d->d_name;
        if (name == "." || name == "..")
            continue;

        bool realFolder = d->d_type == DT_DIR;
        if (d->d_type == DT_UNKNOWN)
        {
            struct stat own {};
            if (::fstatat (dirFd, d->d_name, &own, AT_SYMLINK_NOFOLLOW) != 0 && errno != ENOENT)
                cutShort (errno);
            realFolder = S_ISDIR (own.st_mode);
        }
        // Sub-folders are real folders only: a link could lead anywhere.
        if (realFolder)
        {
            subFolderNames.emplace_back (name);
            continue;
        }
        if (! isPresetFileName (name))
            continue;

        // A link to a preset file counts as the file, as the framework's listing has it.
        struct stat target {};
        if (::fstatat (dirFd, d->d_name, &target, 0) != 0)
        {
            // Gone meanwhile, or a link leading nowhere, is no preset; anything else is unknown.
            if (errno != ENOENT && errno != ENOTDIR && errno != ELOOP)
                cutShort (errno);
            continue;
        }
        if (! S_ISREG (target.st_mode))
            continue;

        const auto stamp = stampOf (target, readStart);
        auto old = known.files.find (name);
        if (old == known.files.end())
        {
            same = false;
            const auto file = folder.getChildFile (juce::String::fromUTF8 (d->d_name));
            const auto read = presetNameIn (file, stamp, false);
            old = known.files.emplace (std::string (name), KnownFile { file, read.name, stamp, 0, ! read.read }).first;
        }
        else if (old->second.unread || ! stamp.unchangedSince (old->second.stamp))
        {
            const bool quiet = old->second.unread && sameStamps (stamp, old->second.stamp);
            auto read = presetNameIn (old->second.file, stamp, quiet);
            same = same && read.name == old->second.name && read.read != old->second.unread;
            old->second.name = std::move (read.name);
            old->second.unread = ! read.read;
        }
        old->second.stamp = stamp;
        old->second.seenInListing = listing;
        ++seen;
    }
    ::closedir (dir);

    if (failure != 0)
    {
        // The files not reached are still known: the next whole listing tells what went.
        error = std::strerror (failure);
        known.readingBehind = true;
        return Listing::cutShort;
    }

    if (seen != known.files.size())
    {
        same = false;
        std::erase_if (known.files, [listing] (const auto& entry) { return entry.second.seenInListing != listing; });
    }

    std::sort (subFolderNames.begin(), subFolderNames.end());
    same = same && (int) subFolderNames.size() == known.reading->subFolders.size();
    for (size_t i = 0; same && i < subFolderNames.size(); ++i)
        same = known.reading->subFolders.getReference ((int) i).getFileName() == juce::String::fromUTF8 (subFolderNames[i].c_str());

    if (same)
        return Listing::whole;

    juce::Array<juce::File> subFolders;
    for (const auto& name : subFolderNames)
        subFolders.add (folder.getChildFile (juce::String::fromUTF8 (name.c_str())));
    known.reading = readingOf (known, std::move (subFolders));
    known.readingBehind = false;
    return Listing::whole;
}

std::shared_ptr<const FolderReading> readFolderNow (const juce::File& folder, const std::string& path)
{
    static const auto nothing = std::make_shared<const FolderReading>();

    // Taken before listing, so that a change made while listing shows at the next reading.
    const auto readStart = now();
    auto listed = Listing::missing;
    juce::String error;
    struct stat own {};
    if (path.empty())
        listed = Listing::missing;
    else if (::stat (path.c_str(), &own) != 0)
    {
        const auto code = errno;
        error = std::strerror (code);
        listed = failedListing (code);
    }
    else if (! S_ISDIR (own.st_mode))
        listed = Listing::missing;

    const std::scoped_lock lock (knownMutex);
    auto& known = knownFolders[path];
    if (! path.empty() && S_ISDIR (own.st_mode))
        listed = reread (folder, path, readStart, known, error);

    switch (listed)
    {
        case Listing::whole:
            known.toldCutShort = false;
            return known.reading;
        case Listing::missing:
            knownFolders.erase (path);
            return nothing;
        case Listing::cutShort:
            break;
    }

    // A part of the folder is not what it holds: the last whole reading stands until a listing
    // reaches the end again, and says that it is not this one.
    if (! std::exchange (known.toldCutShort, true))
        juce::Logger::writeToLog ("Preset folder could not be read to its end, "
                                  + juce::String (known.reading != nullptr ? "the presets last read there are shown: "
                                                                           : "no presets are shown from it: ")
                                  + folder.getFullPathName() + " - " + error);
    const auto& base = known.reading != nullptr ? known.reading : nothing;
    const auto problem = "could not read the folder " + folder.getFullPathName() + ": " + error;
    if (known.standing == nullptr || known.standing->problem != problem || known.standingOn != base)
    {
        auto standing = std::make_shared<FolderReading> (*base);
        standing->problem = problem;
        known.standing = std::move (standing);
        known.standingOn = base;
    }
    return known.standing;
}
} // namespace

bool FileStamp::unchangedSince (const FileStamp& earlier) const noexcept
{
    return earlier.settled && sameStamps (*this, earlier);
}

FileStamp fileStampOf (const juce::File& file)
{
    const auto lookedAt = now();
    struct stat s {};
    if (file.getFullPathName().isEmpty() || ::stat (file.getFullPathName().toRawUTF8(), &s) != 0)
        return { false, 0, 0, 0, 0, 0, true };
    return stampOf (s, lookedAt);
}

void notePresetFileWritten (const juce::File& file, const juce::String& presetName)
{
    const auto path = file.getParentDirectory().getFullPathName().toStdString();
    const auto fileName = file.getFileName().toStdString();
    const auto writtenBy = now();
    struct stat written {};
    if (::lstat (file.getFullPathName().toRawUTF8(), &written) != 0 || ! S_ISREG (written.st_mode))
    {
        PresetFolderSnapshot::rereadInScope (path);
        return;
    }

    std::shared_ptr<const FolderReading> reading;
    {
        const std::scoped_lock lock (knownMutex);
        const auto known = knownFolders.find (path);
        if (known == knownFolders.end() || known->second.reading == nullptr)
        {
            PresetFolderSnapshot::rereadInScope (path);
            return;
        }
        // Its stamps are as fresh as they come: the next listing still parses it, as another
        // program may rewrite it within their step.
        auto& entry = known->second.files[fileName];
        const bool sameName = entry.name == presetName && ! entry.unread;
        entry = { file, presetName, stampOf (written, writtenBy), known->second.listings, false };
        // The folder's last listing with this file as written: a save does not list the folder again.
        if (! sameName)
            known->second.reading = withFileAs (*known->second.reading, file, fileName, presetName);
        reading = known->second.reading;
    }
    PresetFolderSnapshot::takeInScope (path, reading);
}

std::optional<juce::String> rememberedNameOf (const juce::File& file)
{
    const auto path = file.getParentDirectory().getFullPathName().toStdString();
    const auto fileName = file.getFileName().toStdString();
    const auto now = fileStampOf (file);
    const std::scoped_lock lock (knownMutex);
    const auto known = knownFolders.find (path);
    if (known == knownFolders.end())
        return std::nullopt;
    const auto entry = known->second.files.find (fileName);
    if (entry == known->second.files.end() || entry->second.unread || ! now.unchangedSince (entry->second.stamp))
        return std::nullopt;
    return entry->second.name;
}

void forgetPresetFile (const juce::File& file)
{
    const auto path = file.getParentDirectory().getFullPathName().toStdString();
    PresetFolderSnapshot::rereadInScope (path);
    const std::scoped_lock lock (knownMutex);
    const auto known = knownFolders.find (path);
    if (known == knownFolders.end())
        return;
    if (const auto entry = known->second.files.find (file.getFileName().toStdString()); entry != known->second.files.end())
        entry->second.stamp.settled = false;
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

void PresetFolderSnapshot::rereadInScope (const std::string& path)
{
    for (auto* snapshot = innermostSnapshot; snapshot != nullptr; snapshot = snapshot->outer)
        snapshot->readings->byPath.erase (path);
}

void PresetFolderSnapshot::takeInScope (const std::string& path, const std::shared_ptr<const FolderReading>& reading)
{
    for (auto* snapshot = innermostSnapshot; snapshot != nullptr; snapshot = snapshot->outer)
        if (const auto taken = snapshot->readings->byPath.find (path); taken != snapshot->readings->byPath.end())
            taken->second = reading;
}

std::shared_ptr<const FolderReading> readPresetFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName().toStdString();
    // An outer snapshot's reading holds for the inner ones too: the outer scope is one moment.
    for (auto* snapshot = innermostSnapshot; snapshot != nullptr; snapshot = snapshot->outer)
        if (const auto taken = snapshot->readings->byPath.find (path); taken != snapshot->readings->byPath.end())
            return taken->second;

    auto reading = readFolderNow (folder, path);
    for (auto* snapshot = innermostSnapshot; snapshot != nullptr; snapshot = snapshot->outer)
        snapshot->readings->byPath.emplace (path, reading);
    return reading;
}

bool isGone (const juce::File& file)
{
    const auto status = PathStatus::of (file);
    return ! status.isFile() && status.kind != PathStatus::Kind::unknown;
}

std::uint64_t presetFilesParsed() noexcept
{
    return parsedFiles.load (std::memory_order_relaxed);
}

void setReadEntryCallForTesting (ReadEntryCall call)
{
    const std::scoped_lock lock (readEntryCallMutex);
    readEntryCall = std::move (call);
}
} // namespace quillmarsh::presets
