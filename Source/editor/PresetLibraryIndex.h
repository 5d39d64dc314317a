#pragma once

#include "presets/PresetFolderReadings.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class PresetManager;

// What the editor's preset dropdown and its previous/next steps read of the preset library,
// read when the editor opens and again only when the user preset folders, the preset list file
// or the library itself have changed since, so that a step or a dropdown rebuild costs the same
// with a hundred thousand presets as with ten. Message thread only.
class PresetLibraryIndex
{
public:
    // Reads the library again when something it was read from has changed (or may have changed
    // without its time stamps moving); true when it did.
    bool refreshIfChanged (PresetManager& library);

    // The next refreshIfChanged reads the library whatever has changed.
    void forget() noexcept { readOnce = false; }

    // Moves on each time the library is read again, so that what was built from it can tell.
    [[nodiscard]] std::uint64_t generation() const noexcept { return readCount; }

    // Where in topLevelNames() the one name added since that generation stands, when the last
    // refresh took in that one new top-folder file and nothing else changed; -1 otherwise.
    [[nodiscard]] int topLevelNameAddedSince (std::uint64_t earlierGeneration) const noexcept
    {
        return earlierGeneration + 1 == readCount && addedAtGeneration == readCount ? addedTopLevelAt : -1;
    }

    //==============================================================================
    // What the dropdown lists.
    [[nodiscard]] const juce::StringArray& factoryNames() const noexcept { return factory; }
    [[nodiscard]] const juce::StringArray& categories() const noexcept { return categoryNames; }
    [[nodiscard]] const juce::StringArray& namesInCategory (int index) const { return namesByCategory.at ((size_t) index); }
    [[nodiscard]] const juce::StringArray& topLevelNames() const noexcept { return topLevel; }
    // The favourites that name a preset, in the favourites' order.
    [[nodiscard]] const juce::StringArray& favourites() const noexcept { return offeredFavourites; }
    // Whether any user preset exists, as a file or as an entry of the list.
    [[nodiscard]] bool hasUserPresets() const noexcept { return anyUserPreset; }

    //==============================================================================
    // The step list: the factory presets (or three stand-ins when the library has none), then
    // each user preset name once, in the library's order.
    [[nodiscard]] const juce::StringArray& stepList() const noexcept { return steps; }
    [[nodiscard]] bool hasFactoryPresets() const noexcept { return ! factory.isEmpty(); }
    // The names that stand in for factory presets while the library has none.
    [[nodiscard]] static const juce::StringArray& standInFactoryNames();

    // The first row of the step list whose trimmed text is exactly the name, else the first
    // that matches it ignoring case; -1 when none does.
    [[nodiscard]] int rowOf (const juce::String& trimmedName) const;

    // The library's own spelling of the factory preset matching the name ignoring case; empty
    // when no factory preset does.
    [[nodiscard]] juce::String factorySpelling (const juce::String& name) const;

    // The same for the step list's row, looked up when the library was read.
    [[nodiscard]] const juce::String& factorySpellingAt (int row) const { return rowFactorySpelling.at ((size_t) row); }

    // Whether a user preset file or a list entry stores the row's name: a row without either
    // cannot be loaded and is stepped past.
    [[nodiscard]] bool isStoredAt (int row) const { return rowStored.at ((size_t) row); }

    // The user preset file a load of exactly that name reads; none when no such file exists.
    [[nodiscard]] juce::File userFileOf (const juce::String& name) const;

    // Whether the library's list holds an entry of exactly that name.
    [[nodiscard]] bool isListEntry (const juce::String& name) const { return entryNames.count (name) != 0; }

private:
    // Whether the list file, a folder's files or the library itself changed what the index holds.
    [[nodiscard]] bool hasChanged (const PresetManager& library) const;
    void read (PresetManager& library);
    // Takes in the one preset file added to the top folder since the library was read, as a
    // reading would list it; false, with nothing changed, when anything else has changed.
    [[nodiscard]] bool addOnlyNewFile (const PresetManager& library);

    bool readOnce = false;
    std::uint64_t readCount = 0;
    // The generation made by the last single top-folder file taken in, and its place there.
    std::uint64_t addedAtGeneration = 0;
    int addedTopLevelAt = -1;

    // What was read from: the list file, with how it stood, or a folder a user preset can be
    // listed from, with the reading the index was built from.
    struct Watched
    {
        juce::File file;
        quillmarsh::presets::FileStamp stamp;
        std::shared_ptr<const quillmarsh::presets::FolderReading> reading;
    };
    std::vector<Watched> watched;
    std::uint64_t libraryChangesSeen = 0;
    juce::StringArray favouritesRead, entryNamesRead;

    juce::StringArray factory, categoryNames, topLevel, offeredFavourites, steps;
    std::vector<juce::StringArray> namesByCategory;
    bool anyUserPreset = false;
    std::unordered_map<juce::String, int> rowByName, rowByCaselessName, userRowByName;
    std::unordered_map<juce::String, juce::String> factoryByLowerName;
    std::unordered_map<juce::String, juce::File> userFiles;
    std::unordered_set<juce::String> entryNames;
    std::vector<juce::String> rowFactorySpelling;
    std::vector<bool> rowStored;
};
