#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillmarsh
{
// A window the window manager takes in starts at the screen's corner, one pixel wide, and
// reaches its place and size through a request the manager carries out a little later. On X11
// the framework reads a window's geometry back from the server on some of the events that
// follow, and on the window's first frame it sends the geometry it holds by then as the one
// asked for. When the manager was slow, what was read between the two was the corner, and the
// window went there for good: "Preset Saved" and the name window showed at the screen's top
// left on a busy machine, and the stand-alone app's window there at its smallest size. So each
// window of ours that the manager places draws its first frame as soon as it is shown and
// placed, before any event is read, while the geometry the framework holds is still ours.
inline void drawFirstFrameWhereItWasPlaced (juce::Component& window)
{
    if (auto* peer = window.getPeer(); peer != nullptr && window.isVisible())
        peer->performAnyPendingRepaintsNow();
}

// The same for a window shown by code that is not ours (the stand-alone app's main window):
// its first frame is drawn the moment it is shown.
class FirstFrameWhenShown : private juce::ComponentListener
{
public:
    ~FirstFrameWhenShown() override { watch (nullptr); }

    // Watches this window until it is shown; nullptr, or a window already showing, stops watching.
    void watch (juce::Component* window)
    {
        if (window != nullptr && window->isVisible())
            window = nullptr;
        if (window == watched.getComponent())
            return;
        if (auto* old = watched.getComponent())
            old->removeComponentListener (this);
        watched = window;
        if (window != nullptr)
            window->addComponentListener (this);
    }

private:
    void componentVisibilityChanged (juce::Component& window) override
    {
        if (! window.isVisible())
            return;
        watch (nullptr);
        drawFirstFrameWhereItWasPlaced (window);
    }

    juce::Component::SafePointer<juce::Component> watched;
};
} // namespace quillmarsh
