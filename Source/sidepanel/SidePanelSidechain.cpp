// The Sidechain page: key source, key filter mode, solo switches, both cutoffs and the key gain.

#include "sidepanel/SidePanelComponent.h"

#include "platform/FontPicker.h"
#include "processor/PluginProcessor.h"

namespace
{
constexpr juce::uint32 buttonOffColour = 0xff2a2a2a;
constexpr juce::uint32 buttonOnColour = 0xffffa500;
constexpr juce::uint32 textOffColour = 0xffffffff;
constexpr juce::uint32 textOnColour = 0xff000000;

constexpr juce::uint32 thumbColour = 0xffffa500;
constexpr juce::uint32 trackColour = 0xff2a2a2a;
constexpr juce::uint32 sliderBackgroundColour = 0xff1a1a1a;
constexpr juce::uint32 boxTextColour = 0xffffffff;
constexpr juce::uint32 boxBackgroundColour = 0xff2a2a2a;
constexpr juce::uint32 boxOutlineColour = 0xff404040;
constexpr juce::uint32 boxHighlightColour = 0xffffa500;
constexpr juce::uint32 helpTextColour = 0xffadd8e6;

constexpr int valueBoxWidth = 80;
constexpr int valueBoxHeight = 20;
constexpr float sourceLabelFontHeight = 10.0f;
constexpr float helpFontHeight = 9.0f;

// The two ranges meet at 2000 Hz, so the high-pass slider can reach the low-pass slider's value
// but never pass it.
constexpr double hpfLowestHz = 20.0, hpfHighestHz = 2000.0;
constexpr double lpfLowestHz = 2000.0, lpfHighestHz = 20000.0;
constexpr double keyGainLowestDb = -24.0, keyGainHighestDb = 24.0;
constexpr double keyGainStepDb = 0.1;

// The values exchanged with the processor as its current source. The two source buttons send only
// the first two, while showProcessorKeySettings() accepts the third as well and shows it as
// EXT/BUS.
constexpr int sourceSelf = 0;
constexpr int sourceExt = 1;
constexpr int sourceBus = 2;

const char* const helpText = "For Pro Tools & Cubase:\n"
                             "1. Assign bus on DAW sidechain menu\n"
                             "2. Select Self or EXT/BUS before Play\n"
                             "3. If added during play, reopen plugin";

// Makes a button that flips its own state on a click, before onClick runs. The handlers below
// count on that: getToggleState() already tells them the new state. No radio group is set, so
// keeping a single button lit is the handlers' work.
void styleToggle (juce::TextButton& button, const char* caption)
{
    button.setButtonText (caption);
    button.setClickingTogglesState (true);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (buttonOffColour));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (buttonOnColour));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (textOffColour));
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (textOnColour));
}

void styleKeySlider (juce::Slider& slider, double lowest, double highest, double step, double resetValue)
{
    slider.setSliderStyle (juce::Slider::LinearVertical);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, valueBoxWidth, valueBoxHeight);
    // The range has to be in place before a value is set, since a slider forces its value into the
    // range it has at that moment.
    slider.setRange (lowest, highest, step);
    // A double-click on the slider itself puts it back where a new panel starts.
    slider.setDoubleClickReturnValue (true, resetValue);
    slider.setColour (juce::Slider::thumbColourId, juce::Colour (thumbColour));
    slider.setColour (juce::Slider::trackColourId, juce::Colour (trackColour));
    slider.setColour (juce::Slider::backgroundColourId, juce::Colour (sliderBackgroundColour));
    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (boxTextColour));
    slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (boxBackgroundColour));
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (boxOutlineColour));
    slider.setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (boxHighlightColour));
}
} // namespace

