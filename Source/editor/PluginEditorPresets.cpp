// The preset bar's first form and the undo history; the preset workflow grows both.

#include "editor/PluginEditor.h"

#include "displays/WaveformComponent.h"
#include "presets/NewPresetController.h"
#include "presets/PresetManager.h"
#include "presets/PresetValues.h"
#include "processor/PluginProcessor.h"
#include "settings/HintSystem.h"

namespace
{
constexpr size_t maximumUndoSteps = 10;
} // namespace

void PluginEditor::setupPresetComponents()
{
    if (newPresetController != nullptr)
        newPresetController->refresh();

    presetDropdown.setLookAndFeel (&comboBoxLookAndFeel);
    presetDropdown.removeListener (this);
    presetDropdown.addListener (this);
    presetDropdown.setTextWhenNothingSelected ("Current: Default");
    addAndMakeVisible (presetDropdown);

    for (auto* b : { &undoButton, &slotAButton, &slotBButton, &copySlotButton, &previousPresetButton, &nextPresetButton,
                     &miniButton, &hintButton, &oversamplingButton, &ambienceButton })
    {
        b->setLookAndFeel (&buttonLookAndFeel);
        addAndMakeVisible (*b);
    }
    for (auto* b : { &saveButton, &deleteButton, &infoButton })
    {
        b->setLookAndFeel (&buttonLookAndFeel);
        addChildComponent (*b);
    }
    addChildComponent (presetNameEditor);
    presetTree.setLookAndFeel (&treeViewLookAndFeel);
    addChildComponent (presetTree);

    hintButton.setClickingTogglesState (true);
    hintButton.setToggleState (HintSystem::getInstance().isEnabled(), juce::dontSendNotification);
    hintButton.onClick = [this] { handleHintButtonClick(); };
    miniButton.setClickingTogglesState (true);
    miniButton.onClick = [this] { handleMiniButtonClick(); };
    oversamplingButton.onClick = [this] { handleOptionListButtonClick (oversamplingDropdown.get(), oversamplingButton); };
    ambienceButton.onClick = [this] { handleOptionListButtonClick (ambienceDropdown.get(), ambienceButton); };
    infoButton.onClick = [this] { showPluginInfo(); };

    slotAButton.onClick = [this] {
        currentSlotIsA = true;
        audioProcessor.loadStateFromSlotA();
    };
    slotBButton.onClick = [this] {
        currentSlotIsA = false;
        audioProcessor.loadStateFromSlotB();
    };
    previousPresetButton.onClick = [this] { loadPreviousPreset(); };
    nextPresetButton.onClick = [this] { loadNextPreset(); };
    undoButton.onClick = [this] { undoLastAction(); };
}

void PluginEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &presetDropdown)
        return;
    const auto name = presetDropdown.getText();
    if (name.isEmpty())
        return;
    {
        const ScopedEditorWrite writing (*this);
        audioProcessor.loadPreset (name);
    }
    currentPresetName = name;
    saveUndoState();
    updateUIFromParametersComplete();
}

void PluginEditor::initializeNewPresetSystem()
{
    if (newPresetController == nullptr)
        newPresetController = std::make_unique<NewPresetController> (audioProcessor.apvts);
}

void PluginEditor::saveUndoState()
{
    if (editorWritingValues > 0)
        return;

    UndoState snapshot;
    snapshot.state = audioProcessor.apvts.copyState();
    snapshot.presetName = presetDropdown.getText().trim();
    snapshot.timestamp = juce::Time::currentTimeMillis();
    snapshot.bypassOn = bypassButton.getToggleState();
    snapshot.reverseOn = reverseButton.getToggleState();
    snapshot.focusOn = focusButton.getToggleState();
    snapshot.freezeOn = freezeButton.getToggleState();
    snapshot.faderButtonState = audioProcessor.faderButtonState;
    snapshot.faderIsAdvanced = audioProcessor.faderIsAdvanced;
    snapshot.currentDetectionMode = audioProcessor.currentDetectionMode.load();
    snapshot.aGainMode = audioProcessor.aGainMode.load();
    snapshot.analyzerOn = analyzerButton.getToggleState();
    snapshot.sidechainOn = sidechainButton.getToggleState();

    undoHistory.push_back (std::move (snapshot));
    if (undoHistory.size() > maximumUndoSteps)
        undoHistory.erase (undoHistory.begin());
}

void PluginEditor::undoLastAction()
{
    if (undoHistory.empty())
    {
        juce::Logger::writeToLog ("Undo: no history");
        return;
    }

    const auto snapshot = undoHistory.back();
    undoHistory.pop_back();
    {
        // Each value goes back through its parameter, as a host would set it.
        const ScopedEditorWrite writing (*this);
        for (const auto& child : snapshot.state)
        {
            const auto id = child.getProperty ("id").toString();
            if (auto* param = dynamic_cast<juce::RangedAudioParameter*> (audioProcessor.apvts.getParameter (id)))
                if (child.hasProperty ("value"))
                    quillmarsh::presets::setParameterNotifyingHost (*param, (double) child.getProperty ("value"),
                                                                   param->convertFrom0to1 (param->getValue()));
        }
    }
    if (waveform != nullptr)
    {
        waveform->setReverseMode (snapshot.reverseOn);
        waveform->setFocusMode (snapshot.focusOn);
    }
    updateUIFromParametersComplete();
}

void PluginEditor::loadPreviousPreset()
{
    const auto names = PresetManager::getInstance().getPresetNames();
    if (names.isEmpty())
        return;
    const int index = names.indexOf (currentPresetName);
    const auto name = names[(index <= 0 ? names.size() : index) - 1];
    {
        const ScopedEditorWrite writing (*this);
        audioProcessor.loadPreset (name);
    }
    currentPresetName = name;
    saveUndoState();
    updateUIFromParametersComplete();
}

void PluginEditor::loadNextPreset()
{
    const auto names = PresetManager::getInstance().getPresetNames();
    if (names.isEmpty())
        return;
    const int index = names.indexOf (currentPresetName);
    const auto name = names[(index + 1) % names.size()];
    {
        const ScopedEditorWrite writing (*this);
        audioProcessor.loadPreset (name);
    }
    currentPresetName = name;
    saveUndoState();
    updateUIFromParametersComplete();
}

void PluginEditor::saveCurrentPresetToSlot()
{
    if (currentSlotIsA)
        audioProcessor.saveCurrentStateToSlotA();
    else
        audioProcessor.saveCurrentStateToSlotB();
}
