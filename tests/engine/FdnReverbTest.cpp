/*
 * Checks the reverb from two sides: the samples that process writes back into its buffer, and the
 * delays, gains, matrix and filter designs that prepare and the setters leave inside, read through
 * a befriended inspector. The tests build their own reverbs and call prepare before anything else,
 * then compare with numbers written out here, with a design made by JUCE or with a second reverb
 * fed the same input. Order matters within a test, since the delay lines, the filters and the
 * modulation count carry over from block to block, and the count outlives both reset and prepare.
 */
#include "engine/FdnReverb.h"
#include "EngineTestSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <sstream>
#include <vector>

// Read access to the reverb's internals; a friend of FdnReverb.
struct FdnReverbInspector
{
    static float lineDelay (const FdnReverb& r, int k)      { return r.baseDelay[k]; }
    static float lineGain (const FdnReverb& r, int k)       { return r.lineGains[k]; }
    // The matrix is stored transposed, so the indices are swapped here and callers ask by row,
    // then column.
    static float matrix (const FdnReverb& r, int i, int j)  { return r.feedbackMatrixT[j][i]; }
    static float modulation (const FdnReverb& r, int k)     { return r.modulation[k]; }
    // Reads the value the smoothing is heading for, so a new predelay shows at once rather than
    // after its ramp.
    static float predelay (const FdnReverb& r)              { return r.predelaySamples.getTargetValue(); }
    static float bankDelay (FdnReverb& r, int b, int j)     { return (float) r.bankDelays[b][j]; }
    static float tapDelayL (FdnReverb& r, int t)            { return r.tapDelayL[t]; }
    static float tapDelayR (FdnReverb& r, int t)            { return r.tapDelayR[t]; }
    // The tap number is ignored: one capacity holds for all taps.
    static int tapCapacity (FdnReverb& r, int)              { return r.tapCapacity; }

    // The line number is ignored, as the reverb holds a single shelf design.
    static const juce::dsp::IIR::Coefficients<float>* shelf (const FdnReverb& r, int) { return r.shelfDesign.get(); }
    static const juce::dsp::IIR::Coefficients<float>* earlyLowPass (const FdnReverb& r) { return r.earlyLowPassDesign.get(); }
};

namespace
{
    using engine_test::specAt;
    using testing_support::fillNoise;

    using Coeffs = juce::dsp::IIR::Coefficients<float>;
    using I = FdnReverbInspector;

    // Copies the coefficients so that whole designs can be compared with == and printed when a
    // test fails.
    std::vector<float> values (const Coeffs& c) { return { c.coefficients.begin(), c.coefficients.end() }; }

    // Modulation is zero until the first walk, so an exact zero on all sixteen lines means that
    // none has happened yet.
    bool modulationUntouched (const FdnReverb& r)
    {
        for (int k = 0; k < 16; ++k)
            if (I::modulation (r, k) != 0.0f)
                return false;
        return true;
    }

    std::vector<float> modulations (const FdnReverb& r)
    {
        std::vector<float> m;
        for (int k = 0; k < 16; ++k)
            m.push_back (I::modulation (r, k));
        return m;
    }

    // Moves the reverb on by exactly the given number of samples, with a shorter last block where
    // needed: 128 samples in blocks of 50 run as 50, 50 and 28. The block size must be above zero,
    // or the loop would not end.
    void runSilence (FdnReverb& r, int samples, int blockSize)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int done = 0; done < samples; done += blockSize)
        {
            buffer.setSize (2, juce::jmin (blockSize, samples - done), false, false, true);
            // Needed for every block, since process has written its output into the buffer.
            buffer.clear();
            r.process (buffer);
        }
    }
}

TEST (FdnReverbPrepare, LineDelaysCarryTheirPerRateJitter)
{
    struct Case { double rate; std::vector<float> delays; };
    const Case cases[] = {
        { 48000.0, { 1005, 1131, 1279, 1428, 1590, 1788, 2015, 2250, 2530, 2843, 3178, 3580, 4004, 4501, 5047, 5673 } },
        { 44100.0, { 936, 1044, 1158, 1318, 1464, 1643, 1849, 2072, 2321, 2610, 2926, 3286, 3683, 4125, 4628, 5209 } },
    };

    for (const auto& c : cases)
    {
        FdnReverb reverb;
        reverb.prepare (specAt (c.rate));
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ (I::lineDelay (reverb, k), c.delays[(size_t) k]) << "line " << k << " at " << c.rate;

        // The same rate always gives the same lengths.
        reverb.prepare (specAt (c.rate, 64));
        // A jitter source that ran on from the first prepare would give other lengths here, and so
        // would one that depended on the block size, now 64 instead of 512.
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ (I::lineDelay (reverb, k), c.delays[(size_t) k]) << "again, line " << k;
    }
}

