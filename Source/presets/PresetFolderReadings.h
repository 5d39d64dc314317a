#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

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
};

// The folder as it stands on disk, read through a process-wide memory of earlier readings, so
// that a library of a hundred thousand preset files is not parsed again at every action: a
// folder whose time stamps have not moved is not listed again, and one that has is listed
// again with only its new or changed files parsed. A folder or file changed so lately that a
// further change might not move its time stamp is looked at again at the next reading. Any
// thread; the reading handed out is never changed afterwards, and a folder read again whose
// files and names are as they were hands out the same reading as before.
[[nodiscard]] std::shared_ptr<const FolderReading> readPresetFolder (const juce::File& folder);

// Tells the memory what a save of this process has just written, so that the file need not be
// read again to learn the name in it. Any thread.
void notePresetFileWritten (const juce::File& file, const juce::String& presetName);

// While one lives, each folder is read at most once on this thread: the readings made in its
// scope show the library as it stood at one moment, and a folder that has just changed is not
// listed again by every caller in turn.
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
    struct Readings;
    std::unique_ptr<Readings> readings;
};

// How many preset files have been parsed to learn their names since the process started.
[[nodiscard]] std::uint64_t presetFilesParsed() noexcept;
} // namespace quillmarsh::presets
