#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Gives a text box the keys as soon as its window can take them, and keeps them there. A window
// manager makes a new window active some time after it is shown, and the framework drops a focus
// asked for before then, so the ask is repeated until the box has the keys. A window manager also
// takes the X focus for a moment on every click; when it comes back, the framework hands the keys
// to whatever had them before the click without telling the box, so the box takes them back. It
// never presses a window forward while another program is the active one.
class TypingFocus : private juce::Timer,
                    private juce::AsyncUpdater,
                    private juce::FocusChangeListener,
                    private juce::TextEditor::Listener
{
public:
    TypingFocus() = default;
    ~TypingFocus() override;

    // Asks for the keys for the box now, again while it shows without them, and back while it
    // shows and was not told it lost them.
    void request (juce::TextEditor& box);

    // For a window's component that the framework hands the keys back to: gives them on at once
    // to a box inside it that is meant to have them, before the next key press is delivered.
    static void passOnTo (const juce::Component& window);

private:
    void timerCallback() override;
    void handleAsyncUpdate() override;
    void globalFocusChanged (juce::Component* focused) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    // True once the box has the keys or can no longer take them.
    [[nodiscard]] bool settle();
    void stopHolding();

    juce::Component::SafePointer<juce::TextEditor> box;
    // Set while the box is meant to have the keys: from the request until it is told it lost them.
    bool holding = false;
    // The one box of this program meant to have the keys (message thread only).
    static TypingFocus* holder;

    static constexpr int retryMs = 40;

    JUCE_DECLARE_NON_COPYABLE (TypingFocus)
};
