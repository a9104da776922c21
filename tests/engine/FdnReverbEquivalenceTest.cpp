// The restructured reverb must sound exactly like the implementation it replaced: both run side
// by side on the same input, block for block, with the same settings changed along the way, and
// every output sample must have the same bits.
#include "engine/FdnReverb.h"
#include "reference/FdnReverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace
{
    // The bits are copied with memcpy because reading a float through an integer pointer is
    // undefined behaviour. Comparing bits also keeps 0.0 and -0.0 apart, which == would call
    // equal.
    std::uint32_t bitsOf (float x)
    {
        std::uint32_t b;
        std::memcpy (&b, &x, sizeof b);
        return b;
    }

    // Same bits, or both NaN: a NaN's payload says nothing about the sound.
    bool sameSample (float a, float b)
    {
        return bitsOf (a) == bitsOf (b) || (std::isnan (a) && std::isnan (b));
    }

    enum class Signal { noise, impulses, silence, loud, tiny, dc, nonFinite };

    // Takes every random choice of a run from one generator: signals, settings, block lengths and
    // the samples themselves. The same seed repeats the run on the same standard library, but a
    // draw added, removed or moved changes the choices after it.
    struct Driver
    {
        explicit Driver (std::uint32_t seed) : random (seed) {}

        float uniform (float lo, float hi) { return std::uniform_real_distribution<float> (lo, hi) (random); }
        int between (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (random); }
        bool chance (double p) { return std::bernoulli_distribution (p) (random); }

        Signal pickSignal()
        {
            // The limits make shares of 40, 15, 15, 10, 8, 8 and 4 percent: a draw of 69 gives
            // silence, 70 gives loud.
            const int r = between (0, 99);
            return r < 40 ? Signal::noise : r < 55 ? Signal::impulses : r < 70 ? Signal::silence
                 : r < 80 ? Signal::loud : r < 88 ? Signal::tiny : r < 96 ? Signal::dc : Signal::nonFinite;
        }

        void fill (juce::AudioBuffer<float>& buffer, Signal signal)
        {
            const float level = uniform (0.01f, 2.0f);
            // The last two are close to the largest float, about 3.4e38, so a sum of a few such
            // samples can overflow to infinity inside the reverb.
            const float huge[] = { 1.0e6f, 1.0e20f, 3.0e38f, -3.0e38f };
            const float odd[] = { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                  std::numeric_limits<float>::quiet_NaN(), -0.0f, 1.0e-40f };

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    float x = 0.0f;
                    switch (signal)
                    {
                        case Signal::noise:     x = level * uniform (-1.0f, 1.0f); break;
                        case Signal::impulses:  x = chance (0.01) ? uniform (-1.0f, 1.0f) : 0.0f; break;
                        // The sign of a zero is part of its bits, so scattered negative zeros show
                        // up a path that treats the two zeros differently.
                        case Signal::silence:   x = chance (0.05) ? -0.0f : 0.0f; break;
                        case Signal::loud:      x = huge[between (0, 3)] * uniform (-1.0f, 1.0f); break;
                        // Stays below the smallest normal float, about 1.2e-38, so these samples
                        // are subnormal or zero.
                        case Signal::tiny:      x = 1.0e-39f * uniform (-1.0f, 1.0f); break;
                        case Signal::dc:        x = ch == 0 ? level : -level; break;
                        case Signal::nonFinite: x = chance (0.02) ? odd[between (0, 4)] : level * uniform (-1.0f, 1.0f); break;
                    }
                    buffer.setSample (ch, i, x);
                }
        }

        // A setting changed on both reverbs alike.
        template <typename A, typename B>
        void changeSetting (A& a, B& b, double rate)
        {
            // Each value is drawn once and handed to both reverbs; a draw per call would set them
            // differently. The ranges reach past the usable values so that the limiting is
            // compared too.
            switch (between (0, 7))
            {
                case 0: { const float s = uniform (-1.0f, 40.0f); a.setDecaySeconds (s); b.setDecaySeconds (s); break; }
                case 1: { const float d = chance (0.3) ? 0.095f : uniform (-0.2f, 1.2f); a.setDamping (d); b.setDamping (d); break; }
                case 2: { const float w = uniform (-0.5f, 2.5f); a.setWidth (w); b.setWidth (w); break; }
                case 3: { const float ms = chance (0.3) ? 0.0f : uniform (-10.0f, 300.0f); a.setPredelayMs (ms); b.setPredelayMs (ms); break; }
                case 4: a.updateEarlyReflections(); b.updateEarlyReflections(); break;
                case 5: a.reset(); b.reset(); break;
                case 6:
                {
                    // Keeps the rate but draws a new maximum block size, which later blocks may
                    // exceed.
                    const juce::dsp::ProcessSpec spec { rate, (juce::uint32) between (1, 4096), 2 };
                    a.prepare (spec);
                    b.prepare (spec);
                    break;
                }
                default: { const float s = uniform (0.1f, 30.0f); a.setDecaySeconds (s); b.setDecaySeconds (s); break; }
            }
        }

        int blockLength()
        {
            // One block in twenty is empty and one in ten is a single sample; the longest fill the
            // 5000 samples that the test's buffers are made with.
            const int r = between (0, 99);
            return r < 5 ? 0 : r < 15 ? 1 : r < 25 ? between (2, 16) : r < 90 ? between (17, 700) : between (701, 5000);
        }

        std::mt19937 random;
    };

    struct Case { double rate; int frames; };
}

