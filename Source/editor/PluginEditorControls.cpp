// Knobs, switch, meters, read-outs, attachments and hover hints; captions by language.

#include "editor/PluginEditor.h"

#include "displays/WaveformComponent.h"
#include "platform/FontPicker.h"
#include "processor/PluginProcessor.h"
#include "settings/HintSystem.h"
#include "settings/LanguageManager.h"

namespace
{
using quillmarsh::FontOptions;

constexpr int valueBoxWidth = 60;
constexpr int valueBoxHeight = 15;
constexpr juce::uint32 valueBoxBackground = 0xff2a2a2a;
constexpr juce::uint32 valueBoxOutline = 0xff404040;
// The same value as readOutValueColour in the callbacks file, which updateTheme puts on the peak
// and time values. Change both together, or those two will differ from the detector value, which
// updateTheme leaves alone.
constexpr juce::uint32 controlReadOutColour = 0xffffc896;
constexpr juce::uint32 aGainToggleOff = 0xff2a2a2a;
constexpr juce::uint32 aGainToggleOn = 0xff4a90e2;
// Text may be squeezed to 55 percent of its normal width before the label shortens it.
constexpr float titleMinimumScale = 0.55f;
constexpr float valueMinimumScale = 0.5f;

// The match is exact and case-sensitive, on the fixed name given to setupKnob rather than on a
// translated caption. Renaming a knob there can silently turn it into a Plain one.
[[nodiscard]] KnobType knobTypeForName (const juce::String& name)
{
    if (name == "THRESH")
        return KnobType::Threshold;
    if (name == "HYST")
        return KnobType::Hysteresis;
    if (name == "A-GAIN" || name == "INPUT" || name == "S-CURVE")
        return KnobType::Gain;
    if (name == "OUTPUT")
        return KnobType::Output;
    return KnobType::Plain;
}

// The font is made for the language given at the time of the call, so a later change of language
// needs a new call or a new font.
void styleCaption (juce::Label& label, float height, juce::Colour colour, int language)
{
    label.setFont (quillmarsh::makeFont (FontOptions (height), language));
    label.setColour (juce::Label::textColourId, colour);
}
} // namespace

//==============================================================================
void PluginEditor::setupKnob (KnobWithMeter& knob, juce::Label& label, const juce::String& name, float minimum,
                              float maximum, float interval, const juce::String& suffix)
{
    // The label's text, font and colour are left to other code; only its justification and
    // condensing are set here. That is why setupDetectionAndMeterCaptions can style labels before
    // their knobs are set up.
    addAndMakeVisible (knob);
    knob.setName (name);
    knob.setRange (minimum, maximum, interval);
    knob.setTextValueSuffix (suffix);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);

    // The name decides this, not the control: holdKnob is also set up as "DETECT" to go without a
    // box.
    if (name == "DETECT")
    {
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    }
    else
    {
        // Read-only, as the knob's own (see KnobWithMeter): its unseen text box never takes the keys.
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, true, valueBoxWidth, valueBoxHeight);
        knob.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
        knob.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (valueBoxBackground));
        knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (valueBoxOutline));
    }

    // A provisional reset value, namely what the knob holds now. setupKnobsAndAttachments replaces
    // it for the knobs in its table; the detection switch and the ambience knob keep it.
    knob.setDoubleClickReturnValue (true, knob.getValue(), juce::ModifierKeys::altModifier);
    // An empty callback keeps the knob quiet while it is set up and linked. The real ones are
    // installed later, so values set in between record no undo steps.
    knob.onValueChange = [] {};
    knob.knobType = knobTypeForName (name);

    addAndMakeVisible (label);
    label.setJustificationType (juce::Justification::centredTop);
    // Long captions in other languages are condensed to their slot rather than cut.
    label.setMinimumHorizontalScale (titleMinimumScale);
}

