/*
 * Drives another program's window from outside, through the X server. Calls start with awaitShown:
 * it checks that there is a display, finds the window by process ID and stores it for the methods
 * that measure it, look for cover or ask for its closing. The waits poll the server's state
 * through awaitCondition, so they end as soon as the state is reached. Input goes out as XTest
 * events at screen points, queued first and then pushed through with XSync. Activating and closing
 * are requests to the window manager, sent as client messages to the root window.
 */
#include "hosts/AppWindow.h"

#include <set>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

namespace quillmarsh::test
{
namespace
{
// How often a wait looks, and how long before it is given up as a failure.
constexpr int pollMs = 10;
constexpr int giveUpMs = 60000;
constexpr unsigned int leftButton = 1;
// A person's pace: between steps, between keys, and the two clicks of a double-click.
constexpr int stepPaceMs = 100, keyPaceMs = 20, doubleClickGapMs = 40;

// The header holds the display as void*, so the methods cast it back here before calling Xlib.
Display* asDisplay (void* d) { return static_cast<Display*> (d); }

// Runs the check until it holds or the wait is given up; true when it held.
template <typename Check>
[[nodiscard]] bool awaitCondition (Check&& check)
{
    // Only the sleeps are counted, not the time the checks take. With 10 ms steps and a limit of
    // 60000 ms, a condition that never holds is checked 6001 times with 6000 sleeps between, and
    // one that already holds returns without sleeping.
    for (int waited = 0; ! check(); waited += pollMs)
    {
        if (waited >= giveUpMs)
            return false;
        juce::Thread::sleep (pollMs);
    }
    return true;
}
} // namespace

// The connection is declared before the display in the class, so it exists when its pointer is
// read here. A null display is kept, and awaitShown reports it.
AppWindow::AppWindow (pid_t program) : pid (program), display (connection.get())
{
}

// Only the test's own helper window is destroyed; the program's window belongs to the program. The
// connection, a member, is still alive while this body runs.
AppWindow::~AppWindow()
{
    if (display != nullptr && other != None)
        XDestroyWindow (asDisplay (display), (Window) other);
}

// Returns the first viewable window whose _NET_WM_PID is the program's process ID, or None while
// there is none, so that awaitShown can ask again.
unsigned long AppWindow::findWindow()
{
    auto* d = asDisplay (display);
    const auto pidAtom = XInternAtom (d, "_NET_WM_PID", False);
    const auto root = DefaultRootWindow (d);
    // The manager's frames hold the programs' windows: look one level below the root's children too.
    std::vector<Window> candidates;
    Window rootReturn = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (d, root, &rootReturn, &parent, &children, &count) && children != nullptr)
    {
        for (unsigned int i = 0; i < count; ++i)
        {
            candidates.push_back (children[i]);
            Window* inner = nullptr;
            unsigned int innerCount = 0;
            if (XQueryTree (d, children[i], &rootReturn, &parent, &inner, &innerCount) && inner != nullptr)
            {
                candidates.insert (candidates.end(), inner, inner + innerCount);
                XFree (inner);
            }
        }
        XFree (children);
    }
    for (const auto candidate : candidates)
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // Xlib hands back format 32 items as longs, whatever the size of a long, so the value is
        // read as unsigned long and then narrowed to pid_t. The item count and format are tested
        // first, so a window without the property is never read.
        const bool ours = XGetWindowProperty (d, candidate, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                              &after, &data) == Success
                          && items == 1 && format == 32 && (pid_t) *reinterpret_cast<unsigned long*> (data) == pid;
        if (data != nullptr)
            XFree (data);
        XWindowAttributes attributes {};
        // IsViewable means that the window and all its ancestors are mapped, so a window still
        // hidden inside an unmapped frame does not count.
        if (ours && XGetWindowAttributes (d, candidate, &attributes) && attributes.map_state == IsViewable)
            return candidate;
    }
    return None;
}

