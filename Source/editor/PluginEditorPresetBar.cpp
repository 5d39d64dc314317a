// The preset bar's set-up and the editor's side of the second preset store: creating and
// refreshing it, following the presets it applies, the preset menu and the side panel's
// preset handlers.

#include "editor/PluginEditor.h"

#include "displays/WaveformComponent.h"
#include "platform/FontPicker.h"
#include "presets/NewPresetController.h"
#include "presets/NewPresetManager.h"
#include "presets/NewPresetUI.h"
#include "presets/PresetManager.h"
#include "presets/PresetUtilityComponent.h"
#include "processor/PluginProcessor.h"
#include "settings/HintSystem.h"
#include "settings/LanguageManager.h"
#include "util/LogLine.h"

#include <cmath>

namespace
{
using quillmarsh::logging::log;

constexpr juce::uint32 barBackground = 0xff2a2a2a;
constexpr juce::uint32 barOutline = 0xff404040;
constexpr juce::uint32 barOrange = 0xffff8800;
constexpr juce::uint32 miniOnColour = 0xff4a90e2;
constexpr juce::uint32 infoOnColour = 0xffe24a4a;
constexpr float nameEditorFontHeight = 15.0f;

// A deferred knob refresh waits for the load that scheduled it, and its caller, to finish.
constexpr int knobRefreshDelayMs = 10;

// The utility panel's place over the editor: it has no window of its own.
constexpr int utilityPanelWidth = 300;
constexpr int utilityPanelHeight = 100;

// Captions are set only when they change, so an unchanged bar is not repainted.
void setCaption (juce::Button& button, const juce::String& text)
{
    if (button.getButtonText() == text)
        return;
    button.setButtonText (text);
    button.repaint();
}

void setButtonColours (juce::Button& button, juce::uint32 off, juce::Colour textOff, juce::uint32 on, juce::Colour textOn)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (off));
    button.setColour (juce::TextButton::textColourOffId, textOff);
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (on));
    button.setColour (juce::TextButton::textColourOnId, textOn);
}

void setTreeColours (juce::TreeView& tree)
{
    tree.setColour (juce::TreeView::backgroundColourId, juce::Colour (barBackground));
    tree.setColour (juce::TreeView::linesColourId, juce::Colour (barOutline));
    tree.setColour (juce::TreeView::selectedItemBackgroundColourId, juce::Colour (barOutline));
}

// The knobs a deferred refresh moves, with the parameter each one shows.
struct KnobRow
{
    const char* parameterId;
    KnobWithMeter PluginEditor::*knob;
};

constexpr KnobRow refreshedKnobs[] {
    { "threshold", &PluginEditor::thresholdKnob }, { "range", &PluginEditor::rangeKnob },
    { "attack", &PluginEditor::attackKnob },       { "hold", &PluginEditor::holdKnob },
    { "release", &PluginEditor::rel1Knob },        { "curve", &PluginEditor::curveKnob },
    { "knee", &PluginEditor::kneeKnob },           { "hysteresis", &PluginEditor::hysteresisKnob },
    { "accent", &PluginEditor::accentKnob },       { "actGain", &PluginEditor::actGainKnob },
    { "inputGain", &PluginEditor::inputGainKnob }, { "outputGain", &PluginEditor::outputGainKnob },
};

bool namesAFactoryPreset (const juce::String& name)
{
    return PresetManager::getInstance().getFactoryPresetNames().contains (name);
}
} // namespace

