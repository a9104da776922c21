/*
 * Stores a signal in a power-of-two ring whose first slots are mirrored past its end. prepare()
 * has to size the ring before write(), and each write leaves chunkStart at the chunk just stored,
 * from which window() counts back.
 */
#include "SignalHistory.h"

#include <algorithm>
#include <cstring>

void SignalHistory::prepare (std::uint32_t longestAgo, int maxChunk, int stagger)
{
    // A longestAgo of 1000 with chunks of 512 needs 1512 slots, so size becomes 2048 and mask
    // 2047.
    size = 1;
    while (size < longestAgo + (std::uint32_t) maxChunk)
        size *= 2;

    mask = size - 1;
    tail = (std::uint32_t) maxChunk;
    constexpr size_t cacheLine = 16;   // floats
    used = (size_t) size + tail + cacheLine * (size_t) stagger;

    if (used > capacity)
    {
        data.reset (new float[used]);   // cleared below
        capacity = used;
    }

    ring = data.get() + cacheLine * (size_t) stagger;
    clear();
}

void SignalHistory::clear() noexcept
{
    // memset rather than a loop: preparing clears megabytes, and every fresh instance does.
    if (used > 0)
        std::memset (data.get(), 0, used * sizeof (float));
    position = chunkStart = 0;
}

void SignalHistory::write (const float* x, int n) noexcept
{
    const auto slot = position & mask;
    const auto first = std::min ((std::uint32_t) n, size - slot);
    std::copy (x, x + first, ring + slot);
    std::copy (x + first, x + n, ring);

    // The tail repeats the ring's first slots.
    if (slot < tail)
        std::copy (ring + slot, ring + std::min (slot + first, tail), ring + size + slot);
    // A chunk that wrapped has put its remainder at slot 0, which the tail must mirror too.
    std::copy (x + first, x + n, ring + size);

    chunkStart = position;
    position += (std::uint32_t) n;
}