void PluginEditor::setupLevelMeterSlider (LevelMeterSlider& meter, juce::Label& label, const juce::String& name, float,
                                          float, float, const juce::String& suffix)
{
    addAndMakeVisible (meter);
    meter.setName (name);
    meter.setRange (-60.0, 0.0, 0.1);
    meter.setTextValueSuffix (suffix);
    // With no look-and-feel of its own, the meter takes its parent's, or the default one.
    meter.setLookAndFeel (nullptr);
    meter.setDoubleClickReturnValue (true, meter.getValue(), juce::ModifierKeys::altModifier);
    addAndMakeVisible (label);
    label.setText (name, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
}

void PluginEditor::setupLevelDisplayLabels()
{
    // The language comes from the global settings, whereas the meter captions use the editor's
    // languageIndex.
    const auto texts = LanguageManager::getUITexts (GlobalSettings::getInstance().globalLanguageIndex);
    // One recipe for each group of three labels. The value is right-aligned and the unit
    // left-aligned, so the number ends next to its unit as its width changes.
    const auto style = [this] (juce::Label& title, juce::Label& value, juce::Label& unit, const juce::String& titleText,
                               const juce::String& valueText, const juce::String& unitText) {
        value.setText (valueText, juce::dontSendNotification);
        value.setFont (quillmarsh::makeFont (FontOptions (22.0f).bold()));
        value.setColour (juce::Label::textColourId, juce::Colour (controlReadOutColour));
        value.setJustificationType (juce::Justification::centredRight);
        // "Detector Value", shown until the first tick, is wider than any number: condensed, not cut.
        value.setMinimumHorizontalScale (valueMinimumScale);
        addAndMakeVisible (value);
        // Brought to the front of the components added so far; false means it doesn't take the
        // keyboard focus.
        value.toFront (false);

        unit.setText (unitText, juce::dontSendNotification);
        unit.setFont (quillmarsh::makeFont (FontOptions (12.0f)));
        unit.setColour (juce::Label::textColourId, juce::Colours::grey);
        unit.setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (unit);
        unit.toFront (false);

        title.setText (titleText, juce::dontSendNotification);
        title.setFont (quillmarsh::makeFontForText (FontOptions ("", 14.0f, juce::Font::italic), titleText));
        title.setColour (juce::Label::textColourId, juce::Colours::lightgrey);
        title.setJustificationType (juce::Justification::centredLeft);
        // Long titles (French, Spanish) are condensed to their box rather than cut.
        title.setMinimumHorizontalScale (titleMinimumScale);
        addAndMakeVisible (title);
        title.toFront (false);

        // The read-outs lie over the waveform, so every frame of it paints them again: each keeps
        // its text as a picture, made anew only when the text or its looks change.
        for (auto* label : { &value, &unit, &title })
            label->setBufferedToImage (true);
    };

    // The plate goes in first, so that the read-outs lie over it; it shows while they show.
    addChildComponent (readOutBackdrop);
    // Placed from the editor's width at this moment, so a later change of width needs the bounds
    // set again.
    readOutBackdrop.setBounds (quillmarsh::editorlayout::readOutPlateBounds (getWidth()));
    // The peak and time values start empty, with only title and unit to be seen, until something
    // sets their text.
    style (peakHoldTitleLabel, peakHoldValueLabel, peakHoldUnitLabel, texts.peakLevelOnHold, {}, "dBFS");
    style (signalTimeTitleLabel, signalTimeValueLabel, signalTimeUnitLabel, texts.durationOverThreshold, {}, "ms");
    style (detectionTitleLabel, detectionValueLabel, detectionUnitLabel, texts.detectionAndProcessUnit,
           "Detector Value", "Unit");
    // The plate is tied to this one title, so the read-outs have to be shown and hidden together
    // for it to match them.
    readOutBackdrop.follow (peakHoldTitleLabel);
}

//==============================================================================
void PluginEditor::setupDetectionAndMeterCaptions()
{
    setupLevelMeterSlider (inputMeterSlider, inputMeterLabel, "INPUT", -60.0f, 0.0f, 0.1f, " dB");
    setupLevelMeterSlider (outputMeterSlider, outputMeterLabel, "OUTPUT", -60.0f, 0.0f, 0.1f, " dB");
    setupLevelMeterSlider (gainReductionMeterSlider, gainReductionMeterLabel, "GR", -60.0f, 0.0f, 0.1f, " dB");
    // setupLevelMeterSlider has just used each meter's name as its caption. Two are blanked here,
    // which leaves only OUTPUT with a visible word.
    inputMeterLabel.setText ({}, juce::dontSendNotification);
    gainReductionMeterLabel.setText ({}, juce::dontSendNotification);
    for (auto* caption : { &inputMeterLabel, &outputMeterLabel, &gainReductionMeterLabel })
    {
        caption->setFont (quillmarsh::makeFont (FontOptions (10.0f), languageIndex));
        caption->setColour (juce::Label::textColourId, juce::Colours::white);
        caption->setJustificationType (juce::Justification::centred);
        // The caption takes no mouse events, so a click on it reaches what lies behind.
        caption->setInterceptsMouseClicks (false, false);
    }

    // These styles outlast the later setupKnob calls for the switch and for hold, which touch
    // neither font nor colour.
    styleCaption (detectionSwitchLabel, 15.0f, juce::Colours::white, languageIndex);
    detectionSwitchLabel.setInterceptsMouseClicks (false, false);
    styleCaption (detectionModeLabel, 15.0f, juce::Colours::lightgrey, languageIndex);
    detectionModeLabel.setJustificationType (juce::Justification::centred);
    detectionModeLabel.setInterceptsMouseClicks (false, false);
    styleCaption (holdLabel, 15.0f, juce::Colours::lightgrey, languageIndex);
    detectionStepLabel.setText ("1", juce::dontSendNotification);
    detectionStepLabel.setVisible (false);
}

// Gives a knob its undo handling, replacing callbacks set earlier. A drag records one state at its
// start, before the value moves; the changes during it only arm the debounce. beforeUndoStep runs
// first on each change, so graphs or processor settings are up to date by the time an undo step is
// recorded.
void PluginEditor::installKnobCallbacks (KnobWithMeter& knob, std::function<void()> beforeUndoStep)
{
    knob.onDragStart = [this] {
        // One flag serves all the knobs set up this way. It is raised before the first value
        // change of the drag, which would otherwise count as a press without a drag and record a
        // second time.
        knobDragging = true;
        saveUndoState();
    };
    knob.onDragEnd = [this] { knobDragging = false; };
    knob.onValueChange = [this, &knob, before = std::move (beforeUndoStep)] {
        // Input and output gain pass an empty function; calling it untested would throw.
        if (before)
            before();
        // True includes the slider's child components, so a press that lands on one of them counts
        // as a press on the knob.
        knobValueUndoStep (knob.isMouseButtonDown (true));
    };
}

void PluginEditor::knobValueUndoStep (bool pressedOnKnob)
{
    // A change that reaches the knob from its parameter (automation, a load) is recorded once
    // by the debounce, also while a button is held elsewhere; only a press on the knob without
    // a drag records at once.
    if (! knobDragging.load() && pressedOnKnob)
        saveUndoState();
    // Armed on each change, whether or not a state was recorded just above, so a run of changes is
    // settled by the debounce.
    armUndoDebounce();
}

// The order matters: knobs are set up with empty callbacks, then linked to their parameters, then
// given their reset values and the A-GAIN scale, and only then made to react. With the reacting
// callbacks installed earlier, values set while the view opens could record undo steps.
void PluginEditor::setupKnobsAndAttachments()
{
    setupDetectionAndMeterCaptions();

    // The detection switch shows "detect"; opening the view writes nothing.
    setupKnob (detectionSwitch, detectionSwitchLabel, "DETECT", 1.0f, 5.0f, 1.0f, {});
    const auto* detect = audioProcessor.apvts.getRawParameterValue ("detect");
    // "detect" holds the step, 1 to 5, so it goes to the switch unconverted. Without the parameter
    // the switch shows step 1.
    detectionSwitch.setValue (detect != nullptr ? detect->load() : 1.0f, juce::dontSendNotification);
    detectionSwitch.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    detectionSwitch.setTextValueSuffix ({});
    // setupKnob finds no match for "DETECT" and makes the knob Plain, so the type has to be set
    // after it.
    detectionSwitch.knobType = KnobType::Detect;
    // The switch has a handler of its own and doesn't go through installKnobCallbacks: it never
    // raises knobDragging and does its undo work in handleDetectionSwitchChange.
    detectionSwitch.onValueChange = [this] { handleDetectionSwitchChange(); };
    // Each user action on the switch is one host gesture, and only when it changes the step.
    if (auto* param = audioProcessor.apvts.getParameter ("detect"))
        detectGesture = std::make_unique<quillmarsh::ChangeGesture> (*param);
    // Opens the action that handleDetectionSwitchChange writes into; onDragEnd closes it. Both
    // test for null because the gesture object exists only if the "detect" parameter does.
    detectionSwitch.onDragStart = [this] {
        if (detectGesture != nullptr)
            detectGesture->actionStarted();
    };
    detectionSwitch.onDragEnd = [this] {
        if (detectGesture != nullptr)
            detectGesture->actionEnded();
    };

    addAndMakeVisible (timeSpanLabel);

    setupKnob (kneeKnob, kneeLabel, "KNEE", 0.0f, 20.0f, 0.1f, " dB");
    setupKnob (thresholdKnob, thresholdLabel, "THRESH", -60.0f, 0.0f, 0.1f, " dB");
    setupKnob (rangeKnob, rangeLabel, "RANGE", -75.0f, 0.0f, 0.1f, " dB");
    setupKnob (attackKnob, attackLabel, "ATTACK", 0.1f, 50.0f, 0.1f, " ms");
    setupKnob (accentKnob, accentLabel, "ACCENT", 0.0f, 12.0f, 0.1f, " dB");
    // Set up under the switch's name, so it shows no value box.
    setupKnob (holdKnob, holdLabel, "DETECT", 0.0f, 500.0f, 1.0f, " ms");
    detectionSwitchLabel.setJustificationType (juce::Justification::centredTop);
    holdLabel.setJustificationType (juce::Justification::centredTop);
    setupKnob (rel1Knob, releaseLabel, "RELEASE", 1.0f, 1000.0f, 1.0f, " ms");

    addAndMakeVisible (aGainModeButton);
    // The toggle names the mode the processor runs, which an earlier view may have chosen.
    aGainModeButton.setButtonText (aGainModeCaption (audioProcessor.aGainMode.load()));
    aGainModeButton.setLookAndFeel (&buttonLookAndFeel);
    aGainModeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (aGainToggleOff));
    aGainModeButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (aGainToggleOn));
    aGainModeButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    aGainModeButton.setColour (juce::TextButton::textColourOnId, juce::Colours::black);
    // A click mustn't flip the button by itself: there are three modes, and handleAGainModeClick
    // picks the next one along with its caption.
    aGainModeButton.setClickingTogglesState (false);
    aGainModeButton.setEnabled (true);
    juce::Logger::writeToLog ("A-Gain toggle button initialized");
    // The keys stay with the editor: a Return typed after a click would switch the mode again.
    aGainModeButton.setWantsKeyboardFocus (false);
    aGainModeButton.onClick = [this] { handleAGainModeClick(); };

    setupKnob (curveKnob, curveLabel, "S-CURVE", -12.0f, 12.0f, 0.01f, {});
    setupKnob (hysteresisKnob, hysteresisLabel, "HYST", 0.0f, 10.0f, 0.1f, " dB");
    // Only a starting range: updateActGainKnobForMode adapts the knob to the running mode further
    // down.
    setupKnob (actGainKnob, actGainLabel, "A-GAIN", -20.0f, 20.0f, 0.1f, " dB");
    setupKnob (ambienceKnob, ambienceLabel, "AMBIENCE", 0.0f, 10.0f, 0.1f, " %");
    // Ambience isn't in the table of links below, so its level is fetched from the processor by
    // hand. This comes before the callbacks are installed and is silent, so nothing is written
    // back.
    showAmbienceWetLevel();
    // handleAmbienceChange runs ahead of the undo step, so the processor already has the new level
    // when a state is recorded.
    installKnobCallbacks (ambienceKnob, [this] { handleAmbienceChange(); });
    setupKnob (inputGainKnob, inputGainLabel, "INPUT", -24.0f, 24.0f, 0.1f, " dB");
    setupKnob (outputGainKnob, outputGainLabel, "OUTPUT", -24.0f, 24.0f, 0.1f, " dB");

    // Attachments, then the parameters' defaults as Alt+click values.
    struct Attached
    {
        const char* id;
        KnobWithMeter* knob;
        // In the knob's own units, not normalised: -12.0 for the threshold means -12 dB, and 50.0
        // for hold means 50 ms.
        double altClickValue;
    };
    // The rows must match numSliderAttachments. One too many doesn't compile; one too few leaves a
    // row of null pointers, which the loops below would use. A row's position is also its index in
    // sliderAttachments.
    const Attached attached[numSliderAttachments] = {
        { "inputGain", &inputGainKnob, 0.0 }, { "actGain", &actGainKnob, 0.0 },   { "threshold", &thresholdKnob, -12.0 },
        { "range", &rangeKnob, 0.0 },         { "knee", &kneeKnob, 0.0 },         { "attack", &attackKnob, 1.0 },
        { "accent", &accentKnob, 0.0 },       { "hold", &holdKnob, 50.0 },        { "release", &rel1Knob, 50.0 },
        { "curve", &curveKnob, 0.0 },         { "hysteresis", &hysteresisKnob, 0.0 }, { "outputGain", &outputGainKnob, 0.0 },
    };
    // A parameter that isn't there leaves its slot null and its knob unlinked, and the other knobs
    // are still connected.
    for (int i = 0; i < numSliderAttachments; ++i)
        if (audioProcessor.apvts.getParameter (attached[i].id) != nullptr)
            sliderAttachments[i] = std::make_unique<quillmarsh::SliderParameterLink> (audioProcessor.apvts, attached[i].id,
                                                                                     *attached[i].knob);
    if (audioProcessor.apvts.getParameter ("bypass") != nullptr)
        bypassAttachment = std::make_unique<quillmarsh::ButtonParameterLink> (audioProcessor.apvts, "bypass", bypassButton);
    // This overrides the provisional values from setupKnob, also for a knob whose parameter is
    // absent. Alt+click on the threshold then gives -12 dB, wherever the knob stood when the view
    // opened.
    for (const auto& a : attached)
        a.knob->setDoubleClickReturnValue (true, a.altClickValue, juce::ModifierKeys::altModifier);
    // A-GAIN shows its amount on the running mode's scale; showing writes nothing.
    updateActGainKnobForMode (audioProcessor.aGainMode.load(), juce::dontSendNotification);

    // Knob callbacks: the knobs that shape the gate refresh its graphs first.
    const auto gateAndFader = [this] {
        updateGateGraphParameters();
        updateFaderGraphFromParameters();
        // Only a flag is raised here, not a repaint() call, so a fast run of knob changes doesn't
        // ask for a repaint each time. The waveform is tested because it may not exist.
        if (waveform != nullptr)
            waveform->needsRepaint = true;
    };
    // For knobs whose change doesn't call for a new fader trace; use gateAndFader if a knob
    // affects that as well.
    const auto gateOnly = [this] {
        updateGateGraphParameters();
        if (waveform != nullptr)
            waveform->needsRepaint = true;
    };
    installKnobCallbacks (thresholdKnob, gateAndFader);
    installKnobCallbacks (rangeKnob, gateAndFader);
    installKnobCallbacks (attackKnob, gateAndFader);
    installKnobCallbacks (holdKnob, gateAndFader);
    // This call supplies the drag handlers. The assignment below then replaces only the value
    // callback, so it has to stay after this line or its log entry would be lost.
    installKnobCallbacks (rel1Knob, gateAndFader);
    // The release log line follows the undo step.
    rel1Knob.onValueChange = [this, gateAndFader] {
        gateAndFader();
        // Repeats what the installed callback would have done, as that one has been replaced;
        // without it a release change would arm no undo debounce.
        knobValueUndoStep (rel1Knob.isMouseButtonDown (true));
        juce::Logger::writeToLog ("Release mode: rel1Knob value changed to " + juce::String (rel1Knob.getValue())
                                  + "ms, fader trace updated");
    };
    installKnobCallbacks (curveKnob, gateAndFader);
    installKnobCallbacks (kneeKnob, gateOnly);
    installKnobCallbacks (hysteresisKnob, gateOnly);
    installKnobCallbacks (accentKnob, gateOnly);
    installKnobCallbacks (actGainKnob, gateOnly);
    // The two gains refresh no graph, so their callbacks only do the undo work.
    installKnobCallbacks (inputGainKnob, {});
    installKnobCallbacks (outputGainKnob, {});

    // Comes last so that the read-outs are brought in front of the knobs and labels added above.
    setupLevelDisplayLabels();
}

