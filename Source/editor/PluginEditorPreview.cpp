// The preset tree's rows and look, and preview mode: a stored preset shown on the knobs, the
// detection switch, REVERSE and the fader trace while every parameter keeps its value.

#include "editor/PluginEditor.h"

#include "displays/WaveformComponent.h"
#include "editor/FaderTrace.h"
#include "platform/FontPicker.h"
#include "presets/PresetManager.h"
#include "presets/PresetValues.h"
#include "processor/PluginProcessor.h"
#include "util/LogLine.h"

#include <cmath>

namespace
{
using quillmarsh::logging::log;

// Colours are in ARGB order. The leading ff makes both row fills fully opaque, so painting the
// selected one over the plain one hides it completely.
constexpr juce::uint32 rowColour = 0xff2a2a2a;
constexpr juce::uint32 selectedRowColour = 0xff4a90e2;
constexpr float rowFontRequestHeight = 14.0f;
constexpr float rowFontHeight = 12.0f;
constexpr int rowTextIndent = 8;

// Same value as the selected row's colour, kept apart so that either can change alone.
constexpr juce::uint32 ghostTickColour = 0xff4a90e2;
// Lower limit for the waveform window when a preview opens: a window of 64 samples is raised to
// 100, one of 4096 stays as it is.
constexpr int minimumWindowSamples = 100;

// Values a previewed preset lacks take the preview's own defaults, not the load's.
constexpr float previewThreshold = -20.0f, previewRange = 0.0f, previewAttack = 1.0f, previewHold = 50.0f,
                previewRelease = 50.0f, previewKneeTick = -3.0f;
// An applied preview fills missing values as a user preset load does.
constexpr float appliedThreshold = -20.0f, appliedRange = 0.0f, appliedRelease = 50.0f;

// A stored value as a number (text parsed, a flag as 1 or 0); the fallback when it is missing
// or no finite number, so a damaged preset never moves a knob to "nan".
[[nodiscard]] double storedNumber (const juce::ValueTree& tree, const juce::Identifier& id, double fallback)
{
    if (! tree.hasProperty (id))
        return fallback;
    // The var conversion parses text, so "-18.5" gives -18.5. Text that is not a number at all
    // gives 0, which is finite and therefore counts as stored rather than taking the fallback.
    const auto number = (double) tree.getProperty (id);
    return std::isfinite (number) ? number : fallback;
}

// "detect" as the switch shows it: a number, or text read as one; 0 for anything else.
[[nodiscard]] double shownDetect (const juce::var& value)
{
    double number = 0.0;
    // A bool or a 64-bit integer is neither of these types and stays at 0, whereas storedNumber
    // would turn a stored true into 1.
    if (value.isDouble() || value.isInt())
        number = (double) value;
    else if (value.isString())
        number = value.toString().getDoubleValue();
    // Text such as "nan" or "inf" can parse to a value that is not finite; the switch then shows
    // 0.
    return std::isfinite (number) ? number : 0.0;
}

} // namespace

//==============================================================================
PluginEditor::PresetTreeItem::PresetTreeItem (const juce::String& name, const juce::String& type)
    : itemName (name), itemType (type)
{
}

PluginEditor::PresetTreeItem::~PresetTreeItem() = default;

bool PluginEditor::PresetTreeItem::mightContainSubItems()
{
    // The tree view asks this to decide whether a row can be opened. A row of any other type is
    // treated as a leaf, so a new kind of group has to be added here.
    return itemType == "Category" || itemType == "Factory" || itemType == "User" || itemType == "Root";
}

void PluginEditor::PresetTreeItem::paintItem (juce::Graphics& g, int width, int height)
{
    const juce::Rectangle<int> row (0, 0, width, height);
    g.setColour (juce::Colour (rowColour));
    g.fillRect (row);
    if (isSelected())
    {
        // Painted over the plain fill and before the text, so the name stays readable on top.
        g.setColour (juce::Colour (selectedRowColour));
        g.fillRect (row);
    }

    g.setColour (juce::Colours::white);
    // Preset names may be in any script: the face is picked for the text.
    g.setFont (quillmarsh::makeFontForText (quillmarsh::FontOptions (rowFontRequestHeight).withHeight (rowFontHeight), itemName));
    // The indent is taken off the width as well, so the text ends at the row's right edge: a row
    // 200 wide gives a text box from 8 to 200. The last argument shortens a long name with an
    // ellipsis.
    g.drawText (itemName, rowTextIndent, 0, width - rowTextIndent, height, juce::Justification::centredLeft, true);
}

