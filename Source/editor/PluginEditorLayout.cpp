// The full and the mini layout, and the basic/advanced knob set.

#include "editor/PluginEditor.h"
#include "editor/EditorLayout.h"

#include "displays/NoiseGateGraphComponent.h"
#include "displays/WaveformComponent.h"
#include "platform/FontPicker.h"
#include "platform/UserFolders.h"

namespace
{
namespace layout = quillmarsh::editorlayout;

// Opacity of the advanced-only controls in basic mode: still readable, but clearly out of use.
constexpr float dimmedAlpha = 0.4f;
constexpr float fullAlpha = 1.0f;
// Height of the captions in the knob row, the same in the full and the mini layout.
constexpr float knobCaptionHeight = 13.0f;
constexpr juce::uint32 focusButtonColour = 0xFF333333;
} // namespace

// The height that the placements are measured with, in place of getHeight(). In mini mode it stops
// at miniHeight, so an editor that is still taller is laid out as if it ended there; paint()
// places the wordmark by it too.
int PluginEditor::layoutHeight() const noexcept
{
    return isMiniMode ? juce::jmin (getHeight(), miniHeight) : getHeight();
}

// Takes the limits from isMiniMode, so a switch of layout has to set that flag before this runs.
void PluginEditor::applyResizeLimits()
{
    // The constrainer's own limits, without moving the window: a host's or the corner's
    // resize is kept within them, and a switch of layout resizes the window itself.
    const auto limits = layout::sizeLimits (isMiniMode);
    // An editor without a constrainer has no limits to set, and the call does nothing.
    if (auto* limiter = getConstrainer())
        limiter->setSizeLimits (limits.minimumWidth, limits.minimumHeight, limits.maximumWidth, limits.maximumHeight);
}

