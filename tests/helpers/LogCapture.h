#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

namespace quillmarsh::test
{
// Collects the lines written through juce::Logger while it is alive, from any thread,
// instead of letting them reach standard error.
class LogCapture : private juce::Logger
{
public:
    LogCapture() { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (nullptr); }

    [[nodiscard]] juce::StringArray lines() const
    {
        const std::scoped_lock lock (mutex);
        return captured;
    }

    [[nodiscard]] bool contains (const juce::String& line) const { return lines().contains (line); }

    void clear()
    {
        const std::scoped_lock lock (mutex);
        captured.clear();
    }

private:
    void logMessage (const juce::String& message) override
    {
        const std::scoped_lock lock (mutex);
        captured.add (message);
    }

    mutable std::mutex mutex;
    juce::StringArray captured;

    JUCE_DECLARE_NON_COPYABLE (LogCapture)
};
} // namespace quillmarsh::test
