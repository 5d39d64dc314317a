// Language switching: captions and hover hints of every control follow the shared language setting.

#include "editor/PluginEditor.h"

#include "displays/WaveformComponent.h"
#include "platform/FontPicker.h"
#include "processor/PluginProcessor.h"
#include "settings/HintSystem.h"
#include "settings/LanguageManager.h"

namespace
{
using quillmarsh::FontOptions;

// Top of the A-Gain knob in saturation and overdrive, where the range starts at 0 and reads in
// percent.
constexpr float shapedActGainMaximum = 10.0f;
// In linear mode the knob runs this many dB either side of zero.
constexpr float linearActGainLimit = 20.0f;
constexpr double actGainStep = 0.1;

// The A-GAIN caption per language (rows) and A-Gain mode (columns).
[[nodiscard]] juce::String actGainCaption (int language, int mode)
{
    // Rows follow the language index and columns the A-Gain mode value, so a new language needs
    // its row here or its entries are null. Text outside ASCII is spelled as UTF-8 bytes, which is
    // why the result goes through fromUTF8. A hex escape swallows any hex digit after it: the "n"
    // that follows \xb3 is fine, a plain "a" to "f" there would not be.
    static const char* const table[LanguageManager::numLanguages][3] = {
        { "A-GAIN", "SATURA", "OVERDRV" },
        { "A-\xea\xb2\x8c\xec\x9d\xb8", "\xec\x83\x88\xec\xb8\x84\xeb\xa0\x88\xec\x9d\xb4\xec\x85\x98",
          "\xec\x98\xa4\xeb\xb2\x84\xeb\x93\x9c\xeb\x9d\xbc\xec\x9d\xb4\xeb\xb8\x8c" },
        { "A-\xe3\x82\xb2\xe3\x82\xa4\xe3\x83\xb3",
          "\xe3\x82\xb5\xe3\x83\x81\xe3\x83\xa5\xe3\x83\xac\xe3\x83\xbc\xe3\x82\xb7\xe3\x83\xa7\xe3\x83\xb3",
          "\xe3\x82\xaa\xe3\x83\xbc\xe3\x83\x90\xe3\x83\xbc\xe3\x83\x89\xe3\x83\xa9\xe3\x82\xa4\xe3\x83\x96" },
        { "A\xe5\xa2\x9e\xe7\x9b\x8a", "\xe9\xa5\xb1\xe5\x92\x8c", "\xe8\xbf\x87\xe8\xbd\xbd" },
        { "A-Ganancia", "Saturaci\xc3\xb3n", "Sobrecarga" },
        { "A-Gain", "Saturation", "Surcharge" },
    };
    // Both indexes are made valid before the table is read: a language that isValidLanguageIndex
    // rejects takes row 0, and a mode other than saturation or overdrive takes the linear column.
    const int row = LanguageManager::isValidLanguageIndex (language) ? language : 0;
    const int column = (mode == AGainSaturation || mode == AGainOverdrive) ? mode : AGainLinear;
    return juce::String::fromUTF8 (table[row][column]);
}
} // namespace

// One letter for the toggle, the same in each language; any mode but saturation and overdrive
// reads "L".
juce::String PluginEditor::aGainModeCaption (int mode)
{
    return mode == AGainSaturation ? "S" : mode == AGainOverdrive ? "O" : "L";
}

// Order matters here. The index is stored first because the ambience and oversampling captions,
// the A-Gain knob and resized() read languageIndex, not the argument. The texts come next, then
// the A-Gain caption that depends on the mode, and the layout last.
void PluginEditor::handleLanguageChanged (int language)
{
    languageIndex = language;
    // Only the name shown falls back to entry 0; languageIndex keeps the value it was given.
    languageButton.setButtonText (LanguageManager::languageNames[(size_t) (LanguageManager::isValidLanguageIndex (language) ? language : 0)]);
    updateAllUITexts (language);
    sidePanel.updateLanguage (languageIndex);
    updateHintSystemLanguage (languageIndex);
    HintSystem::logRegistrations();
    repaint();
    // Has to follow updateAllUITexts, which gives actGainLabel its general caption; this call
    // replaces it with the one for the current mode.
    updateActGainKnobForMode (audioProcessor.aGainMode.load());
    resized();
}

