#pragma once

// Xlib's display connection type, as Xlib itself declares it.
struct _XDisplay;

namespace quillmarsh
{
// The framework's X display connection, when it has one; never opens one (none off X11).
[[nodiscard]] _XDisplay* frameworkDisplay();
} // namespace quillmarsh
