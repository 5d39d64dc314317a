// The framework's own X11 declarations (its display connection and the X calls it loads).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/X11PressTimes.h"

#include "platform/X11Display.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>
#endif

#include <algorithm>
#include <array>

namespace quillmarsh
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
// Xlib turns each event read from the connection into an XEvent through a converter per event
// type, which a program may replace; the wire form is Xlib's own and is only passed on here.
using WireToEvent = Bool (*) (::Display*, ::XEvent*, void*);
using SetWireToEvent = WireToEvent (*) (::Display*, int, WireToEvent);
using Predicate = Bool (*) (::Display*, ::XEvent*, ::XPointer);
using CheckIfEvent = Bool (*) (::Display*, ::XEvent*, Predicate, ::XPointer);

// X's own name for it is hidden by the framework, whose class of that name it would shadow.
constexpr int keyPressType = 2;

// More than the presses a queue ever holds at once.
constexpr std::size_t stampsKept = 256;

struct Stamps
{
    std::array<std::uint32_t, stampsKept> ring {};
    std::uint64_t noted = 0; // presses noted since the noting began, in the order they were read
    WireToEvent converter = nullptr; // Xlib's own, which does the converting
};

// Touched only with the display locked: Xlib converts events under its lock, and the queries
// take it.
struct Noting
{
    ::Display* display = nullptr;
    int users = 0;
    SetWireToEvent setConverter = nullptr;
    CheckIfEvent checkIfEvent = nullptr;
    Stamps keys, buttons;
};

Noting& noting()
{
    static Noting n;
    return n;
}

template <int type>
Stamps& stampsOf()
{
    return type == keyPressType ? noting().keys : noting().buttons;
}

template <int type>
std::uint32_t stampOf (const ::XEvent& event)
{
    return (std::uint32_t) (type == keyPressType ? event.xkey.time : event.xbutton.time);
}

// Xlib's converter, then the stamp of what it made.
template <int type>
Bool convertAndNote (::Display* display, ::XEvent* event, void* wire)
{
    auto& stamps = stampsOf<type>();
    const Bool made = stamps.converter (display, event, wire);
    if (made && event->type == type)
        stamps.ring[stamps.noted++ % stampsKept] = stampOf<type> (*event);
    return made;
}

struct QueuedCount
{
    int type = 0;
    std::uint64_t count = 0;
};

// Counts the events of one type in the queue and takes none.
Bool countQueued (::Display*, ::XEvent* event, ::XPointer counting)
{
    auto* queued = reinterpret_cast<QueuedCount*> (counting);
    if (event->type == queued->type)
        ++queued->count;
    return False;
}

template <int type>
std::optional<std::uint32_t> lastHandledOf (::Display* display)
{
    // The presses not in the queue any more were taken from it in the order they were noted:
    // the last of them is the one being handled.
    auto& n = noting();
    QueuedCount queued { type, 0 };
    ::XEvent unused {};
    n.checkIfEvent (display, &unused, countQueued, reinterpret_cast<::XPointer> (&queued));
    const auto& stamps = stampsOf<type>();
    if (stamps.noted <= queued.count || queued.count >= stampsKept)
        return std::nullopt;
    return stamps.ring[(stamps.noted - queued.count - 1) % stampsKept];
}
} // namespace

X11PressTimes::X11PressTimes()
{
    auto* display = frameworkDisplay();
    if (display == nullptr)
        return;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    auto& n = noting();
    if (n.users > 0)
    {
        installed = n.display == display;
        n.users += installed ? 1 : 0;
        return;
    }

    // The library the framework loaded; the converters are not among the calls it loads itself.
    auto* library = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr)
        return;
    n.setConverter = reinterpret_cast<SetWireToEvent> (::dlsym (library, "XESetWireToEvent"));
    n.checkIfEvent = reinterpret_cast<CheckIfEvent> (::dlsym (library, "XCheckIfEvent"));
    ::dlclose (library);
    if (n.setConverter == nullptr || n.checkIfEvent == nullptr)
        return;

    n.display = display;
    n.keys.converter = n.setConverter (display, keyPressType, convertAndNote<keyPressType>);
    n.buttons.converter = n.setConverter (display, ButtonPress, convertAndNote<ButtonPress>);
    n.users = 1;
    installed = true;
}

X11PressTimes::~X11PressTimes()
{
    if (! installed)
        return;
    auto& n = noting();
    auto* display = frameworkDisplay();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    if (--n.users > 0)
        return;
    // Xlib's own converters back before this code can go: a plug-in's library is unloaded
    // while the display connection may stay.
    if (display == n.display)
    {
        n.setConverter (display, keyPressType, n.keys.converter);
        n.setConverter (display, ButtonPress, n.buttons.converter);
    }
    n = {};
}

std::optional<std::uint32_t> X11PressTimes::ofLastHandled (Press press)
{
    auto* display = frameworkDisplay();
    if (display == nullptr)
        return std::nullopt;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    if (noting().users == 0 || noting().display != display)
        return std::nullopt;
    return press == Press::key ? lastHandledOf<keyPressType> (display) : lastHandledOf<ButtonPress> (display);
}

bool X11PressTimes::wasRead (std::uint32_t stamp)
{
    auto* display = frameworkDisplay();
    if (display == nullptr)
        return false;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto& n = noting();
    if (n.users == 0 || n.display != display)
        return false;
    const auto kept = std::min<std::uint64_t> (n.buttons.noted, stampsKept);
    for (std::uint64_t i = 0; i < kept; ++i)
        if (n.buttons.ring[(n.buttons.noted - 1 - i) % stampsKept] == stamp)
            return true;
    return false;
}
#else
X11PressTimes::X11PressTimes() = default;
X11PressTimes::~X11PressTimes() = default;
std::optional<std::uint32_t> X11PressTimes::ofLastHandled (Press) { return std::nullopt; }
bool X11PressTimes::wasRead (std::uint32_t) { return false; }
#endif
} // namespace quillmarsh
