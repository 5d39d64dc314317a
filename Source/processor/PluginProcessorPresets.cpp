// Applying a named preset of the library, and capturing and recalling the A/B slots.
//
// Values reach the parameters through their parameter objects inside change gestures, so
// the engine, the host and the next saved state all hold the same, legal values; only the
// values that change are written. The engine's reverse flag follows the "reverse" parameter.

#include "processor/PluginProcessorPresets.h"

#include "processor/PluginProcessor.h"

#include "presets/PresetManager.h"
#include "presets/PresetValues.h"
#include "util/LogLine.h"

#include <exception>
#include <optional>

using namespace quillmarsh::presets;
using Slot = ABSlotStore::Slot;

namespace
{
constexpr int maximumPresetNameLength = 100;

// The time window's limits when there is no "timeWindow" parameter to take them from.
constexpr int shortestTimeWindowMs = 100;
constexpr int longestTimeWindowMs = 1200;

constexpr const char* detectId = "detect";
constexpr const char* reverseId = "reverse";
constexpr const char* bypassId = "bypass";
constexpr const char* timeWindowId = "timeWindow";
constexpr const char* sidechainSourceId = "sidechainSource";

using quillmarsh::logging::log;

// The parameters a named preset sets from numbers, in order, with the value for a missing key.
struct NumberRow
{
    const char* key;
    double fallback;
};

constexpr NumberRow presetNumberRows[] {
    { "threshold", -20.0 }, { "range", 0.0 }, { "attack", 1.0 }, { "hold", 50.0 }, { "release", 50.0 },
    { "curve", 0.0 },       { "knee", 0.0 },  { "hysteresis", 0.0 }, { "accent", 0.0 }, { "actGain", 0.0 },
    { "detect", 0.0 },      { "inputGain", 0.0 }, { "outputGain", 0.0 },
};

constexpr NumberRow presetCutoffRows[] {
    { "sidechainHPFFreq", 20.0 }, { "sidechainLPFFreq", 20000.0 },
};

// The key source a preset's three solo flags name; Self when none of them is on.
enum KeySource : int
{
    KeySelf = 0,
    KeyExternal = 1,
    KeyBus = 2
};

// Writes values into one processor: parameters through their objects, members limited to
// the range of the parameter they mirror.
class PresetApplier
{
public:
    explicit PresetApplier (PluginProcessor& p) : processor (p) {}

    // Sets the parameter when the processor has it; returns the value it holds afterwards.
    std::optional<float> set (const juce::String& id, double value, double fallback) const
    {
        if (auto* parameter = processor.apvts.getParameter (id))
            return setParameterIfChanged (*parameter, value, fallback);
        return std::nullopt;
    }

    // "detect" and the published detection-mode code that goes with it.
    std::optional<float> setDetect (double value, double fallback) const
    {
        const auto applied = set (detectId, value, fallback);
        if (applied)
            processor.currentDetectionMode = quillmarsh::gate::detectModeFor (*applied).code;
        return applied;
    }

    // "reverse", with the engine's flag set to the same value.
    void setReverse (bool on) const
    {
        set (reverseId, on ? 1.0 : 0.0, 0.0);
        processor.reverseMode = rawValue (reverseId, on ? 1.0f : 0.0f) > 0.5f;
    }

    // The waveform's time window, kept within the "timeWindow" parameter's range, which it follows.
    void setTimeWindow (int milliseconds) const
    {
        auto* parameter = processor.apvts.getParameter (timeWindowId);
        const auto range = parameter != nullptr ? parameter->getNormalisableRange().getRange()
                                                : juce::Range<float> ((float) shortestTimeWindowMs, (float) longestTimeWindowMs);
        const int limited = juce::jlimit ((int) range.getStart(), (int) range.getEnd(), milliseconds);

        if (parameter != nullptr)
            setParameterIfChanged (*parameter, limited, limited);

        processor.waveformTimeWindow = limited;
    }

    void setKeySource (KeySource source) const
    {
        set (sidechainSourceId, source, KeySelf);
        processor.applySidechainSelection (source);
    }

