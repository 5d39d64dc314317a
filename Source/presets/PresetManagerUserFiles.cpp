// User preset files: one ".qmp" file per preset in the user presets folder or one of its
// category folders, the factory export and revealing the folder.

#include "presets/PresetManager.h"

#include "presets/PresetFolderReadings.h"

#include "platform/LinkOpener.h"
#include "platform/UserFolders.h"
#include "util/AtomicFile.h"
#include "util/LogLine.h"
#include "util/PathStatus.h"
#include "util/ProcessLock.h"
#include "util/SafeXml.h"

#include <cstring>
#include <memory>
#include <unordered_set>
#include <exception>
#include <vector>

namespace quillmarsh::presets
{
namespace
{
constexpr const char* replacedCharacters = "/\\:*?\"<>|";

[[nodiscard]] bool isControlCharacter (juce::juce_wchar c) noexcept
{
    return c < 0x20 || c == 0x7F;
}
} // namespace

juce::String fileNameFor (const juce::String& presetName)
{
    juce::String result;
    result.preallocateBytes (presetName.getNumBytesAsUTF8());

    for (auto p = presetName.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const bool replaced = c == ' ' || isControlCharacter (c) || juce::String (replacedCharacters).containsChar (c)
                              || (c == '~' && result.isEmpty());
        result += replaced ? juce::juce_wchar ('_') : c;
    }

    return result;
}

bool isUsableCategory (const juce::String& category)
{
    if (category.isEmpty() || category == "." || category == ".." || category.startsWithChar ('~'))
        return false;

    for (auto p = category.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c == '/' || c == '\\' || isControlCharacter (c))
            return false;
    }

    return true;
}

juce::String numberedFileName (const juce::String& baseName, int n)
{
    // A long name is cut so that the number and the extension still fit; the full name stays
    // inside the file, where every lookup reads it.
    const auto number = n <= 1 ? juce::String() : "_" + juce::String (n);
    const auto room = AtomicFile::maximumFileNameBytes - (int) number.getNumBytesAsUTF8()
                      - (int) juce::String (presetFileExtension).getNumBytesAsUTF8();
    return AtomicFile::leadingUtf8Bytes (baseName, room) + number;
}

juce::String problemWithName (const juce::String& name)
{
    if (name.isEmpty())
        return "Preset name cannot be empty.";
    if (name.length() > maximumNameLength)
        return "Preset name is too long. Please use at most " + juce::String (maximumNameLength) + " characters.";
    return {};
}
} // namespace quillmarsh::presets

using namespace quillmarsh;
using namespace quillmarsh::presets;
using quillmarsh::presets::SaveProblem;

