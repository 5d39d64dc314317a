// The preset tree's rows and look, and preview mode: a stored preset shown on the knobs, the
// detection switch, REVERSE and the fader trace while every parameter keeps its value.

#include "editor/PluginEditor.h"

#include "displays/WaveformComponent.h"
#include "presets/PresetManager.h"
#include "processor/PluginProcessor.h"

//==============================================================================
PluginEditor::PresetTreeItem::PresetTreeItem (const juce::String& name, const juce::String& type)
    : itemName (name), itemType (type)
{
}

PluginEditor::PresetTreeItem::~PresetTreeItem() = default;

bool PluginEditor::PresetTreeItem::mightContainSubItems()
{
    return itemType == "Category" || itemType == "Factory" || itemType == "User" || itemType == "Root";
}

void PluginEditor::PresetTreeItem::paintItem (juce::Graphics& g, int width, int height)
{
    juce::ignoreUnused (g, width, height);
}

PluginEditor* PluginEditor::PresetTreeItem::findEditor() const
{
    auto* tree = getOwnerView();
    return tree != nullptr ? dynamic_cast<PluginEditor*> (tree->getParentComponent()) : nullptr;
}

void PluginEditor::PresetTreeItem::itemClicked (const juce::MouseEvent&) {}

void PluginEditor::PresetTreeItem::itemDoubleClicked (const juce::MouseEvent&) {}

//==============================================================================
void PluginEditor::CustomTreeViewLookAndFeel::drawTreeviewPlusMinusBox (juce::Graphics& g, const juce::Rectangle<float>& area,
                                                                         juce::Colour background, bool isOpen, bool isMouseOver)
{
    juce::LookAndFeel_V3::drawTreeviewPlusMinusBox (g, area, background, isOpen, isMouseOver);
}

bool PluginEditor::CustomTreeViewLookAndFeel::areLinesDrawnForTreeView (juce::TreeView&)
{
    return true;
}

//==============================================================================
void PluginEditor::enterPreviewMode (const juce::String& presetName)
{
    juce::ignoreUnused (presetName);
}

void PluginEditor::applyPreviewToKnobs() {}

void PluginEditor::exitPreviewMode()
{
    isPreviewMode = false;
    previewTextActive = false;
    reverseBlinkActive = false;
}

void PluginEditor::updateKnobsPreviewMode (bool enabled)
{
    juce::ignoreUnused (enabled);
}

void PluginEditor::updateFaderGraphFromPreviewParameters() {}

void PluginEditor::applyPreviewAsPreset() {}
