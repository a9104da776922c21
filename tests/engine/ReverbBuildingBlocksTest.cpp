#include "engine/DiffusionBank.h"
#include "engine/EarlyReflectionTap.h"
#include "engine/FdnLine.h"
#include "engine/ReverbMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    const juce::dsp::ProcessSpec spec48 { 48000.0, 512, 2 };
}

TEST (ScaleToRate, ConvertsFromFortyEightKilohertz)
{
    struct Case { std::uint64_t n; double rate; std::uint64_t expected; };
    const Case cases[] = {
        { 1009, 48000.0, 1009 }, { 1009, 44100.0, 927 }, { 96, 44100.0, 88 }, { 204, 44100.0, 187 },
        { 5664, 96000.0, 11328 }, { 5664, 0.0, 5664 }, { 5664, -1.0, 5664 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (scaleToRate (c.n, c.rate), c.expected) << c.n << " at " << c.rate;
}

TEST (Hadamard16, IsOrthonormalSylvesterOrderAndItsOwnInverse)
{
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
    const Case cases[] = {
        { 0.0f, 0.0f }, { 0.5f, 0.46581197f }, { 1.0f, 0.7777778f }, { 2.0f, 0.984127f },
        { 3.0f, 1.0f }, { -3.0f, -1.0f }, { 10.0f, 1.0f }, { -1.0e30f, -1.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (softClip (c.x), c.expected) << c.x;
}

// A ramp makes every read tell how far back it reached.
TEST (FdnLine, ModulationCanOnlyShortenTheLine)
{
    struct Case { float modulation, samplesBack; };
    const Case cases[] = { { 1.0f, 1005.0f }, { 0.5f, 1005.0f }, { 0.0f, 1005.0f }, { -1.0f, 937.8f } };

    for (const auto& c : cases)
    {
        FdnLine line;
        line.prepareLine (spec48, 1005);
        line.modulation = c.modulation;

        float y = 0.0f;
        for (int n = 0; n <= 3000; ++n)
        {
            y = line.readLine (67.2f);
            line.writeLine ((float) n);
        }

        EXPECT_NEAR (y, 3000.0f - c.samplesBack, 0.02f) << "modulation " << c.modulation;
    }
}

TEST (FdnLine, NonFiniteValuesReadAsSilence)
{
    const float poison[] = { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN() };

    for (float bad : poison)
    {
        FdnLine line;
        line.prepareLine (spec48, 100);

        for (int n = 0; n < 400; ++n)
        {
            const float y = line.readLine (5.0f);
            ASSERT_EQ (y, 0.0f) << "pass " << n << " after writing " << bad;
            line.writeLine (n == 0 ? bad : 0.0f);
        }
    }
}

TEST (DiffusionBank, LinesDelayByTheirLengthAndResetClearsThem)
{
    DiffusionBank bank;
    for (auto& line : bank.lines)
    {
        line.setMaximumDelayInSamples (88);
        line.prepare (spec48);
        line.setDelay (88.0f);
    }

    for (int round = 0; round < 2; ++round)
    {
        bank.reset();
        for (int pass = 0; pass < 200; ++pass)
        {
            const float in[16] = { (float) (pass + 1) };
            bank.diffuse (in);
            const float expected = pass < 88 ? 0.0f : 0.25f * (float) (pass - 88 + 1);

            for (float out : bank.outputs)
                ASSERT_EQ (out, expected) << "round " << round << ", pass " << pass;
        }
    }
}

TEST (EarlyReflectionTap, AddsTheWeightedInterpolatedPast)
{
    EarlyReflectionTap tap;
    for (auto* line : { &tap.left, &tap.right })
    {
        line->setMaximumDelayInSamples (719);
        line->prepare (spec48);
    }
    tap.left.setDelay (14.4f);
    tap.right.setDelay (24.0f);
    tap.gainL = 0.3f;
    tap.gainR = 0.28f;

    for (int n = 0; n < 100; ++n)
    {
        float sumL = 1.0f, sumR = -1.0f;
        tap.tapSample ((float) n, sumL, sumR);

        EXPECT_NEAR (sumL, 1.0f + (n >= 15 ? 0.3f * ((float) n - 14.4f) : 0.0f), 1.0e-4f) << n;
        EXPECT_NEAR (sumR, -1.0f + (n >= 24 ? 0.28f * (float) (n - 24) : 0.0f), 1.0e-4f) << n;
    }
}
