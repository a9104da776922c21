/*
 * Runs the reverb one stereo sample at a time over state that lasts between blocks. The
 * high-passed input is folded to mono and goes two ways: through the predelay to the early taps,
 * and undelayed through diffusion banks 1, 2 and 3 into the sixteen-line loop. There the line
 * outputs are scaled, mixed by the feedback matrix, sent through bank 0 and written back; the same
 * outputs, before scaling, form the tail. prepare() has to come first, because it sizes the lines
 * and fills the matrix and gains that process() reads.
 */
#include "FdnReverb.h"
#include "engine/FilterDesign.h"
#include "ReverbMath.h"

#include <cmath>

namespace reference
{

namespace
{
    // Delays are sample counts at 48 kHz.
    constexpr std::uint64_t lineDelayTable[16] = {
        1009, 1132, 1270, 1425, 1599, 1794, 2012, 2257, 2532, 2841, 3187, 3575, 4011, 4500, 5049, 5664
    };

    // One row per bank, in samples at 48 kHz. Bank 0 spans 2 to 8 ms and bank 1 spans 10 to 50 ms;
    // banks 2 and 3 each double the row before, reaching 200 ms.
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

    // Signs applied to what enters bank 0, eight of each. They change no energy, so the loop's
    // decay does not depend on them.
    constexpr float polarityTable[16] = {
        1.0f, -1.0f, 1.0f, 1.0f, -1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f, -1.0f
    };

    // drand48's linear congruential step.
    constexpr std::uint64_t lcgMultiplier = 25214903917ull;
    constexpr std::uint64_t lcgIncrement = 11ull;
    constexpr std::uint64_t lcgMask = (1ull << 48) - 1;

    // The product may wrap at 64 bits without harm: the mask keeps the low 48 bits, which the wrap
    // leaves exact.
    std::uint64_t nextLcg (std::uint64_t x) noexcept { return (x * lcgMultiplier + lcgIncrement) & lcgMask; }

    // Banks 1 and 2 feed the network in that order; the short bank 0 sits inside the loop so
    // that the decay stays the one the line gains were computed for.
    constexpr int feedbackBank = 0;
    constexpr int thirdInputBank = 3;

    constexpr float inverseRootEight = 0.35355338f;   // 1 / sqrtf (8)

