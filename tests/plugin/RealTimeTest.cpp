// What the audio thread must never do: allocate, or hand the host a denormal, NaN or Inf.
#include "ProcessorTestSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace
{
    using testing_support::setParameter;
    using Noise = testing_support::PortableNoise;

    // 0 .. 1 .. 0 in `period` steps.
    float triangle (int step, int period)
    {
        const int phase = step % period;
        const int half = period / 2;
        return (float) (phase <= half ? phase : period - phase) / (float) half;
    }

    void fill (juce::AudioBuffer<float>& buffer, int n, Noise& noise, float level)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* x = buffer.getWritePointer (ch);
            for (int i = 0; i < n; ++i)
                x[i] = level * noise.next();
        }
    }

    void prepare (TARNOVAAudioProcessor& p, int inputs, double rate, int blockSize)
    {
        p.setPlayConfigDetails (inputs, 2, rate, blockSize);
        ASSERT_EQ (p.getTotalNumInputChannels(), inputs);
        p.prepareToPlay (rate, blockSize);
    }

    // Everything a debug or sanitizer build runs is several times slower.
   #if defined(__SANITIZE_ADDRESS__)
    #define TARNOVA_SLOW_BUILD 1
   #elif defined(__has_feature)
    #if __has_feature(address_sanitizer)
     #define TARNOVA_SLOW_BUILD 1
    #endif
   #endif
   #if defined(NDEBUG) && ! defined(TARNOVA_SLOW_BUILD)
    constexpr double durationScale = 1.0;
   #else
    constexpr double durationScale = 0.25;
   #endif
}

//==============================================================================
// The test below would pass by itself if the counter missed the allocations that matter:
// JUCE's buffers allocate through malloc, not operator new.
TEST (RealTimeAllocationCounter, SeesOperatorNewAndJuceHeapAllocations)
{
    std::size_t viaNew, viaHeapBlock, viaBuffer;
    {
        ScopedAllocationCounter counter;
        auto owned = std::make_unique<int> (1);
        viaNew = counter.count();
    }
    {
        ScopedAllocationCounter counter;
        juce::HeapBlock<float> block (1024);
        static float* volatile escape;   // or the compiler may drop the allocation altogether
        escape = block.get();
        viaHeapBlock = counter.count();
    }
    {
        juce::AudioBuffer<float> buffer (2, 16);
        ScopedAllocationCounter counter;
        buffer.setSize (2, 4096);
        viaBuffer = counter.count();
    }

    EXPECT_EQ (viaNew, 1u);

    if (! ScopedAllocationCounter::countsMalloc())
        GTEST_SKIP() << "malloc belongs to the sanitizer here; only operator new is counted";

    EXPECT_EQ (viaHeapBlock, 1u);
    EXPECT_GE (viaBuffer, 1u);
}

//==============================================================================
struct AllocationCase
{
    int inputs;
    int firstStyle;
};

class RealTimeAllocation : public ::testing::TestWithParam<AllocationCase> {};

// Every block length up to the prepared size, with all six parameters moving every block: the
// style every 41 blocks, Hue by one step per block (the equaliser glides, and in Inferno the
// drive's tone is redesigned), Expanse by one step (a new decay every block), and Immerse, Mix
// and Drive sweeping through their ranges, Immerse down to 0 where the widener is skipped.
TEST_P (RealTimeAllocation, ProcessBlockAllocatesNothing)
{
    constexpr int preparedSize = 512;
    const auto [inputs, firstStyle] = GetParam();

    TARNOVAAudioProcessor p;
    prepare (p, inputs, 48000.0, preparedSize);

    juce::AudioBuffer<float> buffer (2, preparedSize);
    juce::MidiBuffer midi;
    Noise noise { 7u };
    std::size_t total = 0;
    std::string where;

    for (int n = 1; n <= preparedSize; ++n)
    {
        const int b = n - 1;
        const int style = (firstStyle + b / 41) % 3;
        setParameter (p, ParamIDs::style, (float) style);
        setParameter (p, ParamIDs::hue, triangle (b, 200));
        setParameter (p, ParamIDs::expanse, triangle (b, 200));
        setParameter (p, ParamIDs::depth, triangle (b + 30, 64));
        setParameter (p, ParamIDs::mix, triangle (b + 10, 50));
        setParameter (p, ParamIDs::infernoDrive, 1.0f + 9.0f * triangle (b, 90));

        // Now and then a silent block, so the activity flag flips too.
        fill (buffer, n, noise, b % 17 == 0 ? 0.0f : 0.5f);

        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, n);
        std::size_t count;
        {
            ScopedAllocationCounter counter;
            p.processBlock (block, midi);
            count = counter.count();
        }

        if (count > 0 && where.size() < 400)
            where += " [" + std::to_string (n) + " samples, " + Styles::get (style).name + ": "
                   + std::to_string (count) + "]";

        total += count;
    }

    EXPECT_EQ (total, 0u) << "allocating blocks:" << where;
}

