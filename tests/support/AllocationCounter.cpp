/*
 * Replaces the global operator new and delete, and malloc, calloc, realloc and free where
 * TARNOVA_COUNT_MALLOC is 1, so that tests can count heap allocations. The allocating replacements
 * call countOne, which raises a thread-local total while its thread is armed, and then fetch the
 * memory. A ScopedAllocationCounter arms the thread, remembers the total it started from and
 * reports the difference. The total is not reset, which lets counters nest.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

// Under AddressSanitizer the sanitizer owns malloc and its relatives, so only operator new is
// counted there; everywhere else malloc, calloc and realloc are counted too (JUCE's HeapBlock
// and AudioBuffer allocate through them).
#if defined(__SANITIZE_ADDRESS__)
 #define TARNOVA_COUNT_MALLOC 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
  #define TARNOVA_COUNT_MALLOC 0
 #endif
#endif
#if ! defined(TARNOVA_COUNT_MALLOC) && defined(__GLIBC__)
 #define TARNOVA_COUNT_MALLOC 1
#endif
#ifndef TARNOVA_COUNT_MALLOC
 #define TARNOVA_COUNT_MALLOC 0
#endif

#if TARNOVA_COUNT_MALLOC
extern "C"
{
    // glibc's own entry points: the replacements below forward to them.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void __libc_free (void*);
}
#endif

namespace
{
    // Constant-initialised, so reading them never needs the allocator (malloc may be called
    // while a thread is being set up).
    thread_local bool armed = false;
    thread_local std::size_t allocations = 0;

    inline void countOne() noexcept
    {
        if (armed)
            ++allocations;
    }

    // Raw storage for operator new, not counted a second time by the malloc replacement.
    inline void* rawAllocate (std::size_t size) noexcept
    {
       #if TARNOVA_COUNT_MALLOC
        return __libc_malloc (size);
       #else
        return std::malloc (size);
       #endif
    }

    void* allocate (std::size_t size)
    {
        // Counted before the attempt, so a request that ends in bad_alloc is in the total too.
        countOne();

        // malloc (0) may return null, which would look like a failure here; asking for one byte
        // keeps null as the sign of exhausted memory.
        if (auto* p = rawAllocate (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment)
    {
        countOne();

        auto align = static_cast<std::size_t> (alignment);
        // aligned_alloc wants a size that is a multiple of the alignment: 20 bytes at alignment 32
        // become (20 + 31) / 32 * 32 = 32. A size of 0 rounds to 0 and is raised to one full
        // alignment below.
        auto rounded = (size + align - 1) / align * align;

        if (auto* p = std::aligned_alloc (align, rounded == 0 ? align : rounded))
            return p;

        throw std::bad_alloc();
    }
}

ScopedAllocationCounter::ScopedAllocationCounter()
    : startCount (allocations), wasArmed (armed)
{
    // The earlier state was saved first, so an inner counter's destructor leaves an outer one
    // still armed. What the inner one counted is part of the outer one's count as well.
    armed = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    armed = wasArmed;
}

std::size_t ScopedAllocationCounter::count() const
{
    // Reads the calling thread's total, so call it on the thread that created the counter.
    return allocations - startCount;
}

bool ScopedAllocationCounter::countsMalloc() noexcept
{
    return TARNOVA_COUNT_MALLOC != 0;
}

#if TARNOVA_COUNT_MALLOC
extern "C"
{
    void* malloc (std::size_t size)
    {
        countOne();
        // Calling malloc by its own name here would recurse without end.
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        countOne();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        countOne();
        return __libc_realloc (p, size);
    }

    void free (void* p)
    {
        __libc_free (p);
    }
}
#endif

void* operator new (std::size_t size)                                   { return allocate (size); }
void* operator new[] (std::size_t size)                                 { return allocate (size); }
// The nothrow forms share the counting path and turn its bad_alloc into the null their callers
// expect.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept   { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new (std::size_t size, std::align_val_t a)               { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a)             { return allocateAligned (size, a); }

// Plain and aligned storage both come from the malloc family, so one free serves every form of
// delete.
void operator delete (void* p) noexcept                                 { std::free (p); }
void operator delete[] (void* p) noexcept                               { std::free (p); }
void operator delete (void* p, std::size_t) noexcept                    { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept                  { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept               { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept             { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept  { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