namespace
{
constexpr const char* presetExtension = presetFileExtension;
constexpr const char* presetType = "PRESET";
constexpr const char* userCategory = "User";
constexpr const char* factoryCategory = "Factory";
constexpr const char* fileVersion = "1.0";
constexpr const char* nameProperty = "name";
constexpr const char* categoryProperty = "category";
constexpr const char* valuesType = "CORE_PARAMETERS";

// Root attributes of a preset file that describe the file rather than hold values.
[[nodiscard]] bool isMetadataAttribute (const juce::String& attribute)
{
    return attribute == nameProperty || attribute == categoryProperty || attribute == "version"
           || attribute == "created" || attribute == "modified";
}

// Beyond any real folder tree; guards against folder loops the file system allows.
constexpr int maximumCategoryDepth = 16;

// Enough for every name that could share a base file name in practice.
constexpr int maximumNumberedFiles = 10000;

using quillmarsh::logging::log;

// The direct sub-folders that are real folders (not links), in name order.
juce::Array<juce::File> subFoldersOf (const juce::File& folder)
{
    return readPresetFolder (folder)->subFolders;
}

void scanInto (juce::StringArray& names, const juce::File& folder, bool recursive, int depth)
{
    const auto reading = readPresetFolder (folder);
    for (const auto& entry : reading->presets)
        names.add (entry.name);

    if (recursive && depth < maximumCategoryDepth)
        for (const auto& sub : reading->subFolders)
            scanInto (names, sub, true, depth + 1);
}

// Whether a preset file may store the name, by its file name: a save names a preset's file
// after the preset (numbered when names share a file name), so such a file name tells which
// names its file may store; a file name no save gives (a person's own) tells nothing.
bool mayStoreName (const juce::File& file, const juce::String& name)
{
    const auto fileName = file.getFileName();
    if (! fileName.endsWith (presetExtension))
        return true;
    const auto stem = fileName.dropLastCharacters ((int) std::strlen (presetExtension));
    if (fileNameFor (stem) != stem)
        return true;

    const auto base = fileNameFor (name);
    if (stem == numberedFileName (base, 1))
        return true;
    const auto number = stem.fromLastOccurrenceOf ("_", false, false);
    if (number.isEmpty() || number.length() > 5 || ! number.containsOnly ("0123456789"))
        return false;
    const auto n = number.getIntValue();
    return n >= 2 && n <= maximumNumberedFiles && stem == numberedFileName (base, n);
}

// The file in the folder that stores exactly this name, or none.
juce::File storedFileIn (const juce::File& folder, const juce::String& name)
{
    const auto reading = readPresetFolder (folder);
    for (const auto& entry : reading->presets)
        if (entry.name == name)
            return entry.file;
    return {};
}

// The file for a preset in the folder: the file that stores exactly this name, or the first
// free numbered file name, so that a file holding another preset is never taken over.
juce::File fileForPresetIn (const juce::File& folder, const juce::String& name)
{
    if (auto stored = storedFileIn (folder, name); stored != juce::File())
        return stored;

    // A name that could not be looked at may hold another preset: no file rather than that one.
    const auto base = fileNameFor (name);
    for (int n = 1; n <= maximumNumberedFiles; ++n)
    {
        const auto candidate = folder.getChildFile (numberedFileName (base, n) + presetExtension);
        if (const auto status = PathStatus::ofLinkItself (candidate); status.isMissing())
            return candidate;
        else if (status.kind == PathStatus::Kind::unknown)
        {
            log ("No preset file chosen: " + status.problem (candidate));
            return {};
        }
    }

    return {};
}

// Whether a file a save may take stores this name; a file that could not be read may, so the
// save stops there rather than take another file for the name.
enum class NameCheck
{
    stores,
    other,
    notRead
};

NameCheck checkNameIn (const juce::File& file, const juce::String& name, juce::String& why)
{
    const auto document = SafeXml::readFile (file, maximumPresetFileBytes);
    if (document.state == SafeXml::FileDocument::State::notRead)
    {
        why = file.getFullPathName() + " could not be read - " + document.error;
        log ("Preset not saved: " + why);
        return NameCheck::notRead;
    }
    return document.root != nullptr && document.root->getStringAttribute (nameProperty) == name ? NameCheck::stores
                                                                                                 : NameCheck::other;
}

// What a save reads of its folder before it takes the lock: reading every preset file takes
// seconds in a large library, and no other process's save may wait for that.
struct FolderIndex
{
    juce::File stored;                   // the file that stored the name when the folder was read
    juce::Array<juce::File> temporaries; // temporary preset files found then
};

FolderIndex indexFolderFor (const juce::File& folder, const juce::String& name)
{
    FolderIndex index;
    index.stored = storedFileIn (folder, name);
    index.temporaries = AtomicFile::temporariesIn (folder, [] (const juce::String& fileName) {
        return AtomicFile::isTemporaryFileNameFor (fileName, presetExtension);
    });
    return index;
}

// Where a save writes: the file that stores exactly this name, or a free numbered file name
// that this call has created, so that another process saving at the same moment takes the
// next one rather than the same.
struct SaveTarget
{
    juce::File file;
    bool claimed = false;
};

// Only the files this name's file names can have are read here, so that the time spent under
// the lock does not grow with the library. `underLock`: no other save is running, so an empty
// numbered file was claimed by a save that was killed, and is taken again. No file, with why,
// when none could be had.
SaveTarget claimFileForPresetIn (const juce::File& folder, const juce::String& name, const FolderIndex& index, bool underLock,
                                 juce::String& why)
{
    if (index.stored != juce::File())
    {
        const auto check = checkNameIn (index.stored, name, why);
        if (check != NameCheck::other)
            return { check == NameCheck::stores ? index.stored : juce::File(), false };
    }

    const auto base = fileNameFor (name);
    for (int n = 1; n <= maximumNumberedFiles; ++n)
    {
        const auto candidate = folder.getChildFile (numberedFileName (base, n) + presetExtension);
        // Only "no such file" lets the name be claimed; a look that failed stops the save.
        const auto status = PathStatus::ofLinkItself (candidate);
        if (status.kind == PathStatus::Kind::unknown)
        {
            why = status.problem (candidate);
            log ("Preset not saved: " + why);
            return {};
        }
        if (! status.isMissing())
        {
            // Another process may have saved this name since the folder was read. A file known
            // unchanged since it was read to hold another name is not read again, so that a
            // save among many files of one file name does not read them all.
            const auto remembered = rememberedNameOf (candidate);
            const auto check = remembered.has_value() && *remembered != name ? NameCheck::other : checkNameIn (candidate, name, why);
            if (check != NameCheck::other)
                return { check == NameCheck::stores ? candidate : juce::File(), false };
            if (const auto now = underLock ? PathStatus::ofLinkItself (candidate) : PathStatus(); now.isFile() && now.size == 0)
                return { candidate, true };
            continue;
        }

        juce::String error;
        switch (AtomicFile::createNew (candidate, error))
        {
            case AtomicFile::Claim::created: return { candidate, true };
            case AtomicFile::Claim::alreadyExists: continue;
            case AtomicFile::Claim::failed:
                why = "could not create " + candidate.getFullPathName() + ": " + error;
                log ("Failed to create preset file: " + candidate.getFullPathName() + " - " + error);
                return {};
        }
    }

    why = "every file name for the preset in " + folder.getFullPathName() + " is taken";
    return {};
}

// Removes the temporary files of preset writes that were killed; another process's live
// temporary stays, whatever lock this process holds.
void removeStaleTemporaries (const juce::Array<juce::File>& temporaries)
{
    for (const auto& file : AtomicFile::removeEnded (temporaries))
        log ("Removed a preset file's temporary left by a save that was interrupted: " + file.getFullPathName());
}

// Writes the tree as a preset file, whole or not at all; `why`, when given, says why not.
AtomicFile::Problem writePresetFile (const juce::ValueTree& tree, const juce::File& target, juce::String* why = nullptr)
{
    const auto xml = tree.createXml();
    juce::String error = "no XML";
    const auto problem = xml != nullptr ? AtomicFile::write (target, xml->toString(), error) : AtomicFile::Problem::other;
    if (problem != AtomicFile::Problem::none)
    {
        log ("Failed to write preset file: " + target.getFullPathName());
        log ("Preset file kept as it was: " + error);
        if (why != nullptr)
            *why = "could not write " + target.getFullPathName() + ": " + error;
    }
    return problem;
}

// What reading a preset file's values came to.
enum class StoredValues
{
    read,
    otherName, // the file is a preset, but not of the name asked for
    failed
};

// Reads a preset file's values (its root attributes as text, without the metadata) into a
// fresh tree; with `storedName`, only when the file stores exactly that name, as read in the
// same pass, so that no other preset's values are taken under it.
StoredValues readPresetValues (const juce::File& file, const juce::String* storedName, juce::ValueTree& values)
{
    try
    {
        if (const auto status = PathStatus::of (file); status.kind == PathStatus::Kind::unknown)
        {
            log ("Preset file could not be read: " + status.problem (file));
            return StoredValues::failed;
        }
        else if (status.isMissing() || status.isFolder())
        {
            log ("Preset file does not exist: " + file.getFullPathName());
            return StoredValues::failed;
        }

        // The same guarded reader as every other preset file the library reads.
        juce::String error;
        const auto xml = SafeXml::parseFile (file, error, maximumPresetFileBytes);
        if (xml == nullptr)
        {
            log ("Failed to parse preset file: " + file.getFullPathName());
            return StoredValues::failed;
        }

        if (! juce::ValueTree::fromXml (*xml).isValid())
        {
            log ("Invalid preset data in file: " + file.getFullPathName());
            return StoredValues::failed;
        }

        if (storedName != nullptr && xml->getStringAttribute (nameProperty) != *storedName)
        {
            log ("Preset file no longer stores '" + *storedName + "': " + file.getFullPathName());
            return StoredValues::otherName;
        }

        // Straight from the attributes, so every value stays the text the file holds.
        juce::ValueTree read (valuesType);
        for (int i = 0; i < xml->getNumAttributes(); ++i)
        {
            const auto attribute = xml->getAttributeName (i);
            if (! isMetadataAttribute (attribute))
                read.setProperty (attribute, xml->getAttributeValue (i), nullptr);
        }

        values = read;
        log ("Preset loaded from file: " + file.getFullPathName());
        return StoredValues::read;
    }
    catch (const std::exception& e)
    {
        log ("Exception in loadPresetFromFile: " + juce::String (e.what()));
    }

    return StoredValues::failed;
}
} // namespace

