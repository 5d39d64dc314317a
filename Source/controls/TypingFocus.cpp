#include "controls/TypingFocus.h"

TypingFocus* TypingFocus::holder = nullptr;

TypingFocus::~TypingFocus()
{
    stopHolding();
    stopTimer();
    cancelPendingUpdate();
}

void TypingFocus::request (juce::TextEditor& boxToFocus, OpenedBy openedBy)
{
    // The box asked before this one lets go and closes: its keys are this box's now.
    if (holder != nullptr && holder != this)
    {
        auto* before = holder;
        before->release();
        if (before->onTakenOver)
            before->onTakenOver();
    }

    stopHolding();
    box = &boxToFocus;
    holding = true;
    holder = this;
    boxToFocus.addListener (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);
    for (auto* parent = boxToFocus.getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
    {
        parent->addKeyListener (this);
        keyWatched.emplace_back (parent);
    }

    // The person's own double-click or key in this window: the keys come here at once, wherever
    // they were, so none typed next goes to the window that had them before.
    if (openedBy == OpenedBy::person && boxToFocus.isShowing())
        boxToFocus.grabKeyboardFocus();

    if (settle())
        stopTimer();
    else
        startTimer (retryMs);
}

void TypingFocus::release()
{
    stopHolding();
    stopTimer();
    cancelPendingUpdate();
}

void TypingFocus::timerCallback()
{
    if (settle())
        stopTimer();
}

void TypingFocus::globalFocusChanged (juce::Component*)
{
    // Decided later: a box that really lost the keys is told so by a message already queued.
    if (holding)
        triggerAsyncUpdate();
}

void TypingFocus::handleAsyncUpdate()
{
    if (holding && ! settle())
        startTimer (retryMs);
}

void TypingFocus::textEditorFocusLost (juce::TextEditor& lost)
{
    // Told later than it happened: the window may have had the keys back since, or lent them to
    // another window for a while. Only keys taken by another part of this program end the hold.
    if (keysWentElsewhereInThisProgram (lost))
        release();
}

bool TypingFocus::keysWentElsewhereInThisProgram (const juce::Component& lostBox)
{
    if (! lostBox.isShowing())
        return true;
    const auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return focused != nullptr && focused != &lostBox;
}

bool TypingFocus::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // A key the box had and did not use goes on as before (a box's window may act on Return).
    auto* target = box.getComponent();
    if (! holding || target == nullptr || ! target->isShowing() || target->hasKeyboardFocus (false))
        return false;

    // The key reached the window before the box had the keys: it is the box's, and what is
    // typed ahead stays when the box takes the keys later, rather than being selected.
    target->setSelectAllWhenFocused (false);
    target->grabKeyboardFocus();
    return target->keyPressed (key);
}

void TypingFocus::passOnTo (const juce::Component& window)
{
    if (holder == nullptr || ! holder->holding)
        return;
    auto* target = holder->box.getComponent();
    if (target != nullptr && window.isParentOf (target) && target->isShowing() && ! target->hasKeyboardFocus (false))
        target->grabKeyboardFocus();
}

void TypingFocus::stopHolding()
{
    holding = false;
    if (holder == this)
        holder = nullptr;
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    if (auto* target = box.getComponent())
        target->removeListener (this);
    for (auto& watched : keyWatched)
        if (auto* parent = watched.getComponent())
            parent->removeKeyListener (this);
    keyWatched.clear();
}

bool TypingFocus::settle()
{
    auto* target = box.getComponent();
    if (target == nullptr || ! target->isShowing())
        return true;
    if (target->hasKeyboardFocus (false))
        return true;

    // The box's own window is active, or this program is: then the window may be made active.
    auto* peer = target->getPeer();
    if (peer != nullptr && (peer->isFocused() || juce::Process::isForegroundProcess()))
        target->grabKeyboardFocus();
    return target->hasKeyboardFocus (false);
}
