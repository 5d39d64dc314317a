#pragma once

#include <atomic>

namespace quillmarsh::test
{
// Counts heap operations (malloc, free and friends, new and delete) made by threads that
// have switched counting on. The program replaces the allocator for this.
struct AllocationCounter
{
    // Switches counting on for the calling thread until the object goes away.
    struct ScopedCounting
    {
        ScopedCounting();
        ~ScopedCounting();
    };

    [[nodiscard]] static long operations() noexcept;
    static void reset() noexcept;
};
} // namespace quillmarsh::test