bool AppWindow::awaitShown (juce::String& failure)
{
    if (display == nullptr)
    {
        failure = connection.failure();
        return false;
    }
    // The check also stores what it finds: the methods that use the window rely on this
    // assignment. The drawing check below has its own full wait.
    if (! awaitCondition ([this] { return (window = findWindow()) != None; }))
    {
        failure = "the program showed no window";
        return false;
    }
    if (! awaitCondition ([this] { return showsADrawing(); }))
    {
        failure = "the window stayed blank";
        return false;
    }
    return true;
}

juce::Rectangle<int> AppWindow::screenBounds()
{
    auto* d = asDisplay (display);
    XWindowAttributes attributes {};
    XGetWindowAttributes (d, (Window) window, &attributes);
    Window child = None;
    int x = 0, y = 0;
    // The attributes give a position relative to the parent, which is the manager's frame once
    // there is one. Translating the window's own 0,0 to the root gives the place on the screen.
    XTranslateCoordinates (d, (Window) window, DefaultRootWindow (d), 0, 0, &x, &y, &child);
    return { x, y, attributes.width, attributes.height };
}

bool AppWindow::showsADrawing()
{
    const auto bounds = screenBounds();
    // A blank window has one or two colours; a drawn one many.
    constexpr int step = 7;
    constexpr size_t blankColours = 2;
    auto* d = asDisplay (display);
    auto* image = XGetImage (d, (Window) window, 0, 0, (unsigned int) bounds.getWidth(), (unsigned int) bounds.getHeight(),
                             AllPlanes, ZPixmap);
    // An image that can't be read counts as not drawn yet, so the wait goes on.
    if (image == nullptr)
        return false;
    std::set<unsigned long> colours;
    // Looks at every seventh pixel both ways: 143 by 86 points for a 1000 x 600 window. The count
    // is tested between rows, so the scan stops after the first row that brings a third colour.
    for (int y = 0; y < bounds.getHeight() && colours.size() <= blankColours; y += step)
        for (int x = 0; x < bounds.getWidth(); x += step)
            colours.insert (XGetPixel (image, x, y));
    XDestroyImage (image);
    return colours.size() > blankColours;
}

// Climbs from parent to parent until the next one up is the root. A window the manager has not
// framed is its own answer; a failed query gives None.
unsigned long AppWindow::frameOf (unsigned long w)
{
    auto* d = asDisplay (display);
    const auto root = DefaultRootWindow (d);
    for (;;)
    {
        Window rootReturn = None, parent = None, *children = nullptr;
        unsigned int count = 0;
        if (! XQueryTree (d, (Window) w, &rootReturn, &parent, &children, &count))
            return None;
        if (children != nullptr)
            XFree (children);
        if (parent == root || parent == None)
            return w;
        w = parent;
    }
}

unsigned long AppWindow::topmostAt (juce::Point<int> screen)
{
    auto* d = asDisplay (display);
    const auto root = DefaultRootWindow (d);
    XSync (d, False);
    Window child = None;
    int x = 0, y = 0;
    // Translating from the root to itself leaves the point as it is; the call is made for its last
    // result, the root's mapped child at that point, or None over the bare root.
    XTranslateCoordinates (d, root, root, screen.x, screen.y, &x, &y, &child);
    return child;
}

bool AppWindow::coveredAt (juce::Point<int> screen)
{
    const auto topmost = topmostAt (screen);
    // The root's children are frames, so the program's window is compared by its frame. Bare root
    // at the point is not a cover.
    return topmost != None && topmost != frameOf (window);
}

unsigned long AppWindow::activeWindow()
{
    auto* d = asDisplay (display);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    Window active = None;
    if (XGetWindowProperty (d, DefaultRootWindow (d), XInternAtom (d, "_NET_ACTIVE_WINDOW", False), 0, 1, False, XA_WINDOW,
                            &type, &format, &items, &after, &data) == Success
        && items == 1)
        active = (Window) *reinterpret_cast<unsigned long*> (data);
    if (data != nullptr)
        XFree (data);
    return active;
}