// Finds the editor through the tree view's direct parent. The result is null when the row is in no
// tree, or when the tree view sits inside some other component, so callers must check it. Wrapping
// the tree view in a container would make clicks do nothing.
PluginEditor* PluginEditor::PresetTreeItem::findEditor() const
{
    auto* tree = getOwnerView();
    return tree != nullptr ? dynamic_cast<PluginEditor*> (tree->getParentComponent()) : nullptr;
}

void PluginEditor::PresetTreeItem::itemClicked (const juce::MouseEvent&)
{
    auto* editor = findEditor();
    if (editor == nullptr)
        return;

    editor->enterPreviewMode (itemName);
    if (auto* tree = getOwnerView())
        tree->setVisible (false);
    log ("Preset tree view hidden");
}

void PluginEditor::PresetTreeItem::itemDoubleClicked (const juce::MouseEvent&)
{
    auto* editor = findEditor();
    if (editor == nullptr)
        return;

    // The preview has to come first: applyPreviewAsPreset returns at once unless a preview is
    // running with a name and a valid state. A preview that is already running is ended and
    // started again by this call.
    editor->enterPreviewMode (itemName);
    editor->applyPreviewAsPreset();
}

//==============================================================================
void PluginEditor::CustomTreeViewLookAndFeel::drawTreeviewPlusMinusBox (juce::Graphics& g, const juce::Rectangle<float>& area,
                                                                         juce::Colour background, bool isOpen, bool isMouseOver)
{
    // Names the V3 drawing explicitly, so that box is used whatever the direct base class would
    // draw.
    juce::LookAndFeel_V3::drawTreeviewPlusMinusBox (g, area, background, isOpen, isMouseOver);
}

bool PluginEditor::CustomTreeViewLookAndFeel::areLinesDrawnForTreeView (juce::TreeView&)
{
    return true;
}