INSTANTIATE_TEST_SUITE_P (Inputs, RealTimeAllocation,
    ::testing::Values (AllocationCase { 2, 0 }, AllocationCase { 2, 1 }, AllocationCase { 2, 2 },
                       AllocationCase { 1, 0 }, AllocationCase { 1, 1 }, AllocationCase { 1, 2 }),
    [] (const auto& info)
    {
        return std::string (info.param.inputs == 1 ? "Mono" : "Stereo") + "From" + Styles::get (info.param.firstStyle).name;
    });

//==============================================================================
struct LongRunCase
{
    double rate;
    int style;
};

class RealTimeLongRun : public ::testing::TestWithParam<LongRunCase> {};

namespace
{
    enum class SampleKind { normal, zero, denormal, nonFinite };

    SampleKind classify (float x) noexcept
    {
        // By the bits: the test thread's own denormal mode must not change the answer.
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        const auto exponent = bits & 0x7f800000u;
        const auto mantissa = bits & 0x007fffffu;

        if (exponent == 0x7f800000u) return SampleKind::nonFinite;
        if (exponent == 0)           return mantissa == 0 ? SampleKind::zero : SampleKind::denormal;
        return SampleKind::normal;
    }
}

// Seconds of loud input at the longest decay and the hottest drive, then a long silent tail
// at the shortest decay, with the output checked sample by sample all along. The tail must
// also die away: a loop that stops losing energy shows up here.
TEST_P (RealTimeLongRun, OutputStaysNormalFiniteAndDecays)
{
    constexpr int blockSize = 512;
    const auto [rate, style] = GetParam();
    const int loudBlocks = (int) (4.0 * durationScale * rate / blockSize);
    const int tailBlocks = (int) (12.0 * durationScale * rate / blockSize);
    const int lastSecondBlocks = (int) (1.0 * rate / blockSize);

    TARNOVAAudioProcessor p;
    prepare (p, 2, rate, blockSize);
    setParameter (p, ParamIDs::style, (float) style);
    setParameter (p, ParamIDs::mix, 1.0f);
    setParameter (p, ParamIDs::depth, 1.0f);
    setParameter (p, ParamIDs::expanse, 1.0f);
    setParameter (p, ParamIDs::infernoDrive, 10.0f);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    Noise noise { 99u };
    std::int64_t denormals = 0, nonFinite = 0, firstBad = -1;
    float tailPeak = 0.0f;

    for (int b = 0; b < loudBlocks + tailBlocks; ++b)
    {
        const bool loud = b < loudBlocks;

        if (b == loudBlocks)
            setParameter (p, ParamIDs::expanse, 0.0f);

        if (loud)
        {
            // Full-scale noise, with a square-wave burst in every fourth block.
            fill (buffer, blockSize, noise, 1.0f);
            if (b % 4 == 0)
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (ch, i, (i / 24) % 2 == 0 ? 1.0f : -1.0f);

            // The Hue sweeps slowly, so the equaliser (or the drive's tone) keeps moving.
            setParameter (p, ParamIDs::hue, triangle (b, 300));
        }
        else
        {
            buffer.clear();
        }

        p.processBlock (buffer, midi);

        const bool lastSecond = b >= loudBlocks + tailBlocks - lastSecondBlocks;

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto* y = buffer.getReadPointer (ch);

            for (int i = 0; i < blockSize; ++i)
            {
                const auto kind = classify (y[i]);

                if (kind == SampleKind::denormal || kind == SampleKind::nonFinite)
                {
                    (kind == SampleKind::denormal ? denormals : nonFinite)++;
                    if (firstBad < 0)
                        firstBad = (std::int64_t) b * blockSize + i;
                }

                if (lastSecond)
                    tailPeak = juce::jmax (tailPeak, std::abs (y[i]));
            }
        }
    }

    EXPECT_EQ (denormals, 0) << "first at sample " << firstBad;
    EXPECT_EQ (nonFinite, 0) << "first at sample " << firstBad;

    // Twelve seconds at a 5 s decay is far more than 60 dB: only a remainder must be left.
    if (durationScale == 1.0)
        EXPECT_LT (tailPeak, 1.0e-4f);
}

INSTANTIATE_TEST_SUITE_P (Rates, RealTimeLongRun,
    ::testing::Values (LongRunCase { 44100.0, 0 }, LongRunCase { 44100.0, 1 }, LongRunCase { 44100.0, 2 },
                       LongRunCase { 48000.0, 0 }, LongRunCase { 48000.0, 1 }, LongRunCase { 48000.0, 2 },
                       LongRunCase { 96000.0, 0 }, LongRunCase { 96000.0, 1 }, LongRunCase { 96000.0, 2 },
                       LongRunCase { 192000.0, 0 }, LongRunCase { 192000.0, 1 }, LongRunCase { 192000.0, 2 }),
    [] (const auto& info)
    {
        return std::string (Styles::get (info.param.style).name) + "At" + std::to_string ((int) info.param.rate);
    });
