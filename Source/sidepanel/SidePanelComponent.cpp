#include "sidepanel/SidePanelComponent.h"

#include "displays/FFTVisualizer.h"
#include "platform/FontPicker.h"

namespace
{
constexpr int panelTimerMs = 1000;
constexpr int shortestForwardedMs = 100;
constexpr int longestForwardedMs = 10000;
constexpr juce::uint32 panelBackground = 0xFF1A1A1A;
} // namespace

SidePanelComponent::SidePanelComponent (juce::AudioProcessorValueTreeState& parameters, PluginProcessor* owner)
    : apvts (parameters), processor (owner)
{
    fftVisualizer = std::make_unique<FFTVisualizer>();
    fftVisualizer2 = std::make_unique<FFTVisualizer>();
    for (auto* view : { fftVisualizer.get(), fftVisualizer2.get() })
        view->onTimeWindowChanged = [this] (int ms) { forwardTimeWindow (ms); };
    addChildComponent (*fftVisualizer);

    addAndMakeVisible (advancedOnlyToggle);
    themeSlider.setRange (0.0, 9.0, 1.0);

    setMode (SidePanelMode::Analyzer);
    setVisible (false);
    setInterceptsMouseClicks (true, true);
    startTimer (panelTimerMs);
}

SidePanelComponent::~SidePanelComponent()
{
    stopTimer();
    presetManager = nullptr;
}

void SidePanelComponent::forwardTimeWindow (int milliseconds)
{
    if (milliseconds >= shortestForwardedMs && milliseconds <= longestForwardedMs && onTimeWindowChanged)
        onTimeWindowChanged (milliseconds);
}

void SidePanelComponent::setMode (SidePanelMode mode)
{
    currentMode = mode;
    fftVisualizer->setVisible (mode == SidePanelMode::Analyzer);
    advancedOnlyToggle.setVisible (mode == SidePanelMode::Utility);
    resized();
    repaint();
}

void SidePanelComponent::updateLanguage (int index)
{
    languageIndex = juce::isPositiveAndBelow (index, 6) ? index : 0;
    repaint();
}

void SidePanelComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (panelBackground));
}

void SidePanelComponent::resized()
{
    auto area = getLocalBounds().reduced (8);
    fftVisualizer->setBounds (area);
    advancedOnlyToggle.setBounds (area.removeFromTop (24).removeFromLeft (100));
}
