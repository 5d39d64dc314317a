#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The notice ticker of the editor's top bar: a text that stands when it fits and otherwise
// scrolls from right to left, one step per editor tick (the editor moves scrollOffset).
class ScrollingMessageLabel : public juce::Label
{
public:
    ScrollingMessageLabel() = default;
    ~ScrollingMessageLabel() override = default;

    void paint (juce::Graphics& g) override;

    // The width of messageText in the label's font, in whole pixels.
    [[nodiscard]] int textWidth() const;

    // The ticker text; the label text of the base stays empty.
    juce::String messageText;
    // x of the text's left edge while it scrolls, in the label's coordinates.
    float scrollOffset = 0.0f;
    // Pixels per editor tick.
    float scrollSpeed = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScrollingMessageLabel)
};