// Relabels from the argument, except for the ambience and oversampling buttons, whose helpers read
// languageIndex. A caller must therefore set languageIndex to the same language first.
void PluginEditor::updateAllUITexts (int language)
{
    const auto t = LanguageManager::getUITexts (language);
    // Keeps each label's own font height and changes only the face to suit the language. The text
    // is set without notification, so a relabel does not look like an edit to the label's
    // listeners.
    const auto setLabel = [language] (juce::Label& label, const juce::String& text) {
        label.setText (text, juce::dontSendNotification);
        label.setFont (quillmarsh::makeFont (FontOptions (label.getFont().getHeight()), language));
    };

    setLabel (kneeLabel, t.knee);
    setLabel (thresholdLabel, t.threshold);
    setLabel (rangeLabel, t.range);
    setLabel (attackLabel, t.attack);
    setLabel (accentLabel, t.accent);
    setLabel (hysteresisLabel, t.hysteresis);
    setLabel (holdLabel, t.hold);
    setLabel (releaseLabel, t.release);
    setLabel (curveLabel, t.sCurve);
    setLabel (actGainLabel, t.aGain);
    setLabel (ambienceLabel, t.ambience);
    setLabel (inputGainLabel, t.inputGain);
    setLabel (outputGainLabel, t.outputGain);
    setLabel (detectionModeLabel, t.detect);
    setLabel (inputMeterLabel, t.inputMeter);
    setLabel (outputMeterLabel, t.outputMeter);
    setLabel (gainReductionMeterLabel, t.gainReductionMeter);
    setLabel (detectionSwitchLabel, t.detectHold);
    miniButton.setButtonText (t.mini);
    setLabel (reverseModeLabel, t.reverseMode);
    setLabel (creditLabel, t.credit);
    hintButton.setButtonText (t.hint);
    freezeButton.setButtonText (t.freeze);
    // The caption names the state the button is in: toggled on reads as advanced, off as basic.
    advancedButton.setButtonText (advancedButton.getToggleState() ? t.advanced : t.basic);
    analyzerButton.setButtonText (t.analyzer);
    sidechainButton.setButtonText (t.sidechain);
    utilityButton.setButtonText (t.utility);
    focusButton.setButtonText (t.focus);
    bypassButton.setButtonText (t.bypass);
    reverseButton.setButtonText (t.reverse);
    updateAmbienceButtonText();
    updateOversamplingButtonText();
    undoButton.setButtonText (t.undo);
    savePresetButton.setButtonText (t.save);
    deletePresetButton.setButtonText (t.deletePreset);
    slotAButton.setButtonText (t.slotA);
    slotBButton.setButtonText (t.slotB);
    // The toggle shows the processor's A-Gain mode, which a relabel must not misstate.
    aGainModeButton.setButtonText (aGainModeCaption (audioProcessor.aGainMode.load()));
    setLabel (actGainLabel, t.aGain);
    setLabel (peakHoldTitleLabel, t.peakLevelOnHold);
    setLabel (signalTimeTitleLabel, t.durationOverThreshold);
    setLabel (detectionTitleLabel, t.detectionAndProcessUnit);
}

void PluginEditor::updateHintSystemLanguage (int language)
{
    const auto h = LanguageManager::getHintTexts (language);
    // Removes the old hint before adding the new one, so that repeated language switches do not
    // rely on addHint to replace a text.
    const auto set = [] (juce::Component& c, const juce::String& text) {
        HintSystem::removeHint (&c);
        HintSystem::addHint (&c, text);
    };

    set (languageButton, h.language);
    set (oversamplingButton, h.oversampling);
    set (ambienceButton, h.ambience);
    // Components held by pointer may not exist yet; one that is null during this pass gets no hint
    // from it.
    if (waveform != nullptr)
        set (*waveform, h.faderTrace);
    set (timeScrollHintLabel, h.timespanControl);
    set (reverseModeLabel, h.reverseMode);

    set (kneeLabel, h.knee);
    set (thresholdLabel, h.threshold);
    set (rangeLabel, h.range);
    set (attackLabel, h.attack);
    set (accentLabel, h.accent);
    set (hysteresisLabel, h.hysteresis);
    set (actGainLabel, h.aGain);
    set (ambienceLabel, h.ambience);
    set (holdLabel, h.hold);
    set (releaseLabel, h.release);
    set (curveLabel, h.sCurve);
    set (inputGainLabel, h.inputGain);
    set (outputGainLabel, h.outputGain);

    set (advancedButton, h.basicAdvanced);
    set (miniButton, h.miniFull);
    set (copySlotButton, h.copy);
    set (presetMenuButton, h.presetMenu);
    set (aGainModeButton, h.aGainMode);
    set (messageDisplayLabel, h.messageDisplay);
    set (makerLabel, h.makerLogo);
    set (wordmarkLabel, h.secondaryLogo);
    set (timeSpanLabel, h.timeSpan);
    set (detectionSwitchLabel, h.detectionModeLabel);
    set (detectionSwitch, h.detectionMode);
    set (detectionStepLabel, h.detectionValue);
    set (detectionModeLabel, h.detectionLabel);
    set (holdLabel, h.holdLabel);
    set (inputMeterLabel, h.inputMeter);
    set (outputMeterLabel, h.outputMeter);
    set (gainReductionMeterLabel, h.gainReduction);
    set (productNameLabel, h.pluginName);
    set (scrollingMessageLabel, h.systemMessages);

    set (peakHoldValueLabel, h.peakHoldLevel);
    set (signalTimeValueLabel, h.durationOverThreshold);
    set (peakHoldTitleLabel, h.peakHoldLevel);
    set (signalTimeTitleLabel, h.durationOverThreshold);

    set (inputGainKnob, h.inputGain);
    set (thresholdKnob, h.threshold);
    set (rangeKnob, h.range);
    set (attackKnob, h.attack);
    set (holdKnob, h.hold);
    set (rel1Knob, h.release);
    set (curveKnob, h.sCurve);
    set (accentKnob, h.accent);
    set (hysteresisKnob, h.hysteresis);
    // Label and knob differ here: the label carries the general A-Gain text, the knob the one
    // about adjusting it.
    set (actGainKnob, h.aGainAdjust);
    set (ambienceKnob, h.ambience);
    set (outputGainKnob, h.outputGain);
    set (kneeKnob, h.knee);

    set (bypassButton, bypassHintText (language));
    set (analyzerButton, h.analyzer);
    set (sidechainButton, h.sidechain);
    set (utilityButton, h.utility);
    set (reverseButton, h.reverseMode);
    set (focusButton, h.focusMode);
    set (freezeButton, h.freezeMode);
    set (fullAnalyzerButton, h.analyzer);
    set (presetNameEditor, h.presetManager);
    set (infoButton, h.info);
    set (hintButton, h.presetHint);

    set (aGainModeButton, h.aGainMode);
    if (languageDropdown != nullptr)
        set (*languageDropdown, h.language);
    if (oversamplingDropdown != nullptr)
        set (*oversamplingDropdown, h.oversampling);
    if (ambienceDropdown != nullptr)
        set (*ambienceDropdown, h.ambience);

    set (slotAButton, h.slotA);
    set (slotBButton, h.slotB);
    set (undoButton, h.undo);
    set (savePresetButton, h.save);
    set (deletePresetButton, h.deletePreset);
    set (previousPresetButton, h.previous);
    set (nextPresetButton, h.next);
}

