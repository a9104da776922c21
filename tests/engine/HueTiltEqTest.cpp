/*
 * Checks the glide, the filter designs and the sample output of HueTiltEq against JUCE's own
 * filter designs and step counts worked out by hand. A test prepares the equaliser for a sample
 * rate, sets a hue, and then feeds it blocks, because the gains move with the number of samples
 * processed and not with calls to setHue. The gains, the high corner and the coefficient arrays
 * are read back between blocks. Many comparisons are exact, so the expected designs have to be
 * computed with the same rate, corner, Q and gain as the real ones.
 */
#include "engine/HueTiltEq.h"
#include "EngineTestSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using engine_test::specAt;
    using testing_support::fillNoise;

    using Coeffs = juce::dsp::IIR::Coefficients<float>;

    // Returns a copy, so a result kept as a vector stays as it was when the equaliser later
    // redesigns its filters. Vectors also compare by value in EXPECT_EQ.
    std::vector<float> toVector (const juce::Array<float>& a)
    {
        return { a.begin(), a.end() };
    }

    // JUCE expects a linear gain here, so the decibels are converted first: 12 dB becomes about
    // 3.98 and -30 dB about 0.032.
    std::vector<float> juceHighShelf (double rate, float hz, float db)
    {
        return toVector (Coeffs::makeHighShelf (rate, hz, 0.707f, juce::Decibels::decibelsToGain (db))->coefficients);
    }

    std::vector<float> juceLowShelf (double rate, float hz, float db)
    {
        return toVector (Coeffs::makeLowShelf (rate, hz, 0.707f, juce::Decibels::decibelsToGain (db))->coefficients);
    }

    // The order is b0, b1, b2, a1, a2 with a0 already divided out, so these values give output =
    // input.
    const std::vector<float> flatBiquad { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };

    // Prepared at 48 kHz the way the processor sets it up on its first block.
    struct PreparedEq
    {
        explicit PreparedEq (double rate = 48000.0)
        {
            eq.prepare (specAt (rate));
            eq.setCornerFrequencies (250.0f, 8000.0f);
        }

        // Silence is enough, because the glide counts samples and ignores their level. The buffer
        // is allocated in here, so a test that counts allocations has to bring its own.
        void run (int blocks, int blockSize = 512)
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            for (int b = 0; b < blocks; ++b)
            {
                buffer.clear();
                eq.process (buffer);
            }
        }

        HueTiltEq eq;
    };

    constexpr float lowStep = 12.0f / 7200.0f;   // hue 0: +12 dB over floor (0.15 * 48000) steps
}

// The glide steps once per 32 samples, counted across blocks from the first sample on.
struct UpdateCase { int blockSize; int blocks; int expectedSteps; };

class HueUpdateCount : public ::testing::TestWithParam<UpdateCase> {};

// The expected count is the total number of samples divided by 32, rounded up. With 33 samples a
// step falls on sample 0 and another on sample 32, which makes 2.
TEST_P (HueUpdateCount, StepsOncePerStartedGroupOf32Samples)
{
    const auto [blockSize, blocks, steps] = GetParam();

    PreparedEq p;
    p.eq.setHue (0.0f);
    p.run (blocks, blockSize);

    // The tolerance absorbs float rounding yet is far below one step of about 0.00167 dB, so a
    // count that is off by one fails.
    EXPECT_NEAR (p.eq.getLowGainDb(), steps * lowStep, 1e-5f);
}

// The sizes sit on both sides of the group borders at 32 and 64. 64 blocks of one sample must give
// 2 steps, which fails if the glide steps once per call.
INSTANTIATE_TEST_SUITE_P (Blocks, HueUpdateCount, ::testing::Values (
    UpdateCase { 1, 1, 1 }, UpdateCase { 31, 1, 1 }, UpdateCase { 32, 1, 1 }, UpdateCase { 33, 1, 2 },
    UpdateCase { 64, 1, 2 }, UpdateCase { 65, 1, 3 },
    UpdateCase { 33, 2, 3 },      // ceil (66 / 32): the count runs on across blocks
    UpdateCase { 31, 3, 3 }, UpdateCase { 48, 10, 15 }, UpdateCase { 1, 64, 2 }));

// floor (0.15 * 48000) = 7200 steps, one per 32 samples: 230400 samples = 4.8 s at any block length.
class HueGlideLength : public ::testing::TestWithParam<int> {};

