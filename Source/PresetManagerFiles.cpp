// The preset list file ("presets.xml") and the favourites file ("favorites.txt").
//
// TODO: not built yet. Until these are filled in, the library lives in memory only: nothing
// is merged at construction, there are no favourites, and deletions are not written out.

#include "PresetManager.h"

// Runs during construction, before readFavorites; it must not call getInstance.
void PresetManager::mergePresetListFile()
{
}

// Runs during construction; favourites are read once and never written.
void PresetManager::readFavorites()
{
    favorites.clear();
}

// Called with presetMutex held; returns true only when the file was written.
bool PresetManager::savePresetsToFile()
{
    return false;
}
