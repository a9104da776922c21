#include "engine/SignalHistory.h"

#include <gtest/gtest.h>

#include <vector>

// A ramp makes every value tell when it was written: window(ago)[i] must be the sample written
// ago samples before the chunk's sample i, across the ring's wrap, for chunks of any length.
TEST (SignalHistory, WindowsReachBackExactlyAgoSamples)
{
    struct Case { std::uint32_t longestAgo; int maxChunk; int stagger; std::vector<int> chunks; };
    const Case cases[] = {
        { 4, 1, 0, { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
        { 100, 64, 3, { 64, 1, 63, 64, 64, 17, 64, 64, 64, 2 } },
        { 719, 64, 15, { 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64 } },
    };

    for (const auto& c : cases)
    {
        SignalHistory history;
        history.prepare (c.longestAgo, c.maxChunk, c.stagger);
        int written = 0;

        for (int n : c.chunks)
        {
            std::vector<float> ramp;
            for (int i = 0; i < n; ++i)
                ramp.push_back ((float) (written + i + 1));

            // Before the write, upcoming() sees only what lies before the chunk.
            for (std::uint32_t ago = (std::uint32_t) n; ago <= c.longestAgo; ++ago)
                for (int i = 0; i < n; ++i)
                {
                    const int source = written + i - (int) ago;
                    ASSERT_EQ (history.upcoming (ago)[i], source >= 0 ? (float) (source + 1) : 0.0f)
                        << "upcoming, ago " << ago << ", sample " << written + i;
                }

            history.write (ramp.data(), n);

            for (std::uint32_t ago = 0; ago <= c.longestAgo; ++ago)
                for (int i = 0; i < n; ++i)
                {
                    const int source = written + i - (int) ago;
                    ASSERT_EQ (history.window (ago)[i], source >= 0 ? (float) (source + 1) : 0.0f)
                        << "ago " << ago << ", sample " << written + i;
                }

            written += n;
        }

        history.clear();
        EXPECT_EQ (history.upcoming (1)[0], 0.0f);
        EXPECT_EQ (history.upcoming (c.longestAgo)[0], 0.0f);
    }
}