//==============================================================================
void PluginEditor::registerHints()
{
    // Texts are fetched for the language set at this moment, so after a change of language this
    // has to run again for the hints to follow.
    const auto h = LanguageManager::getHintTexts (GlobalSettings::getInstance().globalLanguageIndex);
    const auto add = [] (juce::Component& c, const juce::String& text) { HintSystem::addHint (&c, text); };

    // A knob and its caption are registered separately with the same text, so hovering over either
    // one explains the control.
    add (inputGainKnob, h.inputGain);
    add (inputGainLabel, h.inputGain);
    add (thresholdKnob, h.threshold);
    add (thresholdLabel, h.threshold);
    add (rangeKnob, h.range);
    add (rangeLabel, h.range);
    add (attackKnob, h.attack);
    add (attackLabel, h.attack);
    add (holdLabel, h.holdLabel);
    add (holdKnob, h.hold);
    add (holdLabel, h.hold);
    add (rel1Knob, h.release);
    add (releaseLabel, h.release);
    add (kneeKnob, h.knee);
    add (kneeLabel, h.knee);
    add (ambienceKnob, h.ambience);
    add (ambienceButton, h.ambience);
    add (oversamplingButton, h.oversampling);
    // The waveform is held by pointer and may be absent; the other components here are used
    // without a test.
    if (waveform != nullptr)
        add (*waveform, h.faderTrace);
    add (accentKnob, h.accent);
    add (accentLabel, h.accent);
    add (hysteresisKnob, h.hysteresis);
    add (hysteresisLabel, h.hysteresis);
    add (curveKnob, h.sCurve);
    add (curveLabel, h.sCurve);
    add (outputGainKnob, h.outputGain);
    add (outputGainLabel, h.outputGain);
    add (detectionSwitch, h.detectionMode);
    add (bypassButton, h.bypass);
    add (freezeButton, h.freezeMode);
    add (focusButton, h.focusMode);
    add (reverseButton, h.reverseMode);
    add (reverseModeLabel, h.reverseMode);
    add (analyzerButton, h.analyzer);
    add (fullAnalyzerButton, h.analyzer);
    add (sidechainButton, h.sidechain);
    add (utilityButton, h.utility);
    add (languageButton, h.language);
    add (presetNameEditor, h.presetManager);
    add (infoButton, h.info);
    add (creditLabel, h.info);
    creditLabel.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Removed before it is added, so the editor is registered once however often the hints are
    // renewed. False limits it to events on the label itself, not on its children.
    creditLabel.removeMouseListener (this);
    creditLabel.addMouseListener (this, false);
    // This toggle belongs to the side panel, but its hint is renewed here with the editor's own.
    add (sidePanel.advancedOnlyToggle, h.advancedOnly);
    add (timeSpanLabel, h.timeSpan);
    add (timeSpanLabel, h.timespanControl);
    add (timeScrollHintLabel, h.timespanControl);
    add (actGainKnob, h.aGainAdjust);
    add (actGainLabel, h.aGainAdjust);
    add (hintButton, h.presetHint);
    add (peakHoldValueLabel, h.peakHoldLevel);
    add (peakHoldTitleLabel, h.peakHoldLevel);
    add (signalTimeValueLabel, h.durationOverThreshold);
    add (signalTimeTitleLabel, h.durationOverThreshold);
    add (slotAButton, h.slotA);
    add (slotBButton, h.slotB);
    add (undoButton, h.undo);
    add (savePresetButton, h.save);
    add (deletePresetButton, h.deletePreset);
    add (previousPresetButton, h.previous);
    add (nextPresetButton, h.next);
    add (advancedButton, h.basicAdvanced);
    add (miniButton, h.miniFull);
    add (copySlotButton, h.copy);
    add (presetMenuButton, h.presetMenu);
    add (aGainModeButton, h.aGainMode);
    add (messageDisplayLabel, h.messageDisplay);
    add (makerLabel, h.makerLogo);
    add (productNameLabel, h.pluginName);
    add (wordmarkLabel, h.secondaryLogo);
    // Four labels around the detection switch use three texts: the step and value labels share
    // one, while the switch's caption and the mode label each have their own. The switch itself
    // was given another above.
    add (detectionSwitchLabel, h.detectionModeLabel);
    add (detectionStepLabel, h.detectionValue);
    add (detectionValueLabel, h.detectionValue);
    add (detectionModeLabel, h.detectionLabel);
    add (inputMeterLabel, h.inputMeter);
    add (outputMeterLabel, h.outputMeter);
    add (gainReductionMeterLabel, h.gainReduction);
    add (scrollingMessageLabel, h.systemMessages);
    // Logged after the last add, so the entry covers the complete set.
    HintSystem::logRegistrations();
}
