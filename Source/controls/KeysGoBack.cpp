#include "controls/KeysGoBack.h"

#include "platform/X11Focus.h"

#include <algorithm>
#include <vector>

namespace
{
// A window manager that saw the keys leave the closing window may hand them later, on a busy
// machine much later, and more than once, to no program or to the host's window around the
// editor: for a while they are taken back each time, until they go to another window (the
// person's click elsewhere). One for the program (message thread only).
class HeldForAMoment : private juce::Timer, public juce::DeletedAtShutdown
{
public:
    ~HeldForAMoment() override { clearSingletonInstance(); }

    void hold (juce::Component& target)
    {
        held = &target;
        heldSince = juce::Time::getMillisecondCounter();
        startTimer (lookEveryMs);
    }

    // Another window of this program shows: the keys are its own now, not the held target's.
    static void endAny()
    {
        if (auto* instance = getInstanceWithoutCreating())
        {
            instance->stopTimer();
            instance->held = nullptr;
        }
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (HeldForAMoment)

private:
    void timerCallback() override
    {
        auto* target = held.getComponent();
        auto* peer = target != nullptr && target->isShowing() ? target->getPeer() : nullptr;
        const bool wentToAProgram = peer != nullptr && ! peer->isFocused()
                                    && ! quillmarsh::keyboardFocusIsNowhereElseThanAround (peer->getNativeHandle());
        if (peer == nullptr || wentToAProgram || juce::Time::getMillisecondCounter() - heldSince > holdMs)
        {
            stopTimer();
            held = nullptr;
            return;
        }
        if (! peer->isFocused())
        {
            // The framework may still name the target as focused, having seen the window get the
            // keys only after they had left again: its own grab would then do nothing.
            peer->grabFocus();
            target->grabKeyboardFocus();
        }
    }

    static constexpr int lookEveryMs = 20;
    // Longer than a busy window manager takes to fall back; a click elsewhere ends it sooner.
    static constexpr juce::uint32 holdMs = 3000;
    juce::Component::SafePointer<juce::Component> held;
    juce::uint32 heldSince = 0;
};

JUCE_IMPLEMENT_SINGLETON (HeldForAMoment)

// Every window followed now (message thread only).
std::vector<KeysGoBack*>& followed()
{
    static std::vector<KeysGoBack*> all;
    return all;
}

// Counts the shows of followed windows, so that one opened over another can be told (message thread only).
std::uint64_t& lastShown()
{
    static std::uint64_t count = 0;
    return count;
}

[[nodiscard]] bool holds (const juce::Component& window, const juce::Component* c)
{
    return c != nullptr && (c == &window || window.isParentOf (c));
}
} // namespace

KeysGoBack::KeysGoBack (juce::Component& windowToFollow) : window (&windowToFollow)
{
    followed().push_back (this);
    windowToFollow.addComponentListener (this);
    // Noted before it shows too: a window may take the keys as it shows, before it says it shows.
    noteWhereTheKeysAre();
    if (windowToFollow.isVisible())
    {
        shownOrder = ++lastShown();
        HeldForAMoment::endAny();
    }
}

KeysGoBack::~KeysGoBack()
{
    // The window may go right after: while it still shows, it is closing now.
    if (auto* w = window.getComponent())
    {
        if (w->isVisible())
            giveThemBack();
        w->removeComponentListener (this);
    }
    auto& all = followed();
    all.erase (std::remove (all.begin(), all.end(), this), all.end());
}

void KeysGoBack::windowClosing()
{
    giveThemBack();
}

void KeysGoBack::forget()
{
    hadThem = nullptr;
}

void KeysGoBack::componentVisibilityChanged (juce::Component& w)
{
    if (w.isVisible())
    {
        noteWhereTheKeysAre();
        shownOrder = ++lastShown();
        // A box shown right after another closed (the answer to a save after its name window) is
        // given the keys by the window manager a moment later: none are taken back from it.
        HeldForAMoment::endAny();
    }
    else
    {
        giveThemBack();
    }
}

void KeysGoBack::componentBeingDeleted (juce::Component& w)
{
    if (w.isVisible())
        giveThemBack();
    w.removeComponentListener (this);
    window = nullptr;
}

void KeysGoBack::noteWhereTheKeysAre()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (auto* w = window.getComponent(); w == nullptr || holds (*w, focused))
        return;

    // Opened from another window of this program that gives the keys back when it goes: they go
    // back where that one would give them, as it may be gone first.
    for (auto* other : followed())
        if (auto* otherWindow = other->window.getComponent(); other != this && otherWindow != nullptr && holds (*otherWindow, focused))
        {
            hadThem = other->hadThem;
            return;
        }

    // As the framework names it: the window manager may have lent the X focus elsewhere for a moment.
    hadThem = focused;
}

bool KeysGoBack::windowHasTheKeys() const
{
    auto* w = window.getComponent();
    if (w == nullptr)
        return false;
    // Hiding a window takes the framework's focus from it first; its X window still has the keys.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        return holds (*w, focused);
    auto* peer = w->getPeer();
    return peer != nullptr && peer->isFocused();
}

void KeysGoBack::giveThemBack()
{
    auto* target = hadThem.getComponent();
    hadThem = nullptr;
    // Only keys the person had in this window: another window may have taken them meanwhile.
    if (target == nullptr || ! target->isShowing() || ! windowHasTheKeys())
        return;
    // A window of this program opened over this one (the answer to a save, over its name window)
    // is where the keys go now; it gives them back in turn when it closes.
    for (auto* other : followed())
        if (auto* otherWindow = other->window.getComponent();
            other != this && otherWindow != nullptr && otherWindow->isShowing() && other->shownOrder > shownOrder)
            return;
    target->grabKeyboardFocus();
    HeldForAMoment::getInstance()->hold (*target);
}