juce::File PresetManager::getUserPresetsDirectory() const
{
    const auto folder = UserFolders::userPresetsFolder();
    [[maybe_unused]] const bool exists = ensureDirectoryExists (folder);
    return folder;
}

bool PresetManager::ensureDirectoryExists (const juce::File& folder, juce::String* problem) const
{
    if (PathStatus::of (folder).isFolder())
        return true;

    if (const auto created = AtomicFile::createFolder (folder); created.failed())
    {
        log ("Failed to create directory: " + folder.getFullPathName() + " - " + created.getErrorMessage());
        if (problem != nullptr)
            *problem = "could not create the folder " + folder.getFullPathName() + ": " + created.getErrorMessage();
        return false;
    }

    return true;
}

juce::String PresetManager::sanitizeFileName (const juce::String& name) const
{
    return fileNameFor (name);
}

juce::File PresetManager::presetFolderFor (const juce::String& category, juce::String* problem) const
{
    const auto root = getUserPresetsDirectory();

    if (category.isEmpty())
        return root;

    // A category folder that is a link could lead anywhere, and one that could not be looked at may be one.
    const auto folder = root.getChildFile (category);
    const auto status = PathStatus::ofLinkItself (folder);
    if (problem != nullptr)
        *problem = status.problem (folder);
    if (! isUsableCategory (category) || ! (status.isFolder() || status.isMissing()) || folder.getParentDirectory() != root)
        return {};

    return folder;
}

