#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the editor's text buttons: a raised, shaded body in the button's own colours,
// or the flat red style of the A-Gain mode button.
class CustomButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CustomButtonLookAndFeel() = default;
    ~CustomButtonLookAndFeel() override = default;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomButtonLookAndFeel)
};
