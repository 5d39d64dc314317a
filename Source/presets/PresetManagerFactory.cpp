// The factory presets: the compiled-in XML, its reader, and the built-in table behind it.

#include "presets/PresetManager.h"

#include "BinaryData.h"
#include "presets/FactoryPresetTable.h"
#include "util/LogLine.h"
#include "util/SafeXml.h"

#include <algorithm>
#include <exception>

using namespace quillmarsh::presets;

namespace
{
constexpr const char* presetsType = "PRESETS";
constexpr const char* presetType = "PRESET";
// A category other than "User" makes an entry a factory one, so a preset whose XML gives no
// category still counts as factory.
constexpr const char* categoryWhenMissing = "All";

// Display settings that older preset files carried; a preset must not change them.
constexpr std::array<const char*, 4> propertiesNotLoaded { "theme", "vertexDensity", "faderOpacity", "bufferSize" };

// Matches whole names with regard to case: "theme" is dropped, while "Theme" would be kept.
[[nodiscard]] bool isLoadedProperty (const juce::Identifier& property)
{
    return std::none_of (propertiesNotLoaded.begin(), propertiesNotLoaded.end(),
                         [&property] (const char* skipped) { return property.toString() == skipped; });
}

using quillmarsh::logging::log;
} // namespace

juce::String quillmarsh::presets::compiledFactoryPresetXml()
{
    return juce::String::fromUTF8 (BinaryData::factory_presets_xml, BinaryData::factory_presets_xmlSize);
}

// Empties the whole list, user entries included, so the constructor calls it before it merges the
// list file. The caller holds presetMutex or is the constructor.
void PresetManager::loadFactoryPresets()
{
    presets.clear();

    if (loadFactoryPresetsFromXML())
    {
        log ("Factory presets loaded from XML file");
        return;
    }

    log ("Failed to load factory presets from XML, using hardcoded presets");

    // A reader that failed half-way may have left entries behind; the table replaces them.
    presets.clear();

    // Rows are appended in table order; the sort that follows an XML load is not applied here.
    for (const auto& row : factoryPresetTable)
        createFactoryPreset (row.name, row.category, row.threshold, row.range, factoryAttack, row.hold,
                             row.release, row.curve, row.knee, row.hysteresis, factoryAccent,
                             factoryActGain, factoryDetect, row.reverse);
}

// Appends to the list without clearing it: reloadFactoryPresets erases the old factory entries
// first and keeps the rest. Exceptions end here as false, which sends loadFactoryPresets to the
// table; entries added before a failure stay in the list until the caller clears them.
bool PresetManager::loadFactoryPresetsFromXML()
{
    try
    {
        const auto text = factoryPresetXml;
        log ("Factory presets loaded from BinaryData");

        juce::String error;
        const auto xml = quillmarsh::SafeXml::parse (text, error);

        if (xml == nullptr)
        {
            log ("Failed to parse factory presets XML data");
            return false;
        }

        const auto root = juce::ValueTree::fromXml (*xml);

        if (! root.hasType (presetsType))
        {
            log ("Invalid factory presets XML structure");
            return false;
        }

        int count = 0;

        for (const auto& child : root)
        {
            if (! child.hasType (presetType))
                continue;

            const auto name = child.getProperty ("name").toString();
            // The default applies only when the attribute is absent. An empty category stays
            // empty, which still differs from "User".
            const auto category = child.getProperty ("category", categoryWhenMissing).toString();

            if (name.isEmpty())
                continue;

            // A fresh tree takes the wanted attributes only, so skipped settings and nested
            // elements never reach the list. The values stay text, as read from the XML, where the
            // built-in table stores numbers and a bool.
            juce::ValueTree state (presetType);

            for (int i = 0; i < child.getNumProperties(); ++i)
            {
                const auto property = child.getPropertyName (i);

                if (isLoadedProperty (property))
                    state.setProperty (property, child.getProperty (property), nullptr);
            }

            // Set after the copying so that a preset without the attribute carries the default
            // too.
            state.setProperty ("category", category, nullptr);
            presets.push_back ({ name, state });

            log ("Loaded factory preset: " + name + " (category: " + category + ")");
            ++count;
        }

        // Sorts the whole list, including entries that were there before this load. "Bass",
        // "Default", "alto" become "Default", "alto", "Bass". Being stable, it keeps entries of
        // equal name in their order, which matters because lookups take the first match.
        std::stable_sort (presets.begin(), presets.end(), [] (const Preset& a, const Preset& b) {
            return comesBeforeInFactoryOrder (a.name, b.name);
        });

        log ("Loaded " + juce::String (count) + " factory presets from XML");
        // A well-formed document without a single named preset counts as a failure, so
        // construction falls back to the table.
        return count > 0;
    }
    catch (const std::exception& e)
    {
        log ("Factory presets XML load exception: " + juce::String (e.what()));
    }
    catch (...)
    {
        log ("Factory presets XML load unknown exception");
    }

    return false;
}

void PresetManager::createFactoryPreset (const juce::String& name, const juce::String& category,
                                         float threshold, float range, float attack, float hold, float release,
                                         float curve, float knee, float hysteresis, float accent, float actGain,
                                         float detect, bool reverse)
{
    const std::pair<const char*, float> numbers[] {
        { "threshold", threshold }, { "range", range }, { "attack", attack }, { "hold", hold },
        { "release", release }, { "curve", curve }, { "knee", knee }, { "hysteresis", hysteresis },
        { "accent", accent }, { "actGain", actGain }, { "detect", detect }
    };

    juce::ValueTree state (presetType);

    for (const auto& [id, value] : numbers)
        state.setProperty (id, (double) value, nullptr);

    state.setProperty ("reverse", reverse, nullptr);
    state.setProperty ("category", category, nullptr);

    // The tree is shared by reference, not duplicated, which is why the loading methods hand out
    // deep copies.
    presets.push_back ({ name, state });
}