juce::File PresetManager::getPresetFile (const juce::String& name, const juce::String& category) const
{
    const auto folder = presetFolderFor (category);
    if (folder == juce::File())
        return {};

    // Whatever the name, the file stays inside that folder.
    const auto file = fileForPresetIn (folder, name);
    if (file.getParentDirectory() != folder)
        return {};

    return file;
}

bool PresetManager::savePresetToFile (const juce::String& name, const juce::ValueTree& state, const juce::String& category)
{
    setLastProblem (SaveProblem::other);
    // Every failure names its cause, as the user is told it.
    const auto failed = [this] (const juce::String& cause) {
        setLastProblem (SaveProblem::other, cause);
        return false;
    };
    try
    {
        if (const auto problem = problemWithName (name); problem.isNotEmpty())
        {
            log ("Preset not saved: " + problem);
            return failed (problem.upToLastOccurrenceOf (".", false, false));
        }

        if (category.isNotEmpty())
        {
            if (! isUsableCategory (category))
            {
                log ("Preset not saved: unusable category: " + category);
                return failed ("the category '" + category + "' is no folder name");
            }

            if (juce::String problem; ! ensureDirectoryExists (getUserPresetsDirectory().getChildFile (category), &problem))
                return failed (problem);
        }

        const auto folder = presetFolderFor (category);
        const auto index = folder == juce::File() ? FolderIndex() : indexFolderFor (folder, name);

        // Finding the name's file and writing it is one step across processes: two saving the
        // same new name at once must end with one file of that name, not one each.
        auto lock = std::make_unique<ProcessLock> (ProcessLock::lockFileFor (getUserPresetsDirectory()));
        if (lock->problem().isNotEmpty())
        {
            log ("Preset not saved: " + lock->problem());
            return failed (lock->problem());
        }
        if (! lock->isHeld() && ! lock->isUnavailable())
        {
            log ("Preset not saved: another program kept the preset library busy: " + name);
            setLastProblem (SaveProblem::busy);
            return false;
        }

        if (lock->isHeld())
            removeStaleTemporaries (index.temporaries);

        juce::String why = "the category folder " + getUserPresetsDirectory().getChildFile (category).getFullPathName()
                           + " is not a folder of its own";
        const auto target = folder == juce::File() ? SaveTarget() : claimFileForPresetIn (folder, name, index, lock->isHeld(), why);
        if (target.file == juce::File() || target.file.getParentDirectory() != folder)
        {
            log ("Preset not saved: no file inside the user presets folder for: " + name);
            return failed (why);
        }

        juce::ValueTree tree (presetType);
        tree.setProperty ("name", name, nullptr);
        tree.setProperty ("category", category.isNotEmpty() ? category : juce::String (userCategory), nullptr);
        tree.setProperty ("version", fileVersion, nullptr);
        tree.setProperty ("created", juce::Time::getCurrentTime().toISO8601 (true), nullptr);

        // The name and category asked for win: a state copied from another preset carries
        // that preset's own, and the file must be found again under the name it was saved as.
        for (int i = 0; i < state.getNumProperties(); ++i)
        {
            const auto property = state.getPropertyName (i);
            if (property.toString() != nameProperty && property.toString() != categoryProperty)
                tree.setProperty (property, state.getProperty (property), nullptr);
        }

        if (const auto problem = writePresetFile (tree, target.file, &why); problem != AtomicFile::Problem::none)
        {
            setLastProblem (saveProblemFor (problem), why);
            // The empty file that held the name for this save is no preset; one it could not
            // remove is taken by the next save of the name.
            juce::String removalError;
            if (const auto left = target.claimed ? PathStatus::ofLinkItself (target.file) : PathStatus(); left.isFile() && left.size == 0
                && AtomicFile::remove (target.file, removalError) == AtomicFile::Removal::failed)
                log ("Preset file left empty: " + removalError);
            return false;
        }

        log ("Preset saved to file: " + target.file.getFullPathName());
        notePresetFileWritten (target.file, name);
        setLastProblem (SaveProblem::none);
        lock.reset(); // the listeners may save in their turn
        notifyPresetChanged();
        return true;
    }
    catch (const std::exception& e)
    {
        log ("Exception in savePresetToFile: " + juce::String (e.what()));
        return failed (e.what());
    }

    return false;
}