//==============================================================================
void PluginEditor::setupPresetComponents()
{
    // Once the second store exists the bar is built: a later call only brings the store up to date.
    if (newPresetController != nullptr)
    {
        newPresetController->refresh();
        return;
    }

    const auto& t = LanguageManager::getUITexts (languageIndex);

    // The captions follow the processor's modes, so a reopened editor shows what is running.
    oversamplingButton.setLookAndFeel (&buttonLookAndFeel);
    updateOversamplingButtonText();
    oversamplingButton.onClick = [this] { handleOptionListButtonClick (oversamplingDropdown.get(), oversamplingButton); };
    addAndMakeVisible (oversamplingButton);

    ambienceButton.setLookAndFeel (&buttonLookAndFeel);
    updateAmbienceButtonText();
    ambienceButton.onClick = [this] { handleOptionListButtonClick (ambienceDropdown.get(), ambienceButton); };
    addAndMakeVisible (ambienceButton);

    setTreeColours (presetTree);
    presetTree.setRootItemVisible (true);
    presetTree.setDefaultOpenness (true);
    presetTree.setMultiSelectEnabled (false);
    addAndMakeVisible (presetTree);
    presetTree.setVisible (false);
    setTreeColours (presetTree);
    // The tree lets go of the old root before the editor frees it.
    presetTree.setRootItem (nullptr);
    presetTreeRoot = std::make_unique<PresetTreeItem> ("Select Factory or User", "Empty");
    presetTree.setRootItem (presetTreeRoot.get());

    setCaption (miniButton, "MINI");
    miniButton.setClickingTogglesState (true);
    miniButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (miniOnColour));
    miniButton.setLookAndFeel (&defaultButtonLook);
    miniButton.onClick = [this] { handleMiniButtonClick(); };
    addAndMakeVisible (miniButton);

    for (auto* slot : { &slotAButton, &slotBButton })
    {
        setCaption (*slot, slot == &slotAButton ? t.slotA : t.slotB);
        setButtonColours (*slot, barBackground, juce::Colour (barOrange), barOutline, juce::Colours::white);
        slot->setLookAndFeel (&buttonLookAndFeel);
        addAndMakeVisible (*slot);
    }
    slotAButton.onClick = [this] { handleSlotAClick(); };
    slotBButton.onClick = [this] { handleSlotBClick(); };

    setCaption (copySlotButton, "->");
    copySlotButton.setLookAndFeel (&defaultButtonLook);
    copySlotButton.onClick = [this] { handleCopySlotClick(); };
    addAndMakeVisible (copySlotButton);

    presetDropdown.setLookAndFeel (&comboBoxLookAndFeel);
    // The box is narrow: only a name too long for it with the lead-in is shown without it.
    comboBoxLookAndFeel.setDroppableLeadIn (currentRowLeadIn);
    presetDropdown.setEditableText (false);
    presetDropdown.setColour (juce::ComboBox::backgroundColourId, juce::Colour (barBackground));
    presetDropdown.setColour (juce::ComboBox::outlineColourId, juce::Colour (barOutline));
    presetDropdown.setColour (juce::ComboBox::textColourId, juce::Colours::white);
    presetDropdown.setColour (juce::ComboBox::arrowColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (presetDropdown);
    setupPresetDropdown();
    // Another host may have saved or deleted presets since the rows were built: the cheap
    // change check runs first, and the rows are built again only when something changed.
    // The text shown stays as it was (a preview shows the previewed preset's name there).
    presetDropdown.onOpening = [this] {
        const auto shown = presetDropdown.getText();
        setupPresetDropdown();
        if (presetDropdown.getText() != shown)
            presetDropdown.setText (shown, juce::dontSendNotification);
    };
    currentSlotIsA = true;
    slotAInitialised = false;
    slotBInitialised = false;
    updateABButtons();

    for (auto* step : { &previousPresetButton, &nextPresetButton })
    {
        setCaption (*step, step == &previousPresetButton ? "<" : ">");
        setButtonColours (*step, barBackground, juce::Colours::white, barOrange, juce::Colours::black);
        step->setLookAndFeel (&buttonLookAndFeel);
        addAndMakeVisible (*step);
    }
    previousPresetButton.onClick = [this] { loadPreviousPreset(); };
    nextPresetButton.onClick = [this] { loadNextPreset(); };

    // Saving is reached through the dropdown; the button is kept out of the window.
    savePresetButton.setVisible (false);
    removeChildComponent (&savePresetButton);
    deletePresetButton.setVisible (false);

    setCaption (undoButton, t.undo);
    setButtonColours (undoButton, barBackground, juce::Colour (barOrange), barOutline, juce::Colours::white);
    undoButton.setLookAndFeel (&buttonLookAndFeel);
    undoButton.onClick = [this] {
        undoLastAction();
        setupPresetDropdown();
    };
    addAndMakeVisible (undoButton);

    setCaption (deletePresetButton, t.deletePreset);
    setButtonColours (deletePresetButton, barBackground, juce::Colour (barOrange), barOutline, juce::Colours::white);
    deletePresetButton.setLookAndFeel (&buttonLookAndFeel);
    deletePresetButton.onClick = [this] {
        deletePreset();
        setupPresetDropdown();
    };
    addAndMakeVisible (deletePresetButton);

    presetNameEditor.setMultiLine (false);
    presetNameEditor.setText ("New Preset", juce::sendNotification);
    presetNameEditor.setFont (quillmarsh::makeFont (quillmarsh::FontOptions (nameEditorFontHeight), languageIndex));
    presetNameEditor.onReturnKey = [this] { finishPresetNameEdit(); };
    presetNameEditor.onFocusLost = [this] { finishPresetNameEdit(); };
    presetNameEditor.onEscapeKey = [this] { hidePresetNameEditor(); };
    addChildComponent (presetNameEditor);

    setCaption (hintButton, t.hint);
    hintButton.setLookAndFeel (&buttonLookAndFeel);
    setButtonColours (hintButton, barBackground, juce::Colours::white, barOrange, juce::Colours::black);
    hintButton.setClickingTogglesState (true);
    hintButton.setToggleState (HintSystem::getInstance().isEnabled(), juce::dontSendNotification);
    hintButton.onClick = [this] { handleHintButtonClick(); };
    addAndMakeVisible (hintButton);

    setCaption (infoButton, "!");
    setButtonColours (infoButton, barBackground, juce::Colours::white, infoOnColour, juce::Colours::black);
    infoButton.setLookAndFeel (&defaultButtonLook);
    infoButton.onClick = [this] { showPluginInfo(); };
    addAndMakeVisible (infoButton);

    // A click leaves the keys with the editor: a button that took them would click again on a
    // Return typed next for a box the window manager has not opened yet (">" stepped twice).
    for (auto* b : { &previousPresetButton, &nextPresetButton, &undoButton, &slotAButton, &slotBButton, &copySlotButton,
                     &deletePresetButton, &miniButton, &hintButton, &infoButton, &oversamplingButton, &ambienceButton })
        b->setWantsKeyboardFocus (false);
}

