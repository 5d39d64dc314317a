#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class PluginProcessor;
class WaveformComponent;

// The plug-in's editor window.
class PluginEditor : public juce::AudioProcessorEditor,
                     private juce::Timer
{
public:
    static constexpr int defaultWidth = 1000;
    static constexpr int defaultHeight = 600;

    explicit PluginEditor (PluginProcessor& processor);
    ~PluginEditor() override;

    // Second construction stage: hands the displays and callbacks to the processor.
    void performDelayedInitialization();

    // Mirrors the "bypass" parameter on the BYPASS button without running its click handler.
    void updateBypassButtonState (bool on);

    // Re-applies the theme colours.
    void updateTheme();

    void paint (juce::Graphics& g) override;
    void resized() override;

    [[nodiscard]] juce::TextButton& getBypassButton() noexcept { return bypassButton; }

private:
    void timerCallback() override;

    PluginProcessor& processorRef;
    std::shared_ptr<WaveformComponent> waveform;
    juce::TextButton bypassButton { "BYPASS" };
    bool initialised = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
