// The host's program list: the factory presets, loaded by index.

#include "processor/PluginProcessorEngine.h"

#include "presets/PresetManager.h"
#include "presets/PresetValues.h"

using quillmarsh::AudioThreadLog;

namespace
{
// The values a program writes, in order, with the value used where a preset lacks one.
struct ProgramValue
{
    const char* id;
    float fallback;
};

constexpr ProgramValue programValues[] = {
    { "threshold", -12.0f }, { "range", -75.0f }, { "attack", 1.0f }, { "hold", 50.0f }, { "release", 100.0f },
    { "curve", 0.0f },       { "knee", 0.0f },    { "hysteresis", 0.0f }, { "accent", 0.0f }, { "actGain", 0.0f },
    { "detect", 0.0f },      { "inputGain", 0.0f }, { "outputGain", 0.0f },
};

constexpr int numProgramNumbers = (int) std::size (programValues);
// "reverse" follows the numbers; each value has a bit of its own in the set of changed values.
constexpr int reverseIndex = numProgramNumbers;

const char* programValueId (int index)
{
    return index == reverseIndex ? "reverse" : programValues[index].id;
}

// A preset property as a number: numbers as they are, texts read as decimals, bools as 1/0.
float programNumber (const juce::var& v, float fallback)
{
    float result = fallback;
    if (v.isDouble() || v.isInt() || v.isInt64())
        result = (float) (double) v;
    else if (v.isString())
        result = v.toString().getFloatValue();
    else if (v.isBool())
        result = (bool) v ? 1.0f : 0.0f;

    return std::isfinite (result) ? result : fallback;
}

// Program names as hosts show them: without characters that menus and file names reject.
juce::String displayNameOf (const juce::String& name)
{
    return name.removeCharacters ("<>:\"/\\|?*").trim();
}

} // namespace

const juce::StringArray& PluginProcessor::programNames()
{
    if (programList.isEmpty())
    {
        auto& library = PresetManager::getInstance();
        auto names = library.getFactoryPresetNames();
        if (names.isEmpty())
        {
            library.reloadFactoryPresets();
            names = library.getFactoryPresetNames();
        }
        // The list is fixed once known: a program number always means the same preset.
        programList = names;
    }
    return programList;
}

void PluginProcessor::registerFactoryPresetsAsNativePresets()
{
    try
    {
        const auto names = programNames();
        juce::Logger::writeToLog ("Registering " + juce::String (names.size()) + " factory presets as DAW native presets");

        {
            // One pass over the library: a list of many thousands of entries must not hold up
            // the host's scan.
            auto copies = PresetManager::getInstance().copyPresets (names);
            const juce::ScopedLock sl (nativePresetMutex);
            presetCache.clear();
            // One summary line rather than one per preset: a large library would write
            // hundreds of thousands of lines at every start.
            for (const auto& name : names)
                if (const auto copy = copies.find (name); copy != copies.end())
                    presetCache[name] = copy->second;
            juce::Logger::writeToLog ("Registered " + juce::String ((int) presetCache.size()) + " DAW native presets");
        }

        juce::Logger::writeToLog ("Successfully registered " + juce::String (names.size()) + " factory presets as DAW native presets");
        requestHostDisplayUpdate();
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("Failed to register factory presets as native presets: " + juce::String (e.what()));
    }
    catch (...)
    {
        juce::Logger::writeToLog ("Failed to register factory presets as native presets: Unknown exception");
    }
}

int PluginProcessor::getNumPrograms()
{
    const auto& names = programNames();

    bool cacheEmpty = false;
    {
        const juce::ScopedLock sl (nativePresetMutex);
        cacheEmpty = presetCache.empty();
    }
    if (cacheEmpty && ! names.isEmpty())
        registerFactoryPresetsAsNativePresets();

    return juce::jmax (1, names.size());
}

int PluginProcessor::getCurrentProgram()
{
    return currentProgram.load();
}

const juce::String PluginProcessor::getProgramName (int index)
{
    const auto& names = programNames();
    if (juce::isPositiveAndBelow (index, names.size()))
    {
        const auto shown = displayNameOf (names[index]);
        audioThreadLog.write (AudioThreadLog::Line() << "getProgramName(" << index << ") = " << shown.toRawUTF8());
        return shown;
    }

    audioThreadLog.write (AudioThreadLog::Line() << "getProgramName(" << index << ") = Default (out of range)");
    return "Default";
}