// Lays out everything for both modes. The full positions are set first even in mini mode, and
// updateMiniModeLayout then overrides them near the end, so a step moved below that call would
// undo the mini layout. It also runs without a change of size, as after a language switch, so each
// step must bear repeating.
void PluginEditor::resized()
{
    const int w = getWidth(), h = layoutHeight();
    // Option lists are closed only when the editor's size differs from the one they were placed
    // in; a fresh layout at the same size leaves them open.
    if (getLocalBounds() != optionListsPlacedIn)
        closeOptionLists();

    // 1. Waveform.
    if (waveform != nullptr)
    {
        if (isMiniMode)
        {
            // The bounds stay as they were; paint() draws the frame only around a visible
            // waveform, so it goes as well.
            waveform->setVisible (false);
        }
        else
        {
            waveform->setVisible (true);
            waveform->setBounds (layout::waveformBounds (w, h));
        }
    }

    // 2. First pass: the user folder the preset library uses.
    if (! buttonOrderLoaded)
    {
        try
        {
            const auto folder = quillmarsh::UserFolders::documentsFolder();
            if (! folder.isDirectory())
                folder.createDirectory();
            buttonOrder = { "BYPASS", "BASIC", "FOCUS", "REVERSE", "FREEZE" };
        }
        catch (...)
        {
            buttonOrder = { "ANALYZER", "SIDECHAIN", "UTILITY", "BYPASS", "BASIC", "REVERSE" };
        }
        // Set after success and failure alike, so the folder is looked up once per editor and not
        // again on every resize.
        buttonOrderLoaded = true;
    }

    // 3.-4. Row A, ticker and product name.
    {
        // The buttons must stand in the order of rowALeft, since entry i takes rectangle i. The
        // full row is used in both modes: the mini pass moves the first eight again, while
        // presetMenuButton keeps the place it gets here.
        const auto rowA = layout::rowALeft (false);
        juce::Component* items[layout::numRowAItems] = { &miniButton,    &undoButton,     &slotAButton,
                                                          &slotBButton,   &copySlotButton, &presetDropdown,
                                                          &previousPresetButton, &nextPresetButton, &presetMenuButton };
        for (int i = 0; i < layout::numRowAItems; ++i)
            items[i]->setBounds (rowA[(size_t) i]);
    }
    productNameLabel.setBounds (layout::productNameBounds (w));
    scrollingMessageLabel.setBounds (layout::tickerBounds (w));
    // Hidden for the full layout; updateMiniModeLayout shows it again later in the same pass.
    messageDisplayLabel.setVisible (false);

    // 5. Side panel.
    sidePanel.setBounds (layout::sidePanelBounds (w, h));

    // 6.-8. Knob row, A-Gain toggle and the captions' font.
    placeKnobRow (false);
    // Sets every knob caption to one height and to the face for the language. setLabel and
    // updateActGainKnobForMode keep whatever height a label has, so this is what holds the row to
    // a single size.
    for (auto [knob, label] : knobSlotsInOrder())
        label->setFont (quillmarsh::makeFont (quillmarsh::FontOptions (knobCaptionHeight), languageIndex));

    // 9. The frame of each mode.
    timeSpanLabel.setVisible (false);
    timeScrollHintLabel.setVisible (false);
    wordmarkLabel.setVisible (false);
    logoImage.setVisible (false);
    // The limits go in before the resizing switch below, so the corner and the host meet the right
    // ones as soon as resizing is on.
    applyResizeLimits();
    if (isMiniMode)
    {
        // Neither the host nor a corner handle may resize the mini layout; the full layout allows
        // both.
        setResizable (false, false);
        // Each call puts its control on top of those before it, so miniButton ends up frontmost.
        // The false keeps toFront from moving the keyboard focus. The casts give the list a single
        // element type.
        for (auto* c : { (juce::Component*) &presetDropdown, (juce::Component*) &previousPresetButton,
                         (juce::Component*) &nextPresetButton, (juce::Component*) &undoButton,
                         (juce::Component*) &savePresetButton, (juce::Component*) &deletePresetButton, (juce::Component*) &miniButton })
            c->toFront (false);
    }
    else
    {
        setResizable (true, true);
    }

    // 10. Row B, right-hand group.
    {
        // As in row A, the order must match the rectangles of rowBRight. These buttons are shown
        // in both modes.
        const auto rowB = layout::rowBRight (w, h);
        juce::Component* items[layout::numRowBRightItems] = { &utilityButton,  &ambienceButton, &oversamplingButton,
                                                              &sidechainButton, &analyzerButton, &languageButton,
                                                              &hintButton };
        for (int i = 0; i < layout::numRowBRightItems; ++i)
        {
            items[i]->setBounds (rowB[(size_t) i]);
            items[i]->setVisible (true);
        }
    }

    // 11. Read-outs.
    {
        // One row per read-out, in the order of value, unit and title. The row number is the index
        // given to readOutBounds, so readOutCount must not exceed the three rows.
        juce::Label* triples[3][3] = { { &peakHoldValueLabel, &peakHoldUnitLabel, &peakHoldTitleLabel },
                                       { &signalTimeValueLabel, &signalTimeUnitLabel, &signalTimeTitleLabel },
                                       { &detectionValueLabel, &detectionUnitLabel, &detectionTitleLabel } };
        for (int i = 0; i < layout::readOutCount; ++i)
        {
            const auto r = layout::readOutBounds (i, w);
            triples[i][0]->setBounds (r.value);
            triples[i][1]->setBounds (r.unit);
            triples[i][2]->setBounds (r.title);
        }
        // Behind the read-outs only works between siblings, so the parent check below skips the
        // reordering while either component is not a child of this editor.
        readOutBackdrop.setBounds (layout::readOutPlateBounds (w));
        // Over the waveform, under the read-outs, whatever was brought to the front since.
        if (readOutBackdrop.getParentComponent() == this && peakHoldValueLabel.getParentComponent() == this)
            readOutBackdrop.toBehind (&peakHoldValueLabel);
    }

    // 12. Row B, left part.
    makerLabel.setVisible (false);
    {
        // The position in this array is the slot number for rowBLeft. The mini layout relies on it
        // too: it asks for slot 0 for bypass and slot 1 for the basic/advanced button.
        juce::TextButton* left[layout::numRowBLeftItems] = { &bypassButton, &advancedButton, &reverseButton, &focusButton,
                                                             &freezeButton };
        for (int i = 0; i < layout::numRowBLeftItems; ++i)
            left[i]->setBounds (layout::rowBLeft (h, i));
        // Leaves out the last entry, freezeButton, which has bounds but stays hidden. In mini mode
        // updateMiniModeLayout decides which of these are shown.
        if (! isMiniMode)
            for (int i = 0; i < layout::numRowBLeftItems - 1; ++i)
                left[i]->setVisible (true);
        freezeButton.setVisible (false);
    }
    reverseModeLabel.setBounds (layout::reverseCaptionBounds (h));

    // 13. Meters stay hidden.
    for (juce::Component* c : { (juce::Component*) &inputMeterSlider, (juce::Component*) &outputMeterSlider,
                                (juce::Component*) &gainReductionMeterSlider, (juce::Component*) &inputMeterLabel,
                                (juce::Component*) &outputMeterLabel, (juce::Component*) &gainReductionMeterLabel })
        c->setVisible (false);
    if (! isMiniMode)
    {
        miniMeter1.setVisible (false);
        miniMeter2.setVisible (false);
    }

    // 14. Mode-specific rest.
    if (isMiniMode)
    {
        // Comes after all the full placements so that the mini positions and visibilities win.
        updateMiniModeLayout();
    }
    else
    {
        for (auto* l : { &miniMeterLabel1, &miniMeterLabel2, &miniMeterLabel3 })
            l->setVisible (false);
        freezeButton.setVisible (false);
        freezeButton.setEnabled (false);
        // White is restored only outside the waveform's focus mode, so a colour the button was
        // given for that mode outlives a resize.
        if (waveform == nullptr || ! waveform->focusMode.load())
            freezeButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        focusButton.setEnabled (true);
        focusButton.setColour (juce::TextButton::buttonColourId, juce::Colour (focusButtonColour));
        focusButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    }

    // 15. Preset tree.
    presetTree.setBounds (layout::presetTreeBounds (w));
    keepGateGraphClearOfPanel();

    placeInfoButton();
}

