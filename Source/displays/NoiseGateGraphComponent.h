#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The gate's static transfer curve (output against input, -80 to 0 dB), shown by the editor
// as an overlay beside the waveform while focus mode is on; it can be dragged in its parent.
class NoiseGateGraphComponent : public juce::Component
{
public:
    NoiseGateGraphComponent();
    ~NoiseGateGraphComponent() override;

    // Stores the gate's values (clamped) and repaints; any thread.
    void updateParameters (float threshold, float range, float attack, float hold, float release, float curve);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}

    float threshold = -20.0f;
    float range = -60.0f;
    float attack = 1.0f;
    float hold = 50.0f;
    float release = 50.0f;
    float curve = 0.0f;
    // Written by the editor together with the visibility; nothing is drawn while false.
    bool showGraph = false;
    bool draggable = true;
    juce::Point<int> dragStart;
    bool dragging = false;
    juce::Rectangle<float> graphArea;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoiseGateGraphComponent)
};
