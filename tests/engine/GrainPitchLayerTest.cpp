/*
 * Feeds the pitch layer sines, noise and silence and checks both what process writes back into the
 * buffer and the private state behind it: a write position and four read positions in a ring of
 * 4096 samples, and four streams of shifted audio. Every test but one calls prepare first; that
 * one expects an unprepared layer to pass its input through. State carries over from block to
 * block, so tests that compare two layers start them alike and feed both the same blocks in the
 * same order. The later tests render a whole signal through a new layer in blocks of a chosen
 * size, to look for traces of the block borders.
 */
#include "EngineTestSupport.h"
#include "engine/GrainPitchLayer.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

// Reads the layer's private stream state; the grain readers are not observable from outside.
struct GrainPitchLayerTestAccess
{
    static int writePos (const GrainPitchLayer& g) { return g.writePos; }
    static float readPos (const GrainPitchLayer& g, int k) { return g.readPos[k]; }
    // The pointer leads into the layer's own memory, which the next process call overwrites, so
    // the samples have to be copied before that.
    static const float* stream (const GrainPitchLayer& g, int k) { return g.grainScratch[k].get(); }
};

namespace
{
    using Access = GrainPitchLayerTestAccess;
    using engine_test::specAt;
    using testing_support::fillNoise;
    using testing_support::allFinite;
    using testing_support::sameSamples;

    // The caller keeps the sample index between calls, so the sine runs on across block borders
    // without a jump. Working out the phase from the index, not by adding steps, keeps rounding
    // errors from building up.
    void fillSine (juce::AudioBuffer<float>& buffer, double hz, double sampleRate, long long& phaseIndex)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i, ++phaseIndex)
        {
            const auto v = (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) phaseIndex / sampleRate);

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, i, v);
        }
    }

    // Power of one frequency in a signal (a single DFT bin, Hann-windowed against leakage).
    double powerAt (const std::vector<float>& x, double hz, double sampleRate)
    {
        double re = 0.0, im = 0.0;
        const auto n = (double) x.size();

        for (size_t i = 0; i < x.size(); ++i)
        {
            // The window rises from 0 to 1 and falls back, which keeps a tone that does not fit
            // the length a whole number of times from spilling far into other frequencies.
            const auto w = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) i / n);
            const auto phase = juce::MathConstants<double>::twoPi * hz * (double) i / sampleRate;
            re += w * x[i] * std::cos (phase);
            im -= w * x[i] * std::sin (phase);
        }

        // Dividing by the squared length makes the result independent of it. The window averages
        // one half, so a sine of amplitude 1 at this frequency gives (n / 4)^2 / n^2, about
        // 0.0625.
        return (re * re + im * im) / (n * n);
    }
}

//==============================================================================
// A steady sine, read back at half and quarter speed, comes out an octave and two octaves down.
TEST (GrainPitchLayer, StreamsShiftASineDownOneAndTwoOctaves)
{
    constexpr double fs = 48000.0;
    constexpr int n = 512;
    GrainPitchLayer layer;
    layer.prepare (specAt (fs, n));

    juce::AudioBuffer<float> buffer (2, n);
    long long phase = 0;
    std::vector<float> streams[4];

    for (int blockIndex = 0; blockIndex < 200; ++blockIndex)
    {
        fillSine (buffer, 880.0, fs, phase);
        layer.process (buffer, 1.0f);

        // Forty blocks are 20480 samples, five times round the ring. The other 160 give 81920
        // samples for the measurement.
        if (blockIndex >= 40) // past the ring's fill and the filters' settling
            for (int k = 0; k < 4; ++k)
                streams[k].insert (streams[k].end(), Access::stream (layer, k), Access::stream (layer, k) + n);
    }

    struct Case { int stream; double expectedHz; };
    // Streams 0 and 1 read at half speed, 880 / 2 = 440 Hz, and streams 2 and 3 at a quarter, 880
    // / 4 = 220 Hz.
    for (auto c : { Case { 0, 440.0 }, Case { 1, 440.0 }, Case { 2, 220.0 }, Case { 3, 220.0 } })
    {
        SCOPED_TRACE ("stream " + std::to_string (c.stream));
        const auto& s = streams[c.stream];
        const auto wanted = powerAt (s, c.expectedHz, fs);

        // Asks for an amplitude of at least about 0.13, so that the ratios below do not compare
        // two near-silent values.
        EXPECT_GT (wanted, 1.0e-3);

        // The list holds the input pitch, both shifted pitches and some between and below them. A
        // hundred times the power is 20 dB.
        for (auto other : { 880.0, 660.0, 440.0, 330.0, 220.0, 110.0 })
            if (other != c.expectedHz)
                EXPECT_GT (wanted, 100.0 * powerAt (s, other, fs)) << "at " << other << " Hz";
    }
}

