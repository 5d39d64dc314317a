// Painting of the editor's background and the frame around the waveform.

#include "editor/PluginEditor.h"

#include "displays/WaveformComponent.h"
#include "settings/GlobalSettings.h"

namespace
{
constexpr juce::uint32 editorBackground = 0xFF1E1E1E;
constexpr float waveformBorderThickness = 1.5f;
} // namespace

void PluginEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (editorBackground));
    if (! isMiniMode && waveform != nullptr && waveform->isVisible())
    {
        g.setColour (getThemeAccentColour (GlobalSettings::getInstance().globalTheme).withAlpha (0.6f));
        g.drawRect (waveform->getBounds().toFloat().expanded (1.0f), waveformBorderThickness);
    }
}
