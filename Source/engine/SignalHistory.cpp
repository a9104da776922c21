#include "SignalHistory.h"

#include <algorithm>

void SignalHistory::prepare (std::uint32_t longestAgo, int maxChunk, int stagger)
{
    size = 1;
    while (size < longestAgo + (std::uint32_t) maxChunk)
        size *= 2;

    mask = size - 1;
    constexpr size_t cacheLine = 16;   // floats
    data.resize (2 * (size_t) size + cacheLine * (size_t) stagger);
    ring = data.data() + cacheLine * (size_t) stagger;
    clear();
}

void SignalHistory::clear() noexcept
{
    std::fill (data.begin(), data.end(), 0.0f);
    position = chunkStart = 0;
}

void SignalHistory::write (const float* x, int n) noexcept
{
    const auto slot = position & mask;
    const auto first = std::min ((std::uint32_t) n, size - slot);
    std::copy (x, x + first, ring + slot);
    std::copy (x, x + first, ring + slot + size);
    std::copy (x + first, x + n, ring);
    std::copy (x + first, x + n, ring + size);

    chunkStart = position;
    position += (std::uint32_t) n;
}
