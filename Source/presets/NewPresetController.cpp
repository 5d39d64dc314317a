/*
 * Turns presets into parameter changes and the current parameters into saved user presets, joining
 * the preset manager, the panel and the plug-in's parameters. A choice in the panel calls
 * loadPreset, which finds the preset by name and tries up to three layouts until one sets a
 * parameter; values pass through applyValue, which limits them and notifies the host. A save
 * collects the current values, hands them to the manager and then refreshes the panel. If the
 * manager or panel could not be created, its pointer stays null, and loading, saving and
 * refreshing test for that.
 */
#include "presets/NewPresetController.h"

#include "presets/NewPresetManager.h"
#include "presets/NewPresetManagerFormat.h"
#include "presets/NewPresetUI.h"

#include <cmath>
#include <exception>

using namespace quillmarsh::newpresets;

namespace
{
// Parameters read from presets that keep one property per parameter, in this order.
const char* const propertyLayoutIds[] = { "threshold", "range", "attack", "hold", "release", "curve", "knee",
                                          "hysteresis", "accent", "actGain", "detect", "inputGain", "outputGain" };

// invalidRaw means the value is no finite number, invalidNormalised that a finite value did not
// convert to a finite position. In both cases the parameter is untouched.
enum class Outcome
{
    applied,
    invalidRaw,
    invalidNormalised
};

struct Application
{
    Outcome outcome = Outcome::invalidRaw;
    double raw = 0.0;
    float normalised = 0.0f;
};

// Sets one parameter from a value in its own units, as one change gesture. Values beyond the
// range become the nearest end; values that are no finite number never reach the parameter.
Application applyValue (juce::RangedAudioParameter& parameter, const juce::var& value)
{
    Application result;
    const auto raw = numberFromVar (value);
    if (! raw || ! std::isfinite (*raw))
        return result;

    // Kept before limiting, so a log line can show what the preset asked for.
    result.raw = *raw;
    const auto& range = parameter.getNormalisableRange();
    // With a plain range of -60 to 0, a raw 12 is limited to 0 and becomes position 1. NaN would
    // pass through jlimit, since its comparisons are false, hence the finite test above.
    result.normalised = parameter.convertTo0to1 ((float) juce::jlimit ((double) range.start, (double) range.end, *raw));
    if (! std::isfinite (result.normalised))
    {
        result.outcome = Outcome::invalidNormalised;
        return result;
    }

    // The gesture pair lets a host treat this as one complete edit; setValueNotifyingHost takes
    // the 0 to 1 position, not the parameter's own units.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (result.normalised);
    parameter.endChangeGesture();
    result.outcome = Outcome::applied;
    return result;
}

// Entries name their parameter in "id", or else by their own type.
juce::String entryId (const juce::ValueTree& entry)
{
    // An "id" that is present but empty gives an empty string, not the type, and applyEntries
    // skips such an entry.
    return entry.hasProperty (idProperty) ? entry[idProperty].toString() : entry.getType().toString();
}

// The panel's prompt row is never a preset, whatever a file may call one.
bool isPresetName (const juce::String& name)
{
    return name.isNotEmpty() && name != NewPresetUI::promptText;
}

void logError (const juce::String& id, const std::exception& e)
{
    juce::Logger::writeToLog ("Error applying parameter " + id + ": " + juce::String (e.what()));
}
} // namespace

NewPresetController::NewPresetController (juce::AudioProcessorValueTreeState& parameters) : apvts (parameters)
{
    // The manager is made first, so if the panel fails, presets can still be loaded and saved by
    // name; if the manager fails, the panel is not made either.
    try
    {
        presetManager = std::make_unique<NewPresetManager>();
        presetUI = std::make_unique<NewPresetUI>();
        presetUI->onPresetSelected = [this] (const juce::String& chosen) {
            const auto name = chosen;
            if (name.isEmpty())
                return;

            [[maybe_unused]] const bool loaded = loadPreset (name);
            juce::Logger::writeToLog ("Preset auto-loaded: " + name);
        };
        juce::Logger::writeToLog ("NewPresetController created successfully");
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("Failed to create NewPresetController: " + juce::String (e.what()));
    }
}

NewPresetController::~NewPresetController() = default;

// Returns the first match, factory presets before user ones, so a user preset sharing a factory
// name is not reached. The caller must have checked presetManager. The result shares its data with
// the stored preset, so changing it would change that preset.
juce::ValueTree NewPresetController::findPreset (const juce::String& name) const
{
    for (const auto* set : { &presetManager->factoryPresets, &presetManager->userPresets })
        for (const auto& preset : *set)
            if (preset[nameProperty].toString() == name)
                return preset;
    return {};
}

// True means at least one parameter was set; parameters the preset lacks keep their current
// values. A standard exception from onPresetLoaded gives false although the values are already
// set.
bool NewPresetController::loadPreset (const juce::String& requestedName)
{
    // A copy: callers may pass the panel's own field, which a list refresh empties.
    const auto name = requestedName;

    try
    {
        if (presetManager == nullptr)
        {
            juce::Logger::writeToLog ("PresetManager not available");
            return false;
        }

        if (! isPresetName (name))
        {
            juce::Logger::writeToLog ("Not a preset name: " + name);
            return false;
        }

        const auto preset = findPreset (name);
        if (! preset.isValid())
        {
            juce::Logger::writeToLog ("Preset not found: " + name);
            return false;
        }

        int applied = applyProperties (preset);

        // Layouts are not mixed: one value taken from the top-level properties is enough to leave
        // the nested entries unread.
        if (const auto values = preset.getChildWithName (parametersType); applied == 0 && values.getNumChildren() > 0)
        {
            juce::Logger::writeToLog ("Loading preset with " + juce::String (values.getNumChildren()) + " parameters");
            applied = applyEntries (values, true);
        }

        // Last resort for values kept under another type name. If the first child is the tree
        // already tried, this repeats it without the per-entry log.
        if (applied == 0 && preset.getNumChildren() > 0)
            applied = applyEntries (preset.getChild (0), false);

        if (applied == 0)
        {
            juce::Logger::writeToLog ("Preset has no value for any parameter: " + name);
            return false;
        }

        if (presetUI != nullptr)
            presetUI->repaint();

        if (onPresetLoaded)
            onPresetLoaded (name);

        juce::Logger::writeToLog ("Preset loaded successfully: " + name);
        return true;
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("Failed to load preset: " + juce::String (e.what()));
        return false;
    }
}