//==============================================================================
void PluginEditor::enterPreviewMode (const juce::String& presetName)
{
    // Ends a running preview before the dropdown text is saved below. With "A" loaded and "B"
    // previewed, moving on to "C" first puts "A" back, so "A" is what gets remembered and not "B".
    if (isPreviewMode)
        exitPreviewMode();

    presetNameBeforePreview = presetDropdown.getText();
    isPreviewMode = true;
    previewPresetName = presetName;
    // Without notification the dropdown's change handler does not run, so showing the name does
    // not select the preset.
    presetDropdown.setText (presetName, juce::dontSendNotification);

    auto& library = PresetManager::getInstance();
    try
    {
        // The factory list is asked first; a name not in it is looked up as a user preset. Loading
        // goes into a local tree, so previewState is replaced only after the load reports success.
        const bool factory = library.getFactoryPresetNames().contains (presetName);
        juce::ValueTree tree;
        const bool found = factory ? library.loadFactoryPreset (presetName, tree) : library.loadPreset (presetName, tree);
        if (found)
        {
            previewState = tree;
            // Needs both isPreviewMode and previewState to be set already, otherwise it returns
            // without moving a knob.
            applyPreviewToKnobs();
            updateKnobsPreviewMode (true);
            log ((factory ? "Entered preview mode for factory preset: " : "Entered preview mode for user preset: ") + presetName);
        }
    }
    catch (const std::exception& e)
    {
        log ("Preview mode error: " + juce::String (e.what()));
        exitPreviewMode();
    }

    try
    {
        juce::ValueTree tree;
        // The REVERSE look, the window limit, the detection switch and the preview text timer are
        // set only if this lookup succeeds. The blink decision and the last knob update further
        // down run either way.
        if (library.loadPreset (presetName, tree))
        {
            previewState = tree;
            log ("Preview mode: UI values remain live, only yellow tick marks show preview parameters");

            // The on and off states get the same colours, so the toggle state set below does not
            // change the button's colour.
            reverseButton.setColour (juce::TextButton::buttonColourId, juce::Colours::darkgrey);
            reverseButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::darkgrey);
            reverseButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
            reverseButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
            log ("Preview mode: Reverse button color reset to default grey");

            updateFaderGraphFromPreviewParameters();
            if (waveform != nullptr)
            {
                // Held while the window size and whatever depends on it change together, so code
                // that takes the same lock cannot see one without the other. It is released at the
                // end of this block.
                const juce::ScopedLock lock (waveform->bufferLock);
                waveform->windowSamples = juce::jmax (waveform->windowSamples, minimumWindowSamples);
                waveform->updateWindowSize();
            }

            const auto storedReverse = previewState.getProperty ("reverse");
            const bool reverse = quillmarsh::presets::reverseFlagFrom (storedReverse);
            // Shown only: the click handler does not run, so engine and parameter keep their values.
            reverseButton.setToggleState (reverse, juce::dontSendNotification);
            // The blink starts in its dark phase, and its start time is taken only when the preset
            // has reverse on.
            reverseBlinkActive = reverse;
            reverseBlinkOn = reverseBlinkShown = false;
            if (reverse)
                reverseBlinkStartMs = previewClock();
            log ("Preview: reverse=" + storedReverse.toString()
                 + (reverse ? juce::String::fromUTF8 (" \xe2\x86\x92 Reverse button blinking for 2 seconds")
                            : juce::String::fromUTF8 (" \xe2\x86\x92 Reverse button OFF")));

            const auto storedDetect = previewState.getProperty ("detect");
            const auto detect = (float) shownDetect (storedDetect);
            // Replaces the value applyPreviewToKnobs gave the switch, this time read by the
            // stricter rules of shownDetect.
            detectionSwitch.setValue (detect, juce::dontSendNotification);
            log ("Preview: detect=" + storedDetect.toString() + juce::String::fromUTF8 (" \xe2\x86\x92 Detect switch set to ")
                 + juce::String (detect));

            reverseButton.repaint();
            // This button and the focus button show live state, not something stored in the
            // preset.
            advancedButton.setToggleState (audioProcessor.faderButtonState, juce::dontSendNotification);
            if (waveform != nullptr)
            {
                focusButton.setToggleState (waveform->focusMode.load(), juce::dontSendNotification);
                freezeButton.setToggleState (false, juce::dontSendNotification);
            }
            updateKnobVisibility (audioProcessor.faderIsAdvanced);
            updateKnobsPreviewMode (true);

            // Flag and start time belong together: the time tells how long the preview text has
            // been showing.
            previewTextActive = true;
            previewTextStartMs = previewClock();
            // Includes the two gain knobs but leaves out accent, actGain and the detection switch,
            // as does the colour loop in updateKnobsPreviewMode.
            for (auto* knob : { &thresholdKnob, &rangeKnob, &attackKnob, &holdKnob, &rel1Knob, &curveKnob, &kneeKnob,
                                &hysteresisKnob, &inputGainKnob, &outputGainKnob })
            {
                knob->showPreviewValue = true;
                knob->repaint();
            }
            log ("Preview mode entered for preset: " + presetName);
            log ("Preview parameters valid: " + juce::String (previewState.isValid() ? "true" : "false"));
            log ("Preview parameters type: " + previewState.getType().toString());
        }
    }
    catch (...)
    {
        log ("Preview mode failed for preset: " + presetName);
    }

    previewBlinkCounter = 0;
    // Has the last word on blinking, whichever lookup filled previewState. A preset found only by
    // the factory lookup gets its blink started here.
    if (previewState.isValid() && (bool) previewState.getProperty ("reverse"))
    {
        reverseBlinkActive = true;
        reverseBlinkOn = reverseBlinkShown = false;
        reverseBlinkStartMs = previewClock();
        log ("Preview mode: Reverse button blinking started for preset with reverse mode");
    }
    else
    {
        reverseBlinkActive = false;
    }
    // This can be a repeated call during one entry. It derives everything from previewState and
    // the live gain values, so running it again gives the same result.
    updateKnobsPreviewMode (true);
}