bool PresetManager::loadPresetFromFile (const juce::File& file, juce::ValueTree& values)
{
    return readPresetValues (file, nullptr, values) == StoredValues::read;
}

bool PresetManager::loadUserPresetFile (const juce::String& name, const juce::File& remembered, juce::ValueTree& values) const
{
    const auto outcome = readPresetValues (remembered, &name, values);
    if (outcome != StoredValues::otherName)
        return outcome == StoredValues::read;

    // The memory of the folders outlived the file: the name's own file, if another holds it now.
    forgetPresetFile (remembered);
    const auto file = findUserPresetFile (name);
    return file != juce::File() && readPresetValues (file, &name, values) == StoredValues::read;
}

juce::StringArray PresetManager::scanPresetFiles (const juce::File& folder, bool recursive) const
{
    juce::StringArray names;
    scanInto (names, folder, recursive, 0);
    return names;
}

juce::StringArray PresetManager::getUserPresetNames() const
{
    auto names = scanPresetFiles (getUserPresetsDirectory(), true);

    // Looked up in a set: a list of a hundred thousand presets must not cost their square.
    std::unordered_set<juce::String> listed (names.begin(), names.end());
    const std::scoped_lock lock (presetMutex);
    for (const auto& entry : presets)
        if (categoryOf (entry.state) == userCategory && listed.insert (entry.name).second)
            names.add (entry.name);

    return names;
}

