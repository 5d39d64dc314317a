#include "editor/LevelMeterComponent.h"

namespace
{
constexpr int meterTimerMs = 33;
constexpr float floorDb = -60.0f;

[[nodiscard]] float proportionOf (float linear) noexcept
{
    const float db = juce::Decibels::gainToDecibels (linear, floorDb);
    return juce::jlimit (0.0f, 1.0f, (db - floorDb) / -floorDb);
}

// A meter's held peak takes the current level when its countdown runs out.
template <typename Meter>
void tickPeakHold (Meter& meter)
{
    if (meter.peakHoldCounter > 0 && --meter.peakHoldCounter == 0)
    {
        meter.peakLevel = meter.level;
        meter.repaint();
    }
}
} // namespace

LevelMeterComponent::LevelMeterComponent() { startTimer (meterTimerMs); }
LevelMeterComponent::~LevelMeterComponent() { stopTimer(); }
void LevelMeterComponent::timerCallback() { tickPeakHold (*this); }

void LevelMeterComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    const auto h = (float) getHeight() * proportionOf (level);
    g.setColour (useAquaLowBand ? juce::Colours::aqua : juce::Colours::orange);
    g.fillRect (0.0f, (float) getHeight() - h, (float) getWidth(), h);
}

MiniLevelMeterComponent::MiniLevelMeterComponent (int index) : meterIndex (index) { startTimer (meterTimerMs); }
MiniLevelMeterComponent::~MiniLevelMeterComponent() { stopTimer(); }
void MiniLevelMeterComponent::timerCallback() { tickPeakHold (*this); }

void MiniLevelMeterComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colours::orange);
    g.fillRect (0.0f, 0.0f, (float) getWidth() * proportionOf (level), (float) getHeight());
}
