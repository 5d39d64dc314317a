// The side panel's layout pass and painting.

#include "sidepanel/SidePanelComponent.h"

#include "displays/FFTVisualizer.h"
#include "platform/FontPicker.h"
#include "settings/GlobalSettings.h"
#include "settings/ThemeTypes.h"
#include "sidepanel/SidePanelLayout.h"

namespace sp = quillmarsh::sidepanel;

namespace
{
constexpr juce::uint32 backgroundColour = 0xFF10104A;
// The leading 0x80 is the alpha byte, so the divider line is about half transparent and blends
// with the background that paint() fills in first.
constexpr juce::uint32 dividerColour = 0x80808080;
constexpr float borderThickness = 2.0f;
constexpr float sidechainCaptionHeight = 10.0f;
} // namespace

// Places the widgets of the current mode only. It also settles visibility: Sidechain is the one
// mode here that shows the sidechain widgets, and the Analyzer, Presets and Utility branches each
// hide them. A mode change therefore needs this pass to run even when the panel's size stays the
// same. closeWelcomePopup() runs it as well.
void SidePanelComponent::resized()
{
    switch (currentMode)
    {
        case SidePanelMode::Analyzer:
            // The visualizer may be absent. The test guards the bounds alone, so the hiding below
            // still happens without one.
            if (fftVisualizer != nullptr)
                fftVisualizer->setBounds (sp::analyzerView (getWidth(), getHeight()));
            setVisibleAll (std::initializer_list<juce::Component*> { &advancedOnlyToggle, &manualButton, &youtubeButton, &forumButton }, false);
            hideSidechainExtras (true);
            break;

        case SidePanelMode::Presets:
            layOutPresetsPage();
            hideSidechainExtras (false);
            break;

        case SidePanelMode::Sidechain:
            layOutSidechainPage();
            break;

        case SidePanelMode::Utility:
            layOutUtilityPage();
            hideSidechainExtras (true);
            break;

        default:
            break;
    }
}

// Gathers the widgets that are shown and hidden as one group. The array holds 19 pointers and the
// list must fill all of them: with one entry fewer the last pointer would be null and still be
// handed to setVisibleAll. The gain solo button, the help label, the two section labels and the
// divider stay outside the group and are switched separately.
std::array<juce::Component*, 19> SidePanelComponent::sidechainSet() noexcept
{
    return { &sourceLabel, &filterLabel, &soloLabel, &filterTypeLabel, &gainLabel, &hpfAltLabel, &selfSourceButton,
             &extBusSourceButton, &filterBypassButton, &filterHpfButton, &filterLpfButton, &filterBothButton, &hpfFreqSlider,
             &lpfFreqSlider, &sidechainGainSlider, &hpfLabel, &lpfLabel, &hpfSoloButton, &lpfSoloButton };
}

// Hides the group from sidechainSet() and then the four widgets that are outside it. The divider
// is hidden only when the argument is true. With false its visibility stays as it was, though
// paint() draws its line in Sidechain mode alone.
void SidePanelComponent::hideSidechainExtras (bool divider)
{
    setVisibleAll (sidechainSet(), false);
    setVisibleAll (std::initializer_list<juce::Component*> { &gainSoloButton, &sidechainHelpLabel, &freqSectionLabel, &gainSectionLabel }, false);

    if (divider)
        sidechainDivider.setVisible (false);
}