TEST (FdnReverbPrepare, BankAndTapDelaysScaleWithTheRate)
{
    FdnReverb reverb;
    reverb.prepare (specAt (44100.0));
    // Thirteen delays in steps of 22 samples, from 88 to 352, then three that fall halfway between
    // earlier ones: 99, 143 and 187.
    const float bank0[] = { 88, 110, 132, 154, 176, 198, 220, 242, 264, 286, 308, 330, 352, 99, 143, 187 };
    for (int j = 0; j < 16; ++j)
        EXPECT_EQ (I::bankDelay (reverb, 0, j), bank0[j]) << j;
    EXPECT_EQ (I::tapCapacity (reverb, 11), 661);

    reverb.prepare (specAt (48000.0));
    // At 48 samples per millisecond the first left tap, 0.3 ms, lies at 14.4 samples: the tap
    // delays keep their fractions. The last tap on either side ends at the capacity of 719.
    const float left[] = { 14.4f, 38.4f, 72, 115.2f, 168, 230.4f, 297.6f, 374.4f, 456, 542.4f, 633.6f, 719 };
    const float right[] = { 24, 52.8f, 91.2f, 139.2f, 196.8f, 264, 336, 417.6f, 504, 595.2f, 691.2f, 719 };
    for (int t = 0; t < 12; ++t)
    {
        EXPECT_FLOAT_EQ (I::tapDelayL (reverb, t), left[t]) << t;
        EXPECT_FLOAT_EQ (I::tapDelayR (reverb, t), right[t]) << t;
    }
    EXPECT_EQ (I::tapCapacity (reverb, 11), 719);
    EXPECT_EQ (I::bankDelay (reverb, 3, 8), 9600.0f);
}

TEST (FdnReverbPrepare, FeedbackMatrixIsTheHouseholderReflection)
{
    FdnReverb reverb;
    reverb.prepare (specAt (48000.0));

    // A reflection across one vector leaves four distinct values: the corner, the rest of the
    // first row and column, the other diagonal entries and everything else. The last two differ by
    // one: 1 - 0.0073800730 = 0.99261993.
    EXPECT_FLOAT_EQ (I::matrix (reverb, 0, 0), -0.8892987f);
    for (int i = 1; i < 16; ++i)
    {
        EXPECT_FLOAT_EQ (I::matrix (reverb, 0, i), 0.11808117f);
        EXPECT_FLOAT_EQ (I::matrix (reverb, i, 0), 0.11808117f);
        for (int j = 1; j < 16; ++j)
            EXPECT_FLOAT_EQ (I::matrix (reverb, i, j), i == j ? 0.99261993f : -0.0073800730f) << i << "," << j;
    }

    // Orthogonal, so the loop neither gains nor loses energy before the line gains.
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
        {
            // Multiplies two rows and sums in double, so that the sum adds no float rounding of
            // its own. Row 0 with itself gives about 0.7909 from the corner and 15 times 0.01394,
            // or 0.2091, from the rest: together 1.
            double dot = 0.0;
            for (int k = 0; k < 16; ++k)
                dot += (double) I::matrix (reverb, i, k) * I::matrix (reverb, j, k);
            EXPECT_NEAR (dot, i == j ? 1.0 : 0.0, 1.0e-6) << i << "," << j;
        }
}

TEST (FdnReverbPrepare, InvalidSpecChangesNothing)
{
    // Each spec has one bad field, so a check that covers some fields but not others still fails
    // here.
    const juce::dsp::ProcessSpec invalid[] = { { 0.0, 512, 2 }, { -48000.0, 512, 2 }, { 44100.0, 0, 2 }, { 44100.0, 512, 0 } };

    for (const auto& spec : invalid)
    {
        // Twins with the same history, of which one gets the invalid spec. The 20 s decay differs
        // from the 10 s that prepare sets, and the first 700 samples are still inside the lines,
        // the shortest being 1005 long, so a prepare that cleared or reset something has a trace
        // to leave in the second block.
        FdnReverb touched, untouched;
        juce::AudioBuffer<float> a (2, 700), b (2, 700);

        for (auto* r : { &touched, &untouched })
        {
            r->prepare (specAt (48000.0));
            r->setDecaySeconds (20.0f);
        }

        fillNoise (a, 3);
        b.makeCopyOf (a);
        touched.process (a);
        untouched.process (b);

        touched.prepare (spec);

        fillNoise (a, 4);
        b.makeCopyOf (a);
        touched.process (a);
        untouched.process (b);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 700; ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i))
                    << "rate " << spec.sampleRate << ", block " << spec.maximumBlockSize << ", channels " << spec.numChannels;
        // 1005 is the length at 48 kHz; a prepare that took over the 44.1 kHz of the later specs
        // would leave 936.
        EXPECT_EQ (I::lineDelay (touched, 0), 1005.0f);
    }
}