    // A flat biquad in every filter from the start: the filters' order never changes later,
    // so their state is never reallocated while processing.
    void makeBiquad (juce::dsp::IIR::Filter<float>& filter)
    {
        FilterDesign::assign (*filter.coefficients, FilterDesign::flat());
        filter.reset();
    }
}

FdnReverb::FdnReverb()
{
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
            feedbackMatrix[i][j] = i == j ? 1.0f : 0.0f;

    // Left/right pairs, and the sixteen damping shelves, each share one coefficient object.
    makeBiquad (inputHighPassL);
    // The pointer is shared before the second makeBiquad(), so that call sizes the right filter's
    // state for the object it will really use.
    inputHighPassR.coefficients = inputHighPassL.coefficients;
    makeBiquad (inputHighPassR);

    makeBiquad (earlyLowPassL);
    earlyLowPassR.coefficients = earlyLowPassL.coefficients;
    makeBiquad (earlyLowPassR);

    makeBiquad (outputHighPass);

    makeBiquad (fdnLines[0].highShelf);
    for (int k = 1; k < 16; ++k)
    {
        fdnLines[k].highShelf.coefficients = fdnLines[0].highShelf.coefficients;
        makeBiquad (fdnLines[k].highShelf);
    }
}

void FdnReverb::prepare (const juce::dsp::ProcessSpec& spec)
{
    if (spec.sampleRate <= 0.0 || spec.maximumBlockSize == 0 || spec.numChannels == 0)
        return;

    sampleRate = spec.sampleRate;

    predelayLine.prepare (spec);
    predelayLine.setDelay (0.0f);

    for (int b = 0; b < 4; ++b)
    {
        auto& bank = diffusionBanks[b];

        for (int j = 0; j < 16; ++j)
        {
            const auto d = scaleToRate (bankDelayTable[b][j], sampleRate);
            bank.lines[j].setMaximumDelayInSamples ((int) d);
            bank.lines[j].prepare (spec);
            bank.lines[j].setDelay ((float) d);
        }

        for (auto& value : bank.outputs)
            value = 0.0f;
    }

    // A fixed per-rate jitter keeps the line lengths from lining up with the table's ratios.
    std::uint64_t x = (std::uint64_t) (std::int64_t) (std::int32_t) spec.sampleRate;

    for (int k = 0; k < 16; ++k)
    {
        x = nextLcg (x);
        // The 32 bits above the lowest 16 are scaled by 21 / 2^32, giving 0 to 20, so the jitter
        // is -10 to 10 samples. The seed is the sample rate alone, hence equal rates get equal
        // line lengths.
        const auto jitter = (std::int32_t) ((((x >> 16) & 0xffffffffull) * 21ull) >> 32) - 10;
        const auto delay = (std::int32_t) scaleToRate (lineDelayTable[k], sampleRate) + jitter;
        fdnLines[k].prepareLine (spec, delay);
    }

    using Designs = FilterDesign::Designs;
    const auto sr = sampleRate;

    FilterDesign::assign (*inputHighPassL.coefficients,
                          Designs::makeHighPass (sr, FilterDesign::limitFrequency (sr, 20.0f)));
    inputHighPassL.reset();
    inputHighPassR.reset();

    FilterDesign::assign (*outputHighPass.coefficients,
                          Designs::makeHighPass (sr, FilterDesign::limitFrequency (sr, 80.0f)));
    outputHighPass.reset();

    updateEarlyReflections();

    FilterDesign::assign (*earlyLowPassL.coefficients,
                          Designs::makeLowPass (sr, FilterDesign::limitFrequency (sr, 6000.0f)));
    earlyLowPassL.reset();
    earlyLowPassR.reset();

    buildFeedbackMatrix();
    reset();

    predelaySamples.setCurrentAndTargetValue (0.0f);
    width.setCurrentAndTargetValue (1.0f);

    // The line gains start at zero, and decaySeconds at -1, so the first prepare() is sure to pass
    // the setter's small-change test and fill them.
    setDecaySeconds (10.0f);
}

void FdnReverb::buildFeedbackMatrix()
{
    float u[16];
    const float length = std::sqrt (1.05859375f);   // |v| for v = (1, -1/16, ..., -1/16)

    u[0] = 1.0f / length;
    for (int i = 1; i < 16; ++i)
        u[i] = -0.0625f / length;

    // Householder reflection I - 2uu^T: it is orthogonal, so the mix keeps the energy and only the
    // gains and shelves set the decay. Entry [0][0] is 1 - 2 / 1.05859375, about -0.889, and the
    // rest of row 0 is about 0.118; their squares add up to 1.
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
            feedbackMatrix[i][j] = i == j ? 1.0f - (2.0f * u[i]) * u[j]
                                          : (-2.0f * u[i]) * u[j];
}

void FdnReverb::updateEarlyReflections()
{
    // At 48 kHz this is 719, not 720, because 0.015f lies just under 0.015 and the cast truncates.
    // The last left tap (15 ms, 720 samples) and the last right tap (16.5 ms, 792) are therefore
    // both held at 719.
    const int capacity = (int) (sampleRate * (double) 0.015f);
    const juce::dsp::ProcessSpec spec { sampleRate, 512, 2 };
    const auto rate = (float) sampleRate;
    const auto limit = (float) capacity;

    for (int i = 0; i < 12; ++i)
    {
        auto& tap = earlyTaps[i];
        tap.left.setMaximumDelayInSamples (capacity);
        tap.left.prepare (spec);
        tap.right.setMaximumDelayInSamples (capacity);
        tap.right.prepare (spec);

        // The last taps ask for more than the capacity; the line would clamp them itself but
        // asserts in debug builds, so the limit is applied here.
        const float dL = earlyReflectionTable[0][i] * rate / 1000.0f;
        const float dR = earlyReflectionTable[1][i] * rate / 1000.0f;
        tap.left.setDelay (juce::jlimit (0.0f, limit, dL));
        tap.right.setDelay (juce::jlimit (0.0f, limit, dR));

        tap.gainL = earlyReflectionTable[2][i];
        tap.gainR = earlyReflectionTable[3][i];
    }
}

void FdnReverb::setDecaySeconds (float seconds)
{
    const float t = seconds < 0.1f ? 0.1f : juce::jmin (30.0f, seconds);

    // Compared with the last value applied, not the last one asked for, so a slow glide still
    // takes effect once it has moved 0.01 s.
    if (std::abs (t - decaySeconds) < 0.01f)
        return;

    decaySeconds = t;

    // The mean nominal delay, without the jitter, loses 60 dB in t seconds.
    float sum = 0.0f;
    for (auto n : lineDelayTable)
        sum += (float) scaleToRate (n, sampleRate);

    // 6.9078 is ln 1000, which is 60 dB. The sixteen table delays average about 2741 samples, or
    // 57.1 ms at 48 kHz, so 10 s gives exp (-0.0394), about 0.961 per pass. The 0.99 ceiling keeps
    // the loop gain below one.
    float g = std::exp (((sum * 0.0625f) / (float) sampleRate) * -6.9078f / t);
    g = g < 0.0f ? 0.0f : juce::jmin (0.99f, g);

    for (auto& gain : lineGains)
        gain = g;
}

void FdnReverb::setDamping (float amount)
{
    const float dB = 0.0f - (amount - 0.0f) * 13.0f;
    const float gain = juce::Decibels::decibelsToGain (dB);

    // The sixteen shelves share this one object: rewriting it in place allocates nothing.
    FilterDesign::assign (*fdnLines[0].highShelf.coefficients,
                          FilterDesign::Designs::makeHighShelf (sampleRate,
                                                                FilterDesign::limitFrequency (sampleRate, 3500.0f),
                                                                0.707f, gain));
}

void FdnReverb::setWidth (float newWidth)
{
    width.setTargetValue (newWidth);
}

void FdnReverb::setPredelayMs (float milliseconds)
{
    // The ceiling is the capacity predelayLine was built with. At 48 kHz, 20 ms becomes 960
    // samples, while 200 ms would be 9600 and is held at 8820, about 184 ms.
    float samples = (float) ((double) (milliseconds / 1000.0f) * sampleRate);
    samples = samples < 0.0f ? 0.0f : juce::jmin (8820.0f, samples);
    predelaySamples.setTargetValue (samples);
}

// The random generator and each line's modulation offset carry on from where they were, so output
// after a reset need not match that of a new instance.
void FdnReverb::reset()
{
    predelayLine.reset();

    for (auto& bank : diffusionBanks)
        bank.reset();

    for (auto& line : fdnLines)
    {
        line.delayLine.reset();
        line.highShelf.reset();
    }

    inputHighPassL.reset();
    inputHighPassR.reset();
    outputHighPass.reset();

    for (auto& tap : earlyTaps)
    {
        tap.left.reset();
        tap.right.reset();
    }

    earlyLowPassL.reset();
    earlyLowPassR.reset();
}

void FdnReverb::process (juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() < 2)
        return;

