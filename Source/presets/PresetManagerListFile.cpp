// The preset list file ("presets.xml"), which keeps the library across restarts, and the
// favourites file ("favorites.txt").

#include "presets/PresetManager.h"

#include "platform/UserFolders.h"
#include "util/AtomicFile.h"
#include "util/SafeXml.h"

#include <algorithm>
#include <exception>

namespace
{
constexpr const char* listFileName = "presets.xml";
constexpr const char* favoritesFileName = "favorites.txt";
constexpr const char* presetsType = "PRESETS";
constexpr const char* presetType = "PRESET";

// Far above any real list; a larger file is not a list this program wrote.
constexpr size_t maximumListFileBytes = 16 * 1024 * 1024;
constexpr juce::int64 maximumFavoritesFileBytes = 1024 * 1024;

// An unreadable list file is kept beside the new one under its name with this suffix and a time.
constexpr const char* unreadableSuffix = ".unreadable-";
constexpr int maximumKeptNames = 1000;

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
    try
    {
        juce::ValueTree list (presetsType);
        for (const auto& entry : presets)
        {
            juce::ValueTree wrapper (presetType);
            wrapper.setProperty ("name", entry.name, nullptr);
            wrapper.appendChild (entry.state.createCopy(), nullptr);
            list.appendChild (wrapper, nullptr);
        }

        const auto xml = list.createXml();
        const auto file = getPresetFile();

        if (! keepUnreadableListFileAside (file))
            return false;

        if (const auto folder = file.getParentDirectory(); ! folder.isDirectory())
        {
            if (const auto created = folder.createDirectory(); created.failed())
            {
                log ("Failed to create preset directory: " + created.getErrorMessage());
                return false;
            }
        }

        juce::String error;
        if (xml == nullptr || ! quillmarsh::AtomicFile::writeText (file, xml->toString(), error))
        {
            log ("Failed to write preset file: " + file.getFullPathName());
            return false;
        }

        log ("Presets saved successfully to: " + file.getFullPathName());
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

bool PresetManager::keepUnreadableListFileAside (const juce::File& listFile)
{
    if (! listFileUnreadable)
        return true;

    if (! listFile.existsAsFile())
    {
        listFileUnreadable = false;
        return true;
    }

    const auto stamp = juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");
    auto keptAs = listFile.getSiblingFile (listFile.getFileName() + unreadableSuffix + stamp);
    for (int n = 2; keptAs.exists() && n <= maximumKeptNames; ++n)
        keptAs = listFile.getSiblingFile (listFile.getFileName() + unreadableSuffix + stamp + "-" + juce::String (n));

    if (keptAs.exists() || ! listFile.moveFileTo (keptAs))
    {
        log ("Preset list file not written: the unreadable list file could not be kept aside: "
             + listFile.getFullPathName());
        return false;
    }

    log ("Preset list file could not be read at start; kept as: " + keptAs.getFullPathName());
    listFileUnreadable = false;
    return true;
}

// Runs during construction, before readFavorites; it must not call getInstance.
void PresetManager::mergePresetListFile()
{
    const auto file = getPresetFile();
    if (! file.existsAsFile())
        return;

    juce::String error;
    const auto xml = quillmarsh::SafeXml::parseFile (file, error, maximumListFileBytes);
    if (xml == nullptr)
    {
        log ("Preset list file skipped: " + file.getFullPathName() + " - " + error);
        listFileUnreadable = true;
        return;
    }

    const auto list = juce::ValueTree::fromXml (*xml);
    if (! list.hasType (presetsType))
    {
        log ("Preset list file is not a preset list: " + file.getFullPathName());
        listFileUnreadable = true;
        return;
    }

    for (const auto& wrapper : list)
    {
        if (! wrapper.hasType (presetType))
            continue;

        const auto name = wrapper.getProperty ("name").toString();
        const std::scoped_lock lock (presetMutex);

        const bool known = std::any_of (presets.begin(), presets.end(),
                                        [&name] (const Preset& p) { return p.name == name; });
        if (known || wrapper.getNumChildren() == 0)
            continue;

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

    if (file.getSize() > maximumFavoritesFileBytes)
    {
        log ("Favourites file skipped: " + file.getFullPathName() + " - file too large");
        return;
    }

    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    favorites = lines;
}