void PluginEditor::finishPresetNameEdit()
{
    // A committed name has no use yet; editing just ends.
    hidePresetNameEditor();
}

void PluginEditor::hidePresetNameEditor()
{
    // The editor takes the keyboard back, so its shortcuts work without another click.
    const bool hadKeyboard = presetNameEditor.hasKeyboardFocus (true);
    presetNameEditor.setVisible (false);
    if (hadKeyboard && isShowing())
        grabKeyboardFocus();
}

//==============================================================================
void PluginEditor::initializeNewPresetSystem()
{
    try
    {
        newPresetController = std::make_unique<NewPresetController> (audioProcessor.apvts);
        newPresetController->onPresetLoaded = [this] (const juce::String& name) { handleNewPresetLoaded (name); };
        newPresetController->onSaveFailed = [this] (const juce::String& name, const juce::String& why) {
            showModernMessageDialog ("Save Failed", "Failed to save preset '" + name + "':\n\n" + (why.isNotEmpty() ? why : juce::String ("unknown cause")) + ".", {});
        };

        try
        {
            if (newPresetController->presetManager != nullptr)
            {
                newPresetController->presetManager->loadFactoryPresets();
                newPresetController->presetManager->loadUserPresets();
            }
            if (newPresetController->presetUI != nullptr)
                newPresetController->presetUI->refreshPresetList();
            log ("NewPresetController initialized successfully");
        }
        catch (const std::exception& e)
        {
            log ("Failed to initialize NewPresetController: " + juce::String (e.what()));
        }

        log ("New preset system initialized successfully");
    }
    catch (const std::exception& e)
    {
        log ("Failed to initialize new preset system: " + juce::String (e.what()));
    }
}

