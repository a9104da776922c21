// The earlier implementation's building blocks, which the reference reverb is assembled from,
// behave as they were meant to: the reference is only worth comparing against if it is right.
#include "DiffusionBank.h"
#include "EarlyReflectionTap.h"
#include "FdnLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    using namespace reference;
    const juce::dsp::ProcessSpec spec48 { 48000.0, 512, 2 };
}

// A ramp makes every read tell how far back it reached.
TEST (ReferenceFdnLine, ModulationCanOnlyShortenTheLine)
{
    struct Case { float modulation, samplesBack; };
    // With a depth of 67.2, modulation -1 gives 1005 - 67.2 = 937.8. Positive modulation asks for
    // more than 1005 and is held at the line's capacity.
    const Case cases[] = { { 1.0f, 1005.0f }, { 0.5f, 1005.0f }, { 0.0f, 1005.0f }, { -1.0f, 937.8f } };

    for (const auto& c : cases)
    {
        FdnLine line;
        line.prepareLine (spec48, 1005);
        line.modulation = c.modulation;

        float y = 0.0f;
        // Reading precedes writing, so pass n sees the ramp at n minus the delay. 3000 passes take
        // it well past the initial silence.
        for (int n = 0; n <= 3000; ++n)
        {
            y = line.readLine (67.2f);
            line.writeLine ((float) n);
        }

        EXPECT_NEAR (y, 3000.0f - c.samplesBack, 0.02f) << "modulation " << c.modulation;
    }
}

TEST (ReferenceFdnLine, NonFiniteValuesReadAsSilence)
{
    const float poison[] = { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN() };

    for (float bad : poison)
    {
        FdnLine line;
        line.prepareLine (spec48, 100);

        // Only the first write is bad. The loop runs far beyond the 100-sample delay, so it covers
        // the pass that reads the bad value and many after it, where a filter state that had taken
        // it in could still ring.
        for (int n = 0; n < 400; ++n)
        {
            const float y = line.readLine (5.0f);
            ASSERT_EQ (y, 0.0f) << "pass " << n << " after writing " << bad;
            line.writeLine (n == 0 ? bad : 0.0f);
        }
    }
}

TEST (ReferenceDiffusionBank, LinesDelayByTheirLengthAndResetClearsThem)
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
        // The second round starts with lines full of the first round's ramp; unless they are
        // cleared, its first 88 passes would not be zero.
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

TEST (ReferenceEarlyReflectionTap, AddsTheWeightedInterpolatedPast)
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
        // Starting from 1 and -1 shows that the tap adds to the sums and does not overwrite them.
        float sumL = 1.0f, sumR = -1.0f;
        tap.tapSample ((float) n, sumL, sumR);

        // At n = 15 the read falls between samples 0 and 1 and gives 0.6, so the sum is 1 + 0.3 *
        // 0.6 = 1.18.
        EXPECT_NEAR (sumL, 1.0f + (n >= 15 ? 0.3f * ((float) n - 14.4f) : 0.0f), 1.0e-4f) << n;
        EXPECT_NEAR (sumR, -1.0f + (n >= 24 ? 0.28f * (float) (n - 24) : 0.0f), 1.0e-4f) << n;
    }
}
