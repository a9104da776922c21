// Golden renders: each style's sound from a fixed input, compared with committed reference
// files, so an optimisation or a refactor that changes the sound is caught.
//
// The files are raw little-endian float32, interleaved stereo, 48 kHz. To rewrite them after a
// change of sound that is meant: TARNOVA_UPDATE_GOLDEN=1 ctest -R GoldenRender. The tolerance
// can be tightened (to 0 for a change that must be bit-identical) with TARNOVA_GOLDEN_TOLERANCE.
#include "ProcessorTestSupport.h"
#include "engine/ReverbChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    using testing_support::setParameter;

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int frames = 24000;   // 0.5 s: 192000 bytes per file

    // Each style at the Hue and Expanse the window starts it on.
    struct GoldenCase
    {
        int style;
        std::string name;
        float hue, expanse;
    };

    std::vector<GoldenCase> goldenCases()
    {
        std::vector<GoldenCase> cases;

        for (int i = 0; i < Styles::count; ++i)
        {
            const auto& style = Styles::get (i);
            cases.push_back ({ i, juce::String (style.name).toLowerCase().toStdString(),
                               style.windowStart.hue, style.windowStart.expanse });
        }

        return cases;
    }

    // A click, a decaying noise burst and two triangle tones, built from integer arithmetic
    // only so that every compiler and library produces the very same samples.
    std::vector<float> makeInput (int channel)
    {
        std::vector<float> x ((size_t) frames, 0.0f);
        testing_support::PortableNoise generator { channel == 0 ? 12345u : 67890u };

        x[channel == 0 ? 0 : 100] = channel == 0 ? 0.9f : 0.6f;

        for (int i = 960; i < 5760; ++i)   // 20 to 120 ms
        {
            const float noise = generator.next();
            const float envelope = (float) (5760 - i) / 4800.0f;
            x[(size_t) i] += 0.5f * envelope * envelope * noise;
        }

        const int period = channel == 0 ? 218 : 145;   // about 220 and 330 Hz
        for (int i = 7200; i < 16800; ++i)   // 150 to 350 ms
        {
            const int phase = i % period;
            const int half = period / 2;
            const float tri = (float) (phase < half ? phase : period - phase) / (float) half * 2.0f - 1.0f;
            x[(size_t) i] += 0.3f * tri * (float) (16800 - i) / 9600.0f;
        }

        return x;
    }

    // Runs the fixed input through `process` block by block and returns the interleaved output.
    template <typename ProcessBlock>
    std::vector<float> renderWith (ProcessBlock&& process)
    {
        const auto left = makeInput (0), right = makeInput (1);
        std::vector<float> out ((size_t) frames * 2);
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int start = 0; start < frames; start += blockSize)
        {
            const int n = juce::jmin (blockSize, frames - start);
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, n);
            std::memcpy (block.getWritePointer (0), left.data() + start, sizeof (float) * (size_t) n);
            std::memcpy (block.getWritePointer (1), right.data() + start, sizeof (float) * (size_t) n);

            process (block);

            for (int i = 0; i < n; ++i)
            {
                out[(size_t) (start + i) * 2] = block.getSample (0, i);
                out[(size_t) (start + i) * 2 + 1] = block.getSample (1, i);
            }
        }

        return out;
    }

    // Through the processor, as a host runs it.
    std::vector<float> renderProcessor (const GoldenCase& c)
    {
        TARNOVAAudioProcessor p;
        p.setPlayConfigDetails (2, 2, sampleRate, blockSize);
        p.prepareToPlay (sampleRate, blockSize);

        // All six set explicitly: the files hold the sound, not the defaults of the day.
        setParameter (p, ParamIDs::style, (float) c.style);
        setParameter (p, ParamIDs::hue, c.hue);
        setParameter (p, ParamIDs::expanse, c.expanse);
        setParameter (p, ParamIDs::depth, 0.4f);
        setParameter (p, ParamIDs::mix, 1.0f);
        setParameter (p, ParamIDs::infernoDrive, 7.2f);

        juce::MidiBuffer midi;
        return renderWith ([&] (juce::AudioBuffer<float>& block) { p.processBlock (block, midi); });
    }

    // A value as the parameter holds it after a host wrote it: snapped to its step and through
    // the normalised form.
    float asHeld (const juce::String& id, float value)
    {
        const auto& range = Parameters::get (id).range;
        return range.snapToLegalValue (range.convertFrom0to1 (range.convertTo0to1 (range.snapToLegalValue (value))));
    }

    // The engine's chain alone, prepared in Canyon as a fresh instance is.
    std::vector<float> renderChain (const GoldenCase& c)
    {
        ReverbChain chain;
        chain.prepare ({ sampleRate, (juce::uint32) blockSize, 2 }, 0);

        ReverbChain::Settings s;
        s.style = c.style;
        s.hue = asHeld (ParamIDs::hue, c.hue);
        s.expanse = asHeld (ParamIDs::expanse, c.expanse);
        s.depth = asHeld (ParamIDs::depth, 0.4f);
        s.mix = asHeld (ParamIDs::mix, 1.0f);
        s.drive = asHeld (ParamIDs::infernoDrive, 7.2f);

        return renderWith ([&] (juce::AudioBuffer<float>& block) { chain.process (block, s); });
    }

    juce::File goldenDirectory()
    {
        return juce::File (TARNOVA_TEST_DATA_DIR).getChildFile ("golden");
    }

    bool environmentFlag (const char* name)
    {
        const auto* value = std::getenv (name);
        return value != nullptr && std::strcmp (value, "1") == 0;
    }

    float tolerance()
    {
        if (const auto* value = std::getenv ("TARNOVA_GOLDEN_TOLERANCE"))
            return (float) std::atof (value);

        return 1.0e-5f;
    }

    juce::MemoryBlock toBytes (const std::vector<float>& samples)
    {
        juce::MemoryBlock bytes (samples.size() * 4);
        auto* dest = static_cast<char*> (bytes.getData());

        for (size_t i = 0; i < samples.size(); ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, &samples[i], 4);
            bits = juce::ByteOrder::swapIfBigEndian (bits);
            std::memcpy (dest + i * 4, &bits, 4);
        }

        return bytes;
    }

    std::vector<float> fromBytes (const juce::MemoryBlock& bytes)
    {
        std::vector<float> samples (bytes.getSize() / 4);
        const auto* src = static_cast<const char*> (bytes.getData());

        for (size_t i = 0; i < samples.size(); ++i)
        {
            const std::uint32_t bits = juce::ByteOrder::littleEndianInt (src + i * 4);
            std::memcpy (&samples[i], &bits, 4);
        }

        return samples;
    }
}