// Builds the page in a fixed order: captions and child components, button styles and click
// handlers, slider ranges, then the processor's values, and the slider handlers only after those.
// Moving the values ahead of the ranges would let the sliders' default range clip them. Visibility
// is not final here, as resized() sets it by mode.
void SidePanelComponent::setupSidechainUI()
{
    addAndMakeVisible (highBandSoloButton);
    addAndMakeVisible (sidechainDivider);
    highBandSoloButton.setButtonText ("HIGH");
    gainSoloButton.setButtonText ("LPF");
    filterTypeLabel.setText ("FILTER TYPE", juce::dontSendNotification);
    hpfAltLabel.setText ("HPF", juce::dontSendNotification);
    hpfLabel.setText ("HPF", juce::dontSendNotification);
    lpfLabel.setText ("LPF", juce::dontSendNotification);
    gainLabel.setText ("GAIN", juce::dontSendNotification);
    filterLabel.setText ("FILTER", juce::dontSendNotification);
    soloLabel.setText ("SOLO", juce::dontSendNotification);

    sourceLabel.setText ("SIDECHAIN SOURCE", juce::dontSendNotification);
    sourceLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    sourceLabel.setJustificationType (juce::Justification::centred);
    sourceLabel.setFont (quillmarsh::makeFont (quillmarsh::FontOptions (sourceLabelFontHeight)));

    for (auto* c : std::initializer_list<juce::Component*> { &sourceLabel, &filterLabel, &soloLabel, &filterTypeLabel, &hpfAltLabel,
                                                             &selfSourceButton, &extBusSourceButton, &filterBypassButton,
                                                             &filterHpfButton, &filterLpfButton, &filterBothButton, &hpfSoloButton,
                                                             &lpfSoloButton, &gainSoloButton, &hpfFreqSlider, &lpfFreqSlider,
                                                             &sidechainGainSlider, &sidechainHelpLabel })
        addAndMakeVisible (c);

    styleToggle (selfSourceButton, "SELF");
    styleToggle (extBusSourceButton, "EXT/BUS");
    styleToggle (filterBypassButton, "BYPASS");
    styleToggle (filterHpfButton, "HPF");
    styleToggle (filterLpfButton, "LPF");
    styleToggle (filterBothButton, "BOTH");
    styleToggle (hpfSoloButton, "HPF SOLO");
    styleToggle (lpfSoloButton, "LPF SOLO");

    // The pointer is captured by value because the loop variable ends with each pass. It points at
    // a member of the panel, so it stays valid for as long as the button can call the handler.
    for (auto* b : { &filterBypassButton, &filterHpfButton, &filterLpfButton, &filterBothButton })
        b->onClick = [this, b] { selectFilterMode (*b); };
    selfSourceButton.onClick = [this] { selectKeySource (sourceSelf); };
    extBusSourceButton.onClick = [this] { selectKeySource (sourceExt); };

    sidechainHelpLabel.setText (helpText, juce::dontSendNotification);
    sidechainHelpLabel.setFont (quillmarsh::makeFont (quillmarsh::FontOptions (helpFontHeight)));
    sidechainHelpLabel.setColour (juce::Label::textColourId, juce::Colour (helpTextColour));
    sidechainHelpLabel.setJustificationType (juce::Justification::bottomRight);
    sidechainHelpLabel.setBorderSize (juce::BorderSize<int> (0));

    styleKeySlider (hpfFreqSlider, hpfLowestHz, hpfHighestHz, 1.0, hpfResetHz);
    styleKeySlider (lpfFreqSlider, lpfLowestHz, lpfHighestHz, 1.0, lpfResetHz);
    styleKeySlider (sidechainGainSlider, keyGainLowestDb, keyGainHighestDb, keyGainStepDb, keyGainResetDb);

    // The page shows what the processor holds and writes nothing: opening a view never
    // changes the sound or the session.
    showProcessorKeySettings();

    // Attached only now, after the sliders have their ranges and first values, so filling in the
    // page can't reach applySliderValue() and write back to the processor.
    for (auto* s : { &hpfFreqSlider, &lpfFreqSlider, &sidechainGainSlider })
        s->onValueChange = [this, s] { applySliderValue (*s); };

    // For widgets added above this merely makes them visible again. The HPF, LPF and GAIN labels
    // and the two section labels are added by this method only here.
    for (auto* c : std::initializer_list<juce::Component*> { &hpfFreqSlider, &lpfFreqSlider, &sidechainGainSlider, &hpfLabel, &lpfLabel,
                                                             &gainLabel, &filterBypassButton, &filterHpfButton, &filterLpfButton,
                                                             &filterBothButton, &hpfSoloButton, &lpfSoloButton, &selfSourceButton,
                                                             &extBusSourceButton, &sourceLabel, &filterLabel, &soloLabel,
                                                             &freqSectionLabel, &gainSectionLabel })
        addAndMakeVisible (c);

    // The argument picks the band: true for high-pass, false for low-pass.
    hpfSoloButton.onClick = [this] { toggleSolo (true); };
    lpfSoloButton.onClick = [this] { toggleSolo (false); };
}

