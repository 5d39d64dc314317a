#include "controls/KeysGoBack.h"

#include "platform/X11Focus.h"
#include "platform/X11PressTimes.h"
#include "platform/X11PressWatch.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace
{
// The window manager, once the closing window goes, hands the keys to the window it names active
// next, on a busy machine much later: that is the host's window around the editor, or none,
// where the keys would reach no program. The keys are taken back from there until the manager
// has named its next active window, and never once the person presses anywhere, whichever
// window gets the press. Everything here is told by events; one for the program (message thread only).
class HeldForAMoment : public juce::DeletedAtShutdown,
                       private juce::FocusChangeListener,
                       private quillmarsh::X11PressWatch::Listener
{
public:
    ~HeldForAMoment() override
    {
        end();
        clearSingletonInstance();
    }

    void hold (juce::Component& target, unsigned long closingWindow)
    {
        end();
        // Without a window manager that names its active window nothing hands the keys on later.
        const auto active = quillmarsh::X11PressWatch::activeWindow();
        if (! active)
            return;
        held = &target;
        activeAtClose = *active;
        closing = closingWindow;
        // The press that closed the window, and any before it, are over.
        pressedUpTo = quillmarsh::X11PressWatch::latestPress();
        juce::Desktop::getInstance().addFocusChangeListener (this);
        quillmarsh::X11PressWatch::addListener (this);
    }

    // Another window of this program shows: the keys are its own now, not the held target's.
    static void endAny()
    {
        if (auto* instance = getInstanceWithoutCreating())
            instance->end();
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (HeldForAMoment)

private:
    void end()
    {
        held = nullptr;
        activeAtClose = closing = 0;
        handedToHost = false;
        juce::Desktop::getInstance().removeFocusChangeListener (this);
        quillmarsh::X11PressWatch::removeListener (this);
    }

    void pointerPressed (std::uint32_t stamp) override
    {
        // The person's own next act: the keys go where it sends them.
        if (! pressedUpTo || (stamp != *pressedUpTo && quillmarsh::X11PressTimes::notBefore (stamp, *pressedUpTo)))
            end();
    }

    void activeWindowChanged() override { look(); }

    void globalFocusChanged (juce::Component*) override { look(); }

    void look()
    {
        auto* target = held.getComponent();
        auto* peer = target != nullptr && target->isShowing() ? target->getPeer() : nullptr;
        if (peer == nullptr)
        {
            end();
            return;
        }
        // Still on the closing window: the manager has not handed them on yet.
        if (closing != 0 && quillmarsh::keyboardFocusWindow() == closing)
            return;
        if (! quillmarsh::keyboardFocusIsNowhereElseThanAround (peer->getNativeHandle()))
        {
            end();
            return;
        }
        const bool takenBack = ! quillmarsh::windowIsOrHolds (quillmarsh::keyboardFocusWindow(), peer->getNativeHandle())
                               || ! peer->isFocused() || ! target->hasKeyboardFocus (true);
        if (takenBack)
        {
            // The framework may still name the target as focused, having seen the window get the
            // keys only after they had left again: its own grab would then do nothing.
            peer->grabFocus();
            target->grabKeyboardFocus();
        }
        // Once the manager has named the window it hands the keys to, it hands them on no more.
        const auto active = quillmarsh::X11PressWatch::activeWindow();
        if (active && (*active == 0 || *active == activeAtClose || *active == closing))
            return;
        // Named the host's window around the editor: the host answers the hand-over by taking the
        // keys into that window a moment later, which is taken back once more.
        const auto own = (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle();
        if (active && *active != own && quillmarsh::windowIsOrHolds (*active, peer->getNativeHandle()) && ! (handedToHost && takenBack))
        {
            handedToHost = true;
            return;
        }
        end();
    }

    juce::Component::SafePointer<juce::Component> held;
    unsigned long activeAtClose = 0, closing = 0;
    bool handedToHost = false;
    std::optional<std::uint32_t> pressedUpTo;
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
    auto* closingPeer = window != nullptr ? window->getPeer() : nullptr;
    HeldForAMoment::getInstance()->hold (*target, closingPeer != nullptr ? (unsigned long) (juce::pointer_sized_uint) closingPeer->getNativeHandle() : 0ul);
}
