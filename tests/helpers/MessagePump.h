#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace quillmarsh::test
{
// Runs the message loop for a while, so timers and posted calls of the code under test run.
inline void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Pumps until the condition holds or the time is up; returns whether it held.
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 5000, int stepMs = 5)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return condition();
        pumpMessages (stepMs);
    }
    return true;
}
} // namespace quillmarsh::test
