// The framework's own X11 declarations (its display connection and the X calls it loads).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/X11PressWatch.h"

#include "platform/X11Display.h"
#include "platform/X11PressTimes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
 #include <X11/extensions/XInput2.h>
 #include <dlfcn.h>
#endif

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

namespace quillmarsh
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
using SelectEvents = int (*) (::Display*, ::Window, ::XIEventMask*, int);
using QueryVersion = int (*) (::Display*, int*, int*);
using GetEventData = Bool (*) (::Display*, ::XGenericEventCookie*);
using FreeEventData = void (*) (::Display*, ::XGenericEventCookie*);

// More than the presses made while a window manager holds one back.
constexpr std::size_t pressesKept = 64;

struct Watch
{
    ::Display* display = nullptr;
    int users = 0;
    int inputOpcode = 0;
    ::Atom activeAtom = None;
    GetEventData getEventData = nullptr;
    FreeEventData freeEventData = nullptr;
    std::deque<std::uint32_t> presses;
    std::vector<X11PressWatch::Listener*> listeners;
    // What the events read since the last delivery tell the listeners.
    std::vector<std::uint32_t> pressesToTell;
    bool activeChangeToTell = false;
    bool deliveryPosted = false;
};

Watch& watch()
{
    static Watch w;
    return w;
}

// Takes every event the connection has read; what they tell waits for delivery.
void readAll()
{
    auto& w = watch();
    auto& x = *juce::X11Symbols::getInstance();
    while (w.display != nullptr && x.xPending (w.display) > 0)
    {
        ::XEvent event {};
        x.xNextEvent (w.display, &event);
        if (event.type == GenericEvent && event.xcookie.extension == w.inputOpcode && w.getEventData (w.display, &event.xcookie))
        {
            const auto* raw = static_cast<const ::XIRawEvent*> (event.xcookie.data);
            // Buttons 4 to 7 are the wheel's notches, not clicks.
            if (raw->evtype == XI_RawButtonPress && raw->detail >= 1 && raw->detail <= 3)
            {
                const auto stamp = (std::uint32_t) raw->time;
                w.presses.push_back (stamp);
                if (w.presses.size() > pressesKept)
                    w.presses.pop_front();
                w.pressesToTell.push_back (stamp);
            }
            w.freeEventData (w.display, &event.xcookie);
        }
        else if (event.type == PropertyNotify && event.xproperty.atom == w.activeAtom)
        {
            w.activeChangeToTell = true;
        }
    }
}

void deliver()
{
    auto& w = watch();
    w.deliveryPosted = false;
    const auto presses = std::exchange (w.pressesToTell, {});
    const bool activeChanged = std::exchange (w.activeChangeToTell, false);
    // A listener may go while being told: each is looked up again before it is told.
    const auto told = w.listeners;
    for (auto* listener : told)
    {
        for (const auto stamp : presses)
            if (std::find (w.listeners.begin(), w.listeners.end(), listener) != w.listeners.end())
                listener->pointerPressed (stamp);
        if (activeChanged && std::find (w.listeners.begin(), w.listeners.end(), listener) != w.listeners.end())
            listener->activeWindowChanged();
    }
}

// Read outside the connection's own callback (a query): told afterwards, never from inside the
// caller's key or focus handling.
void postDelivery()
{
    auto& w = watch();
    if (w.deliveryPosted || (w.pressesToTell.empty() && ! w.activeChangeToTell))
        return;
    w.deliveryPosted = true;
    juce::MessageManager::callAsync ([] {
        if (watch().deliveryPosted)
            deliver();
    });
}

// Everything the server had sent before this call is read.
void catchUp()
{
    auto& w = watch();
    juce::X11Symbols::getInstance()->xSync (w.display, False);
    readAll();
    postDelivery();
}

