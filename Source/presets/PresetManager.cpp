// The preset library: the one object, its list rules and its list operations.

#include "presets/PresetManager.h"

#include "presets/FactoryPresetTable.h"
#include "util/LogLine.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <utility>
#include <vector>
#include <unordered_set>

namespace quillmarsh::presets
{
namespace
{
constexpr const char* userCategory = "User";
constexpr const char* defaultPresetName = "Default";
} // namespace

juce::String categoryOf (const juce::ValueTree& state)
{
    // Asked of every entry whenever a name list is made: the name and the default are made
    // once, not per entry (each would cost a look-up in the framework's string pool).
    static const juce::Identifier category ("category");
    static const juce::String user (userCategory);
    if (const auto* value = state.getPropertyPointer (category))
        return value->toString();
    return user;
}

bool isFactoryEntry (const juce::ValueTree& state)
{
    return categoryOf (state) != userCategory;
}

bool comesBeforeInFactoryOrder (const juce::String& a, const juce::String& b)
{
    const bool aIsDefault = a == defaultPresetName;
    const bool bIsDefault = b == defaultPresetName;

    if (aIsDefault || bIsDefault)
        return aIsDefault && ! bIsDefault;

    return a.toLowerCase().compare (b.toLowerCase()) < 0;
}
} // namespace quillmarsh::presets

using namespace quillmarsh::presets;

namespace
{
using quillmarsh::logging::log;

template <typename Presets>
auto findFirst (Presets& presets, const juce::String& name)
{
    return std::find_if (presets.begin(), presets.end(),
                         [&name] (const Preset& p) { return p.name == name; });
}
} // namespace

PresetManager& PresetManager::getInstance()
{
    // A second thread asking while the first builds the library waits for it.
    static PresetManager instance { compiledFactoryPresetXml() };
    return instance;
}

PresetManager::PresetManager (juce::String factoryPresetXmlText)
    : factoryPresetXml (std::move (factoryPresetXmlText))
{
    try
    {
        loadFactoryPresets();

        // Whatever the list file holds that could be merged stays merged.
        try { mergePresetListFile(); } catch (...) {}

        readFavorites();
    }
    catch (...)
    {
        // The factory presets alone are a usable library.
        favorites.clear();
        try { loadFactoryPresets(); } catch (...) {}
    }
}

bool PresetManager::loadPreset (const juce::String& name, juce::ValueTree& state)
{
    try
    {
        bool found = false;
        {
            const std::scoped_lock lock (presetMutex);

            if (const auto entry = findFirst (presets, name); entry != presets.end())
            {
                state = entry->state.createCopy();
                found = true;
            }
        }

        log ((found ? "Loaded preset: " : "Preset not found: ") + name);
        return found;
    }
    catch (const std::exception& e)
    {
        log ("Preset load exception: " + juce::String (e.what()));
    }
    catch (...)
    {
        log ("Preset load unknown exception");
    }

    return false;
}

std::map<juce::String, juce::ValueTree> PresetManager::copyPresets (const juce::StringArray& names) const
{
    const std::unordered_set<juce::String> wanted (names.begin(), names.end());
    std::map<juce::String, juce::ValueTree> copies;
    const std::scoped_lock lock (presetMutex);
    for (const auto& entry : presets)
        if (wanted.count (entry.name) != 0 && copies.count (entry.name) == 0)
            copies.emplace (entry.name, entry.state.createCopy());
    return copies;
}

bool PresetManager::loadFactoryPreset (const juce::String& name, juce::ValueTree& state)
{
    try
    {
        const std::scoped_lock lock (presetMutex);

        for (const auto& entry : presets)
        {
            if (entry.name == name && isFactoryEntry (entry.state))
            {
                state = entry.state.createCopy();
                return true;
            }
        }
    }
    catch (...)
    {
    }

    return false;
}

bool PresetManager::deletePreset (const juce::String& name)
{
    try
    {
        const std::scoped_lock lock (presetMutex);

        // Each removed entry with its place, so that a removal that is not written can be taken back.
        std::vector<std::pair<size_t, Preset>> removed;
        size_t kept = 0;
        for (size_t i = 0; i < presets.size(); ++i)
        {
            if (presets[i].name == name)
                removed.emplace_back (i, std::move (presets[i]));
            else
                presets[kept++] = std::move (presets[i]);
        }
        presets.resize (kept);

        // Rewritten even when nothing matched here: another process may have saved the entry
        // since this list was read, and the write removes it from the file. The write logs its
        // own failures.
        bool fileHeldName = false;
        const bool written = savePresetsToFile (
            name,
            [this, &removed] {
                for (auto& [place, entry] : removed)
                    presets.insert (presets.begin() + (std::ptrdiff_t) std::min (place, presets.size()), std::move (entry));
            },
            &fileHeldName);

        return written && (! removed.empty() || fileHeldName);
    }
    catch (...)
    {
    }

    return false;
}

juce::StringArray PresetManager::getPresetNames() const
{
    juce::StringArray others;
    {
        const std::scoped_lock lock (presetMutex);

        for (const auto& entry : presets)
            if (entry.name != defaultPresetName)
                others.add (entry.name);
    }

    others.sort (true);
    others.insert (0, defaultPresetName);
    return others;
}

void PresetManager::setLastProblem (quillmarsh::presets::SaveProblem problem, const juce::String& cause)
{
    const std::scoped_lock lock (causeMutex);
    lastProblem.store (problem);
    lastCause = cause;
}

juce::String PresetManager::lastProblemCause() const
{
    const std::scoped_lock lock (causeMutex);
    return lastCause;
}

juce::StringArray PresetManager::getEntryNames() const
{
    juce::StringArray names;
    const std::scoped_lock lock (presetMutex);
    names.ensureStorageAllocated ((int) presets.size());
    for (const auto& entry : presets)
        names.add (entry.name);
    return names;
}

juce::StringArray PresetManager::getFactoryPresetNames() const
{
    juce::StringArray names;
    const std::scoped_lock lock (presetMutex);

    for (const auto& entry : presets)
        if (isFactoryEntry (entry.state))
            names.add (entry.name);

    return names;
}

void PresetManager::reloadFactoryPresets()
{
    bool reloaded = false;

    try
    {
        const std::scoped_lock lock (presetMutex);

        std::erase_if (presets, [] (const Preset& p) { return isFactoryPresetName (p.name); });
        reloaded = loadFactoryPresetsFromXML();

        log (reloaded ? "Factory presets reloaded from XML"
                      : "Failed to reload factory presets from XML");
    }
    catch (const std::exception& e)
    {
        log ("Factory presets reload exception: " + juce::String (e.what()));
        return;
    }
    catch (...)
    {
        log ("Factory presets reload unknown exception");
        return;
    }

    if (reloaded)
        notifyPresetChanged();
}

void PresetManager::notifyPresetChanged()
{
    try
    {
        // Copied under the lock and run without it, so a callback may use the library.
        std::vector<std::function<void()>> callbacks;
        {
            const std::scoped_lock lock (presetMutex);
            callbacks = changeListeners;
        }

        for (const auto& callback : callbacks)
        {
            try
            {
                if (callback)
                    callback();
            }
            catch (...)
            {
            }
        }
    }
    catch (...)
    {
    }
}

void PresetManager::addChangeListener (std::function<void()> callback)
{
    const std::scoped_lock lock (presetMutex);
    changeListeners.push_back (std::move (callback));
}