// The layer's output carries the shifted tones too, not the original pitch.
TEST (GrainPitchLayer, OutputCarriesTheShiftedTones)
{
    constexpr double fs = 48000.0;
    constexpr int n = 512;
    GrainPitchLayer layer;
    layer.prepare (specAt (fs, n));

    juce::AudioBuffer<float> buffer (2, n);
    long long phase = 0;
    std::vector<float> out;

    for (int blockIndex = 0; blockIndex < 200; ++blockIndex)
    {
        fillSine (buffer, 880.0, fs, phase);
        layer.process (buffer, 1.0f);

        if (blockIndex >= 40)
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
    }

    const auto p440 = powerAt (out, 440.0, fs);
    const auto p220 = powerAt (out, 220.0, fs);
    const auto p880 = powerAt (out, 880.0, fs);

    // Thirty times the power is about 15 dB, a looser bound than for the single streams, since the
    // output mixes them.
    EXPECT_GT (p440, 30.0 * p880);
    EXPECT_GT (p220, 30.0 * p880);
    EXPECT_GT (p440, 30.0 * powerAt (out, 660.0, fs));
}

//==============================================================================
TEST (GrainPitchLayer, WritePositionAdvancesByEachBlockModuloTheRing)
{
    struct Case { int prepared; int blockLength; int blocks; };

    // Nine blocks of 512 make 4608 samples and leave the position at 512 after one turn. Three
    // blocks of 5000, each longer than the ring, leave it at 15000 modulo 4096, which is 2712.
    for (auto c : { Case { 512, 512, 1 }, Case { 512, 512, 9 }, Case { 512, 100, 50 },
                    Case { 4096, 4096, 3 }, Case { 8192, 5000, 3 },
                    Case { 128, 512, 5 } /* each block four prepared sizes long */ })
    {
        SCOPED_TRACE (juce::String::formatted ("prepared %d, blocks of %d, %d blocks", c.prepared, c.blockLength, c.blocks).toStdString());
        GrainPitchLayer layer;
        layer.prepare (specAt (48000.0, c.prepared));
        juce::Random random (7);
        juce::AudioBuffer<float> buffer (2, c.blockLength);

        for (int k = 1; k <= c.blocks; ++k)
        {
            fillNoise (buffer, random);
            layer.process (buffer, 1.0f);
            EXPECT_EQ (Access::writePos (layer), (k * c.blockLength) % 4096);
        }

        for (int k = 0; k < 4; ++k)
        {
            // The upper bound is excluded: 4096 would be one past the end of the ring.
            EXPECT_GE (Access::readPos (layer, k), 0.0f);
            EXPECT_LT (Access::readPos (layer, k), 4096.0f);
        }
    }
}

TEST (GrainPitchLayer, ReadPositionsStartInsideTheRing)
{
    GrainPitchLayer layer;
    layer.prepare (specAt (48000.0, 512));

    // The write position starts at 0, so counted backwards round the ring the readers begin 1024,
    // 409.6, 1024 and 486.4 samples behind it. The two readers of a pair thus start at different
    // places.
    EXPECT_FLOAT_EQ (Access::readPos (layer, 0), 3072.0f);
    EXPECT_FLOAT_EQ (Access::readPos (layer, 1), 3686.4f);
    EXPECT_FLOAT_EQ (Access::readPos (layer, 2), 3072.0f);
    EXPECT_FLOAT_EQ (Access::readPos (layer, 3), 3609.6f);
}

