// Mode buttons, the docked side panel, floating panels and mini mode.

#include "editor/PluginEditor.h"

#include "displays/FFTVisualizer.h"
#include "displays/NoiseGateGraphComponent.h"
#include "displays/WaveformComponent.h"
#include "presets/PresetManager.h"
#include "presets/PresetUtilityComponent.h"
#include "processor/PluginProcessor.h"
#include "settings/LanguageManager.h"

namespace
{
constexpr int gateGraphSize = 240;
constexpr int gateGraphRightOffset = 290;
constexpr int popupWidth = 400;
constexpr int popupHeight = 300;
constexpr int dropdownRowPitch = 25;
constexpr int dropdownPadding = 10;
constexpr int dropdownWidth = 120;
} // namespace

void PluginEditor::handlePresetMenuClick()
{
    if (newPresetController == nullptr)
        return;
    juce::Logger::writeToLog ("Showing new preset UI");
    if (presetUtility == nullptr)
    {
        presetUtility = std::make_unique<PresetUtilityComponent> (PresetManager::getInstance(), audioProcessor.apvts);
        addChildComponent (*presetUtility);
    }
    presetUtility->setVisible (true);
    presetUtility->toFront (false);
}