void PluginEditor::applyPreviewToKnobs()
{
    if (! isPreviewMode || ! previewState.isValid())
        return;

    try
    {
        // Pairs each control with its preset property, whose name can differ: rel1Knob reads
        // "release". Input and output gain are absent and keep their live positions. A missing
        // "knee" puts the knob at 0, while its tick goes to -3 in updateKnobsPreviewMode.
        const std::tuple<KnobWithMeter*, const char*, double> knobs[] = {
            { &thresholdKnob, "threshold", previewThreshold },
            { &rangeKnob, "range", previewRange },
            { &attackKnob, "attack", previewAttack },
            { &holdKnob, "hold", previewHold },
            { &rel1Knob, "release", previewRelease },
            { &curveKnob, "curve", 0.0 },
            { &kneeKnob, "knee", 0.0 },
            { &hysteresisKnob, "hysteresis", 0.0 },
            { &accentKnob, "accent", 0.0 },
            { &actGainKnob, "actGain", 0.0 },
            { &detectionSwitch, "detect", 0.0 },
        };
        // Without notification: no attachment or knob callback runs, so every parameter keeps its value.
        for (const auto& [knob, id, fallback] : knobs)
            knob->setValue ((float) storedNumber (previewState, id, fallback), juce::dontSendNotification);

        updateFaderGraphFromPreviewParameters();
        log ("Applied preview parameters to knobs");
    }
    catch (const std::exception& e)
    {
        log ("Apply preview to knobs error: " + juce::String (e.what()));
    }
}

void PluginEditor::exitPreviewMode()
{
    if (! isPreviewMode)
        return;

    // Cleared before the refresh below, so code called from here on sees the preview as over.
    isPreviewMode = false;
    previewPresetName = {};
    presetDropdown.setText (presetNameBeforePreview, juce::dontSendNotification);
    // No old knob positions were saved. The preview moved the controls without touching the
    // parameters, so the live values are still there to refill the editor from.
    updateUIFromParametersComplete();
    reverseBlinkActive = false;
    reverseBlinkOn = false;
    updateKnobsPreviewMode (false);
    log ("Preview mode exited, restored to: " + presetNameBeforePreview);
}

void PluginEditor::updateKnobsPreviewMode (bool enabled)
{
    // Ticks need a valid preset as well as the request. If preview is enabled with no valid state,
    // knobs are marked active and get the colour, but no tick shows.
    const bool on = enabled && previewState.isValid();

    for (auto* knob : { &thresholdKnob, &rangeKnob, &attackKnob, &holdKnob, &rel1Knob, &curveKnob, &kneeKnob,
                        &hysteresisKnob, &accentKnob, &actGainKnob, &detectionSwitch })
    {
        knob->previewActive = enabled;
        knob->repaint();
    }

    // The controls that get a tick from the preset, with the value used if the preset lacks one.
    // Accent, actGain and the detection switch are marked active above but have no tick.
    const std::pair<KnobWithMeter*, float> ticked[] = {
        { &thresholdKnob, previewThreshold }, { &rangeKnob, previewRange }, { &attackKnob, previewAttack },
        { &holdKnob, previewHold },           { &rel1Knob, previewRelease }, { &curveKnob, 0.0f },
        { &kneeKnob, previewKneeTick },       { &hysteresisKnob, 0.0f },
    };
    // Both arrays are read with the index of the table above, so all three must keep the same
    // order and length. Adding a knob to one alone would pair it with the wrong property or read
    // past an end.
    static const char* const tickedIds[] = { "threshold", "range", "attack", "hold", "release", "curve", "knee", "hysteresis" };
    static const char* const tickedLabels[] = { "Threshold: ", ", Range: ", ", Attack: ", ", Hold: ",
                                                ", Release: ",  ", Curve: ", ", Knee: ",  ", Hysteresis: " };

    if (on)
    {
        float values[std::size (ticked)] {};
        juce::String read ("Preview values - ");
        for (size_t i = 0; i < std::size (ticked); ++i)
        {
            // For example, a preset without "threshold" puts that tick at -20, and one without
            // "hold" at 50.
            values[i] = (float) storedNumber (previewState, tickedIds[i], ticked[i].second);
            read << tickedLabels[i] << juce::String (values[i]);
        }
        log (read);

        juce::String set ("Set preview values - ");
        for (size_t i = 0; i < std::size (ticked); ++i)
        {
            auto* knob = ticked[i].first;
            knob->previewValue = values[i];
            knob->repaint();
            set << tickedLabels[i] << juce::String ((float) knob->previewValue);
        }
        log (set);
    }
    // Runs when preview is turned off too, because this is what hides the ticks. The old
    // previewValue stays in the knob, out of sight.
    for (const auto& [knob, unused] : ticked)
    {
        juce::ignoreUnused (unused);
        knob->previewTickVisible = on;
        knob->repaint();
    }

    for (auto* knob : { &inputGainKnob, &outputGainKnob })
    {
        knob->previewActive = enabled;
        // The gain knobs have no preset value to show: their tick marks the live one.
        if (on)
            knob->previewValue = knob->getValue();
        knob->previewTickVisible = on;
        knob->repaint();
    }

    // Follows the request rather than the valid state; turning preview off makes the colour fully
    // transparent.
    const auto colour = enabled ? juce::Colour (ghostTickColour) : juce::Colours::transparentBlack;
    for (auto* knob : { &thresholdKnob, &rangeKnob, &attackKnob, &holdKnob, &rel1Knob, &curveKnob, &kneeKnob,
                        &hysteresisKnob, &inputGainKnob, &outputGainKnob })
    {
        knob->previewColour = colour;
        knob->repaint();
    }
}