    [[nodiscard]] float rawValue (const char* id, float absent) const
    {
        if (const auto* value = processor.apvts.getRawParameterValue (id))
            return value->load();
        return absent;
    }

private:
    PluginProcessor& processor;
};

//==============================================================================
SlotExtras& extrasOf (PluginProcessor& p, Slot slot)
{
    return slot == Slot::A ? p.slotAExtras : p.slotBExtras;
}

void captureSlot (PluginProcessor& p, Slot slot)
{
    const auto name = ABSlotStore::nameOf (slot);
    const PresetApplier values (p);

    try
    {
        auto& extras = extrasOf (p, slot);
        extras.waveformTimeWindow = p.waveformTimeWindow.load();
        extras.bypass = values.rawValue (bypassId, 0.0f) > 0.5f;
        extras.reverse = p.reverseMode.load();
        extras.envButtonState = p.envButtonState;
        extras.faderButtonState = p.faderButtonState;
        extras.faderIsAdvanced = p.faderIsAdvanced;
        extras.presetName = p.getCurrentPresetName();
        extras.noPreset = p.runsNoPreset();

        juce::ValueTree core ("CORE_PARAMETERS");

        for (int i = 0; i < ABSlotStore::numCoreValues; ++i)
        {
            const auto& value = ABSlotStore::coreValue (i);
            const auto raw = (double) values.rawValue (value.id, (float) value.storeFallback);

            if (value.isFlag)
                core.setProperty (value.id, p.apvts.getRawParameterValue (value.id) != nullptr && raw > 0.5, nullptr);
            else
                core.setProperty (value.id, raw, nullptr);

            const juce::String id (value.id);
            if (id == "actGain")
                log (name + " save: A-Gain parameter = " + juce::String (raw));
            else if (id == detectId && slot == Slot::A)
                log (name + " save: detect parameter = " + juce::String (raw));
        }

        p.abSlots.saveSlot (slot, core);
        log (name + " saved successfully with current parameters");
    }
    catch (const std::exception& e)
    {
        log (name + " save exception: " + juce::String (e.what()));
    }
    catch (...)
    {
        log (name + " save failed - using fallback");
    }
}

void recallSlot (PluginProcessor& p, Slot slot)
{
    const auto name = ABSlotStore::nameOf (slot);

    const auto state = p.abSlots.copySlotForRecall (slot);
    if (! state.isValid())
    {
        log (name + " is empty - no data to load");
        return;
    }

    try
    {
        const PresetApplier apply (p);
        const auto valueOf = [&state] (const ABSlotStore::CoreValue& v) {
            return numberFrom (state.getProperty (v.id, v.recallFallback), v.recallFallback);
        };

        // The values up to "detect" first: the editor's detection switch follows them.
        constexpr int valuesBeforeReverse = 11;
        for (int i = 0; i < valuesBeforeReverse; ++i)
        {
            const auto& value = ABSlotStore::coreValue (i);
            if (juce::String (value.id) == detectId)
            {
                if (const auto applied = apply.setDetect (valueOf (value), value.recallFallback))
                    log (name + " load: detect parameter = " + juce::String ((double) *applied));
            }
            else
            {
                apply.set (value.id, valueOf (value), value.recallFallback);
            }
        }

        p.updateHostDisplay();

        if (auto* editor = p.getActiveEditor(); editor != nullptr && p.onSyncDetectionSwitch)
            p.onSyncDetectionSwitch (*editor);

        for (int i = valuesBeforeReverse; i < ABSlotStore::numCoreValues; ++i)
        {
            const auto& value = ABSlotStore::coreValue (i);
            if (value.isFlag)
                apply.set (value.id, flagFrom (state.getProperty (value.id, false)) ? 1.0 : 0.0, 0.0);
            else
                apply.set (value.id, valueOf (value), value.recallFallback);
        }

        const auto& extras = extrasOf (p, slot);
        apply.setTimeWindow (extras.waveformTimeWindow.load());

        // "reverse" is the one source of the engine's flag: it takes the recalled value.
        p.reverseMode = apply.rawValue (reverseId, extras.reverse ? 1.0f : 0.0f) > 0.5f;

        p.envButtonState = extras.envButtonState;
        p.faderButtonState = extras.faderButtonState;
        p.faderIsAdvanced = extras.faderIsAdvanced;
        apply.set (bypassId, extras.bypass ? 1.0 : 0.0, 0.0);
        // What runs now is the slot's settings, under the name they had.
        if (extras.noPreset)
            p.setRunsNoPreset();
        else
            p.setCurrentPresetName (extras.presetName);

        p.updateParameters();
        p.updateHostDisplay();
        log (name + " loaded successfully with current parameters");
    }
    catch (...)
    {
        log (name + " load failed - using current state");
    }
}
} // namespace

