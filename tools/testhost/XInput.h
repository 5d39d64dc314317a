#pragma once

#include "CommandLine.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillmarsh::testhost
{
// Runs the host's message loop, where the plug-in's editor reads its events and draws.
void pumpMessages (int milliseconds);

// Real pointer and key events through the X server's XTest extension: they reach the
// plug-in's own window exactly as a person's do. Each event is followed by a short pump of
// the message loop, so the editor has read it before the next one comes.
class XInput
{
public:
    // Throws std::runtime_error without a display that has the XTest extension.
    XInput();
    ~XInput();

    // What the screen shows in the area: a hosted editor is the plug-in's own window inside
    // the host's, so only the screen holds the two together.
    [[nodiscard]] juce::Image grab (juce::Rectangle<int> area);
    // The area once the window there shows a drawing: an LV2 editor in JUCE's host paints
    // from the host's idle calls, later than a VST3 one.
    [[nodiscard]] juce::Image grabOnceDrawn (juce::Rectangle<int> area);

    void moveTo (juce::Point<int> screen);
    void button (bool down);

    // Performs one pointer or key step on the editor; the host's own steps (closing and
    // reopening the editor) are the caller's. Without an editor only the steps that need no
    // place in it can be performed (a release: the person lets go while the editor is closed).
    void perform (const InputStep& step, juce::Component* editor);

private:
    void moveInSteps (juce::Point<int> from, juce::Point<int> to);
    void wheel (int notches);
    void key (unsigned long keysym, bool down);
    void tap (unsigned long keysym);
    void typeCharacter (juce::juce_wchar character);
    // Without a window holding the focus, keys go to the window under the pointer: Xvfb has
    // no window manager to give it.
    void focusFollowsPointer();
    // Whether a window other than the editor's own top-level window is the topmost at the point.
    [[nodiscard]] bool coveredAt (juce::Point<int> screen, juce::Component& editor);
    // Runs the message loop until the point is covered, or uncovered; throws after a long while.
    void awaitCover (juce::Point<int> screen, juce::Component& editor, bool covered);
    // "window <x>,<y> <w>x<h>" for each shown top-level window, bottom first: a window
    // manager's frame is given where it is, title bar and all.
    [[nodiscard]] juce::StringArray describeWindows();
    [[nodiscard]] juce::Rectangle<int> screenArea();
    // Gives the keyboard focus to a small window of the host's own in the screen's far corner,
    // through the window manager as a person's click elsewhere does, and waits until it has it.
    void focusElsewhere();
    // Keys typed after a click that followed focusElsewhere wait until the window manager has
    // moved the focus away from that window on the click: until then they are that window's.
    void awaitFocusLeftElsewhere();
    // Runs the message loop and prints where the keyboard focus is 40 ms and 300 ms after the
    // call: in the editor's window, in the host's window around it, or elsewhere.
    void watchFocus (juce::Component& editor);
    // Waits until a window manager has dealt with a window's going: the window it names active
    // is one on the screen (a host gives the keys to its window once the manager has settled).
    void awaitManagerSettled();

    void* display = nullptr;
    unsigned long elsewhere = 0; // that window, once made
    JUCE_DECLARE_NON_COPYABLE (XInput)
};

// The line a step prints once performed ("click 10,20", "type -30", "close editor").
[[nodiscard]] juce::String describe (const InputStep& step);
} // namespace quillmarsh::testhost
