#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace quillmarsh
{
// A queue of float values, oldest first, in storage reserved once on the message thread.
//
// The audio thread appends and drops values without any heap operation; when the storage
// is full, appending drops the oldest value first. Only reserve() and toVector() allocate.
class TraceBuffer
{
public:
    TraceBuffer() = default;

    // Message thread: storage for up to `maximumSize` values; the contents are emptied.
    void reserve (int maximumSize)
    {
        storage = std::make_unique<float[]> ((size_t) std::max (0, maximumSize));
        slots = std::max (0, maximumSize);
        head = 0;
        count = 0;
    }

    // Swaps contents and storage, so storage can be made outside a lock and swapped in under it.
    void swap (TraceBuffer& other) noexcept
    {
        std::swap (storage, other.storage);
        std::swap (slots, other.slots);
        std::swap (head, other.head);
        std::swap (count, other.count);
    }

    [[nodiscard]] int capacity() const noexcept { return slots; }
    [[nodiscard]] int size() const noexcept { return count; }
    [[nodiscard]] bool empty() const noexcept { return count == 0; }

    // The oldest value; 0 when empty.
    [[nodiscard]] float front() const noexcept { return count > 0 ? storage[(size_t) head] : 0.0f; }

    // The i-th value from the oldest.
    [[nodiscard]] float operator[] (int i) const noexcept { return storage[(size_t) slot (i)]; }

    void pushBack (float value) noexcept
    {
        if (slots == 0)
            return;
        if (count == slots)
            popFront();
        storage[(size_t) slot (count)] = value;
        ++count;
    }

    // The same as pushBack for each value in turn, then dropping the oldest until at most
    // `limit` remain: one drop at the front and at most two copies.
    void append (const float* values, int numValues, int limit = INT_MAX) noexcept
    {
        if (numValues <= 0 || slots == 0)
            return;

        const int finalCount = std::min ({ count + numValues, slots, std::max (0, limit) });
        const int fromValues = std::min (numValues, finalCount);
        const int kept = finalCount - fromValues;

        head = slot (count - kept);
        count = kept;

        const float* source = values + (numValues - fromValues);
        const int start = slot (count);
        const int firstPiece = std::min (fromValues, slots - start);
        std::memcpy (storage.get() + start, source, sizeof (float) * (size_t) firstPiece);
        std::memcpy (storage.get(), source + firstPiece, sizeof (float) * (size_t) (fromValues - firstPiece));
        count = finalCount;
    }

    // Calls fn (pointer, length) for the contiguous pieces of the values first .. first + num - 1,
    // oldest first (at most two pieces).
    template <typename Fn>
    void forEachPiece (int first, int num, Fn&& fn) const
    {
        if (num <= 0)
            return;
        const int start = slot (first);
        const int firstPiece = std::min (num, slots - start);
        fn (storage.get() + start, firstPiece);
        if (num > firstPiece)
            fn (storage.get(), num - firstPiece);
    }

    void popFront() noexcept
    {
        if (count == 0)
            return;
        head = head + 1 == slots ? 0 : head + 1;
        --count;
    }

    // Drops the oldest values until at most `maximum` remain.
    void trimTo (int maximum) noexcept
    {
        const int excess = count - std::max (0, maximum);
        if (excess <= 0)
            return;
        head = (head + excess) % slots;
        count -= excess;
    }

    // New values are zeros appended as the newest; surplus values are cut from the newest end.
    void resize (int newSize) noexcept
    {
        newSize = std::clamp (newSize, 0, slots);
        for (int i = count; i < newSize; ++i)
            storage[(size_t) slot (i)] = 0.0f;
        count = newSize;
    }

    void clear() noexcept
    {
        head = 0;
        count = 0;
    }

    // Message thread: replaces the contents (up to the capacity, newest kept).
    void assign (const float* values, int numValues) noexcept
    {
        clear();
        for (int i = std::max (0, numValues - slots); i < numValues; ++i)
            pushBack (values[i]);
    }

    void fill (float value) noexcept
    {
        for (int i = 0; i < count; ++i)
            storage[(size_t) slot (i)] = value;
    }

    // Message thread: the values, oldest first.
    [[nodiscard]] std::vector<float> toVector() const
    {
        std::vector<float> out ((size_t) count);
        for (int i = 0; i < count; ++i)
            out[(size_t) i] = (*this)[i];
        return out;
    }

private:
    [[nodiscard]] int slot (int i) const noexcept
    {
        const int s = head + i;
        return s >= slots ? s - slots : s;
    }

    std::unique_ptr<float[]> storage;
    int slots = 0;
    int head = 0;
    int count = 0;
};
} // namespace quillmarsh
