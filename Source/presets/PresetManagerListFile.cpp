// The preset list file ("presets.xml"), which keeps the library across restarts, and the
// favourites file ("favorites.txt").

#include "presets/PresetManager.h"

#include "platform/UserFolders.h"
#include "util/AtomicFile.h"
#include "util/ProcessLock.h"
#include "util/SafeXml.h"
#include "util/UnreadableFile.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <unordered_map>
#include <unordered_set>

namespace
{
constexpr const char* listFileName = "presets.xml";
constexpr const char* favoritesFileName = "favorites.txt";
constexpr const char* presetsType = "PRESETS";
constexpr const char* presetType = "PRESET";

// Far above any real list; a larger file is not a list this program wrote.
constexpr size_t maximumListFileBytes = 16 * 1024 * 1024;
constexpr juce::int64 maximumFavoritesFileBytes = 1024 * 1024;


// What savePreset stores, in this order, with the value used when the caller's tree lacks it.
struct StoredProperty
{
    const char* id;
    juce::var fallback;
};

const StoredProperty& storedProperty (size_t index)
{
    static const StoredProperty properties[] {
        { "threshold", -20.0 }, { "range", 0.0 },   { "attack", 1.0 },     { "hold", 50.0 },
        { "release", 50.0 },    { "curve", 0.0 },   { "knee", 0.0 },       { "hysteresis", 0.0 },
        { "accent", 0.0 },      { "actGain", 0.0 }, { "detect", 0.0 },     { "reverse", false },
        { "category", "User" },
    };
    return properties[index];
}

constexpr size_t storedPropertyCount = 13;

void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}

// The list file as it stands on disk at the moment it is read or about to be replaced.
struct ListFileOnDisk
{
    enum class State
    {
        missing,
        readable,
        unreadable
    };

    State state = State::missing;
    std::unique_ptr<juce::XmlElement> root; // set when readable
    juce::String problem;                   // set when unreadable
};

ListFileOnDisk readListFileOnce (const juce::File& file)
{
    ListFileOnDisk onDisk;
    if (! file.exists())
        return onDisk;

    onDisk.state = ListFileOnDisk::State::unreadable;
    juce::String error;
    auto xml = quillmarsh::SafeXml::parseFile (file, error, maximumListFileBytes);
    if (xml == nullptr)
        onDisk.problem = "Preset list file skipped: " + file.getFullPathName() + " - " + error;
    else if (! xml->hasTagName (presetsType))
        onDisk.problem = "Preset list file is not a preset list: " + file.getFullPathName();
    else
    {
        onDisk.state = ListFileOnDisk::State::readable;
        onDisk.root = std::move (xml);
    }
    return onDisk;
}

// A list that does not read is read once more before it is judged: a reader without the lock
// (a library being built) may have met a moment no reader should, and the second reading
// costs nothing next to moving a good list aside.
ListFileOnDisk readListFile (const juce::File& file)
{
    auto onDisk = readListFileOnce (file);
    if (onDisk.state == ListFileOnDisk::State::unreadable)
        onDisk = readListFileOnce (file);
    return onDisk;
}

// A wrapper the reader takes as a list entry: a "PRESET" element holding at least one element.
bool isListEntry (const juce::XmlElement& element)
{
    if (! element.hasTagName (presetType))
        return false;
    for (const auto* child : element.getChildIterator())
        if (! child->isTextElement())
            return true;
    return false;
}
} // namespace

juce::File PresetManager::getPresetFile() const
{
    const auto folder = quillmarsh::UserFolders::presetListFolder();
    log ("Preset directory: " + folder.getFullPathName());

    if (! folder.isDirectory())
    {
        const auto created = folder.createDirectory();
        if (created.failed())
            log ("Failed to create preset directory: " + created.getErrorMessage());
        else
            log ("Created preset directory: " + folder.getFullPathName());
    }

    const auto file = folder.getChildFile (listFileName);
    log ("Preset file path: " + file.getFullPathName());
    return file;
}

