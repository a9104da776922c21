#pragma once

#include <cstdint>
#include <vector>

// Up to sixteen delay lines side by side, each a power-of-two ring, all written once per sample
// at one shared position. Each row starts a cache line after the end of the one before it:
// rows of equal power-of-two length would otherwise put all write heads into the same L1 sets.
class DelayRows
{
public:
    static constexpr int maxRows = 16;

    // Row k keeps at least longestAgo[k] past samples. Clears everything; allocates only when
    // the rows need more room than they had.
    void prepare (const std::uint32_t* longestAgo, int numRows);
    void clear() noexcept;

    // The value written `ago` samples before the current one (ago >= 1, up to what the row keeps).
    float read (int row, std::uint32_t ago) const noexcept
    {
        return data[offsets[row] + ((position + ago) & masks[row])];
    }

    void write (int row, float x) noexcept { data[offsets[row] + (position & masks[row])] = x; }

    // Moves every row on by one sample, after this sample's reads and writes.
    void advance() noexcept { --position; }

private:
    std::vector<float> data;
    std::uint32_t offsets[maxRows] = {};
    std::uint32_t masks[maxRows] = {};
    std::uint32_t position = 0;
};
