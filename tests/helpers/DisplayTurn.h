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
        static juce::InterProcessLock shared { "QuillmarshDisplayTurn" };
        return shared;
    }

    JUCE_DECLARE_NON_COPYABLE (DisplayTurn)
};
} // namespace quillmarsh::test
