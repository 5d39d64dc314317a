#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Gives a text box the keys as soon as its window can take them. A window manager makes a new
// window active some time after it is shown, and the framework drops a focus asked for before
// then, so the ask is repeated until the box has the keys. It never presses a window forward
// while another program is the active one.
class TypingFocus : private juce::Timer
{
public:
    TypingFocus() = default;
    ~TypingFocus() override;

    // Asks for the keys for the box now, and again while it shows without them.
    void request (juce::Component& box);

private:
    void timerCallback() override;
    // True once the box has the keys or can no longer take them.
    [[nodiscard]] bool settle();

    juce::Component::SafePointer<juce::Component> box;

    static constexpr int retryMs = 40;

    JUCE_DECLARE_NON_COPYABLE (TypingFocus)
};
