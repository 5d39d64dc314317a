#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillmarsh::displays
{
// Whether a component is on screen, as juce::Component::isShowing() answers, for displays that
// ask at every frame. Visibility up to the window is cheap to look at; whether the window is
// minimised asks the X server and waits for its answer, so that answer is kept for a quarter of
// a second per window.
class ShowingState
{
public:
    [[nodiscard]] bool check (const juce::Component& component)
    {
        for (auto* c = &component; c != nullptr; c = c->getParentComponent())
            if (! c->isVisible())
                return false;

        auto* peer = component.getPeer();
        if (peer == nullptr)
            return false;

        const auto now = juce::Time::getMillisecondCounter();
        if (peer != lastPeer || now - lastLookMs >= minimisedLookMs)
        {
            minimised = peer->isMinimised();
            lastPeer = peer;
            lastLookMs = now;
        }
        return ! minimised;
    }

private:
    static constexpr juce::uint32 minimisedLookMs = 250;
    const juce::ComponentPeer* lastPeer = nullptr;
    juce::uint32 lastLookMs = 0;
    bool minimised = false;
};
} // namespace quillmarsh::displays