// Turns a finished full layout into the mini one by replacing bounds and visibility. It does
// nothing in full mode, and isMiniMode must be set before the call.
void PluginEditor::updateMiniModeLayout()
{
    if (! isMiniMode)
        return;

    const int w = getWidth(), h = layoutHeight();

    if (waveform != nullptr)
        waveform->setVisible (false);
    bypassButton.setVisible (true);
    advancedButton.setVisible (true);
    // On the way back to the full layout, resized() shows the reverse and focus buttons again;
    // freezeButton stays hidden there.
    for (auto* b : { &reverseButton, &focusButton, &freezeButton })
        b->setVisible (false);
    for (juce::Component* c : { (juce::Component*) &oversamplingButton, (juce::Component*) &ambienceButton,
                                (juce::Component*) &languageButton, (juce::Component*) &messageDisplayLabel })
        c->setVisible (true);

    bypassButton.setBounds (layout::rowBLeft (h, 0));
    advancedButton.setBounds (layout::rowBLeft (h, 1));
    {
        const auto rowB = layout::rowBRight (w, h);
        juce::Component* items[layout::numRowBRightItems] = { &utilityButton,  &ambienceButton, &oversamplingButton,
                                                              &sidechainButton, &analyzerButton, &languageButton,
                                                              &hintButton };
        for (int i = 0; i < layout::numRowBRightItems; ++i)
            items[i]->setBounds (rowB[(size_t) i]);
    }

    for (juce::Component* c : { (juce::Component*) &slotBButton, (juce::Component*) &presetDropdown,
                                (juce::Component*) &previousPresetButton, (juce::Component*) &nextPresetButton,
                                (juce::Component*) &slotAButton, (juce::Component*) &copySlotButton,
                                (juce::Component*) &presetMenuButton, (juce::Component*) &savePresetButton,
                                (juce::Component*) &undoButton, (juce::Component*) &deletePresetButton })
        c->setVisible (true);
    timeSpanLabel.setVisible (false);
    timeScrollHintLabel.setVisible (false);
    for (auto* b : { &analyzerButton, &sidechainButton, &utilityButton })
    {
        b->setVisible (true);
        b->setEnabled (true);
    }

    if (levelMeter1.isVisible())
        levelMeter1.setVisible (false);
    if (levelMeter2.isVisible())
        levelMeter2.setVisible (false);
    // resized() has just given these their bounds, but it does not make them visible; this pass
    // hides them for as long as the mini layout is on.
    for (auto* l : { &peakHoldValueLabel, &peakHoldUnitLabel, &peakHoldTitleLabel, &signalTimeValueLabel,
                     &signalTimeUnitLabel, &signalTimeTitleLabel, &detectionValueLabel, &detectionUnitLabel,
                     &detectionTitleLabel })
        l->setVisible (false);

    {
        // Eight controls here against numRowAItems in resized(), because presetMenuButton is not
        // placed again. The order must follow rowALeft.
        const auto rowA = layout::rowALeft (true);
        juce::Component* items[8] = { &miniButton,     &undoButton,     &slotAButton,          &slotBButton,
                                      &copySlotButton, &presetDropdown, &previousPresetButton, &nextPresetButton };
        for (int i = 0; i < 8; ++i)
            items[i]->setBounds (rowA[(size_t) i]);
    }

    // Replaces the full slots that resized() gave the knobs earlier in the pass.
    placeKnobRow (true);
}

