#pragma once

#include "platform/LinkOpener.h"
#include "util/AtomicFile.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// One entry of the preset list: its name (the key of every lookup) and a "PRESET" tree
// holding its values and its "category".
struct Preset
{
    juce::String name;
    juce::ValueTree state;
};

// The rules by which the list is read, kept apart so that each can be checked by table.
namespace quillmarsh::presets
{
// Category of an entry: "User" when its state has none.
[[nodiscard]] juce::String categoryOf (const juce::ValueTree& state);

// Factory entries are those whose category is anything but exactly "User".
[[nodiscard]] bool isFactoryEntry (const juce::ValueTree& state);

// The order of the list after a factory load: "Default" first, then the others by their
// lower-case names, character by character.
[[nodiscard]] bool comesBeforeInFactoryOrder (const juce::String& a, const juce::String& b);

// The factory preset XML compiled into the plug-in, as text.
[[nodiscard]] juce::String compiledFactoryPresetXml();

// A preset name as a file name (without extension): path separators, the characters that
// file systems or shells treat specially, control characters and spaces become "_", and so
// does a leading "~" (which the framework would read as a home folder).
[[nodiscard]] juce::String fileNameFor (const juce::String& presetName);

// A category names one folder directly inside the user presets folder: it must be a single
// path component that cannot lead anywhere else.
[[nodiscard]] bool isUsableCategory (const juce::String& category);

// The extension of user preset files.
constexpr const char* presetFileExtension = ".qmp";

// A preset file holds one small element; a larger file is not one of ours.
constexpr size_t maximumPresetFileBytes = 256 * 1024;

// The file name tried for the n-th preset (n from 1) whose names map to the same base name,
// shortened where needed so that with the extension it is a file name the system accepts.
[[nodiscard]] juce::String numberedFileName (const juce::String& baseName, int n);

// The longest preset name, in characters, that the library saves.
constexpr int maximumNameLength = 1000;

// Why a user preset cannot be saved under that name, as the user is told; empty when it can.
[[nodiscard]] juce::String problemWithName (const juce::String& name);

// Why the library's last save did not write its file, for what the user is told.
enum class SaveProblem
{
    none,
    diskFull,    // the disk (or the user's quota) is full: the old file is kept
    busy,        // another program kept the preset library locked for the whole wait
    readOnly,    // the file is marked read-only: it is kept, not overwritten
    other
};

// What a failed whole-file write means for the save that made it.
[[nodiscard]] constexpr SaveProblem saveProblemFor (AtomicFile::Problem problem) noexcept
{
    switch (problem)
    {
        case AtomicFile::Problem::none: return SaveProblem::none;
        case AtomicFile::Problem::diskFull: return SaveProblem::diskFull;
        case AtomicFile::Problem::readOnly: return SaveProblem::readOnly;
        case AtomicFile::Problem::other: break;
    }
    return SaveProblem::other;
}

// What a delete of a preset's files came to: the files it removed and, when a place that may
// store the name could not be looked at or a file storing it could not be removed, why, naming
// it. A delete stops at its first problem, so the name may then still be stored.
struct PresetFileDeletion
{
    juce::Array<juce::File> removed;
    juce::String problem;
    SaveProblem kind = SaveProblem::none; // busy when another program kept the library locked

    [[nodiscard]] bool complete() const noexcept { return problem.isEmpty(); }
};

// What a factory export wrote: how many of the factory presets, and, when not all, why not.
struct FactoryExport
{
    int written = 0;
    int total = 0;
    SaveProblem problem = SaveProblem::none; // a full disk when any write met one

    [[nodiscard]] bool complete() const noexcept { return total > 0 && written == total; }
};
} // namespace quillmarsh::presets

// The process-wide preset library, shared by every plug-in instance in the host: the
// factory presets compiled into the plug-in, the user's presets with their list file and
// preset files, and the favourites. It hands out copies of stored trees and never applies a
// preset to a processor itself. The A/B comparison slots belong to each processor
// (ABSlotStore), so that instances never see each other's slots.
class PresetManager
{
public:
    // Guards the list and the change callbacks; callers never hold it when they call into
    // the library.
    static inline std::mutex presetMutex;