// Copies the processor's settings into locals and sets the widgets from those, all without
// notifications, so no handler runs and nothing is written back. Without a processor the starting
// values stand: SELF, BYPASS and the three reset values.
void SidePanelComponent::showProcessorKeySettings()
{
    bool ext = false;
    bool filterOff = true, hpfOnly = false, lpfOnly = false;
    double hpfHz = hpfResetHz, lpfHz = lpfResetHz, gainDb = keyGainResetDb;

    if (processor != nullptr)
    {
        const int source = processor->currentSidechainSource.load();
        ext = source == sourceExt || source == sourceBus;
        filterOff = processor->sidechainFilterOff.load();
        hpfOnly = processor->sidechainHpfOnly.load();
        lpfOnly = processor->sidechainLpfOnly.load();
        hpfHz = processor->sidechainHpfCutoff.load();
        lpfHz = processor->sidechainLpfCutoff.load();
        gainDb = processor->sidechainLevelDb.load();
    }

    showKeySource (ext ? sourceExt : sourceSelf);

    // The engine's order: filter off, then high-pass only, then low-pass only, else both.
    const bool showHpf = ! filterOff && hpfOnly;
    const bool showLpf = ! filterOff && ! hpfOnly && lpfOnly;
    // Exactly one of the four mode buttons lights for any mix of flags. With the filter on, the
    // high-pass flag alone or with the low-pass flag gives HPF, the low-pass flag alone gives LPF,
    // and neither gives BOTH.
    filterBypassButton.setToggleState (filterOff, juce::dontSendNotification);
    filterHpfButton.setToggleState (showHpf, juce::dontSendNotification);
    filterLpfButton.setToggleState (showLpf, juce::dontSendNotification);
    filterBothButton.setToggleState (! filterOff && ! hpfOnly && ! lpfOnly, juce::dontSendNotification);
    hpfSoloButton.setToggleState (showHpf, juce::dontSendNotification);
    // Follows the low-pass flag itself and not showLpf. When both flags are set, the mode shown is
    // HPF and both solo buttons are lit.
    lpfSoloButton.setToggleState (! filterOff && lpfOnly, juce::dontSendNotification);

    // The limit applies to what is shown. A stored high-pass cutoff of 2500 Hz appears as 2000,
    // and the processor keeps 2500 until the slider is moved.
    hpfFreqSlider.setValue (juce::jlimit (hpfLowestHz, hpfHighestHz, hpfHz), juce::dontSendNotification);
    lpfFreqSlider.setValue (juce::jlimit (lpfLowestHz, lpfHighestHz, lpfHz), juce::dontSendNotification);
    sidechainGainSlider.setValue (juce::jlimit (keyGainLowestDb, keyGainHighestDb, gainDb), juce::dontSendNotification);
}

// Sets both buttons from the one value, so they are always opposite. This also undoes the flip
// when a lit button is clicked: SELF turns itself off, and this lights it again.
void SidePanelComponent::showKeySource (int source)
{
    // EXT/BUS stands for both outside sources.
    selfSourceButton.setToggleState (source == sourceSelf, juce::dontSendNotification);
    extBusSourceButton.setToggleState (source != sourceSelf, juce::dontSendNotification);
}