// Places each visible knob with its caption, then the A-Gain toggle. A slot belongs to an index
// and is not closed up: with the knob at index 3 hidden, the one at index 4 still takes slot 4 and
// a gap remains. A knob shown later keeps its old bounds until the next layout.
void PluginEditor::placeKnobRow (bool mini)
{
    const int w = getWidth(), h = layoutHeight();
    const auto row = knobSlotsInOrder();
    for (int i = 0; i < layout::numKnobSlots; ++i)
    {
        auto [knob, label] = row[(size_t) i];
        if (! knob->isVisible())
            continue;
        const auto slot = mini ? layout::miniKnobSlot (w, h, i) : layout::fullKnobSlot (w, h, i);
        label->setBounds (slot.label);
        knob->setBounds (slot.knob);
    }

    const auto toggle = mini ? layout::aGainToggleMini (w, h) : layout::aGainToggleFull (w, h);
    aGainModeButton.setBounds (toggle);
    // Raised above the knobs placed before it, without taking the keyboard focus.
    aGainModeButton.toFront (false);
    juce::Logger::writeToLog (juce::String (mini ? "A-Gain toggle button positioned (mini mode) at: "
                                                 : "A-Gain toggle button positioned at: ")
                              + juce::String (toggle.getX()) + ", " + juce::String (toggle.getY()));
}

// Basic mode dims and disables the advanced controls but neither hides them nor changes their
// values. They remain visible, so placeKnobRow goes on placing them and the row looks the same in
// both modes.
void PluginEditor::updateKnobVisibility (bool advanced)
{
    const auto apply = [] (juce::Component& c, bool enabled, float alpha) {
        c.setEnabled (enabled);
        if (c.getAlpha() != alpha)
            c.setAlpha (alpha);
    };

    // These six knobs work in both modes. Together with the eight slots in the list below they
    // make up the fourteen of knobSlotsInOrder, so a new knob belongs in one of the two lists.
    for (juce::Component* c : { (juce::Component*) &thresholdKnob, (juce::Component*) &thresholdLabel,
                                (juce::Component*) &rangeKnob, (juce::Component*) &rangeLabel,
                                (juce::Component*) &attackKnob, (juce::Component*) &attackLabel,
                                (juce::Component*) &holdKnob, (juce::Component*) &holdLabel,
                                (juce::Component*) &rel1Knob, (juce::Component*) &releaseLabel,
                                (juce::Component*) &hysteresisKnob, (juce::Component*) &hysteresisLabel })
        apply (*c, true, fullAlpha);

    const float alpha = advanced ? fullAlpha : dimmedAlpha;
    for (juce::Component* c : { (juce::Component*) &detectionSwitch, (juce::Component*) &detectionSwitchLabel,
                                (juce::Component*) &detectionModeLabel, (juce::Component*) &kneeKnob,
                                (juce::Component*) &kneeLabel, (juce::Component*) &accentKnob,
                                (juce::Component*) &accentLabel, (juce::Component*) &actGainKnob,
                                (juce::Component*) &actGainLabel, (juce::Component*) &curveKnob,
                                (juce::Component*) &curveLabel, (juce::Component*) &ambienceKnob,
                                (juce::Component*) &ambienceLabel, (juce::Component*) &inputGainKnob,
                                (juce::Component*) &inputGainLabel, (juce::Component*) &outputGainKnob,
                                (juce::Component*) &outputGainLabel, (juce::Component*) &aGainModeButton })
        apply (*c, advanced, alpha);
}

// The single source of the knob order: the position here is the slot index for both layouts, so
// thresholdKnob takes slot 2 and outputGainKnob slot 13. The number of pairs must agree with
// layout::numKnobSlots, which placeKnobRow counts to.
PluginEditor::KnobSlotRow PluginEditor::knobSlotsInOrder()
{
    return { {
        { &detectionSwitch, &detectionModeLabel }, { &kneeKnob, &kneeLabel },           { &thresholdKnob, &thresholdLabel },
        { &rangeKnob, &rangeLabel },               { &attackKnob, &attackLabel },       { &accentKnob, &accentLabel },
        { &hysteresisKnob, &hysteresisLabel },     { &holdKnob, &holdLabel },           { &rel1Knob, &releaseLabel },
        { &curveKnob, &curveLabel },               { &actGainKnob, &actGainLabel },     { &ambienceKnob, &ambienceLabel },
        { &inputGainKnob, &inputGainLabel },       { &outputGainKnob, &outputGainLabel },
    } };
}