void PluginProcessor::setCurrentProgram (int index)
{
    audioThreadLog.write (AudioThreadLog::Line() << "setCurrentProgram called with index: " << index);

    try
    {
        if (index < 0 || index >= getNumPrograms())
        {
            audioThreadLog.write (AudioThreadLog::Line() << "Invalid program index: " << index);
            return;
        }

        currentProgram = index;

        const auto& names = programNames();
        if (index >= names.size())
        {
            audioThreadLog.write (AudioThreadLog::Line() << "Index out of range for preset names");
            return;
        }

        const auto name = names[index];
        audioThreadLog.write (AudioThreadLog::Line() << "Loading preset: " << name.toRawUTF8());

        juce::ValueTree state;
        try
        {
            {
                const juce::ScopedLock sl (nativePresetMutex);
                if (const auto it = presetCache.find (name); it != presetCache.end() && it->second.isValid())
                    state = it->second;
            }

            if (! state.isValid())
            {
                juce::ValueTree loaded;
                if (PresetManager::getInstance().loadPreset (name, loaded) && loaded.isValid())
                {
                    const juce::ScopedLock sl (nativePresetMutex);
                    presetCache[name] = loaded;
                    state = loaded;
                }
            }
        }
        catch (const std::exception& e)
        {
            juce::Logger::writeToLog ("setCurrentProgram: Exception loading preset: " + juce::String (e.what()));
            state = {};
        }
        catch (...)
        {
            juce::Logger::writeToLog ("setCurrentProgram: Unknown exception loading preset");
            state = {};
        }

        if (! state.isValid())
        {
            audioThreadLog.write (AudioThreadLog::Line() << "Preset state is invalid for: " << name.toRawUTF8());
            return;
        }

        // A host that calls on the message thread waits there, holding locks of its own (Ardour
        // does), and JUCE's VST3 wrapper would call it back from inside this call for every
        // gesture, value and display update. There the values go into the parameter objects
        // alone; the host, the engine and the listeners hear of them, each inside its own change
        // gesture, once the call has returned. Elsewhere each value goes out at once.
        const bool hostWaitsOnThisThread = juce::MessageManager::existsAndIsCurrentThread();

        // Only the values that change, limited to their ranges; the host hears nothing of the
        // values the program leaves as they are.
        juce::uint32 changed = 0;
        const auto setParam = [this, &changed, hostWaitsOnThisThread] (int row, float value) {
            if (auto* param = apvts.getParameter (programValueId (row)))
                if (! quillmarsh::presets::holdsValue (*param, value, value))
                {
                    if (hostWaitsOnThisThread)
                        param->setValue (param->convertTo0to1 (quillmarsh::presets::legalValueFor (*param, value, value)));
                    else
                        quillmarsh::presets::setParameterNotifyingHost (*param, value, value);
                    changed |= 1u << row;
                }
        };
        for (int i = 0; i < numProgramNumbers; ++i)
            setParam (i, programNumber (state.getProperty (programValues[i].id), programValues[i].fallback));

        const bool reverse = quillmarsh::presets::reverseFlagFrom (state.getProperty ("reverse", false));
        setParam (reverseIndex, reverse ? 1.0f : 0.0f);
        // The program's name goes with its values, after them: a state seen with the new name
        // holds the new values.
        programToName = index;

        if (hostWaitsOnThisThread)
        {
            programValuesUnheard.fetch_or (changed);
            pendingProgramReport = true;
        }
        else
        {
            reverseMode.exchange (reverse);
            updateParameters();

            // Some wrappers (JUCE's VST3 program parameter) swallow parameter reports made during
            // a program change; the changed values are reported once more from the message thread.
            if (changed != 0)
            {
                programValuesToReport.fetch_or (changed);
                pendingProgramReport = true;
            }
        }
        requestHostDisplayUpdate();

        audioThreadLog.write (AudioThreadLog::Line() << "DAW native preset loaded: " << name.toRawUTF8());
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("setCurrentProgram exception: " + juce::String (e.what()));
    }
    catch (...)
    {
        juce::Logger::writeToLog ("setCurrentProgram unknown exception");
    }
}

void PluginProcessor::reportProgramValuesToHost()
{
    const auto unheard = programValuesUnheard.exchange (0);
    const auto changed = programValuesToReport.exchange (0);
    for (int i = 0; i <= reverseIndex; ++i)
    {
        auto* param = apvts.getParameter (programValueId (i));
        if (param == nullptr)
            continue;

        // A value the parameter object took during a host's call goes out now, in a gesture;
        // one the host has since written over is the host's own.
        if ((unheard & (1u << i)) != 0 && ! treeHolds (*param))
        {
            param->beginChangeGesture();
            param->setValueNotifyingHost (param->getValue());
            param->endChangeGesture();
        }
        else if ((changed & (1u << i)) != 0)
        {
            param->sendValueChangedMessageToListeners (param->getValue());
        }
    }

    // The gate starts again from rest at the program's range.
    if (unheard != 0)
        updateParameters();
}

bool PluginProcessor::treeHolds (const juce::RangedAudioParameter& param) const
{
    const auto* value = apvts.getRawParameterValue (param.paramID);
    return value != nullptr && value->load() == param.convertFrom0to1 (param.getValue());
}

void PluginProcessor::writeUnheardProgramValues (juce::ValueTree& state) const
{
    static const juce::Identifier idProperty ("id");
    static const juce::Identifier valueProperty ("value");

    const auto unheard = programValuesUnheard.load();
    for (int i = 0; i <= reverseIndex; ++i)
        if ((unheard & (1u << i)) != 0)
            if (const auto* param = apvts.getParameter (programValueId (i)))
                if (auto entry = state.getChildWithProperty (idProperty, param->paramID); entry.isValid())
                    entry.setProperty (valueProperty, param->convertFrom0to1 (param->getValue()), nullptr);
}

void PluginProcessor::dropUnheardProgramValues()
{
    const auto unheard = programValuesUnheard.exchange (0);
    for (int i = 0; i <= reverseIndex; ++i)
        if ((unheard & (1u << i)) != 0)
            if (auto* param = apvts.getParameter (programValueId (i)))
                if (const auto* value = apvts.getRawParameterValue (param->paramID))
                    param->setValue (param->convertTo0to1 (value->load()));
}

void PluginProcessor::requestHostDisplayUpdate()
{
    // Never from inside the caller's call, which may be a host's: the host may hold its own
    // locks around it. The pump takes it up; on the message thread a posted call brings it as
    // soon as the call has returned.
    pendingHostDisplayUpdate = true;
    if (juce::MessageManager::existsAndIsCurrentThread())
        juce::MessageManager::callAsync ([processor = juce::WeakReference<PluginProcessor> (this)] {
            if (processor != nullptr)
                processor->runMessageThreadWork();
        });
}
