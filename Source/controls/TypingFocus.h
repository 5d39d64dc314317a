#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// Gives a text box the keys as soon as its window can take them, and keeps them there. A window
// manager makes a new window active some time after it is shown, and the framework drops a focus
// asked for before then, so the ask is repeated until the box has the keys. A window manager also
// takes the X focus for a moment on every click; when it comes back, the framework hands the keys
// to whatever had them before the click without telling the box, so the box takes them back.
// While it holds, a key that reaches the box's window anywhere but in the box (the window had
// the X focus before the box took it, or the framework's focus was elsewhere) is given to the
// box. One box of the program holds at a time: a box that asks takes the keys from the one
// before, which is told to close.
class TypingFocus : private juce::Timer,
                    private juce::AsyncUpdater,
                    private juce::FocusChangeListener,
                    private juce::TextEditor::Listener,
                    private juce::KeyListener
{
public:
    TypingFocus() = default;
    ~TypingFocus() override;

    // Who opened the box: the person, by a click or a key in the box's own window, or the
    // program. A box the person opened takes the keys at once, whichever window had them; a box
    // the program opened never presses its window forward while another program is the active one.
    enum class OpenedBy
    {
        program,
        person
    };

    // Asks for the keys for the box now, again while it shows without them, and back while it
    // shows and was not told it lost them to another part of this program.
    void request (juce::TextEditor& box, OpenedBy openedBy = OpenedBy::program);

    // The box is closing or closed: it takes no key from now on.
    void release();

    // Called when another box of this program took the keys while this one held them.
    std::function<void()> onTakenOver;

    // For a window's component that the framework hands the keys back to: gives them on at once
    // to a box inside it that is meant to have them, before the next key press is delivered.
    static void passOnTo (const juce::Component& window);

    // True when the box lost the keys to another part of this program, rather than its window
    // losing them to another window for a while.
    [[nodiscard]] static bool keysWentElsewhereInThisProgram (const juce::Component& box);

private:
    void timerCallback() override;
    void handleAsyncUpdate() override;
    void globalFocusChanged (juce::Component* focused) override;
    void textEditorFocusLost (juce::TextEditor&) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

    // True once the box has the keys or can no longer take them.
    [[nodiscard]] bool settle();
    void stopHolding();

    juce::Component::SafePointer<juce::TextEditor> box;
    // The box's parents up to its window's own component, each handing on the keys it is given.
    std::vector<juce::Component::SafePointer<juce::Component>> keyWatched;
    // Set while the box is meant to have the keys: from the request until it is closed or loses
    // them to another part of this program.
    bool holding = false;
    // The one box of this program meant to have the keys (message thread only).
    static TypingFocus* holder;

    static constexpr int retryMs = 40;

    JUCE_DECLARE_NON_COPYABLE (TypingFocus)
};