void quillmarsh::presets::applyPresetState (PluginProcessor& p, const juce::ValueTree& state)
{
    const PresetApplier apply (p);
    const auto read = [&state] (const char* key, const juce::var& fallback) { return state.getProperty (key, fallback); };

    for (const auto& row : presetNumberRows)
    {
        const auto value = numberFrom (read (row.key, row.fallback), row.fallback);
        if (juce::String (row.key) == detectId)
            apply.setDetect (value, row.fallback);
        else
            apply.set (row.key, value, row.fallback);
    }

    apply.set (bypassId, flagFrom (read ("bypass", false)) ? 1.0 : 0.0, 0.0);

    for (const auto& row : presetCutoffRows)
        apply.set (row.key, numberFrom (read (row.key, row.fallback), row.fallback), row.fallback);

    p.faderIsAdvanced = flagFrom (read ("faderIsAdvanced", false));
    p.envButtonState = flagFrom (read ("envButtonState", true));
    p.faderButtonState = flagFrom (read ("faderButtonState", false));

    constexpr int presetTimeWindowMs = 1000;
    apply.setTimeWindow (integerFrom (read ("waveformTimeWindow", presetTimeWindowMs), presetTimeWindowMs));

    p.sidechainSoloMode = flagFrom (read ("sidechainSoloMode", false));

    // The three source flags are one choice, held by the "sidechainSource" parameter. A preset
    // that names no source (every factory preset) keeps the session's routing: clearing all
    // three flags would leave the detector without a key.
    const bool self = flagFrom (read ("selfKeySolo", false));
    const bool external = flagFrom (read ("extKeySolo", false));
    const bool bus = flagFrom (read ("busKeySolo", false));
    if (self || external || bus)
        apply.setKeySource (self ? KeySelf : (external ? KeyExternal : KeyBus));

    const auto reverseValue = read (reverseId, false);
    const bool reverse = reverseFlagFrom (reverseValue);
    apply.setReverse (reverse);
    log ("PluginProcessor::loadPreset() - " + juce::String::fromUTF8 ("Reverse 모드 프리셋에서 로드: ")
         + (reverse ? "ON" : "OFF") + juce::String::fromUTF8 (" (프리셋 값: ") + reverseValue.toString() + ")");
}

//==============================================================================
void PluginProcessor::loadPreset (const juce::String& presetName)
{
    constexpr auto prefix = "PluginProcessor::loadPreset() - ";
    juce::ValueTree state;

    try
    {
        if (presetName.isEmpty() || presetName.length() > maximumPresetNameLength)
        {
            log (prefix + juce::String ("Invalid preset name: ") + presetName);
            return;
        }

        if (! PresetManager::getInstance().loadPreset (presetName, state))
        {
            log (prefix + juce::String ("Failed to load preset: ") + presetName);
            return;
        }

        if (! state.isValid())
        {
            log (prefix + juce::String ("Invalid preset state for: ") + presetName);
            return;
        }
    }
    catch (const std::exception& e)
    {
        log (prefix + juce::String ("Complete preset load failed: ") + presetName + " - " + e.what());
        return;
    }
    catch (...)
    {
        log (prefix + juce::String ("Complete preset load failed: ") + presetName + " - unknown exception");
        return;
    }

    try
    {
        applyPresetState (*this, state);
        updateParameters();
        log (prefix + juce::String ("Successfully loaded preset: ") + presetName);
        updateHostDisplay();
    }
    catch (const std::exception& e)
    {
        log (prefix + juce::String ("Parameter application failed for preset: ") + presetName + " - " + e.what());
    }
    catch (...)
    {
        log (prefix + juce::String ("Parameter application failed for preset: ") + presetName + " - unknown exception");
    }
}

void PluginProcessor::saveCurrentStateToSlotA() { captureSlot (*this, Slot::A); }
void PluginProcessor::saveCurrentStateToSlotB() { captureSlot (*this, Slot::B); }
void PluginProcessor::loadStateFromSlotA() { recallSlot (*this, Slot::A); }
void PluginProcessor::loadStateFromSlotB() { recallSlot (*this, Slot::B); }

void PluginProcessor::setCurrentPresetName (const juce::String& name)
{
    const juce::ScopedLock lock (currentPresetNameLock);
    // Named after a program change: the newer name holds.
    programToName = -1;
    currentPresetName = name;
    noPresetRuns = false;
}

void PluginProcessor::setRunsNoPreset()
{
    const juce::ScopedLock lock (currentPresetNameLock);
    programToName = -1;
    currentPresetName = {};
    noPresetRuns = true;
}

bool PluginProcessor::runsNoPreset() const
{
    const juce::ScopedLock lock (currentPresetNameLock);
    // A program the host chose since is a preset that runs.
    return noPresetRuns && programToName.load() < 0;
}

juce::String PluginProcessor::getCurrentPresetName() const
{
    const juce::ScopedLock lock (currentPresetNameLock);
    // The program list is fixed before any program can be chosen.
    if (const int program = programToName.exchange (-1); program >= 0)
    {
        currentPresetName = programList[program];
        noPresetRuns = false;
    }
    return currentPresetName;
}
