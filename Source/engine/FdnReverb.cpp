#include "FdnReverb.h"
#include "BiquadLanes.h"
#include "FilterDesign.h"
#include "ReverbMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
    // Delays are sample counts at 48 kHz.
    constexpr std::uint64_t lineDelayTable[16] = {
        1009, 1132, 1270, 1425, 1599, 1794, 2012, 2257, 2532, 2841, 3187, 3575, 4011, 4500, 5049, 5664
    };

    constexpr std::uint64_t bankDelayTable[4][16] = {
        { 96, 120, 144, 168, 192, 216, 240, 264, 288, 312, 336, 360, 384, 108, 156, 204 },
        { 480, 720, 960, 1200, 1440, 1680, 1920, 2160, 2400, 640, 1120, 1600, 800, 1360, 1840, 2080 },
        { 960, 1440, 1920, 2400, 2880, 3360, 3840, 4320, 4800, 1280, 2240, 3200, 1600, 2720, 3680, 4160 },
        { 1920, 2880, 3840, 4800, 5760, 6720, 7680, 8640, 9600, 2560, 4480, 6400, 3200, 5440, 7360, 8320 }
    };

    // Rows: left time (ms), right time (ms), left gain, right gain.
    constexpr float earlyReflectionTable[4][12] = {
        { 0.3f, 0.8f, 1.5f, 2.4f, 3.5f, 4.8f, 6.2f, 7.8f, 9.5f, 11.3f, 13.2f, 15.0f },
        { 0.5f, 1.1f, 1.9f, 2.9f, 4.1f, 5.5f, 7.0f, 8.7f, 10.5f, 12.4f, 14.4f, 16.5f },
        { 0.30f, 0.27f, 0.24f, 0.21f, 0.18f, 0.15f, 0.12f, 0.09f, 0.07f, 0.05f, 0.03f, 0.02f },
        { 0.28f, 0.25f, 0.22f, 0.19f, 0.16f, 0.13f, 0.10f, 0.08f, 0.06f, 0.04f, 0.03f, 0.02f }
    };

    constexpr float polarityTable[16] = {
        1.0f, -1.0f, 1.0f, 1.0f, -1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f, -1.0f
    };

    // drand48's linear congruential step.
    constexpr std::uint64_t lcgMultiplier = 25214903917ull;
    constexpr std::uint64_t lcgIncrement = 11ull;
    constexpr std::uint64_t lcgMask = (1ull << 48) - 1;

    std::uint64_t nextLcg (std::uint64_t x) noexcept { return (x * lcgMultiplier + lcgIncrement) & lcgMask; }

    // Banks 1 and 2 feed the network in that order; the short bank 0 sits inside the loop so
    // that the decay stays the one the line gains were computed for.
    constexpr int feedbackBank = 0;
    constexpr int thirdInputBank = 3;
    constexpr int firstInputBank = 1, secondInputBank = 2;

    constexpr float inverseRootEight = 0.35355338f;   // 1 / sqrtf (8)

    // A design object that holds a biquad from the start, so that every later design is
    // written into it in place.
    juce::dsp::IIR::Coefficients<float>::Ptr makeDesign()
    {
        auto design = juce::dsp::IIR::Coefficients<float>::Ptr (new juce::dsp::IIR::Coefficients<float>());
        FilterDesign::assign (*design, FilterDesign::flat());
        return design;
    }

    // Two butterfly stages on four rows, as hadamard16 runs them on (0, 1, 2, 3) with spans 1
    // and 2, or on (0, 4, 8, 12) with spans 4 and 8, the last also applying its scale.
    template <bool lastStages>
    void butterflies (float* __restrict r0, float* __restrict r1, float* __restrict r2, float* __restrict r3, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const float a0 = r0[i] + r1[i], a1 = r0[i] - r1[i];
            const float a2 = r2[i] + r3[i], a3 = r2[i] - r3[i];

            if constexpr (lastStages)
            {
                r0[i] = (a0 + a2) * 0.25f;
                r2[i] = (a0 - a2) * 0.25f;
                r1[i] = (a1 + a3) * 0.25f;
                r3[i] = (a1 - a3) * 0.25f;
            }
            else
            {
                r0[i] = a0 + a2;
                r2[i] = a0 - a2;
                r1[i] = a1 + a3;
                r3[i] = a1 - a3;
            }
        }
    }

    // hadamard16 applied to each sample of sixteen rows, with the same butterflies in the same
    // order for every sample, two stages per pass: the chunk passes through memory twice, not
    // five times.
    template <std::size_t length>
    void hadamardRows (float (&rows)[16][length], int n, int begin = 0) noexcept
    {
        for (int s = 0; s < 16; s += 4)
            butterflies<false> (rows[s] + begin, rows[s + 1] + begin, rows[s + 2] + begin, rows[s + 3] + begin, n);

        for (int j = 0; j < 4; ++j)
            butterflies<true> (rows[j] + begin, rows[j + 4] + begin, rows[j + 8] + begin, rows[j + 12] + begin, n);
    }

    // s[p] = M q[p] for `samples` samples, with the matrix given transposed (mT[k] is column k):
    // every row is summed from 0 in column order, the sixteen rows side by side. The samples'
    // sums are interleaved, so that their chains of dependent additions overlap. GCC leaves the
    // plain loop half scalar.
    template <std::size_t samples>
    void multiplyByMatrix (const float (&mT)[16][16], const float (*q)[16], float (*s)[16]) noexcept
    {
       #if defined (__GNUC__)
        using Vec = float __attribute__ ((vector_size (16)));
        Vec acc[samples][4] = {};

        for (int k = 0; k < 16; ++k)
        {
            Vec qk[samples];
            for (std::size_t p = 0; p < samples; ++p)
                qk[p] = Vec { q[p][k], q[p][k], q[p][k], q[p][k] };

            for (int c = 0; c < 4; ++c)
            {
                Vec column;
                std::memcpy (&column, &mT[k][4 * c], sizeof column);
                for (std::size_t p = 0; p < samples; ++p)
                    acc[p][c] += qk[p] * column;
            }
        }

        for (std::size_t p = 0; p < samples; ++p)
            std::memcpy (s[p], acc[p], sizeof acc[p]);
       #else
        for (std::size_t p = 0; p < samples; ++p)
        {
            for (auto& x : s[p])
                x = 0.0f;

            for (int k = 0; k < 16; ++k)
                for (int b = 0; b < 16; ++b)
                    s[p][b] += q[p][k] * mT[k][b];
        }
       #endif
    }

    // A diffusion line's read at its whole delay. It keeps the line's interpolation with its zero
    // weight: 0 x (inf - x) is NaN, and -0 + 0 is +0.
    inline void readBankLine (float* out, const float* x1, const float* x0, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] = x1[i] + 0.0f * (x0[i] - x1[i]);
    }

    // Infinities and NaN become 0; -0 and every finite value pass as they are.
    inline float finiteOrZero (float x) noexcept
    {
        return std::abs (x) <= std::numeric_limits<float>::max() ? x : 0.0f;
    }

    // The same on four lanes.
    inline BiquadLanes::Vec finiteOrZero (BiquadLanes::Vec x) noexcept
    {
       #if defined (__GNUC__)
        const auto finite = BiquadLanes::abs (x) <= BiquadLanes::splat (std::numeric_limits<float>::max());
        using Bits = std::uint32_t __attribute__ ((vector_size (16)));
        Bits bits;
        std::memcpy (&bits, &x, sizeof bits);
        bits &= (Bits) finite;
        std::memcpy (&x, &bits, sizeof x);
       #else
        for (int k = 0; k < 4; ++k)
            x[k] = finiteOrZero (x[k]);
       #endif
        return x;
    }
}

