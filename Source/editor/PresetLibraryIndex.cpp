// The editor's index of the preset library and the cheap check of whether it still holds.

#include "editor/PresetLibraryIndex.h"

#include "presets/PresetFolderReadings.h"
#include "presets/PresetManager.h"

#include <atomic>

namespace
{
// Deeper than the library lists, and beyond any real folder tree; guards against loops.
constexpr int deepestWatchedFolder = 17;

// Counts the library's own change reports (saved or deleted preset files, factory reloads):
// one listener for the whole process, as the library keeps its listeners for good.
std::atomic<std::uint64_t>& libraryChanges()
{
    static std::atomic<std::uint64_t> changes { 0 };
    static const bool listening = [] {
        PresetManager::getInstance().addChangeListener ([] { changes.fetch_add (1); });
        return true;
    }();
    juce::ignoreUnused (listening);
    return changes;
}

// The folder and every real folder below it (links are not followed, as the library lists),
// each with its reading.
template <typename Watched>
void collectFolders (const juce::File& folder, int depth, std::vector<Watched>& folders)
{
    const auto reading = quillmarsh::presets::readPresetFolder (folder);
    folders.push_back ({ folder, {}, reading });
    if (depth >= deepestWatchedFolder)
        return;
    for (const auto& sub : reading->subFolders)
        collectFolders (sub, depth + 1, folders);
}
} // namespace

const juce::StringArray& PresetLibraryIndex::standInFactoryNames()
{
    static const juce::StringArray names { "Default", "Vocal Gate", "Drum Gate" };
    return names;
}

bool PresetLibraryIndex::hasChanged (const PresetManager& library) const
{
    if (! readOnce || library.favorites != favouritesRead)
        return true;

    // Each folder is read again (only its changed files are parsed), and the index holds only
    // when every folder still holds the same presets.
    for (const auto& w : watched)
    {
        if (w.reading != nullptr ? quillmarsh::presets::readPresetFolder (w.file) != w.reading
                                 : ! quillmarsh::presets::fileStampOf (w.file).unchangedSince (w.stamp))
            return true;
    }

    // A save over a preset file changes nothing listed when its name stays: after a report,
    // only the list held in memory, which no file shows, is compared with what was read.
    return libraryChanges().load() != libraryChangesSeen
           && (library.getEntryNames() != entryNamesRead || library.getFactoryPresetNames() != factory);
}

bool PresetLibraryIndex::refreshIfChanged (PresetManager& library)
{
    // Every folder is read at most once here, and the check and the reading see the same.
    const quillmarsh::presets::PresetFolderSnapshot snapshot;
    // Taken before the check, so that a report made meanwhile is compared again at the next.
    const auto changesBefore = libraryChanges().load();
    if (! hasChanged (library))
    {
        libraryChangesSeen = changesBefore;
        return false;
    }

    if (addOnlyNewFile (library))
        libraryChangesSeen = changesBefore;
    else
        read (library);
    return true;
}

bool PresetLibraryIndex::addOnlyNewFile (const PresetManager& library)
{
    using quillmarsh::presets::readPresetFolder;
    // The list file first, then the top folder, then the folders below it.
    if (! readOnce || watched.size() < 2 || library.favorites != favouritesRead
        || watched[1].file != library.getUserPresetsDirectory()
        || ! quillmarsh::presets::fileStampOf (watched[0].file).unchangedSince (watched[0].stamp))
        return false;
    for (size_t w = 2; w < watched.size(); ++w)
        if (readPresetFolder (watched[w].file) != watched[w].reading)
            return false;
    if (library.getEntryNames() != entryNamesRead || library.getFactoryPresetNames() != factory)
        return false;

    auto& top = watched[1];
    const auto now = readPresetFolder (top.file);
    const auto& before = top.reading->presets;
    const auto& after = now->presets;
    if (now->subFolders != top.reading->subFolders || after.size() != before.size() + 1)
        return false;
    const auto same = [] (const auto& a, const auto& b) { return a.file == b.file && a.name == b.name; };
    size_t at = 0;
    while (at < before.size() && same (before[at], after[at]))
        ++at;
    for (size_t i = at; i < before.size(); ++i)
        if (! same (before[i], after[i + 1]))
            return false;

    // A name already shown or favoured in any spelling changes more rows than its own.
    const auto& added = after[at];
    const auto trimmed = added.name.trim();
    if (userRowByName.count (added.name) != 0 || rowByName.count (trimmed) != 0 || entryNames.count (added.name) != 0
        || favouritesRead.contains (added.name))
        return false;

    // The top folder's files are the first user rows: the new row follows those listed before it.
    auto row = steps.size() - (int) userRowByName.size();
    for (size_t i = 0; i < at; ++i)
    {
        const auto earlier = userRowByName.find (before[i].name);
        if (earlier == userRowByName.end())
            return false;
        row = juce::jmax (row, earlier->second + 1);
    }

    for (auto* rows : { &rowByName, &rowByCaselessName, &userRowByName })
        for (auto& [name, r] : *rows)
            if (r >= row)
                ++r;
    steps.insert (row, added.name);
    rowByName.emplace (trimmed, row);
    if (const auto [caseless, fresh] = rowByCaselessName.emplace (trimmed.toUpperCase(), row); ! fresh && caseless->second > row)
        caseless->second = row;
    userRowByName.emplace (added.name, row);
    userFiles.emplace (added.name, added.file);
    rowFactorySpelling.insert (rowFactorySpelling.begin() + row, factorySpelling (trimmed));
    rowStored.insert (rowStored.begin() + row, userFiles.count (trimmed) != 0 || entryNames.count (trimmed) != 0);
    topLevel.insert ((int) at, added.name);
    anyUserPreset = true;
    top.reading = now;
    ++readCount;
    addedAtGeneration = readCount;
    addedTopLevelAt = (int) at;
    return true;
}

