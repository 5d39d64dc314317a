#include "controls/TypingFocus.h"

TypingFocus* TypingFocus::holder = nullptr;

TypingFocus::~TypingFocus()
{
    stopHolding();
    stopTimer();
    cancelPendingUpdate();
}

void TypingFocus::request (juce::TextEditor& boxToFocus)
{
    stopHolding();
    box = &boxToFocus;
    holding = true;
    holder = this;
    boxToFocus.addListener (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);

    if (settle())
        stopTimer();
    else
        startTimer (retryMs);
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

void TypingFocus::textEditorFocusLost (juce::TextEditor&)
{
    stopHolding();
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
