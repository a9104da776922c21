// The chain as the processor runs it: routing, gains, the mix, the change detection and the
// activity measure, asserted on what comes out.
#include "engine/ReverbChain.h"
#include "Styles.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using testing_support::fillNoise;
using testing_support::rms;
using testing_support::sameSamples;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int mixRampSamples = 2400;   // 50 ms at 48 kHz

    ReverbChain::Settings settingsFor (int style)
    {
        ReverbChain::Settings s;
        s.style = style;
        s.depth = 0.4f;
        s.hue = Styles::get (style).windowStart.hue;
        s.expanse = Styles::get (style).windowStart.expanse;
        return s;
    }

    // A chain prepared at 48 kHz / 512 in Canyon, as a fresh processor leaves it.
    struct Chain
    {
        explicit Chain (int preparedFor = blockSize)
        {
            EXPECT_TRUE (chain.prepare (engine_test::specAt (rate, preparedFor), Styles::canyon));
        }

        // Runs `blocks` blocks of noise (or silence); returns the last block's output.
        juce::AudioBuffer<float> run (const ReverbChain::Settings& s, int blocks, bool silent = false, int seed = 1,
                                      int length = blockSize)
        {
            juce::AudioBuffer<float> buffer (2, length);

            for (int b = 0; b < blocks; ++b)
            {
                if (silent)
                    buffer.clear();
                else
                    fillNoise (buffer, seed + b);

                chain.process (buffer, s);
            }

            return buffer;
        }

        ReverbChain chain;
    };

    const char* name (int style) { return Styles::get (style).name; }
}

TEST (ReverbChain, RefusesASpecItCannotRunOnAndThenLeavesTheBlockAlone)
{
    const juce::dsp::ProcessSpec bad[] = { { 0.0, 512, 2 }, { -48000.0, 512, 2 }, { std::nan (""), 512, 2 }, { 48000.0, 0, 2 } };

    for (const auto& spec : bad)
    {
        ReverbChain chain;
        EXPECT_FALSE (chain.prepare (spec, Styles::canyon));

        juce::AudioBuffer<float> buffer (2, 64), input (2, 64);
        fillNoise (input, 3);
        buffer.makeCopyOf (input);
        chain.process (buffer, settingsFor (Styles::canyon));
        EXPECT_TRUE (sameSamples (buffer, input));
    }
}

TEST (ReverbChain, MixAtZeroGivesTheInputExactly)
{
    for (int style = 0; style < Styles::count; ++style)
    {
        SCOPED_TRACE (name (style));
        Chain c;
        auto s = settingsFor (style);
        s.mix = 0.0f;
        c.run (s, 6);   // the ramp from the prepared 1.0 is over

        juce::AudioBuffer<float> buffer (2, blockSize), input (2, blockSize);
        fillNoise (input, 11);
        buffer.makeCopyOf (input);
        c.chain.process (buffer, s);
        EXPECT_TRUE (sameSamples (buffer, input));
    }
}

TEST (ReverbChain, MixGlidesFromWetToDryOver50Milliseconds)
{
    // Two chains hear the same input; one stays fully wet and is the wet reference for the
    // other, whose mix drops to 0.
    Chain gliding, wetOnly;
    const auto wetSettings = settingsFor (Styles::canyon);
    gliding.run (wetSettings, 4);
    wetOnly.run (wetSettings, 4);

    auto drySettings = wetSettings;
    drySettings.mix = 0.0f;
    int sample = 0;

    for (int b = 0; b < 6; ++b)
    {
        juce::AudioBuffer<float> input (2, blockSize), out (2, blockSize), wet (2, blockSize);
        fillNoise (input, 100 + b);
        out.makeCopyOf (input);
        wet.makeCopyOf (input);
        gliding.chain.process (out, drySettings);
        wetOnly.chain.process (wet, wetSettings);

        for (int i = 0; i < blockSize; ++i, ++sample)
        {
            const float m = sample < mixRampSamples ? 1.0f - (float) (sample + 1) / (float) mixRampSamples : 0.0f;

            for (int ch = 0; ch < 2; ++ch)
            {
                const float expected = (1.0f - m) * input.getSample (ch, i) + m * wet.getSample (ch, i);
                ASSERT_NEAR (out.getSample (ch, i), expected, 2.0e-5f) << "sample " << sample << ", channel " << ch;
            }
        }
    }
}

TEST (ReverbChain, StyleChangeDropsTheTails)
{
    // Noise in the first style, then silence; after a change the reverb and the grain layer
    // start from silence, while an unchanged style still rings.
    struct Case { int from, to; };
    const Case cases[] = { { 0, 1 }, { 1, 0 }, { 2, 1 }, { 1, 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (name (c.from)) + " > " + name (c.to));
        Chain changed, control;
        changed.run (settingsFor (c.from), 40);
        control.run (settingsFor (c.from), 40);

        auto afterChange = settingsFor (c.to);
        afterChange.hue = settingsFor (c.from).hue;   // only the style moves
        afterChange.expanse = settingsFor (c.from).expanse;

        changed.run (afterChange, 1, true);
        control.run (settingsFor (c.from), 1, true);
        const auto out = changed.run (afterChange, 1, true);
        const auto ringing = control.run (settingsFor (c.from), 1, true);

        EXPECT_GT (rms (ringing), 1.0e-3f);
        EXPECT_LT (rms (out), 0.02f * rms (ringing));   // filters after the reverb may still ring a little
    }
}

