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

// Pumps until the condition holds or the time is up; returns whether it held. A wait for what
// must happen keeps the default, which only ends a hung run: a sanitized build on two busy cores
// shows a box or answers a click seconds later than a quiet machine, and a fixed few seconds
// failed such runs. A wait that is meant to end unmet, or that retries, names its own limit.
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 60000, int stepMs = 5)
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
