#include "controls/StrayKeys.h"

#include <deque>

namespace
{
// A few more than a value or a name typed at once; older keys can only be from before the click.
constexpr std::size_t keysKept = 64;

// The keys noted in this program, oldest first (message thread only).
std::deque<StrayKeys::Stamped>& noted()
{
    static std::deque<StrayKeys::Stamped> keys;
    return keys;
}

void note (const juce::KeyPress& key)
{
    if (const auto stamp = quillmarsh::X11PressTimes::ofLastHandled (quillmarsh::X11PressTimes::Press::key))
        StrayKeys::keep (key, *stamp);
}
} // namespace

StrayKeys::StrayKeys (juce::Component& insideToWatch) : inside (insideToWatch)
{
    inside.addComponentListener (this);
    listenAtItsWindow();
}

StrayKeys::~StrayKeys()
{
    inside.removeComponentListener (this);
    if (auto* w = window.getComponent())
        w->removeKeyListener (this);
}

void StrayKeys::componentParentHierarchyChanged (juce::Component&)
{
    listenAtItsWindow();
}

void StrayKeys::listenAtItsWindow()
{
    auto* top = inside.getTopLevelComponent();
    if (top != window.getComponent())
    {
        if (auto* w = window.getComponent())
            w->removeKeyListener (this);
        window = top;
        top->addKeyListener (this);
    }
    if (pressTimes == nullptr && inside.getPeer() != nullptr)
    {
        pressTimes = std::make_unique<quillmarsh::X11PressTimes>();
        pressWatch = std::make_unique<quillmarsh::X11PressWatch>();
    }
}

bool StrayKeys::keysAreInside() const
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return focused != nullptr && (focused == &inside || inside.isParentOf (focused));
}

bool StrayKeys::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // The window's own: keys that went past `inside`, which noted them itself, or that the window
    // took while nothing in it had the keys (the window manager moving the focus for a click).
    if (! keysAreInside())
        note (key);
    return false;
}

void StrayKeys::noteUnused (const juce::KeyPress& key)
{
    // Keys offered while nothing in `inside` had them were noted at the window.
    if (keysAreInside())
        note (key);
}

void StrayKeys::keep (const juce::KeyPress& key, std::uint32_t stamp)
{
    noted().push_back ({ key, stamp });
    if (noted().size() > keysKept)
        noted().pop_front();
}

std::vector<StrayKeys::Stamped> StrayKeys::takePressedSince (std::uint32_t stamp)
{
    std::vector<Stamped> keys;
    for (const auto& k : noted())
        if (quillmarsh::X11PressTimes::notBefore (k.stamp, stamp))
            keys.push_back (k);
    noted().clear();
    return keys;
}
