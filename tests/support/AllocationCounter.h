#pragma once

#include <cstddef>

// Counts heap allocations made on the current thread while a ScopedAllocationCounter is alive:
// operator new always, and malloc, calloc and realloc too where countsMalloc() says so (not under
// AddressSanitizer, which owns malloc). The replacements live in AllocationCounter.cpp and are
// linked into every test binary.
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    std::size_t count() const;

    static bool countsMalloc() noexcept;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

private:
    std::size_t startCount;
    bool wasArmed;
};