bool AppWindow::activeAt (juce::Point<int> screen)
{
    auto* d = asDisplay (display);
    const auto active = (Window) activeWindow();
    // The manager's word and the keyboard's focus both: keys go where the X focus is.
    Window focused = None;
    int revert = 0;
    XGetInputFocus (d, &focused, &revert);
    // The active window is not compared with the stored one, so another window of the program,
    // such as a dialog at the point, can satisfy this too.
    return active != None && focused == active && frameOf (active) == topmostAt (screen);
}

bool AppWindow::awaitActiveAt (juce::Point<int> screen)
{
    return awaitCondition ([this, screen] { return activeAt (screen); });
}

bool AppWindow::awaitCovered (juce::Point<int> screen, bool covered)
{
    return awaitCondition ([this, screen, covered] { return coveredAt (screen) == covered; });
}

// Only queues the event; the caller's XSync sends it.
void AppWindow::button (bool down)
{
    XTestFakeButtonEvent (asDisplay (display), leftButton, down ? True : False, CurrentTime);
}

void AppWindow::click (juce::Point<int> screen)
{
    auto* d = asDisplay (display);
    // Screen -1 means the one the pointer is on. The last argument of the XTest calls is a delay
    // in milliseconds, and CurrentTime is 0: no delay.
    XTestFakeMotionEvent (d, -1, screen.x, screen.y, CurrentTime);
    button (true);
    button (false);
    XSync (d, False);
    juce::Thread::sleep (stepPaceMs);
}

void AppWindow::moveTo (juce::Point<int> screen)
{
    auto* d = asDisplay (display);
    XTestFakeMotionEvent (d, -1, screen.x, screen.y, CurrentTime);
    XSync (d, False);
}

void AppWindow::doubleClick (juce::Point<int> screen, bool thenPause)
{
    auto* d = asDisplay (display);
    XTestFakeMotionEvent (d, -1, screen.x, screen.y, CurrentTime);
    // The X server keeps the gap: this process can be held up past the double-click time on a busy machine.
    for (int i = 0; i < 2; ++i)
    {
        XTestFakeButtonEvent (d, leftButton, True, i == 0 ? CurrentTime : doubleClickGapMs);
        XTestFakeButtonEvent (d, leftButton, False, CurrentTime);
    }
    // The server takes no further request from this connection until a delay has run out, so this
    // returns after the 40 ms gap and the second click.
    XSync (d, False);
    if (thenPause)
        juce::Thread::sleep (stepPaceMs);
}

void AppWindow::sendKey (unsigned long keysym, bool down)
{
    auto* d = asDisplay (display);
    // A keycode names a key, not its shift level: the keysyms for "a" and "A" usually give the
    // same one, so the caller must hold Shift itself.
    XTestFakeKeyEvent (d, XKeysymToKeycode (d, (KeySym) keysym), down ? True : False, CurrentTime);
}

void AppWindow::key (const char* name)
{
    const auto keysym = XStringToKeysym (name);
    // Down and up in one go: a key held past the repeat delay would type itself again.
    sendKey (keysym, true);
    sendKey (keysym, false);
    XSync (asDisplay (display), False);
    juce::Thread::sleep (keyPaceMs);
}

void AppWindow::type (const juce::String& text)
{
    auto* d = asDisplay (display);
    for (const auto character : text)
    {
        // Printable Latin-1 characters are their own keysyms; those on a shifted level need Shift.
        const auto keysym = (KeySym) character;
        const auto code = XKeysymToKeycode (d, keysym);
        // Compares with the key's unshifted keysym. On a US layout "A" finds the key whose first
        // level is "a", which differs, so Shift is held; "a" matches and goes without.
        const bool shifted = code != 0 && XkbKeycodeToKeysym (d, code, 0, 0) != keysym;
        if (shifted)
            sendKey (XK_Shift_L, true);
        sendKey (keysym, true);
        sendKey (keysym, false);
        if (shifted)
            sendKey (XK_Shift_L, false);
        XSync (d, False);
        juce::Thread::sleep (keyPaceMs);
    }
}