    // Created by the first caller, on whatever thread, and kept until the process ends.
    [[nodiscard]] static PresetManager& getInstance();

    // Deep copy of the first entry of exactly that name; false (tree untouched) when none.
    bool loadPreset (const juce::String& name, juce::ValueTree& state);

    // Deep copies of the first entry of each of the names, read in one pass over the list;
    // a name without an entry is left out.
    [[nodiscard]] std::map<juce::String, juce::ValueTree> copyPresets (const juce::StringArray& names) const;

    // As loadPreset, but entries of category "User" are passed over.
    bool loadFactoryPreset (const juce::String& name, juce::ValueTree& state);

    // Removes every entry of that name and rewrites the preset list file; true only when an
    // entry was removed, from the list held here or from the file as it stood, and the file
    // was written.
    bool deletePreset (const juce::String& name);

    // "Default" first, then every other name sorted without regard to case.
    [[nodiscard]] juce::StringArray getPresetNames() const;

    // Names of the factory entries in list order: the host's program list.
    [[nodiscard]] juce::StringArray getFactoryPresetNames() const;

    // Names of every entry, factory and user, in list order, without copying a tree.
    [[nodiscard]] juce::StringArray getEntryNames() const;

    // Replaces the factory entries by a fresh load of the compiled-in resource.
    void reloadFactoryPresets();

    // Runs the change callbacks, outside the lock so that they may call the library.
    void notifyPresetChanged();

    // Adds a callback that notifyPresetChanged runs.
    void addChangeListener (std::function<void()> callback);

    //==============================================================================
    // The preset list file ("presets.xml"), which keeps the whole list across restarts.

    // The list file, its folder created when missing.
    [[nodiscard]] juce::File getPresetFile() const;

    // Stores the preset's values under that name (replacing the first entry of that name, in
    // its place) and rewrites the list file; true only when the file was written.
    bool savePreset (const juce::String& name, const juce::ValueTree& state);

    //==============================================================================
    // User preset files (".qmp"), one per preset, optionally in category folders. None of
    // these touches the in-memory list. They run on the message thread.

    // The user presets folder, created when missing.
    [[nodiscard]] juce::File getUserPresetsDirectory() const;

    // True when the folder exists or could be made; logs a failure, and says why in `problem`
    // when given.
    [[nodiscard]] bool ensureDirectoryExists (const juce::File& folder, juce::String* problem = nullptr) const;

    [[nodiscard]] juce::String sanitizeFileName (const juce::String& name) const;

    // The file of the preset stored under exactly that name in the category's folder (the
    // top folder when the category is empty); when there is none, a free file name for it,
    // so that names mapping to the same file name never share a file. An invalid file when
    // the category is not usable or the path would leave the user presets folder.
    [[nodiscard]] juce::File getPresetFile (const juce::String& name, const juce::String& category) const;

    // The category's folder (the user presets folder for an empty category); an invalid file
    // when the category is not one real folder directly inside the user presets folder.
    // `problem`, when given, is set when the folder could not be looked at (naming it).
    [[nodiscard]] juce::File presetFolderFor (const juce::String& category, juce::String* problem = nullptr) const;

    // Writes the preset's file (name, category, version, creation time, then the state's
    // values); true only when the file was written whole.
    bool savePresetToFile (const juce::String& name, const juce::ValueTree& state, const juce::String& category);

    // Names stored in the folder's preset files, those of its sub-folders after its own when
    // recursive. Files that cannot be read as presets are skipped.
    [[nodiscard]] juce::StringArray scanPresetFiles (const juce::File& folder, bool recursive) const;

    // Names of every preset file, then the in-memory user presets not already named.
    [[nodiscard]] juce::StringArray getUserPresetNames() const;

    // The category folders directly inside the user presets folder.
    [[nodiscard]] juce::StringArray getPresetCategories() const;