TEST (FdnReverbEquivalence, EverySampleMatchesThePreviousImplementation)
{
    const Case cases[] = { { 44100.0, 300000 }, { 48000.0, 300000 }, { 96000.0, 400000 },
                           { 8000.0, 60000 }, { 22050.0, 80000 }, { 192000.0, 200000 } };

    for (const auto& c : cases)
    {
        // Seeding with the rate gives each case its own sequence, and the same one on the next
        // run.
        Driver driver ((std::uint32_t) c.rate);
        FdnReverb fast;
        reference::FdnReverb slow;
        const juce::dsp::ProcessSpec spec { c.rate, 512, 2 };
        fast.prepare (spec);
        slow.prepare (spec);

        juce::AudioBuffer<float> a (3, 5000), b (3, 5000);
        Signal signal = Signal::noise;
        int done = 0, nonFiniteLeft = 0;

        while (done < c.frames)
        {
            if (driver.chance (0.08))
                signal = driver.pickSignal();
            if (driver.chance (0.05))
                driver.changeSetting (fast, slow, c.rate);

            // After a NaN or an infinity the reverb's state stays NaN; a few blocks of that
            // are compared, then both are cleared.
            if (signal == Signal::nonFinite && nonFiniteLeft == 0)
                nonFiniteLeft = 6;
            // The count is set to 6 and lowered in the same pass, so five blocks are compared
            // before the sixth pass resets both reverbs and returns to noise. It runs down even if
            // another signal is drawn meanwhile, since the state still has to be cleared.
            if (nonFiniteLeft > 0 && --nonFiniteLeft == 0)
            {
                fast.reset();
                slow.reset();
                signal = Signal::noise;
            }

            const int length = driver.blockLength();
            // Now and then a block has one or three channels, to compare how both treat a buffer
            // that is not stereo.
            const int channels = driver.chance (0.03) ? driver.between (1, 3) : 2;
            a.setSize (channels, length, false, false, true);
            b.setSize (channels, length, false, false, true);
            driver.fill (a, signal);
            b.makeCopyOf (a, true);

            fast.process (a);
            slow.process (b);

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < length; ++i)
                    ASSERT_TRUE (sameSample (a.getSample (ch, i), b.getSample (ch, i)))
                        << c.rate << " Hz, frame " << done + i << ", channel " << ch << ": "
                        << a.getSample (ch, i) << " instead of " << b.getSample (ch, i);
            // An empty block adds nothing here, and the last block may run past the wanted number
            // of frames.
            done += length;
        }
    }
}
