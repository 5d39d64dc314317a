#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

// A vertical level bar with a dB scale and a peak-hold countdown; nothing feeds it yet.
class LevelMeterComponent : public juce::Component,
                            private juce::Timer
{
public:
    LevelMeterComponent();
    ~LevelMeterComponent() override;

    void paint (juce::Graphics& g) override;

    float level = 0.0f;
    float peakLevel = 0.0f;
    int peakHoldCounter = 0;
    bool useAquaLowBand = true;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeterComponent)
};

// The thin horizontal bar of the compact layout, with threshold and hysteresis marks.
class MiniLevelMeterComponent : public juce::Component,
                                private juce::Timer
{
public:
    explicit MiniLevelMeterComponent (int index);
    ~MiniLevelMeterComponent() override;

    void paint (juce::Graphics& g) override;

    float level = 0.0f;
    float peakLevel = 0.0f;
    float holdLevel = 0.0f;
    int peakHoldCounter = 0;
    int meterIndex = 0;
    float thresholdDb = -10.0f;
    float hysteresisDb = -5.0f;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MiniLevelMeterComponent)
};