// Takes every rectangle from sp::sidechainPage, applies them, and then makes the page visible,
// undoing what hideSidechainExtras() did for another mode.
void SidePanelComponent::layOutSidechainPage()
{
    const auto b = sp::sidechainPage (getWidth(), getHeight());

    // Sets text and style along with the bounds, so every layout in this mode writes these English
    // captions again, over whatever updateLanguage() last gave the same labels.
    const auto caption = [] (juce::Label& label, const char* text, juce::Rectangle<int> bounds)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (quillmarsh::makeFont (quillmarsh::FontOptions (sidechainCaptionHeight)));
        label.setColour (juce::Label::textColourId, juce::Colours::white);
        label.setJustificationType (juce::Justification::centred);
        label.setBounds (bounds);
    };

    caption (sourceLabel, "SIDECHAIN SOURCE", b.sourceLabel);
    selfSourceButton.setBounds (b.selfSource);
    extBusSourceButton.setBounds (b.extBusSource);
    caption (filterLabel, "SIDECHAIN FILTER SETTING", b.filterLabel);
    filterBypassButton.setBounds (b.bypass);
    filterHpfButton.setBounds (b.hpf);
    filterLpfButton.setBounds (b.lpf);
    filterBothButton.setBounds (b.both);
    caption (soloLabel, "FILTER SOLO", b.soloLabel);
    hpfSoloButton.setBounds (b.hpfSolo);
    lpfSoloButton.setBounds (b.lpfSolo);
    sidechainDivider.setBounds (b.divider);
    caption (freqSectionLabel, "SIDECHAIN FREQ.", b.freqSection);
    hpfFreqSlider.setBounds (b.hpfSlider);
    caption (hpfLabel, "HPF", b.hpfLabel);
    lpfFreqSlider.setBounds (b.lpfSlider);
    caption (lpfLabel, "LPF", b.lpfLabel);
    caption (gainSectionLabel, "SIDECHAIN", b.gainSection);
    sidechainGainSlider.setBounds (b.gainSlider);
    caption (gainLabel, "GAIN", b.gainLabel);
    sidechainHelpLabel.setBounds (b.help);
    sidechainHelpLabel.setJustificationType (juce::Justification::bottomRight);

    sidechainHelpLabel.setVisible (true);
    setVisibleAll (sidechainSet(), true);
    // This button is outside sidechainSet(), and setupSidechainUI() makes it visible, so it needs
    // its own call to stay off the page.
    gainSoloButton.setVisible (false);
    setVisibleAll (std::initializer_list<juce::Component*> { &freqSectionLabel, &gainSectionLabel, &sidechainDivider }, true);
}

void SidePanelComponent::layOutUtilityPage()
{
    // Measured once: the captions are fixed, only the panel's size changes.
    static const auto naturalWidths = sp::naturalButtonRowWidths();
    const auto b = sp::utilityPage (getWidth(), getHeight(), naturalWidths);

    // The order must match buttonRowCaptions, because slot i was measured from caption i. Swapping
    // two entries would give a button the width meant for its neighbour.
    juce::Component* row[] = { &advancedOnlyToggle, &manualButton, &youtubeButton, &forumButton };
    for (size_t i = 0; i < b.buttonRow.size(); ++i)
        row[i]->setBounds (b.buttonRow[i]);

    themeLabel.setBounds (b.themeLabel);
    themeSlider.setBounds (b.themeSlider);
    bufferSizeLabel.setBounds (b.bufferLabel);
    bufferSizeCombo.setBounds (b.bufferCombo);
    densityLabel.setBounds (b.densityLabel);
    densityCombo.setBounds (b.densityCombo);
    faderOpacityLabel.setBounds (b.faderOpacityLabel);
    faderOpacitySlider.setBounds (b.faderOpacitySlider);
    copyrightButton.setBounds (b.copyright);
    aboutLabel.setBounds (b.about);
}

// The news panel receives one rectangle for its whole block, and the preset tree gets the height
// left below it.
void SidePanelComponent::layOutPresetsPage()
{
    const auto b = sp::presetsPage (getWidth(), getHeight());
    presetsLabel.setBounds (b.presetsLabel);
    presetNameEditor.setBounds (b.nameEditor);
    loadPresetButton.setBounds (b.load);
    savePresetButton.setBounds (b.save);
    deletePresetButton.setBounds (b.remove);
    presetSpacerLabel.setBounds (b.spacer);
    newsPanel.setBounds (b.newsBlock);
    presetTree.setBounds (b.tree);
}

// Paints from back to front: the opaque fill covers the whole area, so the border and the divider
// have to come after it.
void SidePanelComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));

    // Read on every paint, so a theme chosen anywhere shows within the timer's second.
    g.setColour (getThemeAccentColour (GlobalSettings::getInstance().globalTheme));
    // The outline lies inside the bounds and is 2 pixels thick. The pages start their widgets at
    // least 8 pixels in, so child components don't cover it.
    g.drawRect (getLocalBounds().toFloat(), borderThickness);

    if (currentMode == SidePanelMode::Sidechain)
    {
        g.setColour (juce::Colour (dividerColour));
        // getBounds() is relative to this panel, which is the coordinate space being painted in,
        // so the rectangle needs no conversion.
        g.fillRect (sidechainDivider.getBounds());
    }
}
