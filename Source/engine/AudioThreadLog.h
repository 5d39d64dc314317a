#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace quillmarsh
{
// Log lines that arise on the audio thread (or any thread but the message thread). The
// writer only formats into fixed storage and queues it in a bounded lock-free queue; the
// message thread writes the lines out later, so neither allocation nor the logger's lock
// ever reaches the audio callback.
class AudioThreadLog
{
public:
    enum class Sink
    {
        logger,        // juce::Logger::writeToLog
        standardError  // straight to stderr, flushed
    };

    static constexpr int maxLineLength = 240;
    static constexpr int capacity = 32;

    // A line under construction, built with operator<< from text, integers and bools.
    class Line
    {
    public:
        Line() noexcept = default;
        explicit Line (Sink s) noexcept : sink (s) {}

        Line& operator<< (const char* text) noexcept
        {
            while (text != nullptr && *text != 0 && length < maxLineLength)
                buffer[(size_t) length++] = *text++;
            return *this;
        }

        Line& operator<< (bool value) noexcept { return *this << (value ? "true" : "false"); }

        template <typename Int, std::enable_if_t<std::is_integral_v<Int> && ! std::is_same_v<Int, bool>, int> = 0>
        Line& operator<< (Int value) noexcept
        {
            char digits[24];
            int count = 0;
            const bool negative = value < 0;
            auto magnitude = negative ? (std::uint64_t) 0 - (std::uint64_t) value : (std::uint64_t) value;

            do
            {
                digits[count++] = (char) ('0' + (int) (magnitude % 10));
                magnitude /= 10;
            } while (magnitude != 0 && count < (int) sizeof (digits));

            if (negative && length < maxLineLength)
                buffer[(size_t) length++] = '-';

            while (count > 0 && length < maxLineLength)
                buffer[(size_t) length++] = digits[--count];

            return *this;
        }

    private:
        friend class AudioThreadLog;
        Sink sink = Sink::logger;
        std::array<char, maxLineLength + 1> buffer {};
        int length = 0;
    };

    AudioThreadLog() noexcept
    {
        for (std::size_t i = 0; i < cells.size(); ++i)
            cells[i].sequence.store (i, std::memory_order_relaxed);
    }

    // Any thread: queues a finished line without allocating or blocking. A full queue
    // drops the line rather than wait.
    bool post (const Line& line) noexcept
    {
        auto position = enqueuePosition.load (std::memory_order_relaxed);
        for (;;)
        {
            auto& cell = cells[position & mask];
            const auto sequence = cell.sequence.load (std::memory_order_acquire);
            const auto difference = (std::intptr_t) sequence - (std::intptr_t) position;

            if (difference == 0)
            {
                if (enqueuePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                {
                    cell.line = line;
                    cell.sequence.store (position + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (difference < 0)
            {
                return false;
            }
            else
            {
                position = enqueuePosition.load (std::memory_order_relaxed);
            }
        }
    }

    // Message thread: writes every queued line to its sink; returns how many were written.
    int flush();

    // Writes the line now when called on the message thread, otherwise queues it.
    void write (const Line& line);

private:
    bool take (Line& out) noexcept;

    struct Cell
    {
        std::atomic<std::size_t> sequence { 0 };
        Line line;
    };

    static constexpr std::size_t mask = (std::size_t) capacity - 1;
    std::array<Cell, (std::size_t) capacity> cells;
    std::atomic<std::size_t> enqueuePosition { 0 };
    std::atomic<std::size_t> dequeuePosition { 0 };

    static_assert ((capacity & (capacity - 1)) == 0, "capacity must be a power of two");
};

// Writes one line straight to standard error and flushes it.
void writeLineToStandardError (const juce::String& text);
} // namespace quillmarsh
