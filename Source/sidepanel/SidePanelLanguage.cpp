// The side panel's captions in six languages and its hover hints.

#include "sidepanel/SidePanelComponent.h"

#include "settings/GlobalSettings.h"
#include "settings/HintSystem.h"
#include "settings/LanguageManager.h"
#include "sidepanel/SidePanelTexts.h"

namespace sp = quillmarsh::sidepanel;

// Hands out captions by position. One counter runs through the four arrays in turn, so their
// order, and the order inside each, must equal the order of the caption rows. With 8 labels, 9
// sidechain buttons, 6 utility labels and 8 utility buttons, sourceLabel takes row 0,
// selfSourceButton row 8, themeLabel row 17, loadPresetButton row 23 and advancedOnlyToggle row
// 30. Inserting a widget moves every later one down a row, so the caption table needs a new row at
// the same place.
void SidePanelComponent::updateLanguage (int languageIndex)
{
    // The widgets in the order of the caption rows.
    juce::Label* labels[] = { &sourceLabel, &filterLabel, &soloLabel, &filterTypeLabel, &gainLabel, &hpfAltLabel, &hpfLabel, &lpfLabel };
    juce::TextButton* sidechainButtons[] = { &selfSourceButton, &extBusSourceButton, &filterBypassButton, &filterHpfButton,
                                             &filterLpfButton, &filterBothButton, &hpfSoloButton, &lpfSoloButton, &gainSoloButton };
    juce::Label* utilityLabels[] = { &themeLabel, &densityLabel, &opacityLabel, &bufferSizeLabel, &faderOpacityLabel, &presetsLabel };
    juce::TextButton* utilityButtons[] = { &loadPresetButton, &savePresetButton, &updatePresetButton, &deletePresetButton,
                                           &manualButton, &youtubeButton, &forumButton, &advancedOnlyToggle };

    int row = 0;
    // Both lambdas capture row by reference and advance it after use, so the numbering carries on
    // from one array to the next.
    const auto label = [&] (juce::Label* l) { l->setText (sp::captionFor (row++, languageIndex), juce::dontSendNotification); };
    const auto button = [&] (juce::TextButton* b) { b->setButtonText (sp::captionFor (row++, languageIndex)); };

    for (auto* l : labels)
        label (l);
    for (auto* b : sidechainButtons)
        button (b);
    for (auto* l : utilityLabels)
        label (l);
    for (auto* b : utilityButtons)
        button (b);

    // Catches a widget added without its caption row, or the reverse, but only in debug builds. It
    // compares the count alone, so two swapped entries pass unnoticed.
    jassert (row == sp::numberOfCaptionRows);
}

// Registers two groups of hints: one in the user's language and one in fixed English. The language
// index is read when this runs, so a later language change reaches the first group only through
// another call.
void SidePanelComponent::registerHints()
{
    {
        const auto texts = LanguageManager::getHintTexts (GlobalSettings::getInstance().globalLanguageIndex);
        HintSystem::addHint (&advancedOnlyToggle, texts.advancedOnly);
        HintSystem::addHint (&faderOpacitySlider, texts.faderTrace);
        HintSystem::addHint (&densityCombo, texts.fftDisplay);
        HintSystem::addHint (&bufferSizeCombo, texts.timespanControl);
        // The labels get the same text as the controls they name, so the hint appears whether the
        // pointer rests on the caption or on the control.
        HintSystem::addHint (&densityLabel, texts.fftDisplay);
        HintSystem::addHint (&bufferSizeLabel, texts.timespanControl);
        HintSystem::addHint (&faderOpacityLabel, texts.faderTrace);
    }

    // Each entry carries its own component, so unlike the arrays in updateLanguage() the order
    // here has no meaning. The array is gone when the method returns, but the texts are string
    // literals and live as long as the program.
    const std::pair<juce::Component*, const char*> fixed[] = {
        { &selfSourceButton, "Self: Uses the main input signal for gate detection. The gate will respond to the same signal that is being processed." },
        { &extBusSourceButton, "EXT/BUS: Uses external sidechain input for gate detection. Configure the sidechain source in your DAW's plugin routing menu." },
        { &filterBypassButton, "Filter Bypass: Disables all sidechain filtering. The raw sidechain signal is used for gate detection." },
        { &filterHpfButton, "HPF: Enables high-pass filtering on the sidechain signal. Removes low frequencies from gate detection." },
        { &filterLpfButton, "LPF: Enables low-pass filtering on the sidechain signal. Removes high frequencies from gate detection." },
        { &filterBothButton, "HPF+LPF: Enables both high-pass and low-pass filtering on the sidechain signal for precise frequency control." },
        { &hpfSoloButton, "HPF Solo: Solo the high-pass filtered sidechain signal to monitor what frequencies are being used for gate detection." },
        { &lpfSoloButton, "LPF Solo: Solo the low-pass filtered sidechain signal to monitor what frequencies are being used for gate detection." },
        { &gainSoloButton, "Gain Solo: Solo the sidechain signal with gain applied to monitor the processed sidechain signal level." },
        { &highBandSoloButton, "High Band Solo: Solo the high frequency band of the sidechain signal for detailed frequency monitoring." },
        { &hpfFreqSlider, "HPF Frequency: Sets the high-pass filter cutoff frequency for the sidechain signal. Higher values remove more low frequencies." },
        { &lpfFreqSlider, "LPF Frequency: Sets the low-pass filter cutoff frequency for the sidechain signal. Lower values remove more high frequencies." },
        { &sidechainGainSlider, "Sidechain Gain: Controls the level of the sidechain signal used for gate detection. Useful for fine-tuning gate response." },
        { &youtubeButton, "YouTube: Access Quillmarsh YouTube channel." },
        { &forumButton, "Forum: Access Quillmarsh community forum." },
    };

    for (const auto& [component, text] : fixed)
        HintSystem::addHint (component, text);
}
