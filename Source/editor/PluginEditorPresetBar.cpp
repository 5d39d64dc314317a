// The preset bar's set-up and the editor's side of the second preset store: creating and
// refreshing it, following the presets it applies, the preset menu and the side panel's
// preset handlers.

#include "editor/PluginEditor.h"

#include "displays/WaveformComponent.h"
#include "presets/NewPresetController.h"
#include "presets/PresetManager.h"
#include "processor/PluginProcessor.h"

void PluginEditor::finishPresetNameEdit()
{
    presetNameEditor.setVisible (false);
}

void PluginEditor::handleNewPresetLoaded (const juce::String& presetName)
{
    juce::ignoreUnused (presetName);
}

void PluginEditor::refreshKnobsFromParameters() {}
