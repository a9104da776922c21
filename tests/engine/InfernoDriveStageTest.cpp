/*
 * Checks the clip level, channel separation, output limit and state handling of InfernoDriveStage.
 * Drive and output gain in decibels come in with each process call and are smoothed, while the
 * tone is set separately through setTone after prepare. The clip test rebuilds the expected steady
 * level by iterating the stage's feedback formula; the others compare stages with each other or
 * check bounds. A stage carries an envelope and filter states from block to block, so tests that
 * need a known start create a new one.
 */
#include "engine/InfernoDriveStage.h"
#include "EngineTestSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using engine_test::specAt;
using testing_support::fillNoise;

// Steady DC through the stage settles where o = 0.9 * clip + 0.1 * sqrt (0.98 o^2 + 0.02 x^2);
// at DC the high shelf is unity and the low shelf gives its linear gain.
struct ClipCase { float tone; float input; float clipInUnitsOfM; };

class InfernoClip : public ::testing::TestWithParam<ClipCase> {};

// The input of 1 or -1 lies far beyond m = 0.085, so the clipper is fully saturated and its output
// is the limit itself. One second of constant input lets the envelope, the shelves and the
// smoothers settle before the last sample is read.
TEST_P (InfernoClip, SettlesAtTheAsymmetricClipLevel)
{
    const auto [tone, input, clipFactor] = GetParam();
    const float drive = 10.0f;
    const float m = 0.4f - (drive - 1.0f) * 0.035f;   // 0.085

    InfernoDriveStage stage;
    stage.prepare (specAt (48000.0));
    stage.setTone (tone);

    juce::AudioBuffer<float> buffer (1, 48000);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, input);
    stage.process (buffer, drive, 0.0f);

    // Solves the formula above for o by repeated insertion. Each round shrinks the error to about
    // a tenth or less, so 500 rounds are ample. At neutral tone, input 1 settles near 0.0934, but
    // input -1 near -0.061, because the root is positive for both signs and pulls the negative
    // side towards zero.
    double o = 0.0;
    for (int k = 0; k < 500; ++k)
        o = 0.9 * clipFactor * m + 0.1 * std::sqrt (0.98 * o * o + 0.02 * input * input);

    // Maps tone 0..1 to -1..1. Tone 0 then gives a low shelf of +12 dB, a factor of about 3.98,
    // and tone 1 gives -12 dB, about 0.25.
    const double t = (tone - 0.5) * 2.0;
    const double lowShelfDc = std::pow (10.0, -12.0 * t / 20.0);
    // The gain of 0 dB passed to process adds no factor. For neutral tone and input 1 this gives
    // 0.85 * 0.0934, about 0.079.
    const double expected = 0.85 * o * lowShelfDc;

    // The tolerance is relative, because the expected levels differ widely between the tones.
    EXPECT_NEAR (buffer.getSample (0, buffer.getNumSamples() - 1), expected, 1e-4 * std::abs (expected) + 1e-6);
}

// Tone 0.25 gives t = -0.5, halfway between neutral and dark, and so a positive limit halfway
// between m and 2m.
INSTANTIATE_TEST_SUITE_P (Tones, InfernoClip, ::testing::Values (
    ClipCase { 0.0f,   1.0f,  2.0f },    // dark: positive side widened to 2m
    ClipCase { 0.0f,  -1.0f, -1.0f },
    ClipCase { 0.25f,  1.0f,  1.5f },
    ClipCase { 0.5f,   1.0f,  1.0f },    // neutral: symmetric at +-m
    ClipCase { 0.5f,  -1.0f, -1.0f },
    ClipCase { 1.0f,   1.0f,  1.0f },    // bright: negative side widened to -2m
    ClipCase { 1.0f,  -1.0f, -2.0f }));

// Each channel keeps its own envelope and shelf states, and the smoothers step once per frame:
// a stereo stage is two mono stages side by side, at any block length, also while the drive
// and the gain glide.
TEST (InfernoDriveStage, EachChannelRunsAsItsOwnMonoStage)
{
    InfernoDriveStage stereo, left, right;

    for (auto* stage : { &stereo, &left, &right })
    {
        stage->prepare (specAt (48000.0));
        stage->setTone (0.3f);
    }

    for (int block = 0; block < 12; ++block)
    {
        // The lengths grow from 37 to 444 frames, so the blocks do not line up with a fixed
        // internal chunk size.
        const int n = 37 * (block + 1);
        // The drive changes after 777 frames, while the gain is still inside its ramp of 2400
        // frames.
        const float drive = block < 6 ? 7.2f : 2.0f;

        juce::AudioBuffer<float> s (2, n);
        fillNoise (s, 17 + block, 0.7f);

        juce::AudioBuffer<float> l (1, n), r (1, n);
        l.copyFrom (0, 0, s, 0, 0, n);
        r.copyFrom (0, 0, s, 1, 0, n);

        stereo.process (s, drive, -16.0f);
        left.process (l, drive, -16.0f);
        right.process (r, drive, -16.0f);

        for (int i = 0; i < n; ++i)
        {
            // Exact equality shows up even a tiny leak between the channels, or a smoother that
            // steps once per channel instead of once per frame.
            ASSERT_EQ (s.getSample (0, i), l.getSample (0, i)) << "block " << block << " sample " << i;
            ASSERT_EQ (s.getSample (1, i), r.getSample (0, i)) << "block " << block << " sample " << i;
        }
    }
}

