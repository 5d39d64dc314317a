#pragma once

#include <juce_core/juce_core.h>

#include <array>

// The interface and hover-hint texts in the six interface languages. A language is named
// everywhere by its index: 0 English, 1 Korean, 2 Japanese, 3 Chinese, 4 Spanish, 5 French.
// The namespace keeps no state; every call builds a fresh record the caller owns.
namespace LanguageManager
{
enum LanguageIndex : int
{
    English = 0,
    Korean = 1,
    Japanese = 2,
    Chinese = 3,
    Spanish = 4,
    French = 5
};

inline constexpr int numLanguages = 6;

// Any other value means English, negative ones included.
[[nodiscard]] constexpr bool isValidLanguageIndex (int languageIndex) noexcept
{
    return static_cast<unsigned int> (languageIndex) < static_cast<unsigned int> (numLanguages);
}

// Korean, Japanese and Chinese wrap by character rather than by word.
[[nodiscard]] constexpr bool usesCjkScript (int languageIndex) noexcept
{
    return languageIndex == Korean || languageIndex == Japanese || languageIndex == Chinese;
}

// Two-letter codes shown on the language button, indexed only by a valid language index.
extern const std::array<juce::String, numLanguages> languageNames;

// Captions of the editor's knobs, meters, read-outs and buttons in one language. The field
// order is fixed: the ambience and oversampling captions are three consecutive fields each.
struct UITexts
{
    juce::String knee;
    juce::String threshold;
    juce::String range;
    juce::String attack;
    juce::String accent;
    juce::String hysteresis;
    juce::String hold;
    juce::String release;
    juce::String sCurve;
    juce::String aGain;
    juce::String ambience;
    juce::String inputGain;
    juce::String outputGain;
    juce::String detect;
    juce::String inputMeter;          // empty in every language
    juce::String outputMeter;
    juce::String gainReductionMeter;  // empty in every language
    juce::String detectHold;
    juce::String mini;
    juce::String reverseMode;
    juce::String credit;
    juce::String hint;
    juce::String freeze;
    juce::String basic;
    juce::String analyzer;
    juce::String sidechain;
    juce::String utility;
    juce::String reverse;
    juce::String bypass;
    juce::String advanced;
    juce::String focus;
    juce::String ambienceOff;
    juce::String ambienceS;
    juce::String ambienceM;
    juce::String oversample0x;
    juce::String oversample2x;
    juce::String oversample4x;
    juce::String peakLevelOnHold;
    juce::String durationOverThreshold;
    juce::String detectionAndProcessUnit;
    juce::String save;
    juce::String deletePreset;
    juce::String undo;
    juce::String slotA;
    juce::String slotB;
};

// Hover-hint texts of the editor's and the side panel's controls in one language. Every
// language fills the main controls' hints and detectionValue; the smaller controls' hints
// (basicAdvanced to systemMessages, detectionValue apart) exist only in English and Korean.
struct HintTexts
{
    juce::String inputGain;
    juce::String threshold;
    juce::String range;
    juce::String attack;
    juce::String hold;
    juce::String release;
    juce::String knee;
    juce::String aGain;
    juce::String ambience;
    juce::String oversampling;
    juce::String faderTrace;
    juce::String accent;
    juce::String hysteresis;
    juce::String sCurve;
    juce::String outputGain;
    juce::String detectionMode;
    juce::String bypass;
    juce::String freezeMode;
    juce::String focusMode;
    juce::String reverseMode;
    juce::String analyzer;
    juce::String sidechain;
    juce::String utility;
    juce::String language;
    juce::String presetManager;
    juce::String info;
    juce::String advancedOnly;
    juce::String timespanControl;
    juce::String fftDisplay;
    juce::String aGainAdjust;
    juce::String presetHint;
    juce::String peakHoldLevel;
    juce::String durationOverThreshold;
    juce::String slotA;
    juce::String slotB;
    juce::String undo;
    juce::String save;
    juce::String deletePreset;
    juce::String previous;
    juce::String next;
    juce::String basicAdvanced;
    juce::String miniFull;
    juce::String copy;
    juce::String presetMenu;
    juce::String aGainMode;
    juce::String messageDisplay;
    juce::String makerLogo;
    juce::String pluginName;
    juce::String secondaryLogo;
    juce::String timeSpan;
    juce::String detectionModeLabel;
    juce::String detectionValue;
    juce::String detectionLabel;
    juce::String holdLabel;
    juce::String inputMeter;
    juce::String outputMeter;
    juce::String gainReduction;
    juce::String systemMessages;
};

// What the editor's message boxes add when a preset file was not written, in one language.
struct FileMessageTexts
{
    juce::String presetReadOnly;        // a save refused because the preset file is read-only
    juce::String factoryPresetsWritten; // how many factory presets an export wrote: %written% of %total%
    juce::String factoryDiskFull;       // a factory export stopped by a full disk
    juce::String presetGoneElsewhere;   // a listed preset no file stores any more: %name%
    juce::String nameInSeveralFiles;    // after a preset name stored in more than one file: %count%
};

// The captions for a language; an index outside 0..5 gives the whole English record.
[[nodiscard]] UITexts getUITexts (int languageIndex);

// The file messages for a language; an index outside 0..5 gives the English ones.
[[nodiscard]] FileMessageTexts getFileMessageTexts (int languageIndex);

// The hint texts for a language; an index outside 0..5 gives the whole English record.
// Members a language does not fill stay empty (no English stand-ins member by member).
[[nodiscard]] HintTexts getHintTexts (int languageIndex);

// The R key's help: how to reset all parameters and how to reset one knob. A knob resets on a
// click with the given key held (the framework's Alt modifier: "Alt", or "Option" on macOS).
// An index outside 0..5 gives English.
[[nodiscard]] juce::String resetHelp (int languageIndex, const juce::String& resetKeyName);

// Caption of the ambience button for an ambience mode (0 Off, 1 Small, 2 Medium).
[[nodiscard]] const juce::String& ambienceCaption (const UITexts& texts, int ambienceMode) noexcept;

// Caption of the oversampling button for an oversampling factor (1, 2 or 4).
[[nodiscard]] const juce::String& oversamplingCaption (const UITexts& texts, int oversamplingFactor) noexcept;
} // namespace LanguageManager
