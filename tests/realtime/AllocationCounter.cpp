/*
 * Replaces the C allocation functions and the C++ new and delete operators for the whole program,
 * so that a test can count the heap operations made by chosen code. Each replacement calls note()
 * and then passes the request to glibc's own allocator. A per-thread flag, raised while a
 * ScopedCounting object lives, decides whether note() adds to the one total that all threads
 * share.
 */
#include "realtime/AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <cstddef>
#include <new>

// glibc's internal entry points. Calling malloc from the replacements below would recurse without
// end.
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);
}

namespace
{
thread_local bool countingOnThisThread = false;
// Set QUILLMARSH_TRAP_ON_ALLOCATION to stop in the debugger at the first counted operation.
bool trapOnCount = getenv ("QUILLMARSH_TRAP_ON_ALLOCATION") != nullptr;
std::atomic<long> counted { 0 };

// Runs inside every allocation, so it must not allocate itself.
inline void note() noexcept
{
    if (countingOnThisThread)
    {
        counted.fetch_add (1, std::memory_order_relaxed);
        if (trapOnCount) __builtin_trap();
    }
}
} // namespace

namespace quillmarsh::test
{
// The flag is not a depth count: the end of an inner scope also stops counting for the outer one.
AllocationCounter::ScopedCounting::ScopedCounting() { countingOnThisThread = true; }
AllocationCounter::ScopedCounting::~ScopedCounting() { countingOnThisThread = false; }
long AllocationCounter::operations() noexcept { return counted.load(); }
void AllocationCounter::reset() noexcept { counted.store (0); }
} // namespace quillmarsh::test

extern "C"
{
void* malloc (size_t size) { note(); return __libc_malloc (size); }
void* calloc (size_t count, size_t size) { note(); return __libc_calloc (count, size); }
void* realloc (void* p, size_t size) { note(); return __libc_realloc (p, size); }
// Freeing null releases nothing and isn't counted.
void free (void* p) { if (p != nullptr) note(); __libc_free (p); }
void* memalign (size_t alignment, size_t size) { note(); return __libc_memalign (alignment, size); }
void* aligned_alloc (size_t alignment, size_t size) { note(); return __libc_memalign (alignment, size); }

int posix_memalign (void** out, size_t alignment, size_t size)
{
    note();
    void* p = __libc_memalign (alignment, size);
    // The error is returned rather than put in errno, and *out is left untouched on failure.
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}
}

void* operator new (size_t size)
{
    // new must return a non-null pointer even for size 0, so one byte is requested. Going through
    // the malloc above counts the operation once.
    if (void* p = malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (size_t size) { return operator new (size); }
void* operator new (size_t size, const std::nothrow_t&) noexcept { return malloc (size == 0 ? 1 : size); }
void* operator new[] (size_t size, const std::nothrow_t&) noexcept { return malloc (size == 0 ? 1 : size); }
void* operator new (size_t size, std::align_val_t a)
{
    if (void* p = memalign ((size_t) a, size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (size_t size, std::align_val_t a) { return operator new (size, a); }
// Every form of delete ends in free, which also accepts blocks from memalign, so size and
// alignment can be ignored.
void operator delete (void* p) noexcept { free (p); }
void operator delete[] (void* p) noexcept { free (p); }
void operator delete (void* p, size_t) noexcept { free (p); }
void operator delete[] (void* p, size_t) noexcept { free (p); }
void operator delete (void* p, std::align_val_t) noexcept { free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { free (p); }
void operator delete (void* p, size_t, std::align_val_t) noexcept { free (p); }
void operator delete[] (void* p, size_t, std::align_val_t) noexcept { free (p); }