void PluginEditor::handleNewPresetLoaded (const juce::String& presetName)
{
    // What runs is that preset now: a load the editor asked for names it inside its own write.
    currentLoadedPresetName = presetName;
    setupPresetDropdown();

    // The store wrote the values itself. A load the editor asked for has recorded its one undo
    // step already; one the store made on its own earns none, not even the settled-run step.
    if (editorWritingValues == 0)
    {
        undoPending = false;
        pendingUndoArm = false;
        if (undoDebounceTimer != nullptr)
            undoDebounceTimer->stopTimer();
        tickCaches.parametersState = audioProcessor.apvts.copyState();
        // Nor the state before it, which its first value change kept.
        if (! seenUndoStateIsShown && seenUndoStateKeptForChange && ! undoHistory.empty()
            && undoHistory.back().timestamp == seenUndoState.timestamp)
            undoHistory.pop_back();
        noteStateSeen (captureUndoState (tickCaches.parametersState));
    }

    juce::Timer::callAfterDelay (knobRefreshDelayMs, [safe = juce::Component::SafePointer<PluginEditor> (this)] {
        if (safe == nullptr || safe->isEditorClosing.load())
            return;
        juce::MessageManager::callAsync ([safe] {
            if (safe != nullptr && ! safe->isEditorClosing.load())
                safe->refreshKnobsFromParameters();
        });
    });
}

void PluginEditor::refreshKnobsFromParameters()
{
    if (isEditorClosing.load())
        return;

    for (const auto& row : refreshedKnobs)
    {
        const auto* raw = audioProcessor.apvts.getRawParameterValue (row.parameterId);
        if (raw == nullptr)
            continue;
        const float value = raw->load();
        if (std::isfinite (value))
            (this->*row.knob).setValue (value, juce::dontSendNotification);
    }

    syncDetectionSwitchFromParameter();
    updateFaderGraphFromParameters();
    if (waveform != nullptr)
        waveform->repaint();
}

//==============================================================================
void PluginEditor::handlePresetMenuClick()
{
    if (newPresetController == nullptr)
        return;

    log ("Showing new preset UI");
    if (presetUtility == nullptr)
    {
        presetUtility = std::make_unique<PresetUtilityComponent> (PresetManager::getInstance(), audioProcessor.apvts);
        presetUtility->refreshPresetList();
        addChildComponent (*presetUtility);
        presetUtility->setBounds (getLocalBounds().withSizeKeepingCentre (utilityPanelWidth, utilityPanelHeight));
    }

    presetUtility->setVisible (true);
    presetUtility->toFront (true);
}

void PluginEditor::installSidePanelPresetHandlers()
{
    sidePanel.onLoadPreset = [this] (const juce::String& name) { audioProcessor.loadPreset (name); };
    // The library stores root properties: the values go as the utility panel hands them over.
    sidePanel.onSavePreset = [this] (const juce::String& name) {
        if (namesAFactoryPreset (name))
        {
            log ("Failed to save preset: " + name + " - factory presets cannot be modified");
            return;
        }
        PresetManager::getInstance().savePreset (name, quillmarsh::presetutility::presetStateFrom (audioProcessor.apvts));
    };
    sidePanel.onDeletePreset = [] (const juce::String& name) {
        if (namesAFactoryPreset (name))
        {
            log ("Failed to delete preset: " + name + " - factory presets cannot be deleted");
            return;
        }
        PresetManager::getInstance().deletePreset (name);
    };
    sidePanel.onGetPresetNames = [] { return PresetManager::getInstance().getPresetNames(); };
}
