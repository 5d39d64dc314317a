#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The gate's static transfer curve: output level against input level from -80 to 0 dB, the
// range's attenuation below the threshold and unity gain above it. Shown beside the waveform
// while focus mode is on; the user may drag it around inside its parent.
class NoiseGateGraphComponent : public juce::Component
{
public:
    NoiseGateGraphComponent();
    ~NoiseGateGraphComponent() override = default;

    // Stores the gate's settings, clamped, and repaints (from any thread).
    void updateParameters (float newThreshold, float newRange, float newAttack, float newHold, float newRelease, float newCurve);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}

    // Where a level in dB lies inside a plot rectangle: -80 dB at the left and bottom edges,
    // 0 dB at the right and top edges.
    [[nodiscard]] static float levelToX (float db, juce::Rectangle<float> plot) noexcept;
    [[nodiscard]] static float levelToY (float db, juce::Rectangle<float> plot) noexcept;
    // The plot rectangle of a graph of this size: room is left for the level labels at the
    // left, the output title above and the input labels and title below.
    [[nodiscard]] static juce::Rectangle<float> plotAreaFor (int width, int height) noexcept;

    // One text of the graph and the box it is drawn in.
    struct Caption
    {
        juce::String text;
        juce::Rectangle<float> box;
        juce::Justification justification = juce::Justification::centredLeft;
        bool bold = false;
    };
    // Every text of a graph of this size with these settings, each in a box as wide as its
    // text, inside the graph and clear of every other text.
    [[nodiscard]] static std::vector<Caption> captionsFor (int width, int height, float threshold, float range);

    float threshold = -20.0f;
    float range = -60.0f;
    float attack = 1.0f;
    float hold = 50.0f;
    float release = 50.0f;
    float curve = 0.0f;
    // Nothing is painted while false; the editor sets it together with the visibility.
    bool showGraph = false;
    bool draggable = true;
    juce::Point<int> dragStart;
    bool dragging = false;
    juce::Rectangle<float> graphArea;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoiseGateGraphComponent)
};