// Switches the page's main widgets together. The help label, the divider and the gain solo button
// are not in the list and keep their state. The next resized() in one of the four page modes
// decides the visibility of these widgets anew.
void SidePanelComponent::setSidechainUIVisibility (bool visible)
{
    for (auto* c : std::initializer_list<juce::Component*> { &hpfFreqSlider, &lpfFreqSlider, &sidechainGainSlider, &hpfLabel, &lpfLabel,
                                                             &gainLabel, &freqSectionLabel, &gainSectionLabel, &filterBypassButton,
                                                             &filterHpfButton, &filterLpfButton, &filterBothButton, &hpfSoloButton,
                                                             &lpfSoloButton, &selfSourceButton, &extBusSourceButton, &sourceLabel,
                                                             &filterLabel, &soloLabel })
        c->setVisible (visible);
}

// The buttons change first and don't depend on the processor, so the page follows the click even
// when there is none.
void SidePanelComponent::selectKeySource (int source)
{
    showKeySource (source);

    if (processor != nullptr)
    {
        processor->applySidechainSelection (source);
        processor->updateSidechainParameterFromSelection (source);
    }
}

// Makes the four mode buttons exclusive and turns the clicked one into the processor's three
// flags. The click has already flipped the button, so its state here is the new one.
void SidePanelComponent::selectFilterMode (juce::TextButton& clicked)
{
    // Turning a lit mode off changes nothing else.
    if (! clicked.getToggleState())
        return;

    // No notification is sent, because a notified change would count as a click and call this
    // method again for the other buttons.
    for (auto* b : { &filterBypassButton, &filterHpfButton, &filterLpfButton, &filterBothButton })
        if (b != &clicked)
            b->setToggleState (false, juce::dontSendNotification);

    // BOTH has no flag of its own. It leaves all three false, which showProcessorKeySettings()
    // reads back as BOTH.
    const bool off = &clicked == &filterBypassButton;
    const bool hpfOnly = &clicked == &filterHpfButton;
    const bool lpfOnly = &clicked == &filterLpfButton;

    if (processor != nullptr)
    {
        processor->sidechainFilterOff.store (off);
        processor->sidechainHpfOnly.store (hpfOnly);
        processor->sidechainLpfOnly.store (lpfOnly);
    }

    // A solo button and the mode button of its band stand for the same flag, so they light
    // together. Choosing BYPASS or BOTH turns both solo buttons off.
    hpfSoloButton.setToggleState (hpfOnly, juce::dontSendNotification);
    lpfSoloButton.setToggleState (lpfOnly, juce::dontSendNotification);
}

// Writes the same flag that the HPF or LPF mode button sets, chosen by highPass. Without a
// processor it returns early, and only the clicked button has changed.
void SidePanelComponent::toggleSolo (bool highPass)
{
    if (processor == nullptr)
        return;

    const bool on = (highPass ? hpfSoloButton : lpfSoloButton).getToggleState();
    (highPass ? processor->sidechainHpfOnly : processor->sidechainLpfOnly).store (on);

    if (! on)
        return;

    // Lights the mode that matches the soloed band. These calls send no notification, so
    // selectFilterMode() doesn't run and the flag stored above stays as it is.
    filterBypassButton.setToggleState (false, juce::dontSendNotification);
    filterHpfButton.setToggleState (highPass, juce::dontSendNotification);
    filterLpfButton.setToggleState (! highPass, juce::dontSendNotification);
    filterBothButton.setToggleState (false, juce::dontSendNotification);
    // The filter-off flag outranks the two band flags, so a solo chosen during BYPASS would have
    // no effect until this is cleared.
    processor->sidechainFilterOff.store (false);
}

// Serves all three sliders and tells them apart by address. Any slider that is neither cutoff is
// taken to be the gain, so a fourth slider would need its own branch before the last one. The
// cutoffs go through the processor's setters, while the gain is stored directly in decibels.
void SidePanelComponent::applySliderValue (juce::Slider& slider)
{
    if (processor != nullptr)
    {
        const auto value = (float) slider.getValue();
        if (&slider == &hpfFreqSlider)
            processor->setSidechainHpfFreq (value);
        else if (&slider == &lpfFreqSlider)
            processor->setSidechainLpfFreq (value);
        else
            processor->sidechainLevelDb.store (value);
    }

    repaint();
}