//==============================================================================
TEST (GrainPitchLayer, SilenceAfterResetIsExactlyZero)
{
    GrainPitchLayer layer;
    layer.prepare (specAt (48000.0, 512));
    juce::Random random (3);
    juce::AudioBuffer<float> buffer (2, 512);

    // Twenty blocks go round the ring two and a half times, so there is history everywhere for
    // reset to clear.
    for (int k = 0; k < 20; ++k)
    {
        fillNoise (buffer, random);
        layer.process (buffer, 1.0f);
    }

    layer.reset();

    for (int k = 0; k < 20; ++k)
    {
        buffer.clear();
        layer.process (buffer, 1.0f);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), 0.0f) << "block " << k << " channel " << ch << " sample " << i;
    }
}

// Reset must clear every piece of state: afterwards the layer sounds exactly like a new one.
TEST (GrainPitchLayer, ResetSoundsLikeAFreshlyPreparedLayer)
{
    GrainPitchLayer used, fresh;
    used.prepare (specAt (48000.0, 512));
    fresh.prepare (specAt (48000.0, 512));

    juce::Random random (11);
    juce::AudioBuffer<float> a (2, 512), b (2, 512);

    // Thirteen blocks leave the write position at 6656 modulo 4096, which is 2560. A multiple of
    // eight blocks would end at 0, where a reset that forgot the position could not be noticed.
    for (int k = 0; k < 13; ++k)
    {
        fillNoise (a, random);
        used.process (a, 1.0f);
    }

    used.reset();

    for (int k = 0; k < 20; ++k)
    {
        fillNoise (a, random);
        // Copied before either layer runs, because process overwrites its input.
        b.makeCopyOf (a);
        used.process (a, 1.0f);
        fresh.process (b, 1.0f);
        ASSERT_TRUE (sameSamples (a, b)) << "block " << k;
    }
}

//==============================================================================
TEST (GrainPitchLayer, LeavesTheBufferAloneWhenThereIsNothingToDo)
{
    struct Case { const char* name; int channels; int samples; float amount; };

    // One case for each reason to do nothing. NaN has its own because it fails every comparison: a
    // plain check for an amount below 0.001 would let it through.
    for (auto c : { Case { "mono", 1, 256, 1.0f }, Case { "empty", 2, 0, 1.0f },
                    Case { "amount below 0.001", 2, 256, 0.0009f }, Case { "negative amount", 2, 256, -1.0f },
                    Case { "NaN amount", 2, 256, std::numeric_limits<float>::quiet_NaN() } })
    {
        SCOPED_TRACE (c.name);
        GrainPitchLayer layer;
        layer.prepare (specAt (48000.0, 512));
        juce::Random random (5);
        juce::AudioBuffer<float> buffer (c.channels, c.samples);
        fillNoise (buffer, random);
        juce::AudioBuffer<float> original;
        original.makeCopyOf (buffer);

        layer.process (buffer, c.amount);
        EXPECT_TRUE (sameSamples (buffer, original));
    }
}

TEST (GrainPitchLayer, UnpreparedLayerLeavesTheBufferAlone)
{
    GrainPitchLayer layer;
    juce::Random random (5);
    juce::AudioBuffer<float> buffer (2, 256);
    fillNoise (buffer, random);
    juce::AudioBuffer<float> original;
    original.makeCopyOf (buffer);

    layer.process (buffer, 1.0f);
    EXPECT_TRUE (sameSamples (buffer, original));
}

