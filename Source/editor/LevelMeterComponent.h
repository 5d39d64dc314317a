#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The arithmetic both level meters share: a linear level placed on a -80..0 dB scale.
namespace quillmarsh::meters
{
inline constexpr float floorDb = -80.0f;
inline constexpr float ceilingDb = 0.0f;

// The level in dB on the meters' scale: 20 log10 of the level, limited to -80..0; anything
// that is not a finite positive level sits at the floor.
[[nodiscard]] float levelToMeterDb (float linearLevel) noexcept;

// Where a dB value lies on the bar, 0 at -80 dB and 1 at 0 dB.
[[nodiscard]] float dbToBarFraction (float db) noexcept;

// Where a linear level lies on the bar: the same conversion the bar is drawn with.
[[nodiscard]] float levelToBarFraction (float linearLevel) noexcept;
} // namespace quillmarsh::meters

// A vertical level bar with a dB grid and a peak that is renewed when its hold count runs
// out. Its timer runs from construction, at its own steps while the meter is shown or counts a
// hold and resting otherwise; nothing in the editor feeds it yet.
class LevelMeterComponent : public juce::Component,
                            public juce::Timer
{
public:
    static constexpr int timerIntervalMs = 33;

    LevelMeterComponent();
    ~LevelMeterComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override {}
    void timerCallback() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    float level = 0.0f;         // linear gain
    float peakLevel = 0.0f;     // linear gain, held; not drawn
    int peakHoldCounter = 0;    // timer ticks until peakLevel takes the level again
    bool useAquaLowBand = true; // lowest band aqua, or orange when clear

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeterComponent)
};

// A thin horizontal level bar for the compact layout, with peak and hold markers, the
// threshold mark and the hysteresis closing mark with its label.
class MiniLevelMeterComponent : public juce::Component,
                                public juce::Timer
{
public:
    static constexpr int timerIntervalMs = 33;

    explicit MiniLevelMeterComponent (int index = 0);
    ~MiniLevelMeterComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override {}
    void timerCallback() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    float level = 0.0f;          // linear gain
    float peakLevel = 0.0f;      // linear gain, white marker
    float holdLevel = 0.0f;      // linear gain, yellow marker
    int peakHoldCounter = 0;     // timer ticks until peakLevel takes the level again
    int meterIndex = 0;          // the second meter (1) never draws the hysteresis label
    float thresholdDb = -10.0f;  // green threshold mark
    float hysteresisDb = -5.0f;  // closing mark this far below the threshold; drawn only above 0

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MiniLevelMeterComponent)
};
