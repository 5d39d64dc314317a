#pragma once

#include <juce_events/juce_events.h>

namespace quillmarsh::test
{
// Test processes that share one display take turns while they hold the pointer or show an
// editor where the pointer acts: one lock object per process, re-entrant within it.
class DisplayTurn
{
public:
    DisplayTurn() { lock().enter(); }
    ~DisplayTurn() { lock().exit(); }

private:
    static juce::InterProcessLock& lock()
    {
        // One turn per display: test runs on other displays do not wait for each other.
        static juce::InterProcessLock shared {
            "QuillmarshDisplayTurn" + juce::SystemStats::getEnvironmentVariable ("DISPLAY", "none").retainCharacters ("0123456789")
        };
        return shared;
    }

    JUCE_DECLARE_NON_COPYABLE (DisplayTurn)
};
} // namespace quillmarsh::test