TEST (FdnReverbSettings, DecaySetsEqualLineGainsFromTheMeanDelay)
{
    struct Case { double rate; float seconds; float gain; };
    // The mean delay is about 57 ms and the level falls by 60 dB over the decay time, so 5 s gives
    // 10^(-3 * 0.0571 / 5), about 0.924. Times outside 0.1 to 30 s are limited: 50 s has the gain
    // of 30 s, and 0 s that of 0.1 s.
    const Case cases[] = {
        { 48000.0, 5.0f, 0.92413729f }, { 48000.0, 10.0f, 0.96132058f }, { 48000.0, 30.0f, 0.98693699f },
        { 48000.0, 0.1f, 0.019356409f }, { 48000.0, 50.0f, 0.98693699f }, { 48000.0, 0.0f, 0.019356409f },
    };

    for (const auto& c : cases)
    {
        FdnReverb reverb;
        reverb.prepare (specAt (c.rate));
        reverb.setDecaySeconds (c.seconds);
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR (I::lineGain (reverb, k), c.gain, 2.0e-6f) << c.seconds << " s at " << c.rate << ", line " << k;
    }

    FdnReverb reverb;
    reverb.prepare (specAt (44100.0));
    EXPECT_FLOAT_EQ (I::lineGain (reverb, 0), 0.96132588f);   // prepare sets 10 s

    reverb.setDecaySeconds (5.0f);
    reverb.setDecaySeconds (5.005f);                           // inside the dead band
    EXPECT_NEAR (I::lineGain (reverb, 3), 0.9241f, 1.0e-4f);

    reverb.setDecaySeconds (10.0f);
    reverb.prepare (specAt (48000.0));                         // still 10 s: the gains stay
    // This is the gain worked out at 44.1 kHz. One worked out anew at 48 kHz would be 0.96132058,
    // far enough away for the float comparison to tell them apart.
    EXPECT_FLOAT_EQ (I::lineGain (reverb, 0), 0.96132588f);
}

TEST (FdnReverbSettings, PredelayIsLimitedToTheLine)
{
    struct Case { float ms; float samples; };
    // At 48 samples per millisecond 10 ms is 480 samples, and 183.75 ms just reaches the limit of
    // 8820. The 250 ms case would need 12000 and stops at the same limit; a negative time counts
    // as none.
    const Case cases[] = { { 0.0f, 0.0f }, { 10.0f, 480.0f }, { 183.75f, 8820.0f }, { 250.0f, 8820.0f }, { -5.0f, 0.0f } };

    FdnReverb reverb;
    reverb.prepare (specAt (48000.0));
    for (const auto& c : cases)
    {
        reverb.setPredelayMs (c.ms);
        EXPECT_FLOAT_EQ (I::predelay (reverb), c.samples) << c.ms << " ms";
    }
}