FdnReverb::FdnReverb()
{
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
            feedbackMatrixT[j][i] = i == j ? 1.0f : 0.0f;

    // Left/right pairs, and the sixteen damping shelves, each share one design.
    inputHighPassDesign = makeDesign();
    outputHighPassDesign = makeDesign();
    earlyLowPassDesign = makeDesign();
    shelfDesign = makeDesign();
}

FdnReverb::Read FdnReverb::readFor (float delay, int capacity) noexcept
{
    // A line of that capacity has totalSize slots and limits its delay to totalSize - 1. Read
    // before the push, the slot at the integer delay 0 still holds the oldest value, written
    // totalSize samples back.
    const int totalSize = juce::jmax (4, capacity + 1);
    const float limited = juce::jlimit (0.0f, (float) (totalSize - 1), delay);
    const int whole = static_cast<int> (std::floor (limited));

    Read read;
    read.ago1 = (std::uint32_t) (whole == 0 ? totalSize : whole);
    read.ago2 = (std::uint32_t) (whole + 1);
    read.frac = limited - (float) whole;
    return read;
}

void FdnReverb::prepare (const juce::dsp::ProcessSpec& spec)
{
    if (spec.sampleRate <= 0.0 || spec.maximumBlockSize == 0 || spec.numChannels == 0)
        return;

    sampleRate = spec.sampleRate;

    std::uint32_t longest[banks][16] = {};
    std::uint32_t longestMid = 0;

    for (int b = 0; b < banks; ++b)
        for (int j = 0; j < 16; ++j)
        {
            const auto d = scaleToRate (bankDelayTable[b][j], sampleRate);
            bankDelays[b][j] = (std::uint32_t) d;

            const auto read = readFor ((float) d, (int) d);
            bankAgo1[b][j] = read.ago1;
            bankAgo2[b][j] = read.ago2;
            longest[b][j] = read.ago2 > read.ago1 ? read.ago2 : read.ago1;
            longestMid = juce::jmax (longestMid, longest[firstInputBank][j]);
        }

    midHistory.prepare (juce::jmax (longestMid, (std::uint32_t) predelayCapacity), chunkLength);
    shortestFeedbackAgo = std::numeric_limits<std::uint32_t>::max();

    for (int j = 0; j < 16; ++j)
    {
        bank2Lines[j].prepare (longest[secondInputBank][j], chunkLength, j);
        bank3Lines[j].prepare (longest[thirdInputBank][j], chunkLength, j);
        feedbackLines[j].prepare (longest[feedbackBank][j], chunkLength, j);
        shortestFeedbackAgo = juce::jmin (shortestFeedbackAgo, bankAgo1[feedbackBank][j], bankAgo2[feedbackBank][j]);
    }

    // A fixed per-rate jitter keeps the line lengths from lining up with the table's ratios.
    std::uint64_t x = (std::uint64_t) (std::int64_t) (std::int32_t) spec.sampleRate;
    std::uint32_t longestLine[16];

    for (int k = 0; k < 16; ++k)
    {
        x = nextLcg (x);
        const auto jitter = (std::int32_t) ((((x >> 16) & 0xffffffffull) * 21ull) >> 32) - 10;
        const auto delay = (std::int32_t) scaleToRate (lineDelayTable[k], sampleRate) + jitter;

        // No headroom: the capacity is the nominal delay, so modulation can only shorten the line.
        lineCapacity[k] = (int) delay;
        baseDelay[k] = (float) delay;
        longestLine[k] = (std::uint32_t) juce::jmax (4, lineCapacity[k] + 1);
    }

    for (int k = 0; k < 16; ++k)
        networkLines[k].prepare (longestLine[k], chunkLength, k);
    updateLineReads();

    using Designs = FilterDesign::Designs;
    const auto sr = sampleRate;

    FilterDesign::assign (*shelfDesign, Designs::makeHighShelf (sr, FilterDesign::limitFrequency (sr, 3500.0f), 0.707f, 1.0f));
    shelf.copyFrom (*shelfDesign);

    FilterDesign::assign (*inputHighPassDesign, Designs::makeHighPass (sr, FilterDesign::limitFrequency (sr, 20.0f)));
    inputHighPass.copyFrom (*inputHighPassDesign);

    FilterDesign::assign (*outputHighPassDesign, Designs::makeHighPass (sr, FilterDesign::limitFrequency (sr, 80.0f)));
    outputHighPass.copyFrom (*outputHighPassDesign);

    updateEarlyReflections();

    FilterDesign::assign (*earlyLowPassDesign, Designs::makeLowPass (sr, FilterDesign::limitFrequency (sr, 6000.0f)));
    earlyLowPass.copyFrom (*earlyLowPassDesign);

    buildFeedbackMatrix();
    reset();

    predelaySamples.setCurrentAndTargetValue (0.0f);
    width.setCurrentAndTargetValue (1.0f);

    setDecaySeconds (10.0f);
}