TEST (InfernoDriveStage, OutputStaysWithinTwoAndFinite)
{
    InfernoDriveStage stage;
    stage.prepare (specAt (48000.0));
    stage.setTone (0.0f);

    juce::AudioBuffer<float> buffer (2, 4800);
    fillNoise (buffer, 3, 50.0f);
    // 40 dB is a factor of 100, which pushes the signal far past the limit of 2.
    stage.process (buffer, 10.0f, 40.0f);

    float peak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
            peak = juce::jmax (peak, std::abs (buffer.getSample (ch, i)));
        }

    EXPECT_LE (peak, 2.0f);
    // Proves that the limit was really reached; a quieter output would pass the check above
    // without testing it.
    EXPECT_EQ (peak, 2.0f);

    // A non-finite input poisons the state; every later result is still written as a finite value.
    buffer.setSample (0, 0, std::numeric_limits<float>::infinity());
    // The two channels get different bad values at different frames, so both infinity and NaN are
    // covered.
    buffer.setSample (1, 7, std::numeric_limits<float>::quiet_NaN());
    stage.process (buffer, 10.0f, 40.0f);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)) && std::abs (buffer.getSample (ch, i)) <= 2.0f);
}

// By the plain formula -100 dB would still be a factor of 0.00001, so exact zeros need the gain to
// be cut to zero at that level and below.
TEST (InfernoDriveStage, MinusHundredDecibelsIsExactSilence)
{
    for (float db : { -100.0f, -140.0f })
    {
        InfernoDriveStage stage;
        stage.prepare (specAt (48000.0));

        juce::AudioBuffer<float> buffer (2, 2400);   // 2400 frames use up the 0.05 s ramp
        fillNoise (buffer, 5);
        stage.process (buffer, 7.2f, db);

        // The first block used up the ramp, so the gain has arrived at zero and this whole second
        // block must be silent.
        fillNoise (buffer, 6);
        stage.process (buffer, 7.2f, db);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_EQ (buffer.getSample (ch, i), 0.0f) << db << " dB";
    }
}

TEST (InfernoDriveStage, ResetKeepsTheEnvelope)
{
    InfernoDriveStage stage;
    stage.prepare (specAt (48000.0));

    juce::AudioBuffer<float> buffer (2, 512);
    fillNoise (buffer, 8, 0.9f);
    // Loads the envelope with signal, so there is something for reset to keep.
    stage.process (buffer, 7.2f, -16.0f);

    stage.reset();
    buffer.clear();
    stage.process (buffer, 7.2f, -16.0f);

    // Silent input after reset: the remembered envelope still feeds the output.
    EXPECT_NE (buffer.getSample (0, 0), 0.0f);
}

TEST (InfernoDriveStage, ProcessAndToneChangesDoNotAllocate)
{
    InfernoDriveStage stage;
    stage.prepare (specAt (48000.0));

    juce::AudioBuffer<float> buffer (2, 512);
    fillNoise (buffer, 9);

    ScopedAllocationCounter counter;
    for (int block = 0; block < 20; ++block)
    {
        // Sweeps the tone from 0 to 1 in 20 values. It is called inside the counted section
        // because tone changes between blocks must not allocate either.
        stage.setTone ((float) block / 19.0f);
        stage.process (buffer, 7.2f, -16.0f);
    }
    EXPECT_EQ (counter.count(), 0u);
}

class InfernoRates : public ::testing::TestWithParam<double> {};

TEST_P (InfernoRates, StaysFiniteAcrossSampleRates)
{
    const auto rate = GetParam();

    for (float tone : { 0.0f, 0.5f, 1.0f })
    {
        // A new stage for each tone keeps the envelope and filter states of the previous run out
        // of this one.
        InfernoDriveStage stage;
        stage.prepare (specAt (rate));
        stage.setTone (tone);

        juce::AudioBuffer<float> buffer (2, 512);
        for (int block = 0; block < (int) (rate / 512.0) + 1; ++block)
        {
            fillNoise (buffer, block, 1.0f);
            // Of the drives used in these tests, 10 gives the lowest clip level: m is 0.085 here,
            // against 0.183 at 7.2.
            stage.process (buffer, 10.0f, 0.0f);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << rate << " Hz, tone " << tone;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, InfernoRates,
                          ::testing::Values (8000.0, 11025.0, 16000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0));