TEST (FdnReverbSettings, DampingRewritesTheSharedShelfInPlace)
{
    struct Case { float amount; float gain; };
    // The gain is -13 dB times the amount: 0.095 gives -1.235 dB, a factor of 0.8674611, and 1.0
    // gives the full -13 dB, 0.22387213.
    const Case cases[] = { { 0.0f, 1.0f }, { 0.095f, 0.8674611f }, { 0.08f, 0.8871560f }, { 1.0f, 0.22387213f } };

    FdnReverb reverb;
    reverb.prepare (specAt (48000.0));
    // Kept to show that setDamping writes new coefficients into this same object instead of
    // putting another in its place.
    const auto* shared = I::shelf (reverb, 0);
    for (int k = 1; k < 16; ++k)
        ASSERT_EQ (I::shelf (reverb, k), shared) << k;

    for (const auto& c : cases)
    {
        {
            // The inner scope ends the count before the JUCE designs below, which allocate.
            ScopedAllocationCounter counter;
            reverb.setDamping (c.amount);
            EXPECT_EQ (counter.count(), 0u) << c.amount;
        }

        EXPECT_EQ (I::shelf (reverb, 7), shared);
        // The design written in place must match JUCE's own to the last bit, hence the exact
        // comparison.
        const auto juceDesign = values (*Coeffs::makeHighShelf (48000.0, 3500.0f, 0.707f,
                                                                juce::Decibels::decibelsToGain (-13.0f * c.amount)));
        EXPECT_EQ (values (*shared), juceDesign) << c.amount;

        // A second check against the gains written out above, which does not rest on the decibel
        // formula. Those gains are rounded, so it needs a tolerance.
        const auto expected = values (*Coeffs::makeHighShelf (48000.0, 3500.0f, 0.707f, c.gain));
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR (shared->coefficients[(int) i], expected[i], 1.0e-6f) << c.amount << ", coefficient " << i;
    }

    reverb.prepare (specAt (48000.0));   // flat again
    // Reads through the pointer taken before this prepare, so prepare too has to keep the object
    // and only rewrite its values. The last case left full damping in it.
    EXPECT_EQ (values (*shared), values (*Coeffs::makeHighShelf (48000.0, 3500.0f, 0.707f, 1.0f)));
}

TEST (FdnReverbSettings, DesignsStayBelowNyquist)
{
    struct Case { double rate; float lowPassHz; };
    // The corner is 6 kHz or 0.45 times the rate, whichever is lower: 3600 Hz at 8 kHz and 5400 Hz
    // at 12 kHz, while 44.1 kHz would allow 19845 Hz and keeps 6 kHz.
    const Case cases[] = { { 8000.0, 3600.0f }, { 12000.0, 5400.0f }, { 44100.0, 6000.0f }, { 48000.0, 6000.0f } };

    for (const auto& c : cases)
    {
        FdnReverb reverb;
        reverb.prepare (specAt (c.rate));
        EXPECT_EQ (values (*I::earlyLowPass (reverb)), values (*Coeffs::makeLowPass (c.rate, c.lowPassHz))) << c.rate;
    }
}

TEST (FdnReverbProcess, ImpulseReachesEachSideAtItsFirstTap)
{
    FdnReverb reverb;
    reverb.prepare (specAt (48000.0));
    // Without predelay the tap delays count straight from the impulse at sample 0.
    reverb.setPredelayMs (0.0f);

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    buffer.setSample (1, 0, 1.0f);
    reverb.process (buffer);

    // The first left tap lies at 14.4 samples and is read between its neighbours, so sample 14 is
    // the first that may sound. The first right tap lies at 24 samples, which leaves samples 0 to
    // 23 silent.
    for (int i = 0; i <= 13; ++i)
        EXPECT_EQ (buffer.getSample (0, i), 0.0f) << i;
    for (int i = 0; i <= 23; ++i)
        EXPECT_EQ (buffer.getSample (1, i), 0.0f) << i;
    EXPECT_NE (buffer.getSample (0, 14), 0.0f);
    EXPECT_NE (buffer.getSample (1, 24), 0.0f);
}

TEST (FdnReverbProcess, BlockSplitDoesNotChangeTheOutput)
{
    const int total = 1200;
    juce::AudioBuffer<float> input (2, total);
    fillNoise (input, 11);

    FdnReverb whole;
    whole.prepare (specAt (48000.0));
    juce::AudioBuffer<float> expected;
    expected.makeCopyOf (input);
    // This one call is already longer than the prepared 512 samples, so the reference itself
    // covers an oversized block.
    whole.process (expected);

    // Each split adds up to 1200. The third puts block borders right before and after the 129th
    // and 258th samples, where the modulation walks; the fourth has empty blocks and one of 513, a
    // single sample over the prepared size.
    const std::vector<std::vector<int>> splits = { { 600, 600 }, { 1, 1199 }, { 128, 1, 128, 1, 942 },
                                                   { 0, 513, 0, 687 }, { 100, 100, 100, 900 } };

    for (const auto& split : splits)
    {
        // A new reverb for each split, because reset would not restart the modulation count and
        // the walks would then fall on other samples than in the reference.
        FdnReverb pieces;
        pieces.prepare (specAt (48000.0));
        int start = 0;

        for (int length : split)
        {
            juce::AudioBuffer<float> block (2, length);
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input, ch, start, length);
            pieces.process (block);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                    ASSERT_EQ (block.getSample (ch, i), expected.getSample (ch, start + i))
                        << "split starting " << split.front() << ", sample " << start + i;
            start += length;
        }
    }
}