    // Names of the preset files of one category folder (the top folder for an empty one).
    [[nodiscard]] juce::StringArray getPresetsInCategoryFileBased (const juce::String& category) const;

    // Deletes the files of the category's folder (the top folder for an empty one) that store
    // exactly that name, each confirmed under the library's lock and tried once; true when one
    // was deleted. When a file of the name may be left there (the folder or a file in it could
    // not be looked at, a file could not be deleted, the library stayed busy) the last problem
    // and its cause say why.
    bool deletePresetFile (const juce::String& name, const juce::String& category);

    // The same in every category folder, in getPresetCategories' order, each with the folders
    // below it that the listing reads, then in the top folder, stopping at the first place where
    // a file of the name may be left. A file that could not be read stops it only when its file
    // name may be one of this name's.
    [[nodiscard]] quillmarsh::presets::PresetFileDeletion deleteEveryPresetFile (const juce::String& name);

    // The file that loading that name reads: the first file storing exactly that name in the
    // category folders (in getPresetCategories' order), then in the user presets folder itself;
    // an invalid file when there is none.
    [[nodiscard]] juce::File findUserPresetFile (const juce::String& name) const;

    // The same lookup for every name at once, from one reading of the folders: each name that
    // some file stores, with the file that loading it reads.
    [[nodiscard]] std::unordered_map<juce::String, juce::File> userPresetFilesByName() const;

    // Reads a preset file's values (its root attributes as text, without the name, category,
    // version and dates) into a fresh "CORE_PARAMETERS" tree; false, with a log line, when
    // the file is missing or is not a readable preset file.
    [[nodiscard]] static bool loadPresetFromFile (const juce::File& file, juce::ValueTree& values);

    // The same for the user preset stored under exactly that name: read from `remembered` when
    // it still stores that name, else from the file that stores it now; false when the file
    // could not be read or no file stores the name.
    [[nodiscard]] bool loadUserPresetFile (const juce::String& name, const juce::File& remembered, juce::ValueTree& values) const;

    // Writes the compiled-in factory presets as preset files into the factory export
    // folder; true only when every one was written.
    bool restoreFactoryPresets();

    // The same, telling how many were written and why the others were not.
    [[nodiscard]] quillmarsh::presets::FactoryExport exportFactoryPresets();

    // Shows the user presets folder in the system's file browser; false when no file browser
    // could be started for it.
    [[nodiscard]] bool openPresetsFolder();

    // The same, then tells whenEnded on the message thread whether the file browser's opener
    // ended well (false too when it could not start). The answer comes only while the watch lives.
    [[nodiscard]] std::unique_ptr<quillmarsh::LinkOpener::Watch> openPresetsFolder (std::function<void (bool opened)> whenEnded);

    // Why the last savePreset, deletePreset or savePresetToFile of this process did not write
    // its file; none after one that did.
    [[nodiscard]] quillmarsh::presets::SaveProblem lastSaveProblem() const noexcept { return lastProblem.load(); }

    // The cause of that problem as the user is told it, naming the file or folder, where one
    // is known beyond its kind; empty otherwise.
    [[nodiscard]] juce::String lastProblemCause() const;

    // Favourite preset names, read once at construction and read without the lock afterwards:
    // the favourites file's lines that are not empty, each name once, in the file's order.
    juce::StringArray favorites;

    // The favourites that name an entry of the list or one of the given presets (the user
    // preset files), in the favourites' order: those the preset dropdown can offer.
    [[nodiscard]] juce::StringArray favoritesAmong (const juce::StringArray& presetNames) const;

protected:
    // A library over the given factory preset XML text; getInstance passes the compiled-in
    // resource, tests their own text.
    explicit PresetManager (juce::String factoryPresetXmlText);
    ~PresetManager() = default;

    // Factory loading: the resource, or the built-in table when the resource fails. These
    // run during construction or under presetMutex and never take it themselves.
    void loadFactoryPresets();
    bool loadFactoryPresetsFromXML();
    void createFactoryPreset (const juce::String& name, const juce::String& category,
                              float threshold, float range, float attack, float hold, float release,
                              float curve, float knee, float hysteresis, float accent, float actGain,
                              float detect, bool reverse);

