/*
 * Takes JUCE's current-logger slot so that a test can count the messages written there, repeats
 * included, by whole line or by prefix.
 */
#pragma once

#include <juce_core/juce_core.h>

namespace quillmarsh::test
{
// Collects the framework's log lines while it lives, then restores the previous logger.
class RecordingLogger : public juce::Logger
{
public:
    RecordingLogger() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    // Nested recorders must end in reverse order, or one already destroyed is put back.
    ~RecordingLogger() override { juce::Logger::setCurrentLogger (previous); }

    void logMessage (const juce::String& message) override { lines.add (message); }

    // With "ab" and "abc" logged, count ("ab") gives 1 and countStartingWith ("ab") gives 2.
    [[nodiscard]] int count (const juce::String& line) const
    {
        int n = 0;
        for (const auto& l : lines)
            n += l == line ? 1 : 0;
        return n;
    }

    [[nodiscard]] int countStartingWith (const juce::String& prefix) const
    {
        int n = 0;
        for (const auto& l : lines)
            n += l.startsWith (prefix) ? 1 : 0;
        return n;
    }

    juce::StringArray lines;

private:
    // Not owned; null when no logger was set before.
    juce::Logger* previous;
};
} // namespace quillmarsh::test
