/*
 * Checks how ImmerseWidener smooths its depth and how strongly it scales the difference between
 * left and right in three frequency bands. The target depth comes in with each process call, and
 * the widener glides towards it frame by frame, so tests that need a constant depth first run 4800
 * silent frames at 48 kHz. Calls with unsuitable buffers or almost no depth must leave both the
 * audio and the glide alone. The remaining tests cover allocation and bounded output from 8 kHz to
 * 384 kHz.
 */
#include "engine/ImmerseWidener.h"
#include "EngineTestSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using engine_test::specAt;
    using testing_support::fillNoise;

    // Blocks of a single frame let a test stop the glide at an exact frame. The depth is the
    // target for the glide, not the value applied at once.
    void runFrames (ImmerseWidener& w, int frames, float depth)
    {
        juce::AudioBuffer<float> buffer (2, 1);
        buffer.clear();
        for (int i = 0; i < frames; ++i)
            w.process (buffer, depth);
    }
}

TEST (ImmerseWidener, DepthGlidesOver4800FramesAt48k)
{
    ImmerseWidener w;
    w.prepare (specAt (48000.0));

    runFrames (w, 4800, 0.2f);
    ASSERT_FLOAT_EQ (w.getCurrentDepth(), 0.2f);

    // The new glide starts from 0.2, so half of it adds 0.4 and gives 0.6. The three runs add up
    // to 2400 + 2399 + 1 = 4800 frames.
    runFrames (w, 2400, 1.0f);
    EXPECT_NEAR (w.getCurrentDepth(), 0.6f, 1e-4f);   // linear: half way after half the frames (float steps add up)

    runFrames (w, 2399, 1.0f);
    // One frame before the end the depth is still short of the target by 0.8 / 4800, about
    // 0.00017.
    EXPECT_LT (w.getCurrentDepth(), 1.0f);

    runFrames (w, 1, 1.0f);
    EXPECT_EQ (w.getCurrentDepth(), 1.0f);
}

// Equal channels have a side signal of zero in every band, and scaling zero by any factor leaves
// zero. The depth therefore must not matter, even while it is still gliding: 4096 frames are fewer
// than the 4800 of a glide.
TEST (ImmerseWidener, IdenticalChannelsHaveNoSideSignalAtAnyDepth)
{
    juce::AudioBuffer<float> reference;

    for (float depth : { 0.0011f, 0.5f, 1.0f })
    {
        ImmerseWidener w;
        w.prepare (specAt (48000.0));

        juce::AudioBuffer<float> buffer (2, 4096);
        fillNoise (buffer, 4);
        buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
        const juce::AudioBuffer<float> input (buffer);

        w.process (buffer, depth);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i)) << depth;

        // The output is the sum of the three bands, not a copy of the input, and the same at
        // every depth.
        bool differsFromInput = false;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            differsFromInput |= buffer.getSample (0, i) != input.getSample (0, i);
        EXPECT_TRUE (differsFromInput);

        // The first depth fills the reference, and the later depths must match it sample for
        // sample.
        if (reference.getNumSamples() == 0)
            reference.makeCopyOf (buffer);
        else
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_EQ (buffer.getSample (0, i), reference.getSample (0, i)) << depth;
    }
}

// Pure side signal (R = -L): at full depth each band's side is scaled by its own factor.
struct WidenCase { float hz; float factor; };

class ImmerseBands : public ::testing::TestWithParam<WidenCase> {};