// The amount is clamped to [0, 1] before use.
TEST (GrainPitchLayer, AmountAboveOneActsAsOne)
{
    GrainPitchLayer clamped, unity;
    clamped.prepare (specAt (48000.0, 512));
    unity.prepare (specAt (48000.0, 512));
    juce::Random random (9);
    juce::AudioBuffer<float> a (2, 512), b (2, 512);

    // Compared over ten blocks, as a difference in the layers' state may not show until later
    // output.
    for (int k = 0; k < 10; ++k)
    {
        fillNoise (a, random);
        b.makeCopyOf (a);
        clamped.process (a, 4.0f);
        unity.process (b, 1.0f);
        ASSERT_TRUE (sameSamples (a, b)) << "block " << k;
    }
}

// Channel 0 receives mid - side: a signal in the left input ends up mostly on the right.
TEST (GrainPitchLayer, StereoImageIsMirrored)
{
    GrainPitchLayer layer;
    layer.prepare (specAt (48000.0, 512));
    juce::Random random (13);
    juce::AudioBuffer<float> buffer (2, 512);
    double energy[2] = { 0.0, 0.0 };

    for (int k = 0; k < 100; ++k)
    {
        fillNoise (buffer, random);
        // Silences the right input after the noise is drawn, so the signal enters on the left
        // alone.
        buffer.clear (1, 0, 512);
        layer.process (buffer, 1.0f);

        // Leaves out the first 20 blocks, 10240 samples, while the ring fills.
        if (k >= 20)
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    energy[ch] += (double) buffer.getSample (ch, i) * buffer.getSample (ch, i);
    }

    EXPECT_GT (energy[1], 0.0);
    // Fifty times the energy is about 17 dB between the sides.
    EXPECT_GT (energy[1], 50.0 * energy[0]);
}

// Identical channels still give different outputs: the streams of each side start apart.
TEST (GrainPitchLayer, IdenticalInputChannelsGiveDifferentOutputs)
{
    GrainPitchLayer layer;
    layer.prepare (specAt (48000.0, 512));
    juce::Random random (17);
    juce::AudioBuffer<float> buffer (2, 512);
    double difference = 0.0;

    for (int k = 0; k < 40; ++k)
    {
        fillNoise (buffer, random);
        // Copies the left noise over the right, so a difference in the output can come only from
        // the layer.
        buffer.copyFrom (1, 0, buffer, 0, 0, 512);
        layer.process (buffer, 1.0f);

        for (int i = 0; i < 512; ++i)
            difference += std::abs (buffer.getSample (0, i) - buffer.getSample (1, i));
    }

    // The sum runs over 20480 samples, so this asks for a mean difference of about 0.00005, well
    // above rounding noise.
    EXPECT_GT (difference, 1.0);
}

//==============================================================================
// A block longer than the prepared maximum is run in slices: no write past the internal
// buffers (run this under the sanitizer build too), and the same result as the host
// sending the slices one by one.
TEST (GrainPitchLayer, BlockFourTimesThePreparedSizeRunsAsSlices)
{
    constexpr int prepared = 128;
    GrainPitchLayer whole, sliced;
    whole.prepare (specAt (48000.0, prepared));
    sliced.prepare (specAt (48000.0, prepared));

    juce::Random random (19);
    juce::AudioBuffer<float> longBlock (2, 4 * prepared), slice (2, prepared);

    for (int k = 0; k < 8; ++k)
    {
        fillNoise (longBlock, random);
        juce::AudioBuffer<float> expected;
        // Starts as a copy of the input; each quarter is then replaced by what the second layer
        // makes of it, so at the end it holds the expected output.
        expected.makeCopyOf (longBlock);

        for (int s = 0; s < 4; ++s)
        {
            for (int ch = 0; ch < 2; ++ch)
                slice.copyFrom (ch, 0, expected, ch, s * prepared, prepared);

            sliced.process (slice, 1.0f);

            for (int ch = 0; ch < 2; ++ch)
                expected.copyFrom (ch, s * prepared, slice, ch, 0, prepared);
        }

        {
            // The scope keeps the buffers made for the comparison out of the count.
            ScopedAllocationCounter allocations;
            whole.process (longBlock, 1.0f);
            EXPECT_EQ (allocations.count(), 0u);
        }

        ASSERT_TRUE (allFinite (longBlock));
        // Both layers run on into the next block, so a difference in their state after one long
        // block can also surface in a later one.
        ASSERT_TRUE (sameSamples (longBlock, expected)) << "block " << k;
    }
}

