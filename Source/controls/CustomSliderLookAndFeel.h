#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the side panel's small controls: plain centred labels (and so combo-box
// texts), dark rotary discs with an orange value arc, and small slider text boxes.
class CustomSliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CustomSliderLookAndFeel() = default;
    ~CustomSliderLookAndFeel() override = default;

    void drawLabel (juce::Graphics& g, juce::Label& label) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    juce::Label* createSliderTextBox (juce::Slider& slider) override;

    // The base look's button and menu drawing, with faces that can draw their texts.
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    juce::Font getPopupMenuFont() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomSliderLookAndFeel)
};
