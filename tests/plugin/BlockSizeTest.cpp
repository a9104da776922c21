// Hosts pick the block size, change it between playback and export, and split blocks at
// automation points: the output must be the same whatever the cut.
#include "ProcessorTestSupport.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace testing_support;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int prepared = 4096;
    constexpr int frames = 36000;   // 0.75 s: several ring lengths of the grain layer

    // A 440 Hz tone with a click and a short noise burst on top, different on each side.
    juce::AudioBuffer<float> makeInput (int length)
    {
        juce::AudioBuffer<float> x (2, length);
        juce::Random random (99);

        for (int i = 0; i < length; ++i)
        {
            const auto tone = 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * (double) i / rate);
            const auto burst = (i >= 2000 && i < 6000) ? 0.4f * (2.0f * random.nextFloat() - 1.0f) : 0.0f;
            x.setSample (0, i, tone + burst + (i == 100 ? 0.8f : 0.0f));
            x.setSample (1, i, 0.7f * tone - burst);
        }

        return x;
    }

    // How a host cuts the stream: a fixed length, or a seeded random sequence of lengths.
    struct Pattern
    {
        std::string name;
        int fixed;   // 0 means random lengths in 1 .. prepared

        std::function<int()> lengths() const
        {
            if (fixed > 0)
                return [n = fixed] { return n; };

            auto random = std::make_shared<juce::Random> (20270101);
            return [random] { return random->nextInt ({ 1, prepared + 1 }); };
        }
    };

    const Pattern patterns[] = {
        { "1", 1 }, { "7", 7 }, { "32", 32 }, { "64", 64 }, { "333", 333 },
        { "512", 512 }, { "4096", 4096 }, { "random", 0 },
    };

    // A parameter change that lands at a given sample; the host splits its block there.
    struct Change { int at; juce::String id; float value; };

    struct Scenario
    {
        std::string name;
        std::vector<Change> changes;
    };

    // The Hue move starts a shelf glide (the drive stage's tone in Inferno) off the 32-sample grid.
    const Scenario scenarios[] = {
        { "static", {} },
        { "hueGlideAndDrive", { { 12005, ParamIDs::hue, 0.1f }, { 20003, ParamIDs::infernoDrive, 2.0f } } },
    };

    juce::AudioBuffer<float> render (int style, const Pattern& pattern, const Scenario& scenario,
                                     const juce::AudioBuffer<float>& input)
    {
        TARNOVAAudioProcessor p;
        setParameter (p, ParamIDs::style, (float) style);
        p.setPlayConfigDetails (2, 2, rate, prepared);
        p.prepareToPlay (rate, prepared);

        const auto length = input.getNumSamples();
        juce::AudioBuffer<float> output (2, length), work (2, prepared);
        auto nextLength = pattern.lengths();
        size_t change = 0;

        for (int start = 0; start < length;)
        {
            for (; change < scenario.changes.size() && scenario.changes[change].at <= start; ++change)
                setParameter (p, scenario.changes[change].id, scenario.changes[change].value);

            const auto until = change < scenario.changes.size() ? scenario.changes[change].at : length;
            const auto n = juce::jmin (nextLength(), until - start);

            juce::AudioBuffer<float> block (work.getArrayOfWritePointers(), 2, n);

            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input, ch, start, n);

            process (p, block);

            for (int ch = 0; ch < 2; ++ch)
                output.copyFrom (ch, start, block, ch, 0, n);

            start += n;
        }

        return output;
    }

    // The difference from the reference, in dB relative to the reference's level.
    double differenceDb (const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& reference)
    {
        double diff = 0.0, level = 0.0;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < reference.getNumSamples(); ++i)
            {
                const double r = reference.getSample (ch, i);
                const double d = out.getSample (ch, i) - r;
                diff += d * d;
                level += r * r;
            }

        return diff == 0.0 ? -std::numeric_limits<double>::infinity() : 10.0 * std::log10 (diff / level);
    }

    // Power of one frequency (a single Hann-windowed DFT bin) in one channel from `from` on.
    double powerAt (const juce::AudioBuffer<float>& x, int channel, int from, double hz)
    {
        double re = 0.0, im = 0.0;
        const auto n = x.getNumSamples() - from;

        for (int i = 0; i < n; ++i)
        {
            const auto w = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) i / (double) n);
            const auto phase = juce::MathConstants<double>::twoPi * hz * (double) i / rate;
            const auto v = w * x.getSample (channel, from + i);
            re += v * std::cos (phase);
            im -= v * std::sin (phase);
        }

        return re * re + im * im;
    }
}

//==============================================================================
using BlockCase = std::tuple<int, int, int>;   // style, pattern, scenario

class BlockSize : public ::testing::TestWithParam<BlockCase> {};

TEST_P (BlockSize, OutputEqualsTheOneSampleRender)
{
    const auto [style, pattern, scenario] = GetParam();

    const auto input = makeInput (frames);
    const auto expected = render (style, patterns[0], scenarios[scenario], input);
    const auto out = render (style, patterns[pattern], scenarios[scenario], input);

    int firstDifference = -1;

    for (int i = 0; i < frames && firstDifference < 0; ++i)
        for (int ch = 0; ch < 2; ++ch)
            if (out.getSample (ch, i) != expected.getSample (ch, i))
                firstDifference = i;

    EXPECT_EQ (firstDifference, -1) << "differs from sample " << firstDifference << " on; difference "
                                    << differenceDb (out, expected) << " dB re output";
}

INSTANTIATE_TEST_SUITE_P (EveryStyle, BlockSize,
                          ::testing::Combine (::testing::Range (0, Styles::count),
                                              ::testing::Range (1, (int) std::size (patterns)),
                                              ::testing::Range (0, (int) std::size (scenarios))),
                          [] (const ::testing::TestParamInfo<BlockCase>& info)
                          {
                              return std::string (Styles::get (std::get<0> (info.param)).name) + "_blocksOf"
                                   + patterns[std::get<1> (info.param)].name + "_"
                                   + scenarios[std::get<2> (info.param)].name;
                          });

//==============================================================================
// A 440 Hz tone through Inferno at Hue 0: if anything restarted with every 64-sample block, a
// line would show at the block rate less the tone, 750 - 440 = 310 Hz.
TEST (BlockSizeInferno, NoLineAtTheBlockRate)
{
    juce::AudioBuffer<float> tone (2, 48000);

    for (int i = 0; i < tone.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            tone.setSample (ch, i, 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * (double) i / rate));

    const Scenario darkest { "hue0", { { 0, ParamIDs::hue, 0.0f } } };
    const auto single = render (Styles::inferno, patterns[0], darkest, tone);
    const auto blocks = render (Styles::inferno, { "64", 64 }, darkest, tone);

    for (int ch = 0; ch < 2; ++ch)
    {
        // The second half, past the reverb's build-up.
        const auto toneLevel = powerAt (single, ch, 24000, 440.0);
        const auto lineSingle = powerAt (single, ch, 24000, 310.0);
        const auto lineBlocks = powerAt (blocks, ch, 24000, 310.0);

        EXPECT_LE (lineBlocks, lineSingle * 1.0001)
            << "channel " << ch << ": 310 Hz at " << 10.0 * std::log10 (lineBlocks / toneLevel)
            << " dB re the tone with 64-sample blocks, " << 10.0 * std::log10 (lineSingle / toneLevel)
            << " dB with 1-sample blocks";
    }
}
