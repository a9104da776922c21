/*
 * Pins the small arithmetic helpers the reverb is built on to known numbers: delay lengths
 * converted between sample rates, the 16-point mix, and the saturation curve.
 */
#include "engine/ReverbMath.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>

TEST (ScaleToRate, ConvertsFromFortyEightKilohertz)
{
    struct Case { std::uint64_t n; double rate; std::uint64_t expected; };
    // 96 samples at 44.1 kHz come to 88.2 and are expected as 88; a zero or negative rate must
    // leave the length as it is.
    const Case cases[] = {
        { 1009, 48000.0, 1009 }, { 1009, 44100.0, 927 }, { 96, 44100.0, 88 }, { 204, 44100.0, 187 },
        { 5664, 96000.0, 11328 }, { 5664, 0.0, 5664 }, { 5664, -1.0, 5664 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (scaleToRate (c.n, c.rate), c.expected) << c.n << " at " << c.rate;
}

TEST (Hadamard16, IsOrthonormalSylvesterOrderAndItsOwnInverse)
{
    // The remaining elements are zero, so this is a unit impulse. Sixteen outputs of 0.25 keep its
    // energy: 16 * 0.0625 = 1.
    float first[16] = { 1.0f };
    hadamard16 (first);
    for (float x : first)
        EXPECT_EQ (x, 0.25f);

    float second[16] = { 0.0f, 1.0f };
    hadamard16 (second);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (second[i], i % 2 == 0 ? 0.25f : -0.25f) << i;

    // Row 11 of the natural-order matrix: sign (-1)^popcount(i & 11).
    float eleventh[16] = {};
    eleventh[11] = 1.0f;
    hadamard16 (eleventh);
    for (int i = 0; i < 16; ++i)
    {
        // For i = 3 two bits survive the mask, giving +0.25; for i = 1 one does, giving -0.25.
        int bits = i & 11, ones = 0;
        for (; bits != 0; bits >>= 1)
            ones += bits & 1;
        EXPECT_EQ (eleventh[i], ones % 2 == 0 ? 0.25f : -0.25f) << i;
    }

    float v[16], original[16];
    juce::Random random (7);
    for (int i = 0; i < 16; ++i)
        v[i] = original[i] = random.nextFloat() * 2.0f - 1.0f;

    hadamard16 (v);
    hadamard16 (v);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR (v[i], original[i], 1.0e-6f) << i;
}

TEST (SoftClip, FollowsTheCubicAndSaturatesAtThree)
{
    struct Case { float x, expected; };
    // The values follow x(27 + x²) / (27 + 9x²): 28/36 at 1, exactly 1 at 3. Squaring -1e30 would
    // overflow a float, so that case needs the limit applied first.
    const Case cases[] = {
        { 0.0f, 0.0f }, { 0.5f, 0.46581197f }, { 1.0f, 0.7777778f }, { 2.0f, 0.984127f },
        { 3.0f, 1.0f }, { -3.0f, -1.0f }, { 10.0f, 1.0f }, { -1.0e30f, -1.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (softClip (c.x), c.expected) << c.x;
}