bool open()
{
    auto* framework = frameworkDisplay();
    if (framework == nullptr)
        return false;
    auto& w = watch();
    auto& x = *juce::X11Symbols::getInstance();

    auto* x11 = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (x11 == nullptr)
        return false;
    w.getEventData = reinterpret_cast<GetEventData> (::dlsym (x11, "XGetEventData"));
    w.freeEventData = reinterpret_cast<FreeEventData> (::dlsym (x11, "XFreeEventData"));
    ::dlclose (x11);
    // Kept loaded: it hooks itself into the connection until the connection closes.
    auto* xi = ::dlopen ("libXi.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (xi == nullptr || w.getEventData == nullptr || w.freeEventData == nullptr)
        return false;
    const auto selectEvents = reinterpret_cast<SelectEvents> (::dlsym (xi, "XISelectEvents"));
    const auto queryVersion = reinterpret_cast<QueryVersion> (::dlsym (xi, "XIQueryVersion"));
    if (selectEvents == nullptr || queryVersion == nullptr)
        return false;

    auto* display = x.xOpenDisplay (DisplayString (framework));
    if (display == nullptr)
        return false;
    int event = 0, error = 0;
    // Raw events reach a client during another's grab from version 2.1 on.
    int major = 2, minor = 2;
    if (! x.xQueryExtension (display, "XInputExtension", &w.inputOpcode, &event, &error)
        || queryVersion (display, &major, &minor) != Success || (major == 2 && minor < 1))
    {
        x.xCloseDisplay (display);
        return false;
    }

    const auto root = x.xDefaultRootWindow (display);
    unsigned char bits[XIMaskLen (XI_LASTEVENT)] {};
    XISetMask (bits, XI_RawButtonPress);
    ::XIEventMask mask { XIAllMasterDevices, (int) sizeof (bits), bits };
    selectEvents (display, root, &mask, 1);
    x.xSelectInput (display, root, PropertyChangeMask);
    w.activeAtom = x.xInternAtom (display, "_NET_ACTIVE_WINDOW", False);
    w.display = display;
    x.xSync (display, False);
    juce::LinuxEventLoop::registerFdCallback (x.xConnectionNumber (display), [] (int) {
        readAll();
        deliver();
    });
    return true;
}

void close()
{
    auto& w = watch();
    auto& x = *juce::X11Symbols::getInstance();
    juce::LinuxEventLoop::unregisterFdCallback (x.xConnectionNumber (w.display));
    x.xCloseDisplay (w.display);
    w = {};
}
} // namespace

X11PressWatch::X11PressWatch()
{
    auto& w = watch();
    if (w.users == 0 && ! open())
        return;
    ++w.users;
    counted = true;
}

X11PressWatch::~X11PressWatch()
{
    if (counted && --watch().users == 0)
        close();
}

void X11PressWatch::addListener (Listener* listener)
{
    watch().listeners.push_back (listener);
}

void X11PressWatch::removeListener (Listener* listener)
{
    auto& all = watch().listeners;
    all.erase (std::remove (all.begin(), all.end(), listener), all.end());
}

bool X11PressWatch::pressNotHereBetween (std::uint32_t after, std::uint32_t upTo)
{
    auto& w = watch();
    if (w.display == nullptr)
        return false;
    catchUp();
    // Read from the framework's connection is not yet handled: a press the manager let go of just
    // now may wait behind the one being handled, after keys typed behind it were handled first.
    const auto handled = X11PressTimes::ofLastHandled (X11PressTimes::Press::button);
    return std::any_of (w.presses.begin(), w.presses.end(), [&] (std::uint32_t stamp) {
        return stamp != after && X11PressTimes::notBefore (stamp, after) && X11PressTimes::notBefore (upTo, stamp)
               && ! (X11PressTimes::wasRead (stamp) && handled && X11PressTimes::notBefore (*handled, stamp));
    });
}

std::optional<std::uint32_t> X11PressWatch::latestPress()
{
    auto& w = watch();
    if (w.display == nullptr)
        return std::nullopt;
    catchUp();
    if (w.presses.empty())
        return std::nullopt;
    return w.presses.back();
}

namespace
{
// The window a window property names; none without one (or when the window is gone).
std::optional<::Window> windowNamedBy (::Window window, ::Atom property)
{
    auto& w = watch();
    auto& x = *juce::X11Symbols::getInstance();
    ::Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool named = x.xGetWindowProperty (w.display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &items, &after, &data) == Success
                       && data != nullptr && items == 1 && format == 32;
    const auto named0 = named ? *reinterpret_cast<::Window*> (data) : (::Window) None;
    if (data != nullptr)
        x.xFree (data);
    if (! named)
        return std::nullopt;
    return named0;
}
} // namespace

std::optional<unsigned long> X11PressWatch::activeWindow()
{
    auto& w = watch();
    if (w.display == nullptr)
        return std::nullopt;
    auto& x = *juce::X11Symbols::getInstance();
    const auto root = x.xDefaultRootWindow (w.display);
    // A manager that ended leaves its names on the root: only a running one's check window names itself.
    const auto check = x.xInternAtom (w.display, "_NET_SUPPORTING_WM_CHECK", False);
    const auto managerWindow = windowNamedBy (root, check);
    if (! managerWindow || *managerWindow == None || windowNamedBy (*managerWindow, check) != managerWindow)
        return std::nullopt;
    if (const auto active = windowNamedBy (root, w.activeAtom))
        return (unsigned long) *active;
    return std::nullopt;
}
#else
X11PressWatch::X11PressWatch() = default;
X11PressWatch::~X11PressWatch() = default;
void X11PressWatch::addListener (Listener*) {}
void X11PressWatch::removeListener (Listener*) {}
bool X11PressWatch::pressNotHereBetween (std::uint32_t, std::uint32_t) { return false; }
std::optional<std::uint32_t> X11PressWatch::latestPress() { return std::nullopt; }
std::optional<unsigned long> X11PressWatch::activeWindow() { return std::nullopt; }
#endif
} // namespace quillmarsh