// Fits the one A-Gain knob to a mode: caption, range, unit and knob type. An unknown mode is
// treated as linear throughout, as in actGainCaption.
void PluginEditor::updateActGainKnobForMode (int mode, juce::NotificationType notification)
{
    actGainLabel.setText (actGainCaption (languageIndex, mode), juce::dontSendNotification);
    actGainLabel.setFont (quillmarsh::makeFont (FontOptions (actGainLabel.getFont().getHeight()), languageIndex));

    // Only relabels: the amount and "actGain" stay, so a language switch never changes the sound.
    const double before = actGainKnob.getValue();
    // Both shaped modes share 0 to 10, linear has -20 to 20. Going from linear to saturation, 15
    // becomes 10 and -6 becomes 0, while 4.5 fits both ranges and stays. Going back, every shaped
    // amount fits the linear range.
    const bool shaped = mode == AGainSaturation || mode == AGainOverdrive;
    if (shaped)
        actGainKnob.setRange (0.0, shapedActGainMaximum, actGainStep);
    else
        actGainKnob.setRange (-linearActGainLimit, linearActGainLimit, actGainStep);

    // The range clamps silently; a clamped amount still reaches the parameter.
    if (actGainKnob.getValue() != before)
        actGainKnob.setValue (actGainKnob.getValue(), notification);

    // The same number changes its unit with the mode: 4.5 reads as dB in linear and as percent in
    // the shaped modes.
    const juce::String suffix = shaped ? " %" : " dB";
    if (actGainKnob.getTextValueSuffix() != suffix)
        actGainKnob.setTextValueSuffix (suffix);
    if (actGainKnob.getSliderStyle() != juce::Slider::RotaryHorizontalVerticalDrag)
        actGainKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    if (! shaped)
        actGainKnob.setName ("A-GAIN");
    // Writing this field redraws nothing by itself, hence the repaint after it.
    actGainKnob.knobType = shaped ? KnobType::Plain : KnobType::Gain;
    actGainKnob.repaint();
}

// Any mode other than small or medium reads as off. The language is languageIndex, so that must be
// current before the call.
void PluginEditor::updateAmbienceButtonText()
{
    const auto t = LanguageManager::getUITexts (languageIndex);
    const int mode = audioProcessor.ambienceMode.load();
    const juce::String caption = mode == AmbienceSmall ? t.ambienceS : mode == AmbienceMedium ? t.ambienceM : t.ambienceOff;
    ambienceButton.setButtonText (caption);
}

// Only the factors 2 and 4 have captions of their own; any other value shows the 0x one.
void PluginEditor::updateOversamplingButtonText()
{
    const auto t = LanguageManager::getUITexts (languageIndex);
    const int factor = audioProcessor.oversamplingFactor;
    oversamplingButton.setButtonText (factor == 2 ? t.oversample2x : factor == 4 ? t.oversample4x : t.oversample0x);
}