bool PresetManager::savePreset (const juce::String& name, const juce::ValueTree& state)
{
    try
    {
        const std::scoped_lock lock (presetMutex);

        juce::ValueTree stored (presetType);
        for (size_t i = 0; i < storedPropertyCount; ++i)
        {
            const auto& property = storedProperty (i);
            stored.setProperty (property.id, state.getProperty (property.id, property.fallback), nullptr);
        }

        namesRemovedHere.erase (name);
        namesSavedHere.insert (name);
        const auto entry = std::find_if (presets.begin(), presets.end(),
                                         [&name] (const Preset& p) { return p.name == name; });
        if (entry != presets.end())
        {
            entry->state = stored;
            log ("Updated preset: " + name);
        }
        else
        {
            presets.push_back ({ name, stored });
            log ("Created new preset: " + name);
        }

        return savePresetsToFile();
    }
    catch (const std::exception& e)
    {
        log ("Preset save exception: " + juce::String (e.what()));
    }
    catch (...)
    {
        log ("Preset save unknown exception");
    }

    return false;
}

bool PresetManager::savePresetsToFile()
{
    using quillmarsh::presets::SaveProblem;
    setLastProblem (SaveProblem::other);
    try
    {
        const auto file = getPresetFile();

        // Read, merge and write as one step across processes: without the lock another
        // process's rename can land between this read and this write, and its entries are lost.
        const quillmarsh::ProcessLock lock (quillmarsh::ProcessLock::lockFileFor (file));
        if (! lock.isHeld() && ! lock.isUnavailable())
        {
            log ("Failed to write preset file: " + file.getFullPathName());
            log ("Preset list file kept as it was: another program kept the preset library busy");
            setLastProblem (SaveProblem::busy);
            return false;
        }

        // What is on disk now, not what was there at start: another process may have written
        // it since, or it may have been damaged since.
        const auto onDisk = readListFile (file);
        if (onDisk.state == ListFileOnDisk::State::unreadable && ! keepUnreadableListFileAside (file))
            return false;

        // Entries another process added are kept, and so is everything this reader does not
        // understand, so that a save never drops what it did not remove.
        std::vector<const juce::XmlElement*> notUnderstood;
        if (onDisk.root != nullptr)
        {
            mergeListEntries (quillmarsh::SafeXml::toValueTree (*onDisk.root));
            for (const auto* element : onDisk.root->getChildIterator())
                if (! element->isTextElement() && ! isListEntry (*element))
                    notUnderstood.push_back (element);
        }

        juce::ValueTree list (presetsType);
        for (const auto& entry : presets)
        {
            juce::ValueTree wrapper (presetType);
            wrapper.setProperty ("name", entry.name, nullptr);
            wrapper.appendChild (entry.state.createCopy(), nullptr);
            list.appendChild (wrapper, nullptr);
        }

        const auto xml = list.createXml();
        if (xml != nullptr)
            for (const auto* element : notUnderstood)
                xml->addChildElement (new juce::XmlElement (*element));

        if (const auto folder = file.getParentDirectory(); ! folder.isDirectory())
        {
            if (const auto created = folder.createDirectory(); created.failed())
            {
                log ("Failed to create preset directory: " + created.getErrorMessage());
                return false;
            }
        }

        if (xml == nullptr)
        {
            log ("Failed to write preset file: " + file.getFullPathName());
            return false;
        }

        if (onDisk.root != nullptr)
            keepCopyBeforeDropping (file, *onDisk.root, *xml);

        juce::String error;
        if (const auto problem = quillmarsh::AtomicFile::write (file, xml->toString(), error);
            problem != quillmarsh::AtomicFile::Problem::none)
        {
            log ("Failed to write preset file: " + file.getFullPathName());
            log ("Preset list file kept as it was: " + error);
            setLastProblem (quillmarsh::presets::saveProblemFor (problem));
            return false;
        }

        log ("Presets saved successfully to: " + file.getFullPathName());
        setLastProblem (SaveProblem::none);
        return true;
    }
    catch (const std::exception& e)
    {
        log ("Preset save exception: " + juce::String (e.what()));
    }
    catch (...)
    {
        log ("Preset save unknown exception");
    }

    return false;
}

void PresetManager::keepCopyBeforeDropping (const juce::File& listFile, const juce::XmlElement& onDisk,
                                            const juce::XmlElement& toWrite) const
{
    // The entries written, by name; an entry read is kept when an entry of its name is written
    // with the same content, or when this process itself changed or removed that name.
    std::unordered_map<juce::String, const juce::XmlElement*> written;
    for (const auto* element : toWrite.getChildIterator())
        if (element->hasTagName (presetType))
            written.emplace (element->getStringAttribute ("name"), element);

    bool drops = false;
    for (const auto* element : onDisk.getChildIterator())
    {
        if (! isListEntry (*element))
            continue;

        const auto name = element->getStringAttribute ("name");
        const auto entry = written.find (name);
        const bool changedHere = namesRemovedHere.count (name) != 0 || namesSavedHere.count (name) != 0;
        if (changedHere)
            continue;
        if (entry == written.end() || ! entry->second->isEquivalentTo (element, false))
        {
            drops = true;
            break;
        }
    }
    if (! drops)
        return;

    const auto kept = quillmarsh::UnreadableFile::keepCopy (listFile, ".before-save-");
    log (kept != juce::File() ? "Preset list file held entries this save drops; kept a copy as: " + kept.getFullPathName()
                              : "Preset list file held entries this save drops; no copy could be kept: " + listFile.getFullPathName());
}

