/*
 * Lays all rings out in one buffer and zeroes them.
 */
#include "DelayRows.h"

#include <algorithm>

void DelayRows::prepare (const std::uint32_t* longestAgo, int numRows)
{
    constexpr std::uint32_t cacheLine = 16;   // floats
    std::uint32_t total = 0;

    for (int k = 0; k < maxRows; ++k)
    {
        std::uint32_t size = 1;
        // A longestAgo of 4 needs size 8: with 4 slots, reading 4 back would hit the current write
        // slot.
        while (k < numRows && size <= longestAgo[k])
            size *= 2;

        offsets[k] = total;
        masks[k] = size - 1;
        total += size + cacheLine;
    }

    data.resize (total);
    clear();
}

void DelayRows::clear() noexcept
{
    std::fill (data.begin(), data.end(), 0.0f);
    position = 0;
}