juce::File PresetManager::findUserPresetFile (const juce::String& name) const
{
    auto places = getPresetCategories();
    places.add ({});
    for (const auto& category : places)
        if (const auto folder = presetFolderFor (category); folder != juce::File())
            if (auto stored = storedFileIn (folder, name); stored != juce::File())
                return stored;
    return {};
}

std::unordered_map<juce::String, juce::File> PresetManager::userPresetFilesByName() const
{
    // The same order as findUserPresetFile, so that the first file met for a name is the one a
    // load of that name reads.
    std::vector<std::shared_ptr<const FolderReading>> readings;
    size_t count = 0;
    auto places = getPresetCategories();
    places.add ({});
    for (const auto& category : places)
        if (const auto folder = presetFolderFor (category); folder != juce::File())
            count += readings.emplace_back (readPresetFolder (folder))->presets.size();

    std::unordered_map<juce::String, juce::File> files;
    files.reserve (count);
    for (const auto& reading : readings)
        for (const auto& entry : reading->presets)
            files.emplace (entry.name, entry.file);
    return files;
}

juce::StringArray PresetManager::getPresetCategories() const
{
    juce::StringArray categories;

    // Only folders a preset can be saved into are offered.
    for (const auto& folder : subFoldersOf (getUserPresetsDirectory()))
        if (isUsableCategory (folder.getFileName()))
            categories.add (folder.getFileName());

    return categories;
}

juce::StringArray PresetManager::getPresetsInCategoryFileBased (const juce::String& category) const
{
    const auto root = getUserPresetsDirectory();

    if (category.isEmpty())
        return scanPresetFiles (root, false);

    if (! isUsableCategory (category))
        return {};

    return scanPresetFiles (root.getChildFile (category), false);
}

bool PresetManager::deletePresetFile (const juce::String& name, const juce::String& category)
{
    PresetFileDeletion outcome;
    try
    {
        deleteFilesIn (category, name, outcome);
    }
    catch (const std::exception& e)
    {
        log ("Exception in deletePresetFile: " + juce::String (e.what()));
        outcome.problem = e.what();
        outcome.kind = SaveProblem::other;
    }
    setLastProblem (outcome.kind, outcome.problem);
    return ! outcome.removed.isEmpty();
}

PresetFileDeletion PresetManager::deleteEveryPresetFile (const juce::String& name)
{
    PresetFileDeletion outcome;
    try
    {
        // The category folders as listed now, and the folders below them that the listing reads:
        // one missed would keep a file of the name.
        const auto reading = readPresetFolder (getUserPresetsDirectory());
        if (reading->problem.isNotEmpty())
            failDeletion (outcome, reading->problem);
        for (int i = 0; outcome.complete() && i < reading->subFolders.size(); ++i)
            if (const auto category = reading->subFolders.getReference (i).getFileName(); isUsableCategory (category))
                deleteFilesIn (category, name, outcome, true);
        if (outcome.complete())
            deleteFilesIn ({}, name, outcome);
    }
    catch (const std::exception& e)
    {
        log ("Exception in deletePresetFile: " + juce::String (e.what()));
        failDeletion (outcome, e.what());
    }
    setLastProblem (outcome.kind, outcome.problem);
    return outcome;
}

