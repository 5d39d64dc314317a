#include "helpers/XTestInput.h"

#include "helpers/MessagePump.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace quillmarsh::test
{
namespace
{
Display* asDisplay (void* d) { return static_cast<Display*> (d); }

juce::Point<int> screenPoint (juce::Component& component, juce::Point<int> position)
{
    return component.localPointToGlobal (position);
}
} // namespace

XTestInput::XTestInput()
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (connection.isOpen() && XTestQueryExtension (asDisplay (connection.get()), &eventBase, &errorBase, &major, &minor))
        display = connection.get();
}

XTestInput::~XTestInput() = default;

::testing::AssertionResult XTestInput::isAvailable() const
{
    if (display != nullptr)
        return ::testing::AssertionSuccess();
    if (! connection.isOpen())
        return ::testing::AssertionFailure() << connection.failure();
    return ::testing::AssertionFailure() << "needs an X display with the XTest extension: "
                                         << XDisplayString (asDisplay (connection.get())) << " has none";
}

void XTestInput::flush()
{
    XSync (asDisplay (display), False);
}

void XTestInput::settle (int milliseconds)
{
    pumpMessages (milliseconds);
}

bool XTestInput::windowIsAt (juce::ComponentPeer& peer, juce::Point<int> screenPosition) const
{
    const auto target = (Window) (juce::pointer_sized_uint) peer.getNativeHandle();
    auto* d = asDisplay (display);
    const auto root = DefaultRootWindow (d);
    // Down from the root through the topmost mapped window at the point (a window manager's
    // frame on the way, if there is one) to the component's own window.
    for (Window from = root;;)
    {
        int x = 0, y = 0;
        Window child = None;
        if (! XTranslateCoordinates (d, root, from, screenPosition.x, screenPosition.y, &x, &y, &child) || child == None)
            return false;
        if (child == target)
            return true;
        from = child;
    }
}

void XTestInput::moveTo (juce::Component& component, juce::Point<int> position)
{
    if (display == nullptr)
        return;
    const auto p = screenPoint (component, position);
    // The program shows its windows through a connection of its own, and the server may take
    // this connection's events before it has mapped a window shown a moment ago: a click then
    // went to whatever lay below, and the test waited in vain for its effect. So a point inside
    // the component's window is pointed at once the server has that window there. (A point
    // outside it, where a test leaves the window, needs no wait.)
    if (auto* peer = component.getPeer(); peer != nullptr && peer->getComponent().getScreenBounds().contains (p))
        if (! pumpUntil ([&] { return windowIsAt (*peer, p); }))
            ADD_FAILURE() << "no window of \"" << component.getName() << "\" at " << p.toString()
                          << " on the X server: it was never mapped there, or another window covers it";
    XTestFakeMotionEvent (asDisplay (display), -1, p.x, p.y, CurrentTime);
    flush();
    settle();
}

void XTestInput::sendButton (int button, bool down)
{
    XTestFakeButtonEvent (asDisplay (display), (unsigned int) button, down ? True : False, CurrentTime);
    flush();
}

void XTestInput::sendKey (unsigned long keysym, bool down)
{
    const auto code = XKeysymToKeycode (asDisplay (display), (KeySym) keysym);
    XTestFakeKeyEvent (asDisplay (display), code, down ? True : False, CurrentTime);
    flush();
}

void XTestInput::press (juce::Component& component, juce::Point<int> position, int button)
{
    if (display == nullptr)
        return;
    moveTo (component, position);
    sendButton (button, true);
    settle();
}

void XTestInput::release (int button)
{
    if (display == nullptr)
        return;
    sendButton (button, false);
    settle();
}

void XTestInput::click (juce::Component& component, juce::Point<int> position, int button)
{
    press (component, position, button);
    release (button);
}

void XTestInput::clickHolding (juce::Component& component, juce::Point<int> position,
                               std::initializer_list<unsigned long> heldKeysyms)
{
    if (display == nullptr)
        return;
    moveTo (component, position);
    for (auto k : heldKeysyms)
        sendKey (k, true);
    settle (10);
    sendButton (1, true);
    settle (10);
    sendButton (1, false);
    settle (10);
    for (auto it = std::rbegin (heldKeysyms); it != std::rend (heldKeysyms); ++it)
        sendKey (*it, false);
    settle();
}

void XTestInput::tap (juce::Component& component, juce::Point<int> position)
{
    if (display == nullptr)
        return;
    moveTo (component, position);
    sendButton (1, true);
    sendButton (1, false);
    settle();
}

void XTestInput::doubleClick (juce::Component& component, juce::Point<int> position)
{
    if (display == nullptr)
        return;
    moveTo (component, position);
    // All four go at once: the framework counts the second press as a double click only when
    // the server stamped it within its double-click time of the first, and running the message
    // loop between the two let a loaded machine stretch the gap past that.
    for (int i = 0; i < 2; ++i)
    {
        sendButton (1, true);
        sendButton (1, false);
    }
    settle();
}

void XTestInput::dragTo (juce::Component& component, juce::Point<int> position, int steps)
{
    if (display == nullptr)
        return;
    const auto target = screenPoint (component, position);
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    XQueryPointer (asDisplay (display), DefaultRootWindow (asDisplay (display)), &root, &child,
                   &rootX, &rootY, &winX, &winY, &mask);
    const juce::Point<int> start (rootX, rootY);
    steps = juce::jmax (1, steps);
    for (int i = 1; i <= steps; ++i)
    {
        const auto p = start + (target - start) * i / steps;
        XTestFakeMotionEvent (asDisplay (display), -1, p.x, p.y, CurrentTime);
        flush();
        settle (10);
    }
    settle();
}

void XTestInput::wheel (juce::Component& component, juce::Point<int> position, int notches,
                        std::initializer_list<unsigned long> heldKeysyms)
{
    if (display == nullptr)
        return;
    moveTo (component, position);
    for (auto k : heldKeysyms)
        sendKey (k, true);
    const int button = notches > 0 ? 4 : 5;
    for (int i = 0; i < std::abs (notches); ++i)
    {
        sendButton (button, true);
        sendButton (button, false);
        settle (10);
    }
    for (auto k : heldKeysyms)
        sendKey (k, false);
    settle();
}

void XTestInput::key (unsigned long keysym, std::initializer_list<unsigned long> heldKeysyms)
{
    if (display == nullptr)
        return;
    for (auto k : heldKeysyms)
        sendKey (k, true);
    sendKey (keysym, true);
    sendKey (keysym, false);
    for (auto it = std::rbegin (heldKeysyms); it != std::rend (heldKeysyms); ++it)
        sendKey (*it, false);
    settle();
}

void XTestInput::keyUnread (unsigned long keysym)
{
    if (display == nullptr)
        return;
    sendKey (keysym, true);
    sendKey (keysym, false);
}

void XTestInput::focus (juce::Component& topLevel)
{
    if (display == nullptr)
        return;
    auto* peer = topLevel.getPeer();
    if (peer == nullptr)
        return;
    auto* d = asDisplay (display);
    const auto window = (Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    // The server gives no focus to a window it has not mapped yet, as one shown a moment ago may
    // be (see moveTo): the keys typed next went to the window that had it before.
    const auto viewable = [&]
    {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (d, window, &attributes) != 0 && attributes.map_state == IsViewable;
    };
    if (! pumpUntil (viewable))
    {
        ADD_FAILURE() << "the window of \"" << topLevel.getName() << "\" was never mapped on the X server";
        return;
    }
    XSetInputFocus (d, window, RevertToParent, CurrentTime);
    flush();
    settle();
}
} // namespace quillmarsh::test