int NewPresetController::applyProperties (const juce::ValueTree& preset)
{
    // Either property marks this layout: a preset with "range" alone gives 0 here and is left to
    // the nested layouts.
    if (! preset.hasProperty ("threshold") && ! preset.hasProperty ("detect"))
        return 0;

    juce::Logger::writeToLog ("Loading preset in PresetManager format");

    int applied = 0;
    for (const auto* id : propertyLayoutIds)
    {
        auto* parameter = apvts.getParameter (id);
        if (! preset.hasProperty (id) || parameter == nullptr)
            continue;

        // Caught per parameter, so one that throws goes uncounted and the rest of the list is
        // still tried.
        try
        {
            const auto result = applyValue (*parameter, preset[id]);
            if (result.outcome != Outcome::applied)
                continue;

            ++applied;
            juce::Logger::writeToLog ("Applied parameter: " + juce::String (id) + " = "
                                      + juce::String ((double) result.normalised) + " (raw: " + juce::String (result.raw)
                                      + ")");
        }
        catch (const std::exception& e)
        {
            logError (id, e);
        }
    }

    return applied;
}

// Counts entries applied, not distinct parameters: two valid entries for one id are applied in
// order, the later value stands and the count is 2. Exceptions are logged even when logEachEntry
// is false.
int NewPresetController::applyEntries (const juce::ValueTree& entries, bool logEachEntry)
{
    const auto log = [logEachEntry] (const juce::String& line) {
        if (logEachEntry)
            juce::Logger::writeToLog (line);
    };

    int applied = 0;
    for (const auto& entry : entries)
    {
        const auto id = entryId (entry);
        if (id.isEmpty())
            continue;

        auto* parameter = apvts.getParameter (id);
        if (parameter == nullptr)
        {
            log ("Parameter not found in APVTS: " + id);
            continue;
        }

        try
        {
            const auto result = applyValue (*parameter, entry[valueProperty]);
            if (result.outcome == Outcome::invalidRaw)
                log ("Invalid raw value for " + id);
            else if (result.outcome == Outcome::invalidNormalised)
                log ("Invalid normalized value for " + id);
            else
            {
                ++applied;
                log ("Applied parameter: " + id + " = " + juce::String ((double) result.normalised));
            }
        }
        catch (const std::exception& e)
        {
            logError (id, e);
        }
    }

    return applied;
}

// Returns nothing: a failed write or a standard exception is reported through onSaveFailed, while
// a missing manager or the prompt text as name is just logged.
void NewPresetController::savePreset (const juce::String& requestedName)
{
    // A copy: the editor passes the panel's own field, which the list refresh below empties.
    const auto name = requestedName;

    try
    {
        if (presetManager == nullptr)
        {
            juce::Logger::writeToLog ("PresetManager not available");
            return;
        }

        if (name == NewPresetUI::promptText)
        {
            juce::Logger::writeToLog ("Not a preset name: " + name);
            return;
        }

        juce::ValueTree preset (presetType);
        preset.setProperty (nameProperty, name, nullptr);
        preset.setProperty (categoryProperty, "User", nullptr);
        preset.setProperty (timestampProperty, juce::Time::currentTimeMillis(), nullptr);

        // copyState() first brings every entry up to the parameter's current value.
        juce::ValueTree values (parametersType);
        // State entries hold values in the parameter's own units, which is what applyValue expects
        // when the preset is loaded again. Children that name no parameter or hold no value are
        // left out.
        for (const auto& parameterEntry : apvts.copyState())
        {
            const auto id = parameterEntry[idProperty].toString();
            if (apvts.getParameter (id) == nullptr || ! parameterEntry.hasProperty (valueProperty))
                continue;

            juce::ValueTree entry (entryType);
            entry.setProperty (idProperty, id, nullptr);
            entry.setProperty (valueProperty, parameterEntry[valueProperty], nullptr);
            values.appendChild (entry, nullptr);
        }
        preset.appendChild (values, nullptr);

        if (! presetManager->saveUserPreset (preset))
        {
            if (onSaveFailed)
                onSaveFailed (name, presetManager->lastSaveFailure());
            return;
        }

        if (presetUI != nullptr)
            presetUI->refreshPresetList();

        juce::Logger::writeToLog ("Preset saved successfully: " + name);
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("Failed to save preset: " + juce::String (e.what()));
        // Also reached if refreshing the panel throws after a successful write, so this report
        // does not prove that nothing was stored.
        if (onSaveFailed)
            onSaveFailed (name, e.what());
    }
}

void NewPresetController::refresh()
{
    try
    {
        // Both lists are reloaded before the panel is refreshed, so that it can show the new ones;
        // an exception while loading skips the panel's refresh. Parameter values are not set here.
        if (presetManager != nullptr)
        {
            presetManager->loadFactoryPresets();
            presetManager->loadUserPresets();
        }

        if (presetUI != nullptr)
            presetUI->refreshPresetList();

        juce::Logger::writeToLog ("NewPresetController refreshed");
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("Failed to refresh NewPresetController: " + juce::String (e.what()));
    }
}