    // Neither smoother is ever given a ramp length, so a new predelay or width applies in full
    // from the next block. Both are read once and hold for the whole block.
    predelayLine.setDelay (predelaySamples.getNextValue());
    const float w = width.getCurrentValue();

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    const int numSamples = buffer.getNumSamples();

    if (numSamples <= 0)
        return;

    const float depth = (float) sampleRate * 0.0014f;

    float v[16], d[16], y[16], q[16], row[16];

    for (int i = 0; i < numSamples; ++i)
    {
        const float l = inputHighPassL.processSample (left[i]);
        const float r = inputHighPassR.processSample (right[i]);
        const float m = (r + l) * 0.5f;

        // Pushed before it is popped, so a predelay of 0 returns the current sample. Only the
        // early taps use p; the diffusion chain below starts from m and is not predelayed.
        predelayLine.pushSample (0, m);
        const float p = predelayLine.popSample (0);

        float sumL = 0.0f, sumR = 0.0f;
        for (auto& tap : earlyTaps)
            tap.tapSample (p, sumL, sumR);

        const float eL = earlyLowPassL.processSample (sumL) * earlyLevel;
        const float eR = earlyLowPassR.processSample (sumR) * earlyLevel;

        for (auto& value : v)
            value = m;

        diffusionBanks[1].diffuse (v);
        diffusionBanks[2].diffuse (diffusionBanks[1].outputs);
        diffusionBanks[thirdInputBank].diffuse (diffusionBanks[2].outputs);
        std::copy (std::begin (diffusionBanks[thirdInputBank].outputs),
                   std::end (diffusionBanks[thirdInputBank].outputs), d);

        // The walk runs on every 129th sample, counted across blocks, resets and prepares.
        const int old = modulationCounter;
        modulationCounter = old + 1;

        if (old >= 128)
        {
            modulationCounter = 0;

            for (auto& line : fdnLines)
            {
                modulationState = nextLcg (modulationState);
                // The conversion to float can round the largest integers up to 2^32, which would
                // make u exactly 1; the next line keeps it below. Each draw then moves its line by
                // at most 0.003, and one draw per line keeps the sequence in step.
                float u = (float) (std::uint32_t) (modulationState >> 16) * (1.0f / 4294967296.0f);
                u = juce::jmin (0.99999988f, u);
                const float value = (2.0f * u - 1.0f) * 0.003f + line.modulation;
                line.modulation = value < -1.0f ? -1.0f : juce::jmin (1.0f, value);
            }
        }

        for (int k = 0; k < 16; ++k)
            y[k] = fdnLines[k].readLine (depth);

        for (int k = 0; k < 16; ++k)
        {
            // y stays unscaled because the output sum below needs it; only q goes round the loop.
            q[k] = y[k] * lineGains[k];
            if (! std::isfinite (q[k]))
                q[k] = 0.0f;
        }

        for (int b = 0; b < 16; ++b)
        {
            float s = 0.0f;
            for (int k = 0; k < 16; ++k)
                s += q[k] * feedbackMatrix[b][k];

            // Bounds the feedback before the new input is added, so a runaway loop levels off
            // instead of overflowing.
            s = s < -100.0f ? -100.0f : juce::jmin (100.0f, s);
            row[b] = (d[b] * 0.1f + s) * polarityTable[b];
        }

        auto& feedback = diffusionBanks[feedbackBank];
        feedback.diffuse (row);

        for (int k = 0; k < 16; ++k)
        {
            // A NaN or infinity written into a line would keep circulating through the matrix and
            // reach every other line, so it is dropped here.
            float h = feedback.outputs[k];
            if (! std::isfinite (h))
                h = 0.0f;
            fdnLines[k].writeLine (h);
        }

        float oL = 0.0f, oR = 0.0f;
        // Even lines make the left channel and odd lines the right, eight each; 1 / sqrt (8) keeps
        // the level of eight unrelated signals equal to that of one.
        for (int k = 0; k < 16; k += 2)
        {
            oL += y[k];
            oR += y[k + 1];
        }
        oL = oL * inverseRootEight * 5.0f;
        oR = oR * inverseRootEight * 5.0f;

        const float mid = (oR + oL) * 0.5f;
        // With w = 1 the sums below give back oL and oR; with w = 0 both channels become mid.
        const float side = (oL - oR) * 0.5f * w;

        // One filter for both channels: its state runs from the left value to the right one.
        const float a = outputHighPass.processSample (side + mid);
        const float b = outputHighPass.processSample (mid - side);

        // The early reflections join after the width and high-pass stages, so neither affects
        // them.
        left[i] = softClip ((a + eL) * 0.85f);
        right[i] = softClip ((b + eR) * 0.85f);
    }
}
} // namespace reference
