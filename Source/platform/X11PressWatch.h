#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace quillmarsh
{
// Every pointer press the person makes on the display, whichever window gets it, as the X server
// reports it to a client that asks (XInput2's raw events), on a connection of its own. A window
// manager holds a click back while it handles it: the press is known here at once, while the
// keys typed behind it reach this program first. The window manager's active window is followed
// on the same connection. While one of these lives the watching goes on (message thread only).
class X11PressWatch
{
public:
    X11PressWatch();
    ~X11PressWatch();

    class Listener
    {
    public:
        virtual ~Listener() = default;
        // A pointer press anywhere on the display, with the server's stamp.
        virtual void pointerPressed (std::uint32_t stamp) = 0;
        // The window manager named another window as the active one.
        virtual void activeWindowChanged() {}
    };
    static void addListener (Listener* listener);
    static void removeListener (Listener* listener);

    // Whether a press stamped after `after` and no later than `upTo` was made that has not reached
    // this program's windows yet: held back by the window manager, or taken by another program.
    [[nodiscard]] static bool pressNotHereBetween (std::uint32_t after, std::uint32_t upTo);

    // The stamp of the latest press made so far, if one was seen.
    [[nodiscard]] static std::optional<std::uint32_t> latestPress();

    // The window the window manager names as active; none without a window manager that names one.
    [[nodiscard]] static std::optional<unsigned long> activeWindow();

private:
    bool counted = false;

    JUCE_DECLARE_NON_COPYABLE (X11PressWatch)
};
} // namespace quillmarsh