void FdnReverb::updateLineReads() noexcept
{
    const float depth = (float) sampleRate * 0.0014f;
    shortestLineAgo = std::numeric_limits<std::uint32_t>::max();

    for (int k = 0; k < 16; ++k)
    {
        const float base = baseDelay[k];
        float target = depth * modulation[k] + base;

        if (base - depth > target)
            target = base - depth;
        else
            target = juce::jmin (base + depth, target);

        const auto read = readFor (juce::jlimit (0.0f, base, target), lineCapacity[k]);
        lineAgo1[k] = read.ago1;
        lineAgo2[k] = read.ago2;
        lineFrac[k] = read.frac;
        shortestLineAgo = juce::jmin (shortestLineAgo, read.ago1, read.ago2);
    }
}

void FdnReverb::stepModulation() noexcept
{
    for (auto& value : modulation)
    {
        modulationState = nextLcg (modulationState);
        float u = (float) (std::uint32_t) (modulationState >> 16) * (1.0f / 4294967296.0f);
        u = juce::jmin (0.99999988f, u);
        const float next = (2.0f * u - 1.0f) * 0.003f + value;
        value = next < -1.0f ? -1.0f : juce::jmin (1.0f, next);
    }

    updateLineReads();
}

void FdnReverb::buildFeedbackMatrix()
{
    float u[16];
    const float length = std::sqrt (1.05859375f);   // |v| for v = (1, -1/16, ..., -1/16)

    u[0] = 1.0f / length;
    for (int i = 1; i < 16; ++i)
        u[i] = -0.0625f / length;

    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
            feedbackMatrixT[j][i] = i == j ? 1.0f - (2.0f * u[i]) * u[j]
                                           : (-2.0f * u[i]) * u[j];
}

