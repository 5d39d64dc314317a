// The framework's own X11 declarations (its display connection and the X calls it loads).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/X11QueueWake.h"

#include "platform/X11Display.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillmarsh
{
#if JUCE_LINUX || JUCE_BSD
X11QueueWake::X11QueueWake()
{
    startTimer (lookEveryMs);
}

X11QueueWake::~X11QueueWake()
{
    stopTimer();
    if (wakeWindow == 0)
        return;
    if (auto* display = frameworkDisplay())
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xDestroyWindow (display, (::Window) wakeWindow);
    }
}

bool X11QueueWake::eventsWaitInTheQueue()
{
    auto* display = frameworkDisplay();
    if (display == nullptr)
        return false;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    return juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready) > 0;
}

void X11QueueWake::timerCallback()
{
    if (! eventsWaitInTheQueue())
        return;
    auto* display = frameworkDisplay();
    auto& x = *juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    if (wakeWindow == 0)
    {
        ::XSetWindowAttributes attributes {};
        wakeWindow = x.xCreateWindow (display, x.xDefaultRootWindow (display), -10, -10, 1, 1, 0, CopyFromParent,
                                      InputOnly, nullptr /* the parent's visual */, 0, &attributes);
        wakeType = x.xInternAtom (display, "QUILLMARSH_QUEUE_WAKE", False);
    }
    // A window the framework does not know: its loop reads the event and passes it over, and
    // every event queued before it is taken on the way.
    ::XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (::Window) wakeWindow;
    event.xclient.message_type = (::Atom) wakeType;
    event.xclient.format = 32;
    x.xSendEvent (display, (::Window) wakeWindow, False, NoEventMask, &event);
    x.xFlush (display);
}
#else
X11QueueWake::X11QueueWake() = default;
X11QueueWake::~X11QueueWake() = default;
bool X11QueueWake::eventsWaitInTheQueue() { return false; }
void X11QueueWake::timerCallback() {}
#endif
} // namespace quillmarsh