TEST_P (HueGlideLength, DarkGlideTakesFourPointEightSeconds)
{
    const auto blockSize = GetParam();

    PreparedEq p;
    p.eq.setHue (0.0f);

    // The last step falls on sample 7199 * 32, inside the block that ends at or after it.
    const auto blocksBeforeEnd = (7199 * 32) / blockSize;
    // With blocks of 512 this runs 230368 / 512 = 449 blocks, or 229888 samples. The last step, on
    // sample 230368, then falls in the next block.
    p.run (blocksBeforeEnd, blockSize);
    // The tightest case is a block size of 1: 7199 steps are done and the low gain is one step
    // short, at about 11.998 dB.
    EXPECT_LT (p.eq.getLowGainDb(), 12.0f);
    EXPECT_GT (p.eq.getHighGainDb(), -30.0f);

    p.run (1, blockSize);
    // The exact comparison needs the last step to land on the target itself, since a sum of 7200
    // rounded float steps could miss it slightly.
    EXPECT_EQ (p.eq.getLowGainDb(), 12.0f);
    EXPECT_EQ (p.eq.getHighGainDb(), -30.0f);
    EXPECT_EQ (p.eq.getHighFreq(), 1700.0f);

    // The last redesign happened within 0.01 dB of the end of the glide.
    const auto high = toVector (p.eq.getHighShelfCoefficients());
    const auto expected = juceHighShelf (48000.0, 1700.0f, -30.0f);
    // Stops the test on a length mismatch, because the loop below indexes both vectors with the
    // same i.
    ASSERT_EQ (high.size(), expected.size());
    for (size_t i = 0; i < high.size(); ++i)
        EXPECT_NEAR (high[i], expected[i], 1e-3f);
}

// 1, 7, 48 and 333 are not multiples of 32, so groups straddle block borders there, while 4096
// packs 128 groups into one call.
INSTANTIATE_TEST_SUITE_P (Blocks, HueGlideLength, ::testing::Values (1, 7, 32, 48, 333, 512, 4096));

TEST (HueTiltEq, CornerJumpsTo4500WhileTheGainStillGlides)
{
    PreparedEq p;
    p.eq.setHue (0.4f);
    // 460 * 512 = 235520 samples, past the 230400 of a full glide. It is also a multiple of 32, so
    // the 32-sample blocks below start exactly on a group border.
    p.run (460);
    ASSERT_NEAR (p.eq.getHighGainDb(), -6.0f, 1e-4f);

    const auto before = toVector (p.eq.getHighShelfCoefficients());
    p.eq.setHue (0.6f);
    EXPECT_EQ (p.eq.getHighFreq(), 4500.0f);
    EXPECT_EQ (toVector (p.eq.getHighShelfCoefficients()), before);   // no redesign at setHue

    // Step in 32-sample blocks until the next redesign; it must already use the new corner.
    int blocks = 0;
    // The cap ends the loop if the coefficients never change; the assertion after it then reports
    // that case.
    while (toVector (p.eq.getHighShelfCoefficients()) == before && blocks < 1000)
    {
        // One block makes one step, so the loop stops right at the step that redesigned the
        // shelves. The gains read below are therefore the ones the design used, which allows exact
        // comparison.
        p.run (1, 32);
        ++blocks;
    }

    ASSERT_LT (blocks, 1000);
    // The glide covers 8 dB in 7200 steps, about 0.0011 dB each, so this limit leaves room for
    // roughly 90 blocks.
    EXPECT_LT (p.eq.getHighGainDb(), -5.9f);   // still near -6 dB, far from the +2 dB target
    EXPECT_EQ (toVector (p.eq.getHighShelfCoefficients()), juceHighShelf (48000.0, 4500.0f, p.eq.getHighGainDb()));
    EXPECT_EQ (toVector (p.eq.getLowShelfCoefficients()), juceLowShelf (48000.0, 250.0f, p.eq.getLowGainDb()));
}

TEST (HueTiltEq, NeutralHuePassesOnlyTheFixedDip)
{
    PreparedEq p;
    p.eq.setHue (0.5f);

    // The gain factor 10^-0.075 is about 0.841, or -1.5 dB.
    juce::dsp::IIR::Filter<float> refL (Coeffs::makePeakFilter (48000.0, 9500.0f, 1.0f, std::pow (10.0f, -0.075f)));
    // Both references share one coefficient object, but each filter keeps its own state, as the
    // two channels need.
    juce::dsp::IIR::Filter<float> refR (refL.coefficients);

    juce::AudioBuffer<float> buffer (2, 512);
    for (int block = 0; block < 20; ++block)
    {
        fillNoise (buffer, block);
        // process works in place, so the input is copied first for the reference filters.
        juce::AudioBuffer<float> input (buffer);
        p.eq.process (buffer);

        for (int i = 0; i < 512; ++i)
        {
            // The references run sample by sample through all 20 blocks, so state lost at a block
            // border would show up as a difference.
            ASSERT_EQ (buffer.getSample (0, i), refL.processSample (input.getSample (0, i)));
            ASSERT_EQ (buffer.getSample (1, i), refR.processSample (input.getSample (1, i)));
        }
    }

    EXPECT_EQ (toVector (p.eq.getLowShelfCoefficients()), flatBiquad);
    EXPECT_EQ (toVector (p.eq.getHighShelfCoefficients()), flatBiquad);
}