    // The preset list file and the favourites file (PresetManagerListFile.cpp). The merge and
    // the favourites run during construction; savePresetsToFile runs under presetMutex.
    void mergePresetListFile();
    void readFavorites();

    // Writes the change just made to the list held here under changedName into the list file
    // as it stands on disk, and makes the list held here follow the file written; true when
    // the file was written. When it was not, undoChange takes the change back and the list
    // held here follows the file as it was read: a change reported as failed is never written
    // by a later save. fileHeldName, when given, tells whether the file as read held an entry
    // of that name (another process may have saved one that this list never held).
    bool savePresetsToFile (const juce::String& changedName, const std::function<void()>& undoChange, bool* fileHeldName = nullptr);

    // The read, change and write of savePresetsToFile under the lock; listRead is the list
    // file as read, when it could be read. A list file that could not be read at all fails the
    // save and stays as it is.
    bool writeListFile (const juce::String& changedName, std::unique_ptr<juce::XmlElement>& listRead);

    // Appends the list's entries whose names the library does not hold; runs during construction.
    void mergeListEntries (const juce::ValueTree& list);

    // Moves a list file that was read whole but does not parse out of the way, so that a write
    // never replaces presets this program could not read; false when it could not be moved.
    bool keepUnreadableListFileAside (const juce::File& listFile);

    // The list file's elements as read, with the entries of the changed name replaced or
    // removed; dropsEntryRead is set when that removes an entry unlike the one the user saw.
    [[nodiscard]] std::unique_ptr<juce::XmlElement> withChangeMadeHere (const juce::XmlElement& onDisk, const juce::String& changedName,
                                                                      bool& dropsEntryRead) const;

    // The list held here as the list file's document.
    [[nodiscard]] std::unique_ptr<juce::XmlElement> wholeListXml() const;

    // Makes the list held here that of the list file: the factory entries stay (but for the
    // changed name), every other name takes the file's entry, or goes when it has none.
    void followList (const juce::XmlElement& list, const juce::String& changedName);

    // Keeps a copy of the list file (at most a few) before a save removes entries it had read;
    // false, with why, when none could be kept.
    [[nodiscard]] bool keepCopyBeforeOverwriting (const juce::File& listFile, juce::String& why) const;

    void setLastProblem (quillmarsh::presets::SaveProblem problem, const juce::String& cause = {});

    // The delete in one category folder (the top folder for an empty one), added to `outcome`,
    // and with belowToo in the folders below it that the listing reads (PresetManagerUserFiles.cpp).
    void deleteFilesIn (const juce::String& category, const juce::String& name, quillmarsh::presets::PresetFileDeletion& outcome,
                        bool belowToo = false);

    // The same in the folder, and, unless depth is negative, in the folders below it as far as the
    // listing reads (the folder being that deep below the user presets folder).
    void deleteFilesInFolder (const juce::File& folder, const juce::String& name, quillmarsh::presets::PresetFileDeletion& outcome,
                              int depth);

    // What removing one file of a folder's listing came to.
    enum class Removed
    {
        yes,
        no,        // gone already
        otherName, // it stores another name now
        failed     // the outcome says why
    };

    // Removes the file when, read now, it stores exactly that name.
    [[nodiscard]] Removed removeIfStoring (const juce::File& file, const juce::String& name, quillmarsh::presets::PresetFileDeletion& outcome);

    static void failDeletion (quillmarsh::presets::PresetFileDeletion& outcome, const juce::String& problem,
                              quillmarsh::presets::SaveProblem kind = quillmarsh::presets::SaveProblem::other);

    std::vector<Preset> presets;
    std::vector<std::function<void()>> changeListeners;

private:
    const juce::String factoryPresetXml;

    std::atomic<quillmarsh::presets::SaveProblem> lastProblem { quillmarsh::presets::SaveProblem::none };
    mutable std::mutex causeMutex;
    juce::String lastCause;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