TEST_P (ImmerseBands, SideSignalGrowsByTheBandFactor)
{
    const float hz = GetParam().hz, factor = GetParam().factor;   // a lambda cannot capture a structured binding in C++17

    auto sideRms = [hz] (float depth)
    {
        ImmerseWidener w;
        w.prepare (specAt (48000.0));
        // Without this the depth would still be rising at the start of the measured signal.
        runFrames (w, 4800, depth);   // finish the glide on silence

        juce::AudioBuffer<float> buffer (2, 48000);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // The test frequencies are whole numbers of hertz, so the measured half second holds
            // complete cycles, 20 of them at 40 Hz, and the RMS does not depend on the phase.
            const auto x = 0.25f * std::sin (juce::MathConstants<float>::twoPi * hz * (float) i / 48000.0f);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, -x);
        }
        w.process (buffer, depth);

        double sum = 0.0;
        // The first half second is left out so that the start-up of the band filters does not
        // count.
        for (int i = 24000; i < 48000; ++i)
        {
            // Half the difference of the channels is the side signal: for L = x and R = -x it
            // gives x back.
            const double s = 0.5 * (buffer.getSample (0, i) - buffer.getSample (1, i));
            sum += s * s;
        }
        return std::sqrt (sum / 24000.0);
    };

    // The divisor is a run at almost no depth, so the sine's own level drops out and the growth
    // caused by the depth remains. The tolerance allows for band filters that overlap a little.
    EXPECT_NEAR (sideRms (1.0f) / sideRms (0.001f), factor, 0.12);
}

// One tone for each band: low, middle and high.
INSTANTIATE_TEST_SUITE_P (Bands, ImmerseBands, ::testing::Values (
    WidenCase { 40.0f, 1.3f }, WidenCase { 630.0f, 2.0f }, WidenCase { 12000.0f, 2.5f }));

// The cases are a mono buffer, an empty one, depth zero and a depth just below 0.001. A skipped
// call must not even set a new target, so the depth stays where the last processed call left it.
TEST (ImmerseWidener, SkippedCallsTouchNeitherBufferNorSmoother)
{
    struct Case { int channels; int samples; float depth; };

    for (auto c : { Case { 1, 512, 1.0f }, Case { 2, 0, 1.0f }, Case { 2, 512, 0.0f }, Case { 2, 512, 0.0009f } })
    {
        ImmerseWidener w;
        w.prepare (specAt (48000.0));
        // Starting from 0.5 makes a wrongly processed call visible: 512 frames towards 1.0 would
        // move the depth by about 0.053.
        runFrames (w, 4800, 0.5f);

        juce::AudioBuffer<float> buffer (c.channels, c.samples);
        fillNoise (buffer, 3);
        const juce::AudioBuffer<float> original (buffer);

        w.process (buffer, c.depth);

        EXPECT_EQ (w.getCurrentDepth(), 0.5f);
        // For the empty buffer this loop compares nothing, so the depth check above carries that
        // case.
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < c.samples; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), original.getSample (ch, i));
    }
}

TEST (ImmerseWidener, ProcessDoesNotAllocate)
{
    ImmerseWidener w;
    w.prepare (specAt (48000.0));
    juce::AudioBuffer<float> buffer (2, 512);
    fillNoise (buffer, 5);

    ScopedAllocationCounter counter;
    // The target flips after each block of 512 frames, well before a glide can finish, so the
    // glide is restarted midway again and again.
    for (int block = 0; block < 20; ++block)
        w.process (buffer, block % 2 == 0 ? 1.0f : 0.3f);
    EXPECT_EQ (counter.count(), 0u);
}

class ImmerseRates : public ::testing::TestWithParam<double> {};

TEST_P (ImmerseRates, StaysBoundedAcrossSampleRates)
{
    const auto rate = GetParam();

    ImmerseWidener w;
    w.prepare (specAt (rate));

    juce::AudioBuffer<float> buffer (2, 512);
    float peak = 0.0f;
    // The extra block rounds up to at least one second: at 8000 Hz it is 16 blocks, or 8192
    // frames.
    for (int block = 0; block < (int) (rate / 512.0) + 1; ++block)
    {
        fillNoise (buffer, block);
        w.process (buffer, 1.0f);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                peak = juce::jmax (peak, std::abs (buffer.getSample (ch, i)));
    }

    EXPECT_TRUE (std::isfinite (peak));
    EXPECT_LT (peak, 8.0f) << rate << " Hz";
}

INSTANTIATE_TEST_SUITE_P (Rates, ImmerseRates,
                          ::testing::Values (8000.0, 11025.0, 16000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0));
