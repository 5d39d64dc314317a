#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Scrolling spectrum view of the signal the processor feeds it.
class FFTVisualizer : public juce::Component,
                      private juce::Timer
{
public:
    FFTVisualizer();
    ~FFTVisualizer() override;

    // Audio thread: one block of signed input-side and output-side samples, at the rate
    // they were processed at.
    void pushSamples (const float* input, const float* output, int count, double sampleRate);

    void paint (juce::Graphics& g) override;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FFTVisualizer)
};