void PluginEditor::updateFaderGraphFromPreviewParameters()
{
    if (! previewState.isValid() || waveform == nullptr)
        return;

    try
    {
        const auto threshold = (float) storedNumber (previewState, "threshold", previewThreshold);
        const auto range = (float) storedNumber (previewState, "range", previewRange);
        const auto attack = (float) storedNumber (previewState, "attack", previewAttack);
        const auto hold = (float) storedNumber (previewState, "hold", previewHold);
        const auto release = (float) storedNumber (previewState, "release", previewRelease);

        // Of the five values, threshold alone shapes the trace. The other four are read for the
        // log line below.
        waveform->setPreviewFaderTrace (quillmarsh::fadertrace::buildTrace (threshold));
        waveform->repaint();

        log ("Fader graph updated from preview parameters with enhanced simulation: threshold=" + juce::String ((double) threshold)
             + "dB, range=" + juce::String ((double) range) + "dB, attack=" + juce::String ((double) attack)
             + "ms, hold=" + juce::String ((double) hold) + "ms, release=" + juce::String ((double) release) + "ms");
    }
    catch (...)
    {
        log ("Fader graph update from preview parameters failed");
    }
}

void PluginEditor::applyPreviewAsPreset()
{
    // Without a running preview, a name and a valid state there is nothing to apply, and no undo
    // step is saved.
    if (! isPreviewMode || previewPresetName.isEmpty() || ! previewState.isValid())
        return;

    // Copied because exitPreviewMode empties previewPresetName before the final log line needs it.
    const auto name = previewPresetName;
    // One step back to the settings before; the values reach host, engine and session
    // through the parameter objects, each inside its gesture.
    saveUndoState();
    {
        // The guard covers the writes, the refresh and the new preset name, and ends with this
        // block, before the preview is closed.
        const ScopedEditorWrite writing (*this);
        // ValueTree objects share their data when copied plainly, so a deep copy keeps
        // previewState out of reach of any change made while writing.
        writePresetValues (previewState.createCopy(), appliedThreshold, appliedRange, appliedRelease);
        refreshAfterPresetWrite();
        currentLoadedPresetName = name;
    }
    updateUIFromParametersComplete();
    // The parameters now hold the preset, so the refill inside this call keeps the previewed
    // values on the knobs. It also puts the old name back in the dropdown, which is why the
    // dropdown is set up after it.
    exitPreviewMode();
    setupPresetDropdown();
    // Comes last, once the values and currentLoadedPresetName are those of the applied preset.
    saveCurrentPresetToSlot();
    log ("Loaded preset from preview: " + name);
}
