// The framework's own X11 declarations (its display connection and the X calls it loads).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/X11Focus.h"

#include "platform/X11Display.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillmarsh
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
// Whether `other` is `window` or one of the windows it lies in, up to the root (display locked).
[[nodiscard]] bool isOrHolds (::Display* display, ::Window other, ::Window window)
{
    auto& x = *juce::X11Symbols::getInstance();
    const auto root = x.xDefaultRootWindow (display);
    // Compares, then asks the server for the parent. The root ends the climb uncompared, so the
    // root passed as `other` gives false, as does a null window.
    for (auto w = window; w != None && w != root;)
    {
        if (w == other)
            return true;
        ::Window rootReturn = None, parent = None, *children = nullptr;
        unsigned int count = 0;
        if (! x.xQueryTree (display, w, &rootReturn, &parent, &children, &count))
            break;
        // Only the parent is wanted, but Xlib allocates the child list too and leaves freeing it
        // to the caller.
        if (children != nullptr)
            x.xFree (children);
        w = parent;
    }
    return false;
}
} // namespace

bool keyboardFocusIsNowhereElseThanAround (void* nativeWindow)
{
    auto* display = frameworkDisplay();
    if (display == nullptr)
        return false;

    auto& x = *juce::X11Symbols::getInstance();
    // Held until return, as isOrHolds needs the display locked.
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    ::Window focused = None;
    int revert = 0;
    x.xGetInputFocus (display, &focused, &revert);
    const auto root = x.xDefaultRootWindow (display);
    if (focused == None || focused == PointerRoot || focused == root)
        return true;
    if (isOrHolds (display, focused, (::Window) (juce::pointer_sized_uint) nativeWindow))
        return true;

    // The window manager names its own window on the root.
    const auto check = x.xInternAtom (display, "_NET_SUPPORTING_WM_CHECK", True);
    // With only-if-exists set, None means the server does not know this atom, so no window can
    // carry the property.
    if (check == None)
        return false;
    ::Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // Asks for one item of window type; another type or a missing property leaves items at 0. Xlib
    // hands format 32 items over as longs, so the cast to ::Window fits on 64-bit systems too.
    const bool named = x.xGetWindowProperty (display, root, check, 0, 1, False, XA_WINDOW, &type, &format, &items, &after, &data) == Success
                       && data != nullptr && items == 1 && format == 32;
    const auto managerWindow = named ? *reinterpret_cast<::Window*> (data) : (::Window) None;
    // Freed only after the id is copied out, and also when the checks above failed.
    if (data != nullptr)
        x.xFree (data);
    return managerWindow != None && focused == managerWindow;
}

bool windowIsOrHolds (unsigned long other, void* nativeWindow)
{
    auto* display = frameworkDisplay();
    // 0 is what keyboardFocusWindow gives for no focus, so its result can be passed on unchecked.
    if (display == nullptr || other == 0)
        return false;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    return isOrHolds (display, (::Window) other, (::Window) (juce::pointer_sized_uint) nativeWindow);
}

unsigned long keyboardFocusWindow()
{
    auto* display = frameworkDisplay();
    if (display == nullptr)
        return 0;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    ::Window focused = None;
    int revert = 0;
    juce::X11Symbols::getInstance()->xGetInputFocus (display, &focused, &revert);
    // None is already 0, so both no-focus cases give 0; the root's own id passes through.
    return focused == PointerRoot ? 0ul : (unsigned long) focused;
}
#else
// The same answers as on Linux without a display.
bool keyboardFocusIsNowhereElseThanAround (void*) { return false; }
bool windowIsOrHolds (unsigned long, void*) { return false; }
unsigned long keyboardFocusWindow() { return 0; }
#endif
} // namespace quillmarsh
