#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// The recent past of one signal, written a chunk at a time, from which any number of delay lines
// that all carry that signal read whole chunks at once. The ring's first chunk of slots is
// repeated after its end, so every window a chunk reads is contiguous and its loop vectorises.
class SignalHistory
{
public:
    // Keeps longestAgo samples before each chunk of up to maxChunk. Clears; allocates only when
    // it needs more room than it had. Histories written side by side pass their index as
    // stagger: each then starts a cache line further into its pages, or all their write heads
    // would fall into the same L1 sets.
    void prepare (std::uint32_t longestAgo, int maxChunk, int stagger = 0);
    void clear() noexcept;

    // Appends the next n samples (n up to maxChunk): the chunk that window() then reads.
    void write (const float* x, int n) noexcept;

    // w[i] is the sample written `ago` samples before the chunk's sample i (ago 0: sample i itself).
    const float* window (std::uint32_t ago) const noexcept
    {
        return ring + ((chunkStart - ago) & mask);
    }

    // The same for the chunk not written yet: w[i] is the sample `ago` before its sample i, for
    // i below ago.
    const float* upcoming (std::uint32_t ago) const noexcept
    {
        return ring + ((position - ago) & mask);
    }

private:
    std::unique_ptr<float[]> data;
    std::size_t capacity = 0, used = 0;
    float* ring = nullptr;
    std::uint32_t size = 1, mask = 0, tail = 0, position = 0, chunkStart = 0;
};