TEST (FdnReverbProcess, ModulationWalksEveryHundredAndTwentyNinthSampleAcrossBlocks)
{
    FdnReverb reverb;
    reverb.prepare (specAt (48000.0));

    // 100 samples here and 28 below make 128, one short of the first walk.
    runSilence (reverb, 100, 100);
    reverb.reset();                       // neither reset nor prepare restarts the count
    reverb.prepare (specAt (48000.0));
    runSilence (reverb, 28, 28);
    EXPECT_TRUE (modulationUntouched (reverb)) << "walked before the 129th sample";

    runSilence (reverb, 1, 1);
    EXPECT_FALSE (modulationUntouched (reverb)) << "no walk on the 129th sample";

    // The first step of the drand48 walk from seed 12345.
    std::uint64_t state = 12345;
    for (int k = 0; k < 16; ++k)
    {
        // One step of a 48-bit generator. The product may wrap at 64 bits without harm, since the
        // mask keeps the low 48 bits and those are still right.
        state = (state * 25214903917ull + 11ull) & ((1ull << 48) - 1);
        // Takes the upper 32 of the 48 bits as a number from 0 up to but not including 1; the line
        // below spreads it over -0.003 to 0.003. The lines start from zero, so the first step is
        // the modulation itself, with one draw per line in line order.
        const double u = (double) (std::uint32_t) (state >> 16) / 4294967296.0;
        EXPECT_NEAR (I::modulation (reverb, k), (2.0 * u - 1.0) * 0.003, 1.0e-8) << k;
    }

    const auto afterFirst = modulations (reverb);
    // Runs up to sample 257 in blocks that do not divide the interval, so the count has to survive
    // block borders.
    runSilence (reverb, 128, 50);
    EXPECT_EQ (modulations (reverb), afterFirst) << "walked before the 258th sample";
    runSilence (reverb, 1, 1);
    EXPECT_NE (modulations (reverb), afterFirst) << "no walk on the 258th sample";

    // Two blocks of 100 hold exactly one walk.
    FdnReverb other;
    // A new reverb starts its own count and its own random sequence, so its first walk must give
    // the same values.
    other.prepare (specAt (48000.0));
    runSilence (other, 200, 100);
    EXPECT_EQ (modulations (other), afterFirst);
}

TEST (FdnReverbProcess, HugeInputStaysWithinUnity)
{
    const float levels[] = { 1.0e3f, 1.0e6f, 1.0e15f };

    for (float level : levels)
    {
        FdnReverb reverb;
        reverb.prepare (specAt (48000.0));
        // The longest decay has a line gain of about 0.987, so energy piles up in the loop over
        // the sixty blocks.
        reverb.setDecaySeconds (30.0f);
        juce::AudioBuffer<float> buffer (2, 512);

        for (int block = 0; block < 60; ++block)
        {
            fillNoise (buffer, block, level);
            if (block % 3 == 0)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (1, i, level);   // a DC-heavy channel too

            reverb.process (buffer);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                {
                    const float y = buffer.getSample (ch, i);
                    // Full scale itself is allowed. The finite check makes a NaN fail with its
                    // level and block named.
                    ASSERT_TRUE (std::isfinite (y) && y >= -1.0f && y <= 1.0f)
                        << y << " at level " << level << ", block " << block;
                }
        }
    }
}

TEST (FdnReverbProcess, ResetLeavesSilence)
{
    FdnReverb reverb;
    reverb.prepare (specAt (48000.0));
    reverb.setDecaySeconds (30.0f);

    juce::AudioBuffer<float> buffer (2, 4096);
    // Loud noise in a block eight times the prepared size, to leave as much as possible behind in
    // the lines.
    fillNoise (buffer, 1, 5.0f);
    reverb.process (buffer);

    reverb.reset();
    buffer.clear();
    // The 4096 silent samples outlast the first thirteen lines, the longest of which has 4004
    // samples at 48 kHz, so anything left in those would come out here. The output has to be
    // exactly zero, not just quiet.
    reverb.process (buffer);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (ch, i), 0.0f) << ch << ", " << i;
}

