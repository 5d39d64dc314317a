// Saved state: the parameter tree plus the processor settings that are not parameters, in
// JUCE's binary XML form (magic, length, UTF-8 text, zero byte).

#include "processor/PluginProcessorEngine.h"

#include "engine/AmbienceSettings.h"
#include "engine/KeyFilterDesign.h"
#include "presets/PresetValues.h"
#include "util/SafeXml.h"

namespace
{
constexpr juce::uint32 stateMagic = 0x21324356;
constexpr int stateHeaderBytes = 8;

// Buffer sizes the display can use; the restored value is held to the nearest of them.
constexpr int legalBufferSizes[] = { 256, 512, 1024, 2048 };
constexpr int legalDetectionCodes[] = { 1, 40, 3, 4, 5 };
constexpr int lowestDensity = 0;
constexpr int highestDensity = 3;
constexpr const char* ownBypassAttribute = "bypassIsUsers";
constexpr const char* ambienceModeAttribute = "ambienceMode";
constexpr const char* ambienceWetAttribute = "ambienceWetLevel";
constexpr const char* aGainModeAttribute = "aGainMode";
constexpr const char* presetNameAttribute = "presetName";
// A preset's name is never longer than this (the preset library refuses longer ones).
constexpr int maximumRestoredNameLength = 1000;

bool readBool (const juce::XmlElement& root, const char* name, bool absent)
{
    if (! root.hasAttribute (name))
        return absent;
    const auto text = root.getStringAttribute (name).trimStart();
    return text.isNotEmpty() && juce::String ("1tTyY").containsChar (text[0]);
}

int readInt (const juce::XmlElement& root, const char* name, int absent)
{
    return root.hasAttribute (name) ? root.getStringAttribute (name).getIntValue() : absent;
}

int nearestLegalBufferSize (int size)
{
    int best = legalBufferSizes[0];
    for (const int legal : legalBufferSizes)
        if (std::abs ((juce::int64) legal - size) < std::abs ((juce::int64) best - size))
            best = legal;
    return best;
}

// A name as a preset could carry it: one line of text of a preset name's length.
bool isPresetNameText (const juce::String& name)
{
    if (name.length() > maximumRestoredNameLength)
        return false;
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < ' ')
            return false;
    return true;
}

void logRefused (const juce::String& why)
{
    juce::Logger::writeToLog ("PluginProcessor::setStateInformation - state ignored: " + why);
}