void PresetManager::deleteFilesIn (const juce::String& category, const juce::String& name, PresetFileDeletion& outcome, bool belowToo)
{
    juce::String problem;
    const auto folder = presetFolderFor (category, &problem);
    if (problem.isNotEmpty())
        return failDeletion (outcome, problem);
    // Not a folder presets are read from (a link, a file): no preset of it shows.
    if (folder == juce::File())
        return;
    deleteFilesInFolder (folder, name, outcome, belowToo ? 1 : -1);
}

void PresetManager::deleteFilesInFolder (const juce::File& folder, const juce::String& name, PresetFileDeletion& outcome, int depth)
{
    juce::Array<juce::File> below;

    // Each file is confirmed to store the name and removed as one step across processes: no
    // save of another may put a preset under that file name in between.
    juce::Array<juce::File> removedHere;
    {
        const ProcessLock lock (ProcessLock::lockFileFor (getUserPresetsDirectory()));
        if (lock.problem().isNotEmpty())
            return failDeletion (outcome, lock.problem());
        if (! lock.isHeld() && ! lock.isUnavailable())
            return failDeletion (outcome, "another program kept the preset library busy", SaveProblem::busy);

        // Each file is tried once, whatever the file system answers: a delete always ends. A
        // second reading only follows a file that no longer stored the name.
        std::unordered_set<juce::String> tried;
        constexpr int readings = 2;
        bool readAgain = true;
        for (int pass = 0; pass < readings && readAgain && outcome.complete(); ++pass)
        {
            readAgain = false;
            const auto reading = readPresetFolder (folder);
            if (reading->problem.isNotEmpty())
                return failDeletion (outcome, reading->problem);
            below = reading->subFolders;

            // The files listed under the name, and those that could not be read whose file names
            // may store it: an unreadable file of another preset's file name stops no delete.
            juce::Array<juce::File> candidates;
            for (const auto& file : reading->unread)
                if (mayStoreName (file, name))
                    candidates.add (file);
            for (const auto& entry : reading->presets)
                if (entry.name == name)
                    candidates.add (entry.file);

            for (const auto& file : candidates)
            {
                if (! tried.insert (file.getFullPathName()).second)
                    continue;
                switch (removeIfStoring (file, name, outcome))
                {
                    case Removed::yes: removedHere.add (file); break;
                    case Removed::otherName: readAgain = true; break;
                    case Removed::no: break;
                    case Removed::failed: return;
                }
            }
        }
    }

    outcome.removed.addArray (removedHere);
    if (! removedHere.isEmpty())
        notifyPresetChanged(); // outside the lock: the listeners may save in their turn

    // The folders below, as deep as the listing reads them, and only real folders: a link
    // could lead anywhere.
    if (depth < 0 || depth >= maximumCategoryDepth)
        return;
    for (int i = 0; outcome.complete() && i < below.size(); ++i)
    {
        const auto& sub = below.getReference (i);
        if (! isUsableCategory (sub.getFileName()))
            continue;
        if (const auto status = PathStatus::ofLinkItself (sub); status.kind == PathStatus::Kind::unknown)
            failDeletion (outcome, status.problem (sub));
        else if (status.isFolder())
            deleteFilesInFolder (sub, name, outcome, depth + 1);
    }
}

PresetManager::Removed PresetManager::removeIfStoring (const juce::File& file, const juce::String& name, PresetFileDeletion& outcome)
{
    // Only a file that stores exactly this name, as read now, is the preset's own file: the
    // memory of the folder may be older than a change another program made in place.
    const auto document = SafeXml::readFile (file, maximumPresetFileBytes);
    using Read = SafeXml::FileDocument::State;
    if (document.state == Read::missing)
        return Removed::no;
    if (document.state == Read::notRead)
    {
        failDeletion (outcome, file.getFullPathName() + ": " + document.error);
        return Removed::failed;
    }
    if (document.root == nullptr || document.root->getStringAttribute (nameProperty) != name)
    {
        log ("Preset file no longer stores '" + name + "': " + file.getFullPathName());
        forgetPresetFile (file);
        return Removed::otherName;
    }

    juce::String error;
    switch (AtomicFile::remove (file, error))
    {
        case AtomicFile::Removal::removed:
            log ("Preset file deleted: " + file.getFullPathName());
            // A reading taken before the delete, kept for the caller's scope, must not list it.
            forgetPresetFile (file);
            return Removed::yes;
        case AtomicFile::Removal::missing:
            log ("Preset file already removed by another program: " + file.getFullPathName());
            forgetPresetFile (file);
            return Removed::no;
        case AtomicFile::Removal::failed:
            break;
    }
    log ("Failed to delete preset file: " + file.getFullPathName());
    failDeletion (outcome, error);
    return Removed::failed;
}

