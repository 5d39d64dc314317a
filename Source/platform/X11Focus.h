#pragma once

namespace quillmarsh
{
// Whether the X keyboard focus is with no program but the one of the window given: on no window,
// on the root, on a window of the window manager's own (where it puts the focus when it falls
// back to none), or on a window that holds the given one (a host's window around its plug-in's).
[[nodiscard]] bool keyboardFocusIsNowhereElseThanAround (void* nativeWindow);

// Whether the X window `other` is the given window or holds it (a host's window around its plug-in's).
[[nodiscard]] bool windowIsOrHolds (unsigned long other, void* nativeWindow);

// The X window with the keyboard focus (0 for none or the pointer's root).
[[nodiscard]] unsigned long keyboardFocusWindow();
} // namespace quillmarsh
