#pragma once

#include <cstddef>

// Counts operator new calls made on the current thread while a ScopedAllocationCounter is alive.
// The replacement operators live in AllocationCounter.cpp and are linked into every test binary.
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    std::size_t count() const;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

private:
    std::size_t startCount;
    bool wasArmed;
};
