#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class FFTVisualizer;
class PluginProcessor;
class PresetManager;
class WaveformComponent;

// The pages of the side panel.
enum class SidePanelMode : int
{
    Analyzer = 0,
    Presets = 1,
    Sidechain = 2,
    Utility = 3
};

// The editor's side panel: one component that owns the widgets of its pages and shows one
// page at a time. Message thread only.
class SidePanelComponent : public juce::Component,
                           private juce::Timer
{
public:
    SidePanelComponent (juce::AudioProcessorValueTreeState& parameters, PluginProcessor* owner);
    ~SidePanelComponent() override;

    // Shows the page's controls and hides the others; the panel's own visibility stays.
    void setMode (SidePanelMode mode);
    // Captions in the language 0..5.
    void updateLanguage (int languageIndex);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Filled by the editor on its docked panel; the panel never calls the first four.
    std::function<void (const juce::String&)> onLoadPreset;
    std::function<void (const juce::String&)> onSavePreset;
    std::function<void (const juce::String&)> onDeletePreset;
    std::function<juce::StringArray()> onGetPresetNames;
    // Called by the spectrum views' time-window forwarding, 100 to 10000 ms.
    std::function<void (int)> onTimeWindowChanged;
    std::function<void (bool)> onAdvancedOnlyToggled;
    std::function<void (int, bool)> onDensityModeChanged;
    std::function<void (int, bool)> onBufferModeChanged;
    std::function<void (int)> onThemeSelected;
    std::function<void (int)> onSidechainSourceSelected;
    std::function<void (int)> onBufferSizeChanged;
    std::function<void (int)> onVertexDensityChanged;

    juce::AudioProcessorValueTreeState& apvts;
    PluginProcessor* processor = nullptr;
    SidePanelMode currentMode = SidePanelMode::Analyzer;

    // The Analyzer page's view and a second view that is fed but never shown.
    std::unique_ptr<FFTVisualizer> fftVisualizer;
    std::unique_ptr<FFTVisualizer> fftVisualizer2;

    PresetManager* presetManager = nullptr;
    WaveformComponent* editorWaveform = nullptr;

    juce::TextButton advancedOnlyToggle { "ADVANCE" };
    juce::Slider themeSlider;

private:
    void timerCallback() override {}
    void forwardTimeWindow (int milliseconds);

    int languageIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SidePanelComponent)
};