bool PresetManager::keepUnreadableListFileAside (const juce::File& listFile)
{
    const auto keptAs = quillmarsh::UnreadableFile::keepAside (listFile);
    if (keptAs == juce::File())
    {
        log ("Preset list file not written: the unreadable list file could not be kept aside: "
             + listFile.getFullPathName());
        return false;
    }

    log ("Preset list file could not be read; kept as: " + keptAs.getFullPathName());
    return true;
}

// Runs during construction, before readFavorites; it must not call getInstance.
void PresetManager::mergePresetListFile()
{
    const auto onDisk = readListFile (getPresetFile());
    if (onDisk.state == ListFileOnDisk::State::unreadable)
        log (onDisk.problem);
    if (onDisk.root == nullptr)
        return;

    const std::scoped_lock lock (presetMutex);
    mergeListEntries (quillmarsh::SafeXml::toValueTree (*onDisk.root));
}

void PresetManager::mergeListEntries (const juce::ValueTree& list)
{
    // Names looked up in a set: a list of many thousands of entries must still load at once.
    std::unordered_set<juce::String> known;
    for (const auto& p : presets)
        known.insert (p.name);

    for (const auto& wrapper : list)
    {
        if (! wrapper.hasType (presetType))
            continue;

        const auto name = wrapper.getProperty ("name").toString();
        if (known.count (name) != 0 || namesRemovedHere.count (name) != 0 || wrapper.getNumChildren() == 0)
            continue;

        known.insert (name);
        presets.push_back ({ name, wrapper.getChild (0).createCopy() });
    }
}

// Runs during construction; favourites are read once and never written.
void PresetManager::readFavorites()
{
    favorites.clear();

    const auto file = getUserPresetsDirectory().getChildFile (favoritesFileName);
    if (! file.existsAsFile())
        return;

    juce::MemoryBlock data;
    juce::String error;
    if (! quillmarsh::AtomicFile::read (file, (size_t) maximumFavoritesFileBytes, data, error))
    {
        log ("Favourites file skipped: " + file.getFullPathName() + " - " + error);
        return;
    }

    // Line by line, each checked on its own: one damaged line (a byte that is not UTF-8, a
    // zero byte) costs that line, not the rest. The framework's text conversion would read
    // past the end of a damaged multi-byte sequence, so nothing unchecked reaches it.
    const auto* bytes = static_cast<const char*> (data.getData());
    const auto size = data.getSize();
    std::unordered_set<juce::String> seen;
    int skipped = 0;
    for (size_t start = 0; start < size;)
    {
        auto end = start;
        while (end < size && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;

        const auto* line = bytes + start;
        const auto length = (int) (end - start);
        if (std::memchr (line, 0, (size_t) length) != nullptr || ! juce::CharPointer_UTF8::isValidString (line, length))
            ++skipped;
        // Each name once and no empty lines: every favourite becomes a row of the preset dropdown.
        else if (const auto name = juce::String::fromUTF8 (line, length); name.trim().isNotEmpty() && seen.insert (name).second)
            favorites.add (name);

        // A line ends at LF, CR LF or CR.
        start = end + (end + 1 < size && bytes[end] == '\r' && bytes[end + 1] == '\n' ? 2 : 1);
    }

    if (skipped > 0)
        log ("Favourites file: " + juce::String (skipped) + " lines that are not text were skipped: " + file.getFullPathName());
}

juce::StringArray PresetManager::favoritesAmong (const juce::StringArray& presetNames) const
{
    std::unordered_set<juce::String> known (presetNames.begin(), presetNames.end());
    {
        const std::scoped_lock lock (presetMutex);
        for (const auto& p : presets)
            known.insert (p.name);
    }

    juce::StringArray named;
    for (const auto& name : favorites)
        if (known.count (name) != 0)
            named.add (name);
    return named;
}
