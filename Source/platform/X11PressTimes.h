#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace quillmarsh
{
// The X server stamps every key and pointer press with its own clock as the person gives it;
// the framework passes neither stamp on. A window manager holds a click on a window until it
// has dealt with it and lets keys through meanwhile, so keys typed just after a double-click
// reach this program before the click does: only the stamps still tell their order. While one
// of these lives, each press read from the framework's display connection is noted with its
// stamp (the first made once the framework has a display begins it, the last one ends it).
class X11PressTimes
{
public:
    X11PressTimes();
    ~X11PressTimes();

    enum class Press
    {
        key,
        button
    };

    // The stamp of the last press of that kind the framework took from its queue: during a key
    // or mouse callback, the press being handled (a double-click's callback comes with its second
    // release, after its second press). None without a display, or when it was not noted.
    [[nodiscard]] static std::optional<std::uint32_t> ofLastHandled (Press press);

    // Whether a pointer press with this stamp was read from the framework's display connection:
    // it came to a window of this program, in its turn among the keys.
    [[nodiscard]] static bool wasRead (std::uint32_t stamp);

    // Whether the press stamped `later` came no earlier than the one stamped `earlier`: the
    // server's clock wraps every 49 days.
    [[nodiscard]] static constexpr bool notBefore (std::uint32_t later, std::uint32_t earlier) noexcept
    {
        return static_cast<std::int32_t> (later - earlier) >= 0;
    }

private:
    // Whether this one counts among those keeping the noting on (it found a display).
    bool installed = false;

    JUCE_DECLARE_NON_COPYABLE (X11PressTimes)
};
} // namespace quillmarsh