void FdnReverb::updateEarlyReflections()
{
    tapCapacity = (int) (sampleRate * (double) 0.015f);
    const auto rate = (float) sampleRate;
    const auto limit = (float) tapCapacity;

    for (int i = 0; i < 12; ++i)
    {
        // The last taps ask for more than the capacity.
        tapDelayL[i] = juce::jlimit (0.0f, limit, earlyReflectionTable[0][i] * rate / 1000.0f);
        tapDelayR[i] = juce::jlimit (0.0f, limit, earlyReflectionTable[1][i] * rate / 1000.0f);
        tapReadL[i] = readFor (tapDelayL[i], tapCapacity);
        tapReadR[i] = readFor (tapDelayR[i], tapCapacity);

        tapGainL[i] = earlyReflectionTable[2][i];
        tapGainR[i] = earlyReflectionTable[3][i];
    }

    const auto longest = (std::uint32_t) juce::jmax (4, tapCapacity + 1);
    tapHistory.prepare (longest, chunkLength);
}

void FdnReverb::setDecaySeconds (float seconds)
{
    const float t = seconds < 0.1f ? 0.1f : juce::jmin (30.0f, seconds);

    if (std::abs (t - decaySeconds) < 0.01f)
        return;

    decaySeconds = t;

    // The mean nominal delay, without the jitter, loses 60 dB in t seconds.
    float sum = 0.0f;
    for (auto n : lineDelayTable)
        sum += (float) scaleToRate (n, sampleRate);

    float g = std::exp (((sum * 0.0625f) / (float) sampleRate) * -6.9078f / t);
    g = g < 0.0f ? 0.0f : juce::jmin (0.99f, g);

    for (auto& gain : lineGains)
        gain = g;
}

