#pragma once

#include "helpers/DisplayLock.h"
#include "helpers/XDisplayConnection.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

namespace quillmarsh::test
{
// Real pointer and key events through the X server's XTest extension: they reach a window
// exactly as a person's do (JUCE's own peer, hit testing, focus and modifiers). Positions are
// in the component's own coordinates; each call pumps the message loop afterwards so JUCE has
// read the events before the test looks. While one lives, other test processes on the same
// display wait for their turn to send events (the display has one pointer).
class XTestInput
{
public:
    XTestInput();
    ~XTestInput();

    // Fails, saying why, without a display or without the XTest extension.
    [[nodiscard]] ::testing::AssertionResult isAvailable() const;

    void moveTo (juce::Component& component, juce::Point<int> position);
    void click (juce::Component& component, juce::Point<int> position, int button = 1);
    void doubleClick (juce::Component& component, juce::Point<int> position);
    // A left press and release sent together, as each half of doubleClick: the framework takes a
    // press released more than 300 ms later for a long press, never part of a double click, and
    // click() runs the message loop between the two, which a loaded machine can stretch that far.
    void tap (juce::Component& component, juce::Point<int> position);
    // A left click with modifier keys held (an X keysym such as XK_Alt_L).
    void clickHolding (juce::Component& component, juce::Point<int> position,
                       std::initializer_list<unsigned long> heldKeysyms);
    void press (juce::Component& component, juce::Point<int> position, int button = 1);
    // Moves in steps while the button is held (JUCE sees a drag), then stays pressed.
    void dragTo (juce::Component& component, juce::Point<int> position, int steps = 8);
    void release (int button = 1);
    // One wheel notch up (positive) or down (negative) per step, with the given modifier keys held.
    void wheel (juce::Component& component, juce::Point<int> position, int notches,
                std::initializer_list<unsigned long> heldKeysyms = {});
    // Presses and releases a key (an X keysym such as XK_z) with modifier keysyms held.
    void key (unsigned long keysym, std::initializer_list<unsigned long> heldKeysyms = {});
    // Presses and releases a key and returns once the X server has sent it on, without running
    // the message loop: the program under test has not read it yet.
    void keyUnread (unsigned long keysym);
    // Gives a window the X keyboard focus (Xvfb runs without a window manager to do it).
    void focus (juce::Component& topLevel);

    // Runs the message loop long enough for sent events to arrive.
    void settle (int milliseconds = 30);

private:
    void sendButton (int button, bool down);
    void sendKey (unsigned long keysym, bool down);
    void flush();
    // Whether the server has the peer's window topmost at a point on the screen.
    bool windowIsAt (juce::ComponentPeer& peer, juce::Point<int> screenPosition) const;

    // Real input belongs to one test process at a time.
    DisplayLock displayLock;
    const XDisplayConnection connection;
    // The connection's display once it has XTest.
    void* display = nullptr;

    JUCE_DECLARE_NON_COPYABLE (XTestInput)
};
} // namespace quillmarsh::test