class GoldenRender : public ::testing::TestWithParam<std::tuple<GoldenCase, bool>> {};

TEST_P (GoldenRender, MatchesTheCommittedReference)
{
    const auto& [c, throughProcessor] = GetParam();
    const auto file = goldenDirectory().getChildFile (juce::String (c.name) + ".f32");
    const auto rendered = throughProcessor ? renderProcessor (c) : renderChain (c);

    if (environmentFlag ("TARNOVA_UPDATE_GOLDEN") && throughProcessor)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithData (toBytes (rendered).getData(), rendered.size() * 4));
        GTEST_SKIP() << "rewrote " << file.getFullPathName();
    }

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes)) << "missing " << file.getFullPathName()
                                               << " (TARNOVA_UPDATE_GOLDEN=1 writes it)";
    const auto reference = fromBytes (bytes);
    ASSERT_EQ (reference.size(), rendered.size());

    float worst = 0.0f;
    size_t worstAt = 0, differing = 0;
    double energy = 0.0;
    const float limit = tolerance();

    for (size_t i = 0; i < rendered.size(); ++i)
    {
        const float difference = std::abs (rendered[i] - reference[i]);
        energy += (double) reference[i] * reference[i];

        // A NaN on either side is a difference, however large the tolerance.
        if (! (difference <= limit))
            ++differing;

        if (! (difference <= worst))
        {
            worst = difference;
            worstAt = i;
        }
    }

    // A reference of silence would guard nothing.
    EXPECT_GT (energy / (double) reference.size(), 1.0e-6);

    EXPECT_EQ (differing, 0u) << differing << " samples differ by more than " << limit
                              << "; the largest difference is " << worst << " at frame " << worstAt / 2
                              << (worstAt % 2 == 0 ? " (left)" : " (right)");
}

INSTANTIATE_TEST_SUITE_P (Styles, GoldenRender, ::testing::Combine (::testing::ValuesIn (goldenCases()), ::testing::Bool()),
                          [] (const auto& info)
                          {
                              return std::get<0> (info.param).name
                                   + (std::get<1> (info.param) ? "_processor" : "_chain");
                          });
