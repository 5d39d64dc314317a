#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <dirent.h>

namespace quillmarsh::presets
{
// One preset file that could be read: the file and the name stored in it.
struct PresetFileEntry
{
    juce::File file;
    juce::String name;
};

// What one folder of the user preset library holds.
struct FolderReading
{
    // The readable ".qmp" files directly in the folder whose root names a preset, in file-name order.
    std::vector<PresetFileEntry> presets;
    // The direct sub-folders that are real folders (not links), in name order.
    juce::Array<juce::File> subFolders;
    // The ".qmp" files that could not be read: any of them may store any name.
    juce::Array<juce::File> unread;
    // Why the folder could not be listed to its end this time, naming it; empty when it was.
    // The rest of the reading is then the last whole one, which may miss what is there now.
    juce::String problem;
};

// How long after a change a file's time stamps are trusted to move at the next change: a
// stamp in whole seconds may come from a file system whose stamps step by one or two seconds
// (FAT's two, ext4 with small inodes, HFS+, some network file systems); any other steps by a
// clock tick, well within the shorter time.
constexpr std::int64_t coarsestTimeStampStepNanoseconds = 2'000'000'000;
constexpr std::int64_t fineTimeStampSettleNanoseconds = 250'000'000;

// How a file stood when it was looked at: a file replaced whole is a new file (another inode),
// and a change in place moves its size or its time stamps, unless it comes within the
// coarsest time-stamp step of the change before.
struct FileStamp
{
    bool exists = false;
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0, modified = 0, changed = 0;
    // Its change time, which the kernel sets from its own clock whatever dates the file is
    // given, was older than its file system's step when it was looked at, so that any later
    // change moves it.
    bool settled = false;

    // Whether the file cannot have changed since `earlier` was taken.
    [[nodiscard]] bool unchangedSince (const FileStamp& earlier) const noexcept;
};

// The file's stamps as they stand now (following a link, as a read does).
[[nodiscard]] FileStamp fileStampOf (const juce::File& file);

// The folder as it stands on disk, read through a process-wide memory of earlier readings, so
// that a library of a hundred thousand preset files is not parsed again at every action: each
// reading lists the folder and looks at each file's stamps, and parses again only the files
// that are new, have changed, or had changed within their file system's time-stamp step when
// they were parsed. A file that could not be read is looked at again at the next reading. A
// folder that could not be listed to its end (a read error, out of file handles) is never
// shown as what it holds: the last whole reading stands (nothing when there was none), the log
// says so once, and the next reading lists it again. Any thread; the reading handed out is
// never changed afterwards, and a folder read again whose files and names are as they were
// hands out the same reading as before.
[[nodiscard]] std::shared_ptr<const FolderReading> readPresetFolder (const juce::File& folder);

// Tells the memory what a save of this process has just written, so that the file need not be
// read again to learn the name in it, nor the folder listed again to show it. Any thread.
void notePresetFileWritten (const juce::File& file, const juce::String& presetName);

// The name the memory holds for the file (empty for a file that names no preset), when the file
// cannot have changed since it was parsed; nothing when it may have, or was never read whole.
// Any thread.
[[nodiscard]] std::optional<juce::String> rememberedNameOf (const juce::File& file);

// Tells the memory that the file no longer stores the name it was read with: the next reading
// parses it again, whatever its stamps say. Any thread.
void forgetPresetFile (const juce::File& file);

// While one lives, each folder is read at most once on this thread: the readings made in its
// scope show the library as it stood at one moment, and a folder that has just changed is not
// listed again by every caller in turn. A file this thread notes meanwhile shows in its
// folder's reading at once; one it forgets has its folder read again.
class PresetFolderSnapshot
{
public:
    PresetFolderSnapshot();
    ~PresetFolderSnapshot();
    PresetFolderSnapshot (const PresetFolderSnapshot&) = delete;
    PresetFolderSnapshot& operator= (const PresetFolderSnapshot&) = delete;

private:
    PresetFolderSnapshot* const outer;

    friend std::shared_ptr<const FolderReading> readPresetFolder (const juce::File&);
    friend void notePresetFileWritten (const juce::File&, const juce::String&);
    friend void forgetPresetFile (const juce::File&);
    // The folder is read again by the next reading in the scope of any of this thread's snapshots.
    static void rereadInScope (const std::string& path);
    // The folder's reading in the scope of this thread's snapshots that have read it is this one.
    static void takeInScope (const std::string& path, const std::shared_ptr<const FolderReading>& reading);
    struct Readings;
    std::unique_ptr<Readings> readings;
};

// Whether a preset file the memory holds is no longer there to read: missing, or something else
// in its place. A file that could not be looked at may well be there.
[[nodiscard]] bool isGone (const juce::File& file);

// How many preset files have been parsed to learn their names since the process started.
[[nodiscard]] std::uint64_t presetFilesParsed() noexcept;

// The call that reads a folder's next entry (as readdir(3): nothing with errno 0 at the end,
// nothing with errno set when the read failed). Tests install one that fails part-way, as a
// failing disk or a network folder does; an empty one restores readdir(3).
using ReadEntryCall = std::function<dirent* (DIR*)>;
void setReadEntryCallForTesting (ReadEntryCall call);
} // namespace quillmarsh::presets
