// The preset list file ("presets.xml"), which keeps the library across restarts, and the
// favourites file ("favorites.txt").

#include "presets/PresetManager.h"

#include "platform/UserFolders.h"
#include "util/AtomicFile.h"
#include "util/LogLine.h"
#include "util/PathStatus.h"
#include "util/ProcessLock.h"
#include "util/SafeXml.h"
#include "util/UnreadableFile.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace
{
constexpr const char* listFileName = "presets.xml";
constexpr const char* favoritesFileName = "favorites.txt";
constexpr const char* presetsType = "PRESETS";
constexpr const char* presetType = "PRESET";

// Far above any real list; a larger file is not a list this program wrote.
constexpr size_t maximumListFileBytes = 16 * 1024 * 1024;
constexpr juce::int64 maximumFavoritesFileBytes = 1024 * 1024;

// Copies of the list file kept before a save replaces entries it had not read.
constexpr const char* beforeSaveMarker = ".before-save-";
constexpr int maximumCopiesKept = 3;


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

using quillmarsh::logging::log;

// The list file as it stands on disk at the moment it is read or about to be replaced.
struct ListFileOnDisk
{
    enum class State
    {
        missing,
        readable,
        notRead, // the read itself failed: nothing is known of what the file holds
        damaged  // read whole, and not a list this program can read
    };

    State state = State::missing;
    std::unique_ptr<juce::XmlElement> root; // set when readable
    juce::String problem;                   // set when not read or damaged
};

ListFileOnDisk readListFileOnce (const juce::File& file)
{
    using Read = quillmarsh::SafeXml::FileDocument::State;
    auto document = quillmarsh::SafeXml::readFile (file, maximumListFileBytes);
    ListFileOnDisk onDisk;
    switch (document.state)
    {
        case Read::missing: break;
        case Read::notRead:
            onDisk.state = ListFileOnDisk::State::notRead;
            onDisk.problem = "Preset list file could not be read: " + file.getFullPathName() + " - " + document.error;
            break;
        case Read::damaged:
            onDisk.state = ListFileOnDisk::State::damaged;
            onDisk.problem = "Preset list file skipped: " + file.getFullPathName() + " - " + document.error;
            break;
        case Read::parsed:
            if (document.root->hasTagName (presetsType))
            {
                onDisk.state = ListFileOnDisk::State::readable;
                onDisk.root = std::move (document.root);
                break;
            }
            onDisk.state = ListFileOnDisk::State::damaged;
            onDisk.problem = "Preset list file is not a preset list: " + file.getFullPathName();
            break;
    }
    return onDisk;
}

// A list that does not read is read once more before it is judged: a reader without the lock
// (a library being built) may have met a moment no reader should, and the second reading
// costs nothing next to moving a good list aside or failing a save.
ListFileOnDisk readListFile (const juce::File& file)
{
    auto onDisk = readListFileOnce (file);
    if (onDisk.state == ListFileOnDisk::State::damaged || onDisk.state == ListFileOnDisk::State::notRead)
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

// The entry's state element: the first element inside a list entry.
const juce::XmlElement& stateElementOf (const juce::XmlElement& entry)
{
    for (const auto* child : entry.getChildIterator())
        if (! child->isTextElement())
            return *child;
    jassertfalse; // only asked of list entries
    return entry;
}

juce::ValueTree stateFrom (const juce::XmlElement& entry)
{
    return quillmarsh::SafeXml::toValueTree (stateElementOf (entry));
}

// True when the state held here reads as the element does, so that it need not be converted
// again: a list of many thousands of entries is followed at every save.
bool stateMatches (const juce::ValueTree& state, const juce::XmlElement& element)
{
    if (state.getNumChildren() != 0 || element.getFirstChildElement() != nullptr || ! element.hasTagName (state.getType().toString())
        || state.getNumProperties() != element.getNumAttributes())
        return false;
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        const auto* value = state.getPropertyPointer (element.getAttributeName (i));
        if (value == nullptr || value->toString() != element.getAttributeValue (i))
            return false;
    }
    return true;
}

// The list file's document over its elements, in order. The framework's append walks every
// element already added, which for a list of many thousands costs seconds.
std::unique_ptr<juce::XmlElement> listOf (std::vector<std::unique_ptr<juce::XmlElement>> elements)
{
    auto xml = std::make_unique<juce::XmlElement> (presetsType);
    for (auto element = elements.rbegin(); element != elements.rend(); ++element)
        xml->prependChildElement (element->release());
    return xml;
}

std::unique_ptr<juce::XmlElement> wrapperFor (const Preset& entry)
{
    auto wrapper = std::make_unique<juce::XmlElement> (presetType);
    wrapper->setAttribute ("name", entry.name);
    if (auto state = entry.state.createXml())
        wrapper->addChildElement (state.release());
    return wrapper;
}
} // namespace