TEST (ReverbChain, ExpanseSetsTheDecayWithADeadBand)
{
    // The tail's fall per second after the input stops follows expanse * 25 + 5 seconds.
    auto fallPerSecond = [] (float expanse)
    {
        Chain c;
        auto s = settingsFor (Styles::canyon);
        s.expanse = expanse;
        s.depth = 0.0f;
        c.run (s, 40);

        const int blocksPerHalfSecond = (int) (rate / 2) / blockSize;
        c.run (s, blocksPerHalfSecond, true);
        const float early = rms (c.run (s, 1, true));
        c.run (s, 2 * blocksPerHalfSecond - 1, true);
        const float late = rms (c.run (s, 1, true));
        return juce::Decibels::gainToDecibels (early) - juce::Decibels::gainToDecibels (late);
    };

    const float shortTail = fallPerSecond (0.0f), longTail = fallPerSecond (1.0f);
    EXPECT_GT (shortTail, 2.0f * longTail) << shortTail << " dB/s against " << longTail << " dB/s";
    EXPECT_GT (longTail, 0.5f);

    // A move inside 0.01 s of decay is not handed over; one beyond it is.
    struct Case { float to; bool changes; };
    const Case cases[] = { { 0.2403f, false }, { 0.2410f, true }, { 0.25f, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.to);
        Chain moved, still;
        const auto s = settingsFor (Styles::canyon);
        moved.run (s, 4);
        still.run (s, 4);

        auto m = s;
        m.expanse = c.to;
        EXPECT_EQ (! sameSamples (moved.run (m, 8, false, 50), still.run (s, 8, false, 50)), c.changes);
    }
}

TEST (ReverbChain, HueMovesTheEqualiserOrTheDriveToneWithADeadBand)
{
    struct Case { int style; float step; bool changes; };
    const Case cases[] = {
        { Styles::canyon, 0.01f, true },    { Styles::canyon, 0.0005f, false },
        { Styles::cathedral, 0.01f, true }, { Styles::cathedral, 0.0005f, false },
        { Styles::inferno, 0.01f, true },   { Styles::inferno, 0.0005f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (name (c.style)) + " +" + juce::String (c.step));
        Chain moved, still;
        const auto s = settingsFor (c.style);
        moved.run (s, 4);
        still.run (s, 4);

        // The equaliser glides for seconds; 60 blocks let a one-step move show.
        auto m = s;
        m.hue += c.step;
        EXPECT_EQ (! sameSamples (moved.run (m, 60, false, 60), still.run (s, 60, false, 60)), c.changes);
    }
}

TEST (ReverbChain, DriveShapesInfernoOnly)
{
    for (int style = 0; style < Styles::count; ++style)
    {
        SCOPED_TRACE (name (style));
        Chain hot, mild;
        auto s = settingsFor (style);
        s.drive = 10.0f;
        auto t = s;
        t.drive = 2.0f;
        EXPECT_EQ (! sameSamples (hot.run (s, 6), mild.run (t, 6)), style == Styles::inferno);
    }
}

TEST (ReverbChain, LongerBlockThanPreparedIsProcessedAsIfAnnounced)
{
    constexpr int longBlock = 8 * blockSize;

    for (int style = 0; style < Styles::count; ++style)
    {
        SCOPED_TRACE (name (style));
        Chain grown, announced (longBlock);
        const auto s = settingsFor (style);

        for (int round = 0; round < 3; ++round)
        {
            juce::AudioBuffer<float> a (2, longBlock);
            fillNoise (a, 21 + round);
            juce::AudioBuffer<float> b (a);
            grown.chain.process (a, s);
            announced.chain.process (b, s);

            EXPECT_GT (rms (a), 1.0e-4f);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < longBlock; ++i)
                    ASSERT_NEAR (a.getSample (ch, i), b.getSample (ch, i), 1.0e-5f)
                        << "round " << round << ", channel " << ch << ", sample " << i;
        }

        // Back to the prepared size after the long blocks.
        EXPECT_GT (rms (grown.run (s, 1)), 1.0e-4f);
    }
}

TEST (ReverbChain, SoundingFollowsTheRmsOfTheFirstOutputChannel)
{
    Chain c;
    auto s = settingsFor (Styles::canyon);
    s.mix = 0.0f;   // output = input once the ramp is over, so the level is known
    c.run (s, 6);

    // Two samples of +a and -a have an RMS of exactly a in single precision.
    struct Case { float left, right; bool sounding; };
    const Case cases[] = { { 0.001f, 0.0f, false }, { std::nextafter (0.001f, 1.0f), 0.0f, true },
                           { 0.0009f, 0.0f, false }, { 0.0f, 0.5f, false }, { 0.5f, 0.0f, true } };

    for (const auto& k : cases)
    {
        juce::AudioBuffer<float> buffer (2, 2);
        buffer.setSample (0, 0, k.left);
        buffer.setSample (0, 1, -k.left);
        buffer.setSample (1, 0, k.right);
        buffer.setSample (1, 1, -k.right);

        c.chain.process (buffer, s);
        EXPECT_EQ (c.chain.isSounding(), k.sounding) << k.left << ", " << k.right;
    }

    juce::AudioBuffer<float> empty (2, 0);
    c.chain.process (empty, s);   // an empty block leaves the measure alone
    EXPECT_TRUE (c.chain.isSounding());
}