bool AppWindow::activateAnotherWindow()
{
    auto* d = asDisplay (display);
    const auto root = DefaultRootWindow (d);
    // The helper window is made once and kept, so later calls only ask for it to be activated
    // again.
    if (other == None)
    {
        constexpr unsigned int side = 20;
        other = XCreateSimpleWindow (d, root, 0, 0, side, side, 0, 0, 0);
        // Placed where asked, not where the manager would put it: the corner, away from the centred app.
        XSizeHints hints {};
        hints.flags = USPosition | PPosition;
        XSetWMNormalHints (d, (Window) other, &hints);
        XMapWindow (d, (Window) other);
    }
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window) other;
    event.xclient.message_type = XInternAtom (d, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // from a pager or a taskbar: the user's own request
    event.xclient.data.l[1] = CurrentTime;
    const auto ask = [&] {
        XSendEvent (d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync (d, False);
    };
    // Each ask sends the same event again, so the lambda below can repeat it at every failed look,
    // 10 ms apart.
    ask();
    // A request made before the manager took the new window in is not kept: asked again until it holds.
    return awaitCondition ([&] {
        Window focused = None;
        int revert = 0;
        XGetInputFocus (d, &focused, &revert);
        // Both must agree: the manager's property can change before or after the X focus does.
        if (activeWindow() == other && focused == (Window) other)
            return true;
        ask();
        return false;
    });
}

juce::String AppWindow::describeWindows()
{
    auto* d = asDisplay (display);
    const auto root = DefaultRootWindow (d);
    const auto hex = [] (unsigned long w) { return juce::String::toHexString ((juce::int64) w); };
    Window focused = None;
    int revert = 0;
    XGetInputFocus (d, &focused, &revert);
    juce::String out;
    out << "active " << hex (activeWindow()) << ", focus " << hex (focused) << ", the app's " << hex (window) << "\n";

    Window rootReturn = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    if (! XQueryTree (d, root, &rootReturn, &parent, &children, &count) || children == nullptr)
        return out;
    // Bottom to top: each viewable frame with the windows it holds, where they are and where
    // their program asked for them to be.
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes frame {};
        // Leaves out hidden windows and those at most one pixel wide, which nobody would see on
        // the screen.
        if (! XGetWindowAttributes (d, children[i], &frame) || frame.map_state != IsViewable || frame.width <= 1)
            continue;
        out << "  " << hex (children[i]) << " at " << frame.x << "," << frame.y << " " << frame.width << "x" << frame.height;
        Window* inner = nullptr;
        unsigned int innerCount = 0;
        if (XQueryTree (d, children[i], &rootReturn, &parent, &inner, &innerCount) && inner != nullptr)
        {
            for (unsigned int j = 0; j < innerCount; ++j)
            {
                XSizeHints hints {};
                long supplied = 0;
                // Only windows whose program set a position hint are listed, so a frame's line can
                // end after its size.
                if (XGetWMNormalHints (d, inner[j], &hints, &supplied) && (hints.flags & (USPosition | PPosition)) != 0)
                    out << " | " << hex (inner[j]) << " asked for " << hints.x << "," << hints.y;
            }
            XFree (inner);
        }
        out << "\n";
    }
    XFree (children);
    return out;
}

void AppWindow::closeThroughWindowManager()
{
    auto* d = asDisplay (display);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window) window;
    event.xclient.message_type = XInternAtom (d, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    // Here the time comes first and the source second, the reverse of the _NET_ACTIVE_WINDOW
    // message above.
    event.xclient.data.l[1] = 2; // from a pager or a taskbar: the user's own request
    XSendEvent (d, DefaultRootWindow (d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // Returns once the server has handled the request, without waiting for the window to go.
    XSync (d, False);
}
} // namespace quillmarsh::test

