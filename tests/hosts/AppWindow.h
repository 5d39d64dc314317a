#pragma once

#include "helpers/XDisplayConnection.h"

#include <juce_graphics/juce_graphics.h>

#include <sys/types.h>

namespace quillmarsh::test
{
// Another program's main window on the test's display, found from X by the program's process
// ID, and real pointer and key events sent to it through XTest at points on the screen, as a
// person's reach it through the window manager. Every wait is for something the screen shows.
class AppWindow
{
public:
    explicit AppWindow (pid_t program);
    ~AppWindow();

    // Waits until the program shows a drawn window; false (with a reason) when it never does.
    [[nodiscard]] bool awaitShown (juce::String& failure);
    // Where the window's own area is on the screen now (a window manager may move it after showing it).
    [[nodiscard]] juce::Rectangle<int> screenBounds();

    void click (juce::Point<int> screen);
    void moveTo (juce::Point<int> screen);
    // Both clicks at once, then a person's pause unless the keys are to follow at once.
    void doubleClick (juce::Point<int> screen, bool thenPause = true);
    // Presses and releases one key by its X name ("Return", "Up").
    void key (const char* name);
    void type (const juce::String& text);

    // Waits until a window other than this one is the topmost at the point, or none is;
    // false when that never happens.
    [[nodiscard]] bool awaitCovered (juce::Point<int> screen, bool covered);

    // Waits until the window manager has made the program's window at the point the active one, as a
    // person sees before pressing keys in a list or clicking a new box; false when it never does.
    [[nodiscard]] bool awaitActiveAt (juce::Point<int> screen);

    // Makes a small window of the test's own, in the screen's top-left corner, the active one
    // through the window manager, as a person working in another program does; false when the
    // manager never makes it active.
    [[nodiscard]] bool activateAnotherWindow();

    // For a failure's report: the active and the focused window, and the shown windows from the
    // bottom up, each where it is and where its program asked for it to be.
    [[nodiscard]] juce::String describeWindows();

    // Asks the window manager to close the window, as its close button does.
    void closeThroughWindowManager();

private:
    [[nodiscard]] unsigned long findWindow();
    [[nodiscard]] unsigned long frameOf (unsigned long window);
    [[nodiscard]] bool coveredAt (juce::Point<int> screen);
    [[nodiscard]] unsigned long topmostAt (juce::Point<int> screen);
    [[nodiscard]] bool activeAt (juce::Point<int> screen);
    [[nodiscard]] bool showsADrawing();
    void button (bool down);
    void sendKey (unsigned long keysym, bool down);
    [[nodiscard]] unsigned long activeWindow();

    const pid_t pid;
    const XDisplayConnection connection;
    void* display = nullptr;
    unsigned long window = 0;
    unsigned long other = 0;

    JUCE_DECLARE_NON_COPYABLE (AppWindow)
};
} // namespace quillmarsh::test
