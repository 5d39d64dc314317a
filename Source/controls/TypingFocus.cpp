#include "controls/TypingFocus.h"

TypingFocus::~TypingFocus()
{
    stopTimer();
}

void TypingFocus::request (juce::Component& boxToFocus)
{
    box = &boxToFocus;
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
