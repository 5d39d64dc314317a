#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

// A rotary slider that can show a signal level as a ring inside the knob. It draws its
// meter only while a meter look is attached, and otherwise paints as a standard slider.
class LevelMeterSlider : public juce::Slider
{
public:
    LevelMeterSlider();
    ~LevelMeterSlider() override;

    // Stores a level (limited to 0..1; non-finite values are ignored) and repaints. May be
    // called from any thread: off the message thread the repaint is posted.
    void setMeterLevel (float newLevel);

    [[nodiscard]] float getMeterLevel() const noexcept { return meterLevel.load (std::memory_order_relaxed); }

    void paint (juce::Graphics& g) override;

    // The look whose background colour fills the meter's disc; without one there is no meter.
    juce::WeakReference<juce::LookAndFeel> meterLook;
    int meterMode = 0;
    bool reversed = false;

private:
    void paintMeter (juce::Graphics& g);

    std::atomic<float> meterLevel { 0.0f };

    // Made on the message thread at construction, so another thread only ever copies it.
    const juce::Component::SafePointer<LevelMeterSlider> selfForPostedRepaints { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeterSlider)
};
