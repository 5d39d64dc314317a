/*
 * Takes queued log lines out of the lock-free ring and writes them to the logger or standard
 * error. On the message thread write first flushes the queue and then puts its line straight out;
 * elsewhere it posts the line, which waits until flush drains the ring through take.
 */
#include "engine/AudioThreadLog.h"

#include <juce_events/juce_events.h>

#include <cstdio>

namespace quillmarsh
{
void writeLineToStandardError (const juce::String& text)
{
    std::fputs (text.toRawUTF8(), stderr);
    std::fputc ('\n', stderr);
    std::fflush (stderr);
}

namespace
{
void writeOut (AudioThreadLog::Sink sink, const juce::String& text)
{
    if (sink == AudioThreadLog::Sink::standardError)
        writeLineToStandardError (text);
    else
        juce::Logger::writeToLog (text);
}
} // namespace

bool AudioThreadLog::take (Line& out) noexcept
{
    auto position = dequeuePosition.load (std::memory_order_relaxed);
    for (;;)
    {
        auto& cell = cells[position & mask];
        const auto sequence = cell.sequence.load (std::memory_order_acquire);
        // A filled cell holds position + 1. A lower number means nothing is published there yet, a
        // higher one that another reader took the line first.
        const auto difference = (std::intptr_t) sequence - (std::intptr_t) (position + 1);

        if (difference == 0)
        {
            if (dequeuePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
            {
                out = cell.line;
                // Frees the cell for the next lap: taking position 0 stores 32, the number post
                // expects when it returns to this cell at position 32.
                cell.sequence.store (position + mask + 1, std::memory_order_release);
                return true;
            }
        }
        else if (difference < 0)
        {
            return false;
        }
        else
        {
            position = dequeuePosition.load (std::memory_order_relaxed);
        }
    }
}

int AudioThreadLog::flush()
{
    int written = 0;
    Line line;
    while (take (line))
    {
        writeOut (line.sink, juce::String::fromUTF8 (line.buffer.data(), line.length));
        ++written;
    }
    return written;
}

void AudioThreadLog::write (const Line& line)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        flush(); // keep the order of lines queued earlier
        writeOut (line.sink, juce::String::fromUTF8 (line.buffer.data(), line.length));
    }
    else
    {
        post (line);
    }
}
} // namespace quillmarsh