void PresetLibraryIndex::read (PresetManager& library)
{
    libraryChangesSeen = libraryChanges().load();
    favouritesRead = library.favorites;

    // Stamped before reading, so that a change made while reading shows at the next check.
    const auto listFile = library.getPresetFile();
    watched = { { listFile, quillmarsh::presets::fileStampOf (listFile), nullptr } };
    collectFolders (library.getUserPresetsDirectory(), 0, watched);

    factory = library.getFactoryPresetNames();
    categoryNames = library.getPresetCategories();
    namesByCategory.clear();
    juce::StringArray fileNames;
    for (const auto& category : categoryNames)
    {
        namesByCategory.push_back (library.getPresetsInCategoryFileBased (category));
        fileNames.addArray (namesByCategory.back());
    }
    topLevel = library.getPresetsInCategoryFileBased ({});
    fileNames.addArray (topLevel);
    offeredFavourites = library.favoritesAmong (fileNames);

    const auto userNames = library.getUserPresetNames();
    anyUserPreset = ! userNames.isEmpty();
    userFiles = library.userPresetFilesByName();
    entryNamesRead = library.getEntryNames();
    entryNames = std::unordered_set<juce::String> (entryNamesRead.begin(), entryNamesRead.end());

    // A name is one preset, whichever file or entry stores it: a name stored twice (two files,
    // or a file and a list entry) is one row, so that stepping moves on rather than loading
    // the same preset again.
    steps = hasFactoryPresets() ? factory : standInFactoryNames();
    userRowByName.clear();
    userRowByName.reserve ((size_t) userNames.size());
    for (const auto& name : userNames)
        if (userRowByName.emplace (name, steps.size()).second)
            steps.add (name);

    factoryByLowerName.clear();
    for (const auto& name : factory)
        factoryByLowerName.emplace (name.trim().toLowerCase(), name);

    rowByName.clear();
    rowByCaselessName.clear();
    rowFactorySpelling.clear();
    rowStored.clear();
    for (auto* map : { &rowByName, &rowByCaselessName })
        map->reserve ((size_t) steps.size());
    rowFactorySpelling.reserve ((size_t) steps.size());
    rowStored.reserve ((size_t) steps.size());
    for (int row = 0; row < steps.size(); ++row)
    {
        const auto name = steps[row].trim();
        rowByName.emplace (name, row);
        rowByCaselessName.emplace (name.toUpperCase(), row);
        rowFactorySpelling.push_back (factorySpelling (name));
        rowStored.push_back (userFiles.count (name) != 0 || entryNames.count (name) != 0);
    }

    readOnce = true;
    ++readCount;
}

int PresetLibraryIndex::rowOf (const juce::String& trimmedName) const
{
    if (const auto exact = rowByName.find (trimmedName); exact != rowByName.end())
        return exact->second;
    // Case is compared as the framework's equalsIgnoreCase does: character by character, in upper case.
    if (const auto caseless = rowByCaselessName.find (trimmedName.toUpperCase()); caseless != rowByCaselessName.end())
        return caseless->second;
    return -1;
}

juce::String PresetLibraryIndex::factorySpelling (const juce::String& name) const
{
    const auto found = factoryByLowerName.find (name.toLowerCase());
    return found != factoryByLowerName.end() ? found->second : juce::String();
}

juce::File PresetLibraryIndex::userFileOf (const juce::String& name) const
{
    const auto found = userFiles.find (name);
    return found != userFiles.end() ? found->second : juce::File();
}