// Blocks longer than the ring itself still keep only the newest history.
TEST (GrainPitchLayer, BlockLongerThanTheRingStaysFinite)
{
    GrainPitchLayer layer;
    // Prepared for the full 6000 samples, so here it is the ring, not the prepared size, that the
    // block exceeds.
    layer.prepare (specAt (48000.0, 6000));
    juce::Random random (23);
    juce::AudioBuffer<float> buffer (2, 6000);

    for (int k = 0; k < 4; ++k)
    {
        fillNoise (buffer, random);
        layer.process (buffer, 1.0f);
        ASSERT_TRUE (allFinite (buffer));
    }

    // 24000 samples are five turns of 4096 and 3520 more.
    EXPECT_EQ (Access::writePos (layer), (4 * 6000) % 4096);
}

//==============================================================================
namespace
{
    // Runs the layer over `input` in blocks of `blockSize`, prepared for `prepared`.
    juce::AudioBuffer<float> renderLayer (const juce::AudioBuffer<float>& input, int blockSize, int prepared)
    {
        // A new layer for each call, so that renders with different block sizes start from the
        // same state.
        GrainPitchLayer layer;
        layer.prepare (specAt (48000.0, prepared));
        juce::AudioBuffer<float> out;
        out.makeCopyOf (input);

        for (int start = 0; start < out.getNumSamples(); start += blockSize)
        {
            const auto n = juce::jmin (blockSize, out.getNumSamples() - start);
            // The block refers to the memory of the output buffer and owns none, so process writes
            // its result straight into place. The last block may be shorter than the others.
            float* channels[] = { out.getWritePointer (0, start), out.getWritePointer (1, start) };
            juce::AudioBuffer<float> block (channels, 2, n);
            layer.process (block, 1.0f);
        }

        return out;
    }
}

// If the readers measured against a block's start rather than their own sample, the grain
// window would jump at every block start: a click within a few samples of it.
TEST (GrainPitchLayer, NoClickAtBlockStarts)
{
    constexpr int length = 20000;
    juce::AudioBuffer<float> input (2, length);
    long long phase = 0;
    fillSine (input, 220.0, 48000.0, phase);

    // With blocks of one sample, no sample lies further into a block than another, so this render
    // cannot show a jump caused by block starts.
    const auto reference = renderLayer (input, 1, 4096);

    for (int blockSize : { 32, 512, 4096 })
    {
        const auto out = renderLayer (input, blockSize, 4096);

        // A click: a second difference well above anything the one-sample render has.
        const auto curvature = [] (const juce::AudioBuffer<float>& x, int i)
        {
            // Zero on a straight line and small on a smooth curve; a sudden step of height h adds
            // about h. It looks two samples back, so the loops start at 2.
            return std::abs (x.getSample (0, i) - 2.0f * x.getSample (0, i - 1) + x.getSample (0, i - 2));
        };

        float threshold = 0.0f;
        for (int i = 2; i < length; ++i)
            threshold = juce::jmax (threshold, curvature (reference, i));

        int clicks = 0, nearStart = 0;
        // The grain windows bend the signal as well, so the limit is half as much again as the
        // sharpest bend in the reference.
        for (int i = 2; i < length; ++i)
            if (curvature (out, i) > 1.5f * threshold)
            {
                ++clicks;
                // Counts the clicks within the first twelve samples of a block, to tell a fault
                // tied to block starts from one spread over the signal.
                nearStart += (i % blockSize) < 12 ? 1 : 0;
            }

        EXPECT_EQ (nearStart, 0) << blockSize << "-sample blocks: " << nearStart << " of " << clicks
                                 << " clicks within 12 samples after a block start";
        // The strictest check, since the block size must not change a single sample; the click
        // count before it helps to find the cause when this fails.
        EXPECT_TRUE (sameSamples (out, reference)) << blockSize << "-sample blocks";
    }
}