void PresetManager::failDeletion (PresetFileDeletion& outcome, const juce::String& problem, SaveProblem kind)
{
    log ("Preset file not deleted: " + problem);
    outcome.problem = problem;
    outcome.kind = kind;
}

bool PresetManager::restoreFactoryPresets()
{
    return exportFactoryPresets().complete();
}

FactoryExport PresetManager::exportFactoryPresets()
{
    FactoryExport outcome;
    try
    {
        const auto folder = UserFolders::factoryExportFolder();
        [[maybe_unused]] const bool exists = ensureDirectoryExists (folder);

        juce::String error;
        const auto xml = SafeXml::parse (factoryPresetXml, error);
        if (xml == nullptr)
        {
            log ("Failed to parse factory presets XML");
            return outcome;
        }

        const auto source = juce::ValueTree::fromXml (*xml);

        for (const auto& child : source)
        {
            const auto name = child.getProperty ("name").toString();
            if (name.isEmpty())
                continue;

            ++outcome.total;
            juce::ValueTree tree (presetType);
            tree.setProperty ("name", name, nullptr);
            tree.setProperty ("category", factoryCategory, nullptr);
            tree.setProperty ("version", fileVersion, nullptr);

            for (int i = 0; i < child.getNumProperties(); ++i)
            {
                const auto property = child.getPropertyName (i);
                tree.setProperty (property, child.getProperty (property), nullptr);
            }

            // Only files that were written count; a full disk is what the user is told of
            // first, since freeing space is what lets the rest be written.
            const auto target = fileForPresetIn (folder, name);
            const auto problem = target != juce::File() ? writePresetFile (tree, target) : AtomicFile::Problem::other;
            if (problem == AtomicFile::Problem::none)
                ++outcome.written;
            else if (outcome.problem != SaveProblem::diskFull)
                outcome.problem = saveProblemFor (problem);
        }

        log ("Restored " + juce::String (outcome.written) + " factory presets");
        if (! outcome.complete())
            log ("Factory presets not all restored: " + juce::String (outcome.written) + " of " + juce::String (outcome.total)
                 + " written" + (outcome.problem == SaveProblem::diskFull ? juce::String (" - ") + AtomicFile::diskFullReason : juce::String()));

        if (outcome.written > 0)
            notifyPresetChanged();
    }
    catch (const std::exception& e)
    {
        log ("Exception in restoreFactoryPresets: " + juce::String (e.what()));
        outcome.problem = SaveProblem::other;
    }

    return outcome;
}

bool PresetManager::openPresetsFolder()
{
    const auto folder = UserFolders::userPresetsFolder();
    if (! folder.isDirectory() && ! ensureDirectoryExists (folder))
        return false;

    return LinkOpener::revealFolder (folder);
}

std::unique_ptr<LinkOpener::Watch> PresetManager::openPresetsFolder (std::function<void (bool)> whenEnded)
{
    // A folder that cannot be made is refused by the opener, which tells whenEnded so.
    const auto folder = UserFolders::userPresetsFolder();
    if (! folder.isDirectory())
        [[maybe_unused]] const bool made = ensureDirectoryExists (folder);
    return LinkOpener::revealFolderAndWatch (folder, std::move (whenEnded));
}