TEST (HueTiltEq, MonoBufferIsUntouchedAndDoesNotGlide)
{
    PreparedEq p;
    p.eq.setHue (0.0f);

    juce::AudioBuffer<float> mono (1, 512);
    fillNoise (mono, 1);
    const juce::AudioBuffer<float> original (mono);

    p.eq.process (mono);

    // A stereo block of this length would have made 16 steps and raised the gain to about 0.027
    // dB.
    EXPECT_EQ (p.eq.getLowGainDb(), 0.0f);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (mono.getSample (0, i), original.getSample (0, i));
}

TEST (HueTiltEq, NewSampleRateRedesignsTheShelves)
{
    PreparedEq p;
    p.eq.setHue (0.0f);
    p.run (460);

    // No block is processed after this call, so prepare itself has to redesign the shelves. It
    // must also keep the hue's finished gains and the corners.
    p.eq.prepare (specAt (96000.0));
    EXPECT_EQ (toVector (p.eq.getHighShelfCoefficients()), juceHighShelf (96000.0, 1700.0f, -30.0f));
    EXPECT_EQ (toVector (p.eq.getLowShelfCoefficients()), juceLowShelf (96000.0, 250.0f, 12.0f));

    // Shelves that were never moved stay flat at any rate.
    HueTiltEq fresh;
    fresh.prepare (specAt (48000.0));
    fresh.prepare (specAt (96000.0));
    EXPECT_EQ (toVector (fresh.getHighShelfCoefficients()), flatBiquad);
}

// The dip sits at 9500 Hz or at 0.45 times the rate, whichever is lower. That gives 3600, 7200 and
// 9000 Hz for the rates here, while 44100 Hz would allow 19845 Hz and so keeps 9500.
TEST (HueTiltEq, DipIsLimitedBelowNyquistAtLowRates)
{
    for (double rate : { 8000.0, 16000.0, 20000.0 })
    {
        HueTiltEq eq;
        eq.prepare (specAt (rate));
        EXPECT_EQ (toVector (eq.getPeakCoefficients()),
                   toVector (Coeffs::makePeakFilter (rate, (float) (0.45 * rate), 1.0f, std::pow (10.0f, -0.075f))->coefficients))
            << rate;
    }

    // From 44.1 kHz up the dip is JUCE's 9.5 kHz design, unchanged.
    HueTiltEq eq;
    eq.prepare (specAt (44100.0));
    EXPECT_EQ (toVector (eq.getPeakCoefficients()),
               toVector (Coeffs::makePeakFilter (44100.0, 9500.0f, 1.0f, std::pow (10.0f, -0.075f))->coefficients));
}

TEST (HueTiltEq, GlideAndProcessDoNotAllocate)
{
    PreparedEq p;
    juce::AudioBuffer<float> buffer (2, 512);
    fillNoise (buffer, 2);

    // Counting starts after the buffer and the equaliser are set up, so their own allocations stay
    // out of the result.
    ScopedAllocationCounter counter;
    p.eq.setHue (0.0f);
    for (int block = 0; block < 100; ++block)
        p.eq.process (buffer);
    // 100 blocks are 51200 samples or 1600 of the 7200 steps, so this turns the glide around
    // midway and covers redesigns in both directions.
    p.eq.setHue (1.0f);
    for (int block = 0; block < 100; ++block)
        p.eq.process (buffer);
    EXPECT_EQ (counter.count(), 0u);
}

class HueRates : public ::testing::TestWithParam<double> {};

// An unstable design grows without bound within a second; a stable one stays near the input.
TEST_P (HueRates, StaysBoundedAcrossSampleRates)
{
    const auto rate = GetParam();

    for (float hue : { 0.0f, 0.5f, 1.0f })
    {
        HueTiltEq eq;
        eq.prepare (specAt (rate));
        eq.setCornerFrequencies (250.0f, 8000.0f);
        eq.setHue (hue);

        juce::AudioBuffer<float> buffer (2, 512);
        float peak = 0.0f;
        // Six seconds leave more than a second at the final gains, where a slowly growing output
        // has time to show.
        for (int block = 0; block < (int) (6.0 * rate / 512.0); ++block)   // beyond the 4.8 s glide
        {
            fillNoise (buffer, block);
            eq.process (buffer);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    peak = juce::jmax (peak, std::abs (buffer.getSample (ch, i)));
        }

        // The largest shelf boost, 12 dB at hue 0, is a factor of about 4, so the bound leaves
        // headroom above it.
        EXPECT_LT (peak, 8.0f) << rate << " Hz, hue " << hue;
    }
}

// At the three lowest rates the 8000 Hz corner passed in above lies at or beyond half the sample
// rate.
INSTANTIATE_TEST_SUITE_P (Rates, HueRates,
                          ::testing::Values (8000.0, 11025.0, 16000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0));