// Nothing reaches the output before the input does, however long the host's blocks are: a
// reader never sees a sample from later in the block.
TEST (GrainPitchLayer, NeverSoundsBeforeItsInput)
{
    constexpr int blockSize = 4096;

    // The onsets fall at different places within a block, and the silent lead runs from one to
    // five whole blocks.
    for (int onset : { 4096 + 100, 2 * 4096 + 1000, 3 * 4096 + 3000, 5 * 4096 + 2500 })
    {
        SCOPED_TRACE ("input starts at sample " + std::to_string (onset));
        juce::AudioBuffer<float> input (2, onset + 2 * blockSize);
        input.clear();
        juce::Random random (37);

        for (int i = onset; i < input.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                input.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));

        const auto out = renderLayer (input, blockSize, blockSize);

        // Stays -1 if nothing sounds at all, which fails the check below, so a silent layer does
        // not pass.
        int firstSound = -1;
        for (int i = 0; i < out.getNumSamples() && firstSound < 0; ++i)
            if (out.getSample (0, i) != 0.0f || out.getSample (1, i) != 0.0f)
                firstSound = i;

        EXPECT_GE (firstSound, onset);
    }
}

//==============================================================================
TEST (GrainPitchLayer, ProcessAllocatesNothing)
{
    GrainPitchLayer layer;
    layer.prepare (specAt (48000.0, 512));
    juce::Random random (29);
    juce::AudioBuffer<float> full (2, 512), shorter (2, 100);

    // The very first call must not allocate either: every filter is designed in prepare.
    for (int k = 0; k < 10; ++k)
    {
        fillNoise (full, random);
        fillNoise (shorter, random);
        // Made after the noise and renewed for each pass, so it covers just the two process calls,
        // one of them with a short block and another amount.
        ScopedAllocationCounter allocations;
        layer.process (full, 1.0f);
        layer.process (shorter, 0.5f);
        EXPECT_EQ (allocations.count(), 0u) << "block " << k;
    }

    layer.reset();
    // Starts after reset, so it is the first call on a cleared layer that is counted.
    ScopedAllocationCounter allocations;
    layer.process (full, 1.0f);
    EXPECT_EQ (allocations.count(), 0u);
}

// Corners above the limit would make unstable filters at low rates (12 kHz at 22.05 kHz).
TEST (GrainPitchLayer, StaysFiniteAndBoundedAtEverySampleRate)
{
    for (auto fs : { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 })
    {
        SCOPED_TRACE (fs);
        GrainPitchLayer layer;
        layer.prepare (specAt (fs, 512));
        juce::Random random (31);
        juce::AudioBuffer<float> buffer (2, 512);
        float peak = 0.0f;

        // About two seconds of full-scale noise, then silence to see the tails die.
        const auto blocks = (int) (2.0 * fs / 512.0);

        for (int k = 0; k < blocks; ++k)
        {
            fillNoise (buffer, random, 1.0f);
            layer.process (buffer, 1.0f);
            ASSERT_TRUE (allFinite (buffer)) << "block " << k;
            peak = juce::jmax (peak, buffer.getMagnitude (0, 512));
        }

        EXPECT_LT (peak, 10.0f);
        // A layer that put out nothing would meet the upper bound, so some output is required too.
        EXPECT_GT (peak, 0.0f);

        for (int k = 0; k < blocks; ++k)
        {
            // Cleared for each block, or the layer would be fed its own last output instead of
            // silence.
            buffer.clear();
            layer.process (buffer, 1.0f);
            ASSERT_TRUE (allFinite (buffer)) << "silent block " << k;
        }

        // Bounds instability, not the last decay: at 384 kHz the 20 Hz high-passes' float poles
        // sit on z = 1 and hold a DC residue of about 1e-3.
        EXPECT_LT (buffer.getMagnitude (0, 512), 1.0e-2f);
    }
}
