#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"
#include "displays/WaveformComponent.h"
#include "platform/FontPicker.h"

namespace
{
constexpr int firstTickMs = 33;
constexpr int steadyTickMs = 50;
}

PluginEditor::PluginEditor (PluginProcessor& p)
    : juce::AudioProcessorEditor (p), processorRef (p), waveform (std::make_shared<WaveformComponent> (p))
{
    addAndMakeVisible (*waveform);

    bypassButton.setClickingTogglesState (true);
    bypassButton.setToggleState (p.apvts.getRawParameterValue ("bypass")->load() > 0.5f, juce::dontSendNotification);
    bypassButton.onClick = [this] {
        if (auto* param = processorRef.apvts.getParameter ("bypass"))
        {
            param->beginChangeGesture();
            param->setValueNotifyingHost (bypassButton.getToggleState() ? 1.0f : 0.0f);
            param->endChangeGesture();
        }
    };
    addAndMakeVisible (bypassButton);

    setSize (defaultWidth, defaultHeight);
    startTimer (firstTickMs);
}

PluginEditor::~PluginEditor()
{
    stopTimer();
    processorRef.waveformComponent.reset();
    processorRef.analyzerFFT.reset();
    processorRef.sidechainFFT.reset();
    processorRef.themeManager.onThemeChanged = nullptr;
}

void PluginEditor::performDelayedInitialization()
{
    if (initialised)
        return;
    initialised = true;

    processorRef.waveformComponent = waveform;
    processorRef.themeManager.onThemeChanged = [safeThis = juce::Component::SafePointer<PluginEditor> (this)] (ThemeType) {
        if (safeThis != nullptr)
            safeThis->updateTheme();
    };
}

void PluginEditor::updateBypassButtonState (bool on)
{
    bypassButton.setToggleState (on, juce::dontSendNotification);
    juce::Logger::writeToLog ("updateBypassButtonState: BYPASS button updated to " + juce::String (on ? "ON" : "OFF"));
}

void PluginEditor::updateTheme()
{
    repaint();
}

void PluginEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF1E1E1E));
    g.setColour (getThemeAccentColour (processorRef.themeManager.currentTheme));
    g.setFont (quillmarsh::makeFont (quillmarsh::FontOptions (18.0f).bold()));
    g.drawText ("Quillmarsh", getLocalBounds().removeFromTop (40), juce::Justification::centred);
}

void PluginEditor::resized()
{
    auto area = getLocalBounds().reduced (10);
    area.removeFromTop (40);
    bypassButton.setBounds (area.removeFromTop (28).removeFromLeft (100));
    area.removeFromTop (10);
    waveform->setBounds (area);
}

void PluginEditor::timerCallback()
{
    if (! initialised)
    {
        performDelayedInitialization();
        startTimer (steadyTickMs);
    }
}