juce::File PresetManager::getPresetFile() const
{
    const auto folder = quillmarsh::UserFolders::presetListFolder();
    log ("Preset directory: " + folder.getFullPathName());

    if (! quillmarsh::PathStatus::of (folder).isFolder())
    {
        const auto created = quillmarsh::AtomicFile::createFolder (folder);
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

        const auto entry = std::find_if (presets.begin(), presets.end(),
                                         [&name] (const Preset& p) { return p.name == name; });
        std::optional<juce::ValueTree> previous;
        if (entry != presets.end())
        {
            previous = entry->state;
            entry->state = stored;
            log ("Updated preset: " + name);
        }
        else
        {
            presets.push_back ({ name, stored });
            log ("Created new preset: " + name);
        }

        return savePresetsToFile (name, [this, &name, &previous] {
            const auto changed = std::find_if (presets.begin(), presets.end(),
                                               [&name] (const Preset& p) { return p.name == name; });
            if (changed == presets.end())
                return;
            if (previous.has_value())
                changed->state = *previous;
            else
                presets.erase (changed);
        });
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

bool PresetManager::savePresetsToFile (const juce::String& changedName, const std::function<void()>& undoChange, bool* fileHeldName)
{
    if (fileHeldName != nullptr)
        *fileHeldName = false;
    using quillmarsh::presets::SaveProblem;
    setLastProblem (SaveProblem::other);
    std::unique_ptr<juce::XmlElement> listRead;
    bool written = false;
    try
    {
        written = writeListFile (changedName, listRead);
    }
    catch (const std::exception& e)
    {
        log ("Preset save exception: " + juce::String (e.what()));
    }
    catch (...)
    {
        log ("Preset save unknown exception");
    }

    // A change the user is told failed is never carried out by a later save, over what another
    // process may store under that name meanwhile: the list held here goes back to the file as
    // it stands, so that the user sees what is stored and may try again.
    if (! written)
    {
        undoChange();
        if (listRead != nullptr)
            followList (*listRead, {});
    }
    else if (fileHeldName != nullptr && listRead != nullptr)
    {
        for (const auto* element : listRead->getChildIterator())
            if (isListEntry (*element) && element->getStringAttribute ("name") == changedName)
                *fileHeldName = true;
    }
    return written;
}

bool PresetManager::writeListFile (const juce::String& changedName, std::unique_ptr<juce::XmlElement>& listRead)
{
    using quillmarsh::presets::SaveProblem;
    const auto file = getPresetFile();
    quillmarsh::AtomicFile::removeEndedTemporariesOf (file);

    // Read, change and write as one step across processes: without the lock another
    // process's rename can land between this read and this write, and its entries are lost.
    const quillmarsh::ProcessLock lock (quillmarsh::ProcessLock::lockFileFor (file));
    if (lock.problem().isNotEmpty())
    {
        log ("Failed to write preset file: " + file.getFullPathName());
        log ("Preset list file kept as it was: " + lock.problem());
        setLastProblem (SaveProblem::other, lock.problem());
        return false;
    }
    if (! lock.isHeld() && ! lock.isUnavailable())
    {
        log ("Failed to write preset file: " + file.getFullPathName());
        log ("Preset list file kept as it was: another program kept the preset library busy");
        setLastProblem (SaveProblem::busy);
        return false;
    }

    // What is on disk now, not what was there at start: another process may have written
    // it since, or it may have been damaged since.
    auto onDisk = readListFile (file);
    if (onDisk.state == ListFileOnDisk::State::notRead)
    {
        // Not damage: the file may hold every entry, so it is neither moved nor replaced.
        log ("Failed to write preset file: " + file.getFullPathName());
        log (onDisk.problem + " (nothing was moved or written)");
        return false;
    }
    const bool keptAside = onDisk.state == ListFileOnDisk::State::damaged;
    if (keptAside && ! keepUnreadableListFileAside (file))
        return false;

    // The file holds the truth: only this change goes into it. With no list to read (none
    // yet, or one kept aside as unreadable) the list held here is written.
    listRead = std::move (onDisk.root);
    bool dropsEntryRead = false;
    const auto xml = listRead != nullptr ? withChangeMadeHere (*listRead, changedName, dropsEntryRead) : wholeListXml();

    if (const auto created = quillmarsh::AtomicFile::createFolder (file.getParentDirectory()); created.failed())
    {
        log ("Failed to create preset directory: " + created.getErrorMessage());
        return false;
    }

    if (xml == nullptr)
    {
        log ("Failed to write preset file: " + file.getFullPathName());
        return false;
    }

    // An entry no host shows goes only once its bytes are kept: without the copy nothing is written.
    if (juce::String why; dropsEntryRead && ! keepCopyBeforeOverwriting (file, why))
    {
        log ("Failed to write preset file: " + file.getFullPathName());
        setLastProblem (SaveProblem::other, "the preset list holds another entry of the name '" + changedName
                                                + "' that no host shows, and no copy of the list could be kept before removing it: " + why);
        return false;
    }

    juce::String error;
    if (const auto problem = quillmarsh::AtomicFile::write (file, xml->toString(), error);
        problem != quillmarsh::AtomicFile::Problem::none)
    {
        log ("Failed to write preset file: " + file.getFullPathName());
        log ((keptAside ? "No preset list file was written in place of the one kept aside: " : "Preset list file kept as it was: ")
             + error);
        setLastProblem (quillmarsh::presets::saveProblemFor (problem));
        return false;
    }

    // The view here follows the list as written: other processes' changes come in with it.
    if (listRead != nullptr)
        followList (*xml, changedName);

    log ("Presets saved successfully to: " + file.getFullPathName());
    setLastProblem (SaveProblem::none);
    return true;
}

std::unique_ptr<juce::XmlElement> PresetManager::wholeListXml() const
{
    std::vector<std::unique_ptr<juce::XmlElement>> elements;
    elements.reserve (presets.size());
    for (const auto& entry : presets)
        elements.push_back (wrapperFor (entry));
    return listOf (std::move (elements));
}

std::unique_ptr<juce::XmlElement> PresetManager::withChangeMadeHere (const juce::XmlElement& onDisk, const juce::String& changedName,
                                                                     bool& dropsEntryRead) const
{
    // The first entry this process holds under the changed name (none: removed).
    const auto held = std::find_if (presets.begin(), presets.end(), [&changedName] (const Preset& p) { return p.name == changedName; });
    const Preset* change = held != presets.end() ? &*held : nullptr;

    // Everything read is written back as it was, in its place, except the entries of the changed
    // name: the first is replaced (or removed with the others), so that another process's
    // entries, duplicates and elements this reader does not know all survive.
    std::vector<std::unique_ptr<juce::XmlElement>> elements;

    // The list keeps the factory presets first, as every process holds them: those the file
    // lacks are the compiled-in ones, which no reader takes from the file, so writing them
    // undoes nothing.
    std::unordered_set<juce::String> onList;
    for (const auto* element : onDisk.getChildIterator())
        if (isListEntry (*element))
            onList.insert (element->getStringAttribute ("name"));
    for (const auto& entry : presets)
        if (quillmarsh::presets::isFactoryEntry (entry.state) && entry.name != changedName && onList.insert (entry.name).second)
            elements.push_back (wrapperFor (entry));

    const juce::XmlElement* firstRead = nullptr;
    bool written = false;
    for (const auto* element : onDisk.getChildIterator())
    {
        if (! isListEntry (*element) || element->getStringAttribute ("name") != changedName)
        {
            elements.push_back (std::make_unique<juce::XmlElement> (*element));
            continue;
        }

        if (firstRead == nullptr)
        {
            firstRead = element;
            if (change != nullptr)
            {
                elements.push_back (wrapperFor (*change));
                written = true;
            }
        }
        else if (change != nullptr)
            elements.push_back (std::make_unique<juce::XmlElement> (*element));
        // A removal takes every entry of the name; a second one that differs from the first is
        // one the user never saw, so the file is copied before it goes.
        else if (! element->isEquivalentTo (firstRead, false))
            dropsEntryRead = true;
    }

    // A name saved here that the file does not hold yet goes at its end.
    if (change != nullptr && ! written)
        elements.push_back (wrapperFor (*change));

    return listOf (std::move (elements));
}

void PresetManager::followList (const juce::XmlElement& list, const juce::String& changedName)
{
    // The first entry of each name, as the list's readers take it.
    std::unordered_map<juce::String, const juce::XmlElement*> entries;
    for (const auto* element : list.getChildIterator())
        if (isListEntry (*element))
            entries.emplace (element->getStringAttribute ("name"), element);

    // The factory entries held here stay as they are, so that the host's program list never
    // changes under it; every other name takes the list's entry, or goes when it has none.
    std::vector<Preset> followed;
    followed.reserve (entries.size() + presets.size());
    std::unordered_set<juce::String> held;
    for (auto& entry : presets)
    {
        if (quillmarsh::presets::isFactoryEntry (entry.state) && entry.name != changedName)
        {
            held.insert (entry.name);
            followed.push_back (std::move (entry));
            continue;
        }

        const auto onList = entries.find (entry.name);
        if (onList == entries.end() || ! held.insert (entry.name).second)
            continue;
        if (! stateMatches (entry.state, stateElementOf (*onList->second)))
            entry.state = stateFrom (*onList->second);
        followed.push_back (std::move (entry));
    }

    for (const auto* element : list.getChildIterator())
    {
        if (! isListEntry (*element))
            continue;
        const auto name = element->getStringAttribute ("name");
        if (held.insert (name).second)
            followed.push_back ({ name, stateFrom (*element) });
    }

    presets = std::move (followed);
}

bool PresetManager::keepCopyBeforeOverwriting (const juce::File& listFile, juce::String& why) const
{
    const auto kept = quillmarsh::UnreadableFile::keepCopy (listFile, beforeSaveMarker, &why);
    if (kept == juce::File())
    {
        log ("Preset list file held entries this save replaces; no copy could be kept, so it is not written: " + why);
        return false;
    }
    log ("Preset list file held entries this save replaces; kept a copy as: " + kept.getFullPathName());

    // A few copies are enough to find an entry again; more would only fill the disk.
    quillmarsh::UnreadableFile::removeOldCopies (listFile, beforeSaveMarker, maximumCopiesKept);
    return true;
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
    if (onDisk.problem.isNotEmpty())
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
        if (known.count (name) != 0 || wrapper.getNumChildren() == 0)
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

    // Whether the file is there is its open's answer; a folder in its place gives none, as before.
    juce::MemoryBlock data;
    juce::String error;
    if (const auto reading = quillmarsh::AtomicFile::read (file, (size_t) maximumFavoritesFileBytes, data, error);
        reading != quillmarsh::AtomicFile::Reading::whole)
    {
        if (reading != quillmarsh::AtomicFile::Reading::missing && reading != quillmarsh::AtomicFile::Reading::folder)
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