void FdnReverb::setDamping (float amount)
{
    const float dB = 0.0f - (amount - 0.0f) * 13.0f;
    const float gain = juce::Decibels::decibelsToGain (dB);

    // Written into the existing design, which allocates nothing; the sixteen shelves run on its copy.
    FilterDesign::assign (*shelfDesign,
                          FilterDesign::Designs::makeHighShelf (sampleRate,
                                                                FilterDesign::limitFrequency (sampleRate, 3500.0f),
                                                                0.707f, gain));
    shelf.copyFrom (*shelfDesign);
}

void FdnReverb::setWidth (float newWidth)
{
    width.setTargetValue (newWidth);
}

void FdnReverb::setPredelayMs (float milliseconds)
{
    float samples = (float) ((double) (milliseconds / 1000.0f) * sampleRate);
    samples = samples < 0.0f ? 0.0f : juce::jmin (8820.0f, samples);
    predelaySamples.setTargetValue (samples);
}

void FdnReverb::reset()
{
    midHistory.clear();
    for (int j = 0; j < 16; ++j)
    {
        bank2Lines[j].clear();
        bank3Lines[j].clear();
    }

    for (int k = 0; k < 16; ++k)
    {
        feedbackLines[k].clear();
        networkLines[k].clear();
    }
    std::fill (std::begin (shelfS1), std::end (shelfS1), 0.0f);
    std::fill (std::begin (shelfS2), std::end (shelfS2), 0.0f);

    inL1 = inL2 = inR1 = inR2 = out1 = out2 = 0.0f;

    tapHistory.clear();
    earlyL1 = earlyL2 = earlyR1 = earlyR2 = 0.0f;
}

void FdnReverb::process (juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() < 2)
        return;

    // JUCE's Lagrange3rd line of totalSize slots, read after its push: the integer part steps
    // back one to centre the four neighbours, which wrap within the line.
    {
        constexpr int totalSize = predelayCapacity + 1;
        const float delay = juce::jlimit (0.0f, (float) predelayCapacity, predelaySamples.getNextValue());
        int whole = static_cast<int> (std::floor (delay));
        float frac = delay - (float) whole;

        if (whole >= 1)
        {
            frac++;
            whole--;
        }

        for (int k = 0; k < 4; ++k)
            predelayAgo[k] = (std::uint32_t) ((whole + k) % totalSize);

        const auto d1 = frac - 1.f;
        const auto d2 = frac - 2.f;
        const auto d3 = frac - 3.f;
        predelayFrac = frac;
        predelayWeights[0] = -d1 * d2 * d3 / 6.f;
        predelayWeights[1] = d2 * d3 * 0.5f;
        predelayWeights[2] = -d1 * d3 * 0.5f;
        predelayWeights[3] = d1 * d2 / 6.f;
    }

    const float w = width.getCurrentValue();

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    const int numSamples = buffer.getNumSamples();

    for (int start = 0; start < numSamples; start += chunkLength)
        processChunk (left + start, right + start, juce::jmin (chunkLength, numSamples - start), w);
}