TEST (FdnReverbProcess, ChannelsBeyondTheStereoPairAreLeftAlone)
{
    FdnReverb reverb;
    reverb.prepare (specAt (48000.0));

    // With a single channel process returns the samples as they came.
    juce::AudioBuffer<float> mono (1, 256), original (1, 256);
    fillNoise (mono, 2);
    original.makeCopyOf (mono);
    reverb.process (mono);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (mono.getSample (0, i), original.getSample (0, i));

    juce::AudioBuffer<float> three (3, 256), input (3, 256);
    fillNoise (three, 5);
    input.makeCopyOf (three);
    reverb.process (three);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (three.getSample (2, i), input.getSample (2, i));
    // Shows that the stereo pair was processed, so the third channel was not spared just because
    // the whole buffer was skipped.
    EXPECT_NE (three.getSample (0, 100), input.getSample (0, 100));
}

TEST (FdnReverbProcess, StaysFiniteAndDecaysAtEveryRate)
{
    const double rates[] = { 8000.0, 11025.0, 12000.0, 22050.0, 44100.0, 96000.0, 192000.0, 384000.0 };

    for (double rate : rates)
    {
        FdnReverb reverb;
        reverb.prepare (specAt (rate));
        reverb.setDecaySeconds (0.5f);
        reverb.setDamping (1.0f);
        reverb.setWidth (1.3f);

        const int block = 512;
        juce::AudioBuffer<float> buffer (2, block);
        // The cast covers the product, and the division is between integers: at 48 kHz 9600 / 512
        // is 18, plus 1 makes 19 noisy blocks out of 281. The added block guarantees a burst at
        // low rates.
        const int burstBlocks = (int) (0.2 * rate) / block + 1;
        const int totalBlocks = (int) (3.0 * rate) / block;
        float lastPeak = 0.0f;

        for (int b = 0; b < totalBlocks; ++b)
        {
            if (b < burstBlocks)
                fillNoise (buffer, b, 0.9f);
            else
                buffer.clear();

            reverb.process (buffer);

            // Starts again for each block, so after the loop it holds the peak of the last block
            // alone.
            lastPeak = 0.0f;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                {
                    const float y = buffer.getSample (ch, i);
                    ASSERT_TRUE (std::isfinite (y)) << "at " << rate << " Hz, block " << b;
                    lastPeak = juce::jmax (lastPeak, std::abs (y));
                }
        }

        // A filter designed above Nyquist pins the output at full scale. (At 384 kHz the float
        // 20 Hz input high-pass leaves a slow near-DC tail of a few thousandths.)
        EXPECT_LT (lastPeak, 1.0e-2f) << "still ringing after 2.8 s at " << rate << " Hz";
    }
}

TEST (FdnReverbProcess, AllocatesNothingForAnyBlockLength)
{
    FdnReverb reverb;
    reverb.prepare (specAt (48000.0, 512));
    reverb.setDamping (0.095f);

    for (int length : { 1, 64, 512, 4096 })
    {
        juce::AudioBuffer<float> buffer (2, length);
        fillNoise (buffer, length);

        // Counts from here to the end of the pass, so the buffer and its noise are made
        // beforehand.
        ScopedAllocationCounter counter;
        reverb.process (buffer);
        // Asks for 18 s after the one-sample block and for times above the 30 s limit after the
        // longer ones.
        reverb.setDecaySeconds (17.0f + (float) length);
        reverb.setWidth (0.9f);
        reverb.setPredelayMs (3.0f);
        reverb.setDamping (0.08f);
        EXPECT_EQ (counter.count(), 0u) << length;
    }
}

// Debug builds of JUCE report a delay asked beyond a line's capacity (the network lines at
// positive modulation, the last early taps) on stderr; the reverb limits the delays itself.
TEST (FdnReverbProcess, NeverAsksADelayLineForMoreThanItHolds)
{
   #if ! JUCE_DEBUG
    GTEST_SKIP() << "JUCE checks delay requests only in debug builds";
   #else
    std::ostringstream captured;
    // Sends std::cerr into the string stream for the time of the test. Nothing up to the restoring
    // call may return early, as a failed ASSERT would: std::cerr would be left with a buffer that
    // dies with this function.
    auto* previous = std::cerr.rdbuf (captured.rdbuf());

    for (double rate : { 44100.0, 48000.0 })
    {
        FdnReverb reverb;
        reverb.prepare (specAt (rate));
        reverb.updateEarlyReflections();

        juce::AudioBuffer<float> buffer (2, 512);
        for (int block = 0; block < 8; ++block)   // several walks, so some lines modulate upwards
        {
            fillNoise (buffer, block);
            reverb.process (buffer);
        }
    }

    // Put back before the check, so that the stream is whole again whatever the result.
    std::cerr.rdbuf (previous);
    const auto log = captured.str();
    EXPECT_EQ (log.find ("Assertion"), std::string::npos) << log.substr (0, 200);
   #endif
}
