// The grain layer, the drive stage, the Hue equaliser and the widener were restructured for
// speed and must sound exactly like the implementations they replaced: each runs beside its
// earlier form on the same input, block for block, with the same settings changed along the
// way, and every output sample must have the same bits.
#include "engine/GrainPitchLayer.h"
#include "engine/HueTiltEq.h"
#include "engine/ImmerseWidener.h"
#include "engine/InfernoDriveStage.h"
#include "reference/GrainPitchLayer.h"
#include "reference/HueTiltEq.h"
#include "reference/ImmerseWidener.h"
#include "reference/InfernoDriveStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();

    // Same bits, or both NaN: a NaN's payload says nothing about the sound.
    bool identical (float a, float b)
    {
        std::uint32_t x, y;
        std::memcpy (&x, &a, sizeof x);
        std::memcpy (&y, &b, sizeof y);
        return x == y || (std::isnan (a) && std::isnan (b));
    }

    struct Random
    {
        explicit Random (std::uint32_t seed) : engine (seed) {}

        float real (float lo, float hi) { return std::uniform_real_distribution<float> (lo, hi) (engine); }
        int integer (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (engine); }
        bool chance (double p) { return std::bernoulli_distribution (p) (engine); }

        // A value a setting might be handed: mostly in range, now and then far outside or odd.
        float setting (float lo, float hi)
        {
            const float odd[] = { lo - 1.0f, hi + 1.0f, lo, hi, 0.0f, -0.0f, nan, inf, -inf };
            return chance (0.08) ? odd[integer (0, 8)] : real (lo, hi);
        }

        std::mt19937 engine;
    };

    enum class Signal { noise, impulses, silence, loud, tiny, dc, nonFinite };

    Signal pickSignal (Random& random)
    {
        const int r = random.integer (0, 99);
        return r < 40 ? Signal::noise : r < 55 ? Signal::impulses : r < 68 ? Signal::silence
             : r < 80 ? Signal::loud : r < 88 ? Signal::tiny : r < 96 ? Signal::dc : Signal::nonFinite;
    }

    void fill (juce::AudioBuffer<float>& buffer, Signal signal, Random& random)
    {
        const float level = random.real (0.01f, 2.0f);
        const float huge[] = { 1.0e6f, -1.0e6f, 1.0e4f, 3.0e38f };
        const float odd[] = { inf, -inf, nan, -0.0f, 1.0e-40f };

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* x = buffer.getWritePointer (ch);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
                switch (signal)
                {
                    case Signal::noise:     x[i] = level * random.real (-1.0f, 1.0f); break;
                    case Signal::impulses:  x[i] = random.chance (0.01) ? random.real (-1.0f, 1.0f) : 0.0f; break;
                    case Signal::silence:   x[i] = random.chance (0.05) ? -0.0f : 0.0f; break;
                    case Signal::loud:      x[i] = huge[random.integer (0, 3)] * random.real (-1.0f, 1.0f); break;
                    case Signal::tiny:      x[i] = 1.0e-39f * random.real (-1.0f, 1.0f); break;
                    case Signal::dc:        x[i] = ch == 0 ? level : -level; break;
                    case Signal::nonFinite: x[i] = random.chance (0.02) ? odd[random.integer (0, 4)]
                                                                        : level * random.real (-1.0f, 1.0f); break;
                }
        }
    }

    // One engine class beside its earlier form. change() alters a setting of both alike;
    // process() runs the block (a into the new, b into the old) with arguments drawn for it.
    // The grain layer and the widener take one value with each block.
    template <typename New, typename Old>
    struct OneValuePair
    {
        New fast;
        Old slow;
        float value;

        void process (juce::AudioBuffer<float>& a, juce::AudioBuffer<float>& b, Random&)
        {
            fast.process (a, value);
            slow.process (b, value);
        }
    };

    struct GrainPair : OneValuePair<GrainPitchLayer, reference::GrainPitchLayer>
    {
        GrainPair() { value = 1.0f; }   // the amount

        void change (Random& random)
        {
            if (random.chance (0.5)) { fast.reset(); slow.reset(); }
            else value = random.chance (0.6) ? 1.0f : random.setting (0.0f, 1.0f);
        }
    };

    struct DrivePair
    {
        InfernoDriveStage fast;
        reference::InfernoDriveStage slow;
        float drive = 7.2f, gainDb = -16.0f;

        void change (Random& random)
        {
            switch (random.integer (0, 3))
            {
                case 0:  { const auto t = random.setting (0.0f, 1.0f); fast.setTone (t); slow.setTone (t); break; }
                case 1:  drive = random.setting (1.0f, 10.0f); break;
                case 2:  gainDb = random.chance (0.5) ? -16.0f : random.setting (-120.0f, 12.0f); break;
                default: fast.reset(); slow.reset(); break;
            }
        }

        void process (juce::AudioBuffer<float>& a, juce::AudioBuffer<float>& b, Random& random)
        {
            // Now and then a new drive every block, so the smoothers keep moving.
            if (random.chance (0.2))
                drive = random.real (1.0f, 10.0f);

            fast.process (a, drive, gainDb);
            slow.process (b, drive, gainDb);
        }
    };

    struct HuePair
    {
        HueTiltEq fast;
        reference::HueTiltEq slow;

        void change (Random& random)
        {
            switch (random.integer (0, 5))
            {
                case 0:  { const auto lo = random.real (50.0f, 500.0f), hi = random.real (2000.0f, 12000.0f);
                           fast.setCornerFrequencies (lo, hi); slow.setCornerFrequencies (lo, hi); break; }
                case 1:  fast.updateCoefficients(); slow.updateCoefficients(); break;
                case 2:  fast.reset(); slow.reset(); break;
                default: { const auto h = random.setting (0.0f, 1.0f); fast.setHue (h); slow.setHue (h); break; }
            }
        }

        void process (juce::AudioBuffer<float>& a, juce::AudioBuffer<float>& b, Random&)
        {
            fast.process (a);
            slow.process (b);
        }
    };

    struct WidenerPair : OneValuePair<ImmerseWidener, reference::ImmerseWidener>
    {
        WidenerPair() { value = 0.4f; }   // the depth

        void change (Random& random)
        {
            if (random.chance (0.25)) { fast.reset(); slow.reset(); }
            else value = random.chance (0.15) ? random.real (0.0f, 0.002f) : random.setting (0.0f, 1.0f);
        }
    };

    template <typename Pair>
    void runSideBySide (double rate, int frames)
    {
        Random random ((std::uint32_t) rate + (std::uint32_t) sizeof (Pair));
        Pair pair;
        int maxBlock = 512;
        pair.fast.prepare ({ rate, (juce::uint32) maxBlock, 2 });
        pair.slow.prepare ({ rate, (juce::uint32) maxBlock, 2 });

        juce::AudioBuffer<float> a (3, 4096), b (3, 4096);
        Signal signal = Signal::noise;
        int done = 0, nonFiniteLeft = 0;

        while (done < frames)
        {
            if (random.chance (0.08))
                signal = pickSignal (random);
            if (random.chance (0.06))
                pair.change (random);
            if (random.chance (0.01))
            {
                maxBlock = random.integer (1, 2048);
                pair.fast.prepare ({ rate, (juce::uint32) maxBlock, 2 });
                pair.slow.prepare ({ rate, (juce::uint32) maxBlock, 2 });
            }

            // A NaN or an infinity stays in the filter states: a few blocks of that are
            // compared, then both are cleared.
            if (signal == Signal::nonFinite && nonFiniteLeft == 0)
                nonFiniteLeft = 6;
            if (nonFiniteLeft > 0 && --nonFiniteLeft == 0)
            {
                pair.fast.reset();
                pair.slow.reset();
                signal = Signal::noise;
            }

            // Mostly up to the prepared size, now and then past it, empty, or one sample.
            const int r = random.integer (0, 99);
            const int length = r < 4 ? 0 : r < 10 ? 1 : r < 96 ? random.integer (2, maxBlock)
                                                               : random.integer (maxBlock, 2 * maxBlock);
            const int channels = random.chance (0.03) ? random.integer (1, 3) : 2;
            a.setSize (channels, length, false, false, true);
            b.setSize (channels, length, false, false, true);
            fill (a, signal, random);
            b.makeCopyOf (a, true);

            pair.process (a, b, random);

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < length; ++i)
                    ASSERT_TRUE (identical (a.getSample (ch, i), b.getSample (ch, i)))
                        << rate << " Hz, frame " << done + i << ", channel " << ch << ": "
                        << a.getSample (ch, i) << " instead of " << b.getSample (ch, i);
            done += length;
        }
    }

    const double rates[] = { 44100.0, 48000.0, 96000.0, 22050.0 };
    constexpr int framesPerRate = 250000;
}

TEST (WetStagesEquivalence, GrainPitchLayerMatchesThePreviousImplementation)
{
    for (const auto rate : rates)
        runSideBySide<GrainPair> (rate, framesPerRate);
}

// At a few hundred hertz the shortest taps fall below one sample.
TEST (WetStagesEquivalence, GrainPitchLayerMatchesAtRatesWhereTapsAreShorterThanASample)
{
    for (const auto rate : { 200.0, 300.0, 1000.0 })
        runSideBySide<GrainPair> (rate, 30000);
}

TEST (WetStagesEquivalence, InfernoDriveStageMatchesThePreviousImplementation)
{
    for (const auto rate : rates)
        runSideBySide<DrivePair> (rate, framesPerRate);
}

TEST (WetStagesEquivalence, HueTiltEqMatchesThePreviousImplementation)
{
    for (const auto rate : rates)
        runSideBySide<HuePair> (rate, framesPerRate);
}

TEST (WetStagesEquivalence, ImmerseWidenerMatchesThePreviousImplementation)
{
    for (const auto rate : rates)
        runSideBySide<WidenerPair> (rate, framesPerRate);
}