// Only what this plug-in reads: one "PARAM" per parameter, taken from the entry the framework
// connects (the first that carries its id). Anything else a restored state brought along would
// be saved again and could grow the next state past the size a new instance accepts, which
// would then start at its defaults. The root's settings are written anew by each save.
juce::ValueTree parametersOf (const juce::ValueTree& state, juce::AudioProcessorValueTreeState& parameters)
{
    static const juce::Identifier idProperty ("id");
    static const juce::Identifier valueProperty ("value");
    static const juce::Identifier parameterType ("PARAM");

    juce::ValueTree kept (parameters.state.getType());
    for (auto* processorParameter : parameters.processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processorParameter);
        if (parameter == nullptr || parameters.getParameter (parameter->paramID) != parameter)
            continue;
        const auto entry = state.getChildWithProperty (idProperty, parameter->paramID);
        if (entry.isValid())
            kept.appendChild (juce::ValueTree (parameterType, { { idProperty, parameter->paramID },
                                                                { valueProperty, entry[valueProperty] } }),
                              nullptr);
    }
    return kept;
}
} // namespace

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parametersOf (apvts.copyState(), apvts);
    writeUnheardProgramValues (state);
    state.setProperty ("autoBufferEnabled", autoBufferEnabled, nullptr);
    state.setProperty ("autoDensityEnabled", autoDensityEnabled, nullptr);
    state.setProperty ("currentBufferSize", currentBufferSize.load(), nullptr);
    state.setProperty ("currentDensity", currentDensity, nullptr);
    state.setProperty ("currentDetectionMode", currentDetectionMode.load(), nullptr);
    state.setProperty ("currentTheme", themeManager.currentTheme.load(), nullptr);

    // The key filters belong to the sound of a session, so they travel with it.
    state.setProperty ("sidechainFilterOff", sidechainFilterOff.load(), nullptr);
    state.setProperty ("sidechainHpfOnly", sidechainHpfOnly.load(), nullptr);
    state.setProperty ("sidechainLpfOnly", sidechainLpfOnly.load(), nullptr);
    state.setProperty ("sidechainHpfCutoff", sidechainHpfCutoff.load(), nullptr);
    state.setProperty ("sidechainLpfCutoff", sidechainLpfCutoff.load(), nullptr);

    // The ambience and A-Gain's mode are part of the sound, though they are no parameters.
    state.setProperty (ambienceModeAttribute, ambienceMode.load(), nullptr);
    state.setProperty (ambienceWetAttribute, ambienceParameters.wetLevel, nullptr);
    state.setProperty (aGainModeAttribute, aGainMode.load(), nullptr);

    // "bypass" is the user's alone; earlier versions saved an LV2 host's switch in it.
    state.setProperty (ownBypassAttribute, true, nullptr);

    // The preset the session runs, for the editor to name; earlier versions ignore it.
    // An empty name says that no preset runs; none at all, as earlier versions save, is "Default".
    if (const auto name = getCurrentPresetName(); name.isNotEmpty())
        state.setProperty (presetNameAttribute, name, nullptr);
    else if (runsNoPreset())
        state.setProperty (presetNameAttribute, juce::String(), nullptr);

    destData.reset();
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < stateHeaderBytes + 1)
        return logRefused ("block too short");

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != stateMagic)
        return logRefused ("not a saved state of this plug-in");

    const auto storedLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (storedLength <= 0)
        return logRefused ("empty state");

    // The text ends at its zero byte: what follows one is never checked or read.
    const auto* text = bytes + stateHeaderBytes;
    const int available = juce::jmin (storedLength, sizeInBytes - stateHeaderBytes);
    const int textLength = (int) (std::find (text, text + available, '\0') - text);
    if (! juce::CharPointer_UTF8::isValidString (bytes + stateHeaderBytes, textLength))
        return logRefused ("text is not valid UTF-8");

    juce::String error;
    const auto xml = quillmarsh::SafeXml::parse (juce::String::fromUTF8 (bytes + stateHeaderBytes, textLength), error);
    if (xml == nullptr)
        return logRefused (error);

    if (! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return logRefused ("root element is " + xml->getTagName());

    auto restored = quillmarsh::SafeXml::toValueTree (*xml);
    if (const auto kept = quillmarsh::presets::makeStateValuesLegal (restored, apvts); ! kept.isEmpty())
        juce::Logger::writeToLog ("PluginProcessor::setStateInformation - values that are not numbers left as they were: "
                                  + kept.joinIntoString (", "));
    dropUnheardProgramValues();
    apvts.replaceState (parametersOf (restored, apvts));

    autoBufferEnabled = readBool (*xml, "autoBufferEnabled", true);
    autoDensityEnabled = readBool (*xml, "autoDensityEnabled", true);
    currentBufferSize = nearestLegalBufferSize (readInt (*xml, "currentBufferSize", 512));
    currentDensity = juce::jlimit (lowestDensity, highestDensity, readInt (*xml, "currentDensity", 1));

    const int code = readInt (*xml, "currentDetectionMode", 2);
    const bool legalCode = std::find (std::begin (legalDetectionCodes), std::end (legalDetectionCodes), code)
                           != std::end (legalDetectionCodes);
    currentDetectionMode.exchange (legalCode || ! xml->hasAttribute ("currentDetectionMode") ? code : 1);

    const int theme = readInt (*xml, "currentTheme", defaultThemeIndex);
    themeManager.currentTheme = (ThemeType) (juce::isPositiveAndBelow (theme, numberOfThemes) ? theme : defaultThemeIndex);

    // Older states carry no key filter settings: they get the settings of a new instance.
    sidechainFilterOff = readBool (*xml, "sidechainFilterOff", true);
    sidechainHpfOnly = xml->hasAttribute ("sidechainHpfOnly") && readBool (*xml, "sidechainHpfOnly", false);
    sidechainLpfOnly = xml->hasAttribute ("sidechainLpfOnly") && readBool (*xml, "sidechainLpfOnly", false);
    const auto cutoff = [&xml] (const char* name, float absent) {
        const double v = xml->getDoubleAttribute (name, absent);
        return std::isfinite (v) ? (float) juce::jlimit (20.0, 20000.0, v) : absent;
    };
    sidechainHpfCutoff = cutoff ("sidechainHpfCutoff", quillmarsh::keyfilter::defaultHighPassHz);
    sidechainLpfCutoff = cutoff ("sidechainLpfCutoff", quillmarsh::keyfilter::defaultLowPassHz);
    designKeyFilters (true, true, false);

    restoreSoundSettings (*xml);

    if (auto* reverse = apvts.getRawParameterValue ("reverse"))
        reverseMode = reverse->load() > 0.5f;

    // A state without a name (an earlier version's) runs no named preset: the editor says "Default".
    const auto restoredName = xml->getStringAttribute (presetNameAttribute).trim();
    if (xml->hasAttribute (presetNameAttribute) && restoredName.isEmpty())
        setRunsNoPreset();
    else
        setCurrentPresetName (isPresetNameText (restoredName) ? restoredName : juce::String());

    noteRestoredBypass (readBool (*xml, ownBypassAttribute, false));
    // The next block plays the restored session from rest, as an instance restored before it
    // ran does, whatever the gate did before and whenever the host restores.
    updateParameters();
    reportEveryValueToHost();

    // The editor's theme update touches components: it runs on the message thread only.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        if (themeManager.onThemeChanged)
            themeManager.onThemeChanged (themeManager.theme());
        if (onSoundSettingsRestored)
            onSoundSettingsRestored();
    }
    else
    {
        pendingRestoreCallbacks = true;
    }
}

void PluginProcessor::restoreSoundSettings (const juce::XmlElement& root)
{
    // A state of an earlier version carries none of these: the instance keeps what it runs.
    if (root.hasAttribute (ambienceModeAttribute) || root.hasAttribute (ambienceWetAttribute))
    {
        const int mode = quillmarsh::ambience::legalMode (readInt (root, ambienceModeAttribute, ambienceMode.load()));
        const auto wet = quillmarsh::ambience::legalWetLevel (root.getDoubleAttribute (ambienceWetAttribute, ambienceParameters.wetLevel),
                                                              ambienceParameters.wetLevel);
        ambienceMode = mode;
        setAmbienceParameters (quillmarsh::ambience::settingsFor (mode, wet));
    }

    if (root.hasAttribute (aGainModeAttribute))
        aGainMode = juce::jlimit ((int) AGainLinear, (int) AGainOverdrive, readInt (root, aGainModeAttribute, AGainLinear));
}