void FdnReverb::processChunk (float* left, float* right, int n, float w) noexcept
{
    float mid[chunkLength], pre[chunkLength], sumL[chunkLength], sumR[chunkLength];
    float earlyOutL[chunkLength], earlyOutR[chunkLength];

    // Input high-passes and the mid signal.
    {
        float l1 = inL1, l2 = inL2, r1 = inR1, r2 = inR2;
        for (int i = 0; i < n; ++i)
        {
            const float l = inputHighPass.process (left[i], l1, l2);
            const float r = inputHighPass.process (right[i], r1, r2);
            mid[i] = (r + l) * 0.5f;
        }
        inL1 = l1; inL2 = l2; inR1 = r1; inR2 = r2;
    }
    midHistory.write (mid, n);

    // Predelay.
    {
        const float* x1 = midHistory.window (predelayAgo[0]);
        const float* x2 = midHistory.window (predelayAgo[1]);
        const float* x3 = midHistory.window (predelayAgo[2]);
        const float* x4 = midHistory.window (predelayAgo[3]);
        const float c1 = predelayWeights[0], c2 = predelayWeights[1], c3 = predelayWeights[2], c4 = predelayWeights[3];
        const float frac = predelayFrac;

        for (int i = 0; i < n; ++i)
            pre[i] = x1[i] * c1 + frac * (x2[i] * c2 + x3[i] * c3 + x4[i] * c4);
    }
    tapHistory.write (pre, n);

    // Early reflections, summed tap by tap.
    std::fill (sumL, sumL + n, 0.0f);
    std::fill (sumR, sumR + n, 0.0f);

    const auto addTap = [this, n] (const Read& read, float gain, float* sum)
    {
        const float* x1 = tapHistory.window (read.ago1);
        const float* x0 = tapHistory.window (read.ago2);
        const float frac = read.frac;

        for (int i = 0; i < n; ++i)
            sum[i] += (x1[i] + frac * (x0[i] - x1[i])) * gain;
    };

    for (int t = 0; t < 12; ++t)
    {
        addTap (tapReadL[t], tapGainL[t], sumL);
        addTap (tapReadR[t], tapGainR[t], sumR);
    }

    {
        float l1 = earlyL1, l2 = earlyL2, r1 = earlyR1, r2 = earlyR2;
        for (int i = 0; i < n; ++i)
        {
            earlyOutL[i] = earlyLowPass.process (sumL[i], l1, l2) * earlyLevel;
            earlyOutR[i] = earlyLowPass.process (sumR[i], r1, r2) * earlyLevel;
        }
        earlyL1 = l1; earlyL2 = l2; earlyR1 = r1; earlyR2 = r2;
    }

    // The input diffusion, each line a row of the chunk.
    float diffused[16][chunkLength];

    const auto readBank = [n, &diffused] (int j, const float* x1, const float* x0)
    {
        readBankLine (diffused[j], x1, x0, n);
    };

    for (int j = 0; j < 16; ++j)
        readBank (j, midHistory.window (bankAgo1[firstInputBank][j]), midHistory.window (bankAgo2[firstInputBank][j]));
    hadamardRows (diffused, n);

    for (int j = 0; j < 16; ++j)
    {
        bank2Lines[j].write (diffused[j], n);
        readBank (j, bank2Lines[j].window (bankAgo1[secondInputBank][j]), bank2Lines[j].window (bankAgo2[secondInputBank][j]));
    }
    hadamardRows (diffused, n);

    for (int j = 0; j < 16; ++j)
    {
        bank3Lines[j].write (diffused[j], n);
        readBank (j, bank3Lines[j].window (bankAgo1[thirdInputBank][j]), bank3Lines[j].window (bankAgo2[thirdInputBank][j]));
    }
    hadamardRows (diffused, n);

    // The feedback network, in stretches whose reads all come from before them: their writes
    // are collected and appended to the lines after each stretch.
    // The sixteen damping shelves as four lanes of four, one lane per line.
    using Vec = BiquadLanes::Vec;
    BiquadLanes shelves;
    for (int lane = 0; lane < 4; ++lane)
        shelves.setLane (lane, shelf);

    Vec s1[4], s2[4], gains[4];
    std::memcpy (s1, shelfS1, sizeof s1);
    std::memcpy (s2, shelfS2, sizeof s2);
    std::memcpy (gains, lineGains, sizeof gains);
    float out1Local = out1, out2Local = out2;
    float rows[16][chunkLength], diffusedFeedback[16][chunkLength], lineOut[16][chunkLength];
    float shelved[chunkLength][16], scaled[chunkLength][16];

    for (int begin = 0; begin < n;)
    {
        // The walk runs on every 129th sample, counted across blocks, resets and prepares; a
        // walking sample starts a stretch, and no stretch holds a second one.
        const bool walks = modulationCounter >= 128;
        int length = juce::jmin (n - begin, walks ? 129 : 128 - modulationCounter);

        if (walks)
            stepModulation();

        length = (int) juce::jmin ((std::uint32_t) length, shortestLineAgo, shortestFeedbackAgo);
        const int end = begin + length;
        modulationCounter = walks ? length - 1 : modulationCounter + length;

        // Everything the stretch reads from the lines comes from before it, so the reads, and
        // the diffusion of the feedback lines, run row by row over the whole stretch.
        for (int k = 0; k < 16; ++k)
        {
            const float* x1 = networkLines[k].upcoming (lineAgo1[k]);
            const float* x0 = networkLines[k].upcoming (lineAgo2[k]);
            const float frac = lineFrac[k];
            float* y = lineOut[k] + begin;

            for (int i = 0; i < length; ++i)
                y[i] = x1[i] + frac * (x0[i] - x1[i]);
        }

        for (int k = 0; k < 16; ++k)
            readBankLine (diffusedFeedback[k] + begin,
                          feedbackLines[k].upcoming (bankAgo1[feedbackBank][k]),
                          feedbackLines[k].upcoming (bankAgo2[feedbackBank][k]),
                          length);
        hadamardRows (diffusedFeedback, length, begin);

        for (auto& row : diffusedFeedback)
            for (int i = begin; i < end; ++i)
                row[i] = finiteOrZero (row[i]);

        // The shelves run sample by sample; the rest only reads what they give, so it takes
        // two samples at a time.
        for (int i = begin; i < end; ++i)
            for (int c = 0; c < 4; ++c)
            {
                Vec x = { lineOut[4 * c][i], lineOut[4 * c + 1][i], lineOut[4 * c + 2][i], lineOut[4 * c + 3][i] };
                x = finiteOrZero (shelves.process (finiteOrZero (x), s1[c], s2[c]));
                std::memcpy (shelved[i] + 4 * c, &x, sizeof x);

                x = finiteOrZero (x * gains[c]);
                std::memcpy (scaled[i] + 4 * c, &x, sizeof x);
            }

        for (int i = begin; i < end; i += 2)
        {
            const int count = juce::jmin (2, end - i);
            float s[2][16];

            if (count == 2)
                multiplyByMatrix<2> (feedbackMatrixT, scaled + i, s);
            else
                multiplyByMatrix<1> (feedbackMatrixT, scaled + i, s);

            for (int p = 0; p < count; ++p)
            {
                const int t = i + p;
                const float* y = shelved[t];

                for (int b = 0; b < 16; ++b)
                {
                    const float limited = s[p][b] < -100.0f ? -100.0f : juce::jmin (100.0f, s[p][b]);
                    rows[b][t] = (diffused[b][t] * 0.1f + limited) * polarityTable[b];
                }

                float oL = 0.0f, oR = 0.0f;
                for (int k = 0; k < 16; k += 2)
                {
                    oL += y[k];
                    oR += y[k + 1];
                }
                oL = oL * inverseRootEight * 5.0f;
                oR = oR * inverseRootEight * 5.0f;

                const float centre = (oR + oL) * 0.5f;
                const float side = (oL - oR) * 0.5f * w;

                // One filter for both channels: its state runs from the left value to the right one.
                const float a = outputHighPass.process (side + centre, out1Local, out2Local);
                const float b = outputHighPass.process (centre - side, out1Local, out2Local);

                left[t] = softClip ((a + earlyOutL[t]) * 0.85f);
                right[t] = softClip ((b + earlyOutR[t]) * 0.85f);
            }
        }

        for (int k = 0; k < 16; ++k)
        {
            feedbackLines[k].write (rows[k] + begin, length);
            networkLines[k].write (diffusedFeedback[k] + begin, length);
        }

        begin = end;
    }

    std::memcpy (shelfS1, s1, sizeof s1);
    std::memcpy (shelfS2, s2, sizeof s2);
    out1 = out1Local;
    out2 = out2Local;
}
