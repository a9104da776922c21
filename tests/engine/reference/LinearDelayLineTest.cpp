// The reference's LinearDelayLine must give exactly what juce::dsp::DelayLine<float, Linear>
// gives: the reverb's sound (and its golden renders) depend on every bit of it.
#include "LinearDelayLine.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    using JuceLine = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>;

    bool sameBits (float a, float b)
    {
        return std::memcmp (&a, &b, sizeof (float)) == 0;
    }

    struct Pair
    {
        JuceLine reference;
        reference::LinearDelayLine line;

        void setMaximumDelayInSamples (int n) { reference.setMaximumDelayInSamples (n); line.setMaximumDelayInSamples (n); }
        void prepare (const juce::dsp::ProcessSpec& s) { reference.prepare (s); line.prepare (s); }
        void setDelay (float d) { reference.setDelay (d); line.setDelay (d); }
        void reset() { reference.reset(); line.reset(); }
    };
}

struct LinearDelayLineCase
{
    int capacity;
    int channels;
};

class LinearDelayLineMatchesJuce : public ::testing::TestWithParam<LinearDelayLineCase> {};

// Fixed, fractional and per-sample modulated delays, taps that do not advance, a reset and a
// change of capacity half way: every output bit and every reported delay must agree.
TEST_P (LinearDelayLineMatchesJuce, SampleForSample)
{
    const auto [capacity, channels] = GetParam();
    const juce::dsp::ProcessSpec spec { 48000.0, 512, (juce::uint32) channels };
    juce::Random random (capacity * 7 + channels);

    Pair pair;
    pair.setMaximumDelayInSamples (capacity);
    pair.prepare (spec);
    pair.setDelay ((float) capacity);

    ASSERT_EQ (pair.line.getMaximumDelayInSamples(), pair.reference.getMaximumDelayInSamples());

    for (int i = 0; i < 6 * (capacity + 8); ++i)
    {
        if (i == 3 * (capacity + 8))
        {
            pair.reset();
            // A smaller capacity keeps the old delay; both must wrap it alike.
            pair.setMaximumDelayInSamples (juce::jmax (0, capacity / 2));
            ASSERT_EQ (pair.line.getMaximumDelayInSamples(), pair.reference.getMaximumDelayInSamples());
        }

        const int mode = (i / 97) % 3;
        const float maxDelay = (float) pair.reference.getMaximumDelayInSamples();

        if (mode == 1)
            pair.setDelay (random.nextFloat() * maxDelay);
        else if (mode == 2 && i % 5 == 0)
            pair.setDelay ((float) random.nextInt (pair.reference.getMaximumDelayInSamples() + 1));

        for (int ch = 0; ch < channels; ++ch)
        {
            const float x = random.nextFloat() * 2.0f - 1.0f;
            pair.reference.pushSample (ch, x);
            pair.line.pushSample (ch, x);

            // A second tap that leaves the read position where it is.
            const float tap = random.nextFloat() * maxDelay;
            ASSERT_TRUE (sameBits (pair.line.popSample (ch, tap, false), pair.reference.popSample (ch, tap, false)))
                << "tap at sample " << i << ", channel " << ch;

            ASSERT_TRUE (sameBits (pair.line.popSample (ch), pair.reference.popSample (ch)))
                << "sample " << i << ", channel " << ch;
            ASSERT_TRUE (sameBits (pair.line.getDelay(), pair.reference.getDelay()));
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Sizes, LinearDelayLineMatchesJuce,
    ::testing::Values (LinearDelayLineCase { 0, 1 }, LinearDelayLineCase { 1, 2 }, LinearDelayLineCase { 3, 1 },
                       LinearDelayLineCase { 88, 2 }, LinearDelayLineCase { 1009, 2 }, LinearDelayLineCase { 5000, 1 }));
