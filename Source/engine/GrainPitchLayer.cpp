#include "GrainPitchLayer.h"
#include "FilterDesign.h"

#include <algorithm>
#include <cmath>

// The per-sample arithmetic and its order are those of a chain of juce::dsp::IIR::Filter and
// juce::dsp::DelayLine calls; the filters run inline with their states in locals, one loop per
// group of stages, which gives the same samples.

GrainPitchLayer::GrainPitchLayer()
    : designScratch (new juce::dsp::IIR::Coefficients<float> (FilterDesign::flat()))
{
}

void GrainPitchLayer::setStartPositions() noexcept
{
    const auto n = (float) grainLength;
    readPos[0] = 2.0f * n;
    readPos[1] = 2.0f * n + 0.4f * n;
    readPos[2] = 2.0f * n;
    readPos[3] = 2.0f * n + 0.35f * n;
}

void GrainPitchLayer::clearFilterStates() noexcept
{
    states = {};
}

void GrainPitchLayer::prepare (const juce::dsp::ProcessSpec& spec)
{
    using Designs = FilterDesign::Designs;

    sampleRate = spec.sampleRate;

    // Every corner is held below Nyquist: at low sample rates the 12, 8, 6 and 5 kHz designs
    // would otherwise be unstable.
    const auto hz = [this] (float f) { return FilterDesign::limitFrequency (sampleRate, f); };
    const auto design = [this] (const std::array<float, 6>& d) { return FilterDesign::assignBiquad (*designScratch, d); };

    coeffs.inputHighPass = design (Designs::makeHighPass (sampleRate, hz (100.0f)));
    coeffs.inputLowPass = design (Designs::makeLowPass (sampleRate, hz (12000.0f)));
    coeffs.exciterHighPass = design (Designs::makeHighPass (sampleRate, hz (250.0f)));
    coeffs.exciterLowPass = design (Designs::makeLowPass (sampleRate, hz (8000.0f)));
    coeffs.exciterSmoothing = design (Designs::makeLowPass (sampleRate, hz (5000.0f)));

    for (auto& dc : coeffs.dcBlock)
        dc = design (Designs::makeHighPass (sampleRate, hz (20.0f)));

    ring.setSize (2, ringSize);
    ring.clear();
    writePos = 0;

    maxBlockSize = spec.maximumBlockSize;
    block.setSize (2, (int) maxBlockSize);
    block.clear();

    for (auto& scratch : grainScratch)
        scratch.calloc (juce::jmax ((size_t) 1, (size_t) maxBlockSize));

    fadeLength = fadeLength < 8 ? 8 : juce::jmin (fadeLength, grainLength / 2);

    // The window of a reader whose position lies x samples past the write position.
    window.resize ((size_t) ringSize);

    for (int x = 0; x < ringSize; ++x)
    {
        const auto d = x % grainLength;
        float w = 1.0f;

        if (d < fadeLength)
            w = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * (float) d / (float) fadeLength);
        else if (d > grainLength - fadeLength)
            w = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * (float) (grainLength - d) / (float) fadeLength);

        window[(size_t) x] = w;
    }

    setStartPositions();

    coeffs.sumLowPass = design (Designs::makeLowPass (sampleRate, hz (6000.0f)));
    coeffs.slowStreamLowPass = design (Designs::makeLowPass (sampleRate, hz (6000.0f)));
    coeffs.notch = design (Designs::makeNotch (sampleRate, hz (2500.0f), 2.0f));
    coeffs.grainLowPass = design (Designs::makeLowPass (sampleRate, hz (1000.0f)));

    // 1000 Hz over 2.3, 3.7, 4.9 and 6.1.
    const float allPassHz[4] = { 434.78262f, 270.27026f, 204.08163f, 163.93443f };

    for (int k = 0; k < 4; ++k)
        coeffs.allPass[k] = design (Designs::makeAllPass (sampleRate, hz (allPassHz[k]), 0.7f));

    clearFilterStates();

    // The taps behave as linear-interpolating delay lines of 25 ms, read before each write: a
    // delay of d reads the samples floor(d) and floor(d) + 1 ago, except that a whole delay of
    // 0 reads the slot about to be overwritten, the line's full length ago.
    const auto lineLength = juce::jmax (4, (int) (sampleRate * 0.025) + 1);

    for (int k = 0; k < 4; ++k)
    {
        const auto delay = juce::jlimit (0.0f, (float) (lineLength - 1), tapTimesMs[k] / 1000.0f * (float) sampleRate);
        const auto whole = (int) std::floor (delay);
        tapFraction[k] = delay - (float) whole;
        tapAgo[k] = (std::uint32_t) (whole == 0 ? lineLength : whole);
        tapAgoNext[k] = (std::uint32_t) whole + 1;
    }

    tapHistory.prepare ((std::uint32_t) lineLength, (int) juce::jmax ((juce::uint32) 1, maxBlockSize));
    tapInput.assign (juce::jmax ((size_t) 1, (size_t) maxBlockSize), 0.0f);
}

void GrainPitchLayer::reset()
{
    clearFilterStates();
    tapHistory.clear();

    ring.clear();
    writePos = 0;
    setStartPositions();
}

void GrainPitchLayer::process (juce::AudioBuffer<float>& buffer, float newAmount)
{
    juce::ScopedNoDenormals noDenormals;

    amount.setTargetValue (juce::jlimit (0.0f, 1.0f, newAmount));

    // The negated test also turns a NaN amount away.
    if (buffer.getNumChannels() < 2 || buffer.getNumSamples() == 0 || ! (newAmount >= 0.001f))
        return;

    // Not prepared yet: there is nowhere to put the block.
    if (maxBlockSize == 0)
        return;

    // The block copy and the grain scratch hold maxBlockSize samples; a longer buffer runs in
    // slices rather than writing past them or allocating here.
    const auto total = buffer.getNumSamples();
    const auto sliceLength = (int) maxBlockSize;

    for (int start = 0; start < total; start += sliceLength)
        processSlice (buffer, start, juce::jmin (sliceLength, total - start));
}

void GrainPitchLayer::processSlice (juce::AudioBuffer<float>& buffer, int start, int n)
{
    auto* inL = buffer.getWritePointer (0, start);
    auto* inR = buffer.getWritePointer (1, start);
    auto* bL = block.getWritePointer (0);
    auto* bR = block.getWritePointer (1);

    auto* ringL = ring.getWritePointer (0);
    auto* ringR = ring.getWritePointer (1);
    float* g[4] = { grainScratch[0].get(), grainScratch[1].get(), grainScratch[2].get(), grainScratch[3].get() };

    // Local copies: the compiler then knows no store into a buffer changes them.
    const auto c = coeffs;
    auto s = states;

    // The amount has no ramp, so it stands still through the block.
    const auto p = amount.getNextValue();

    // Input conditioning.
    for (int i = 0; i < n; ++i)
    {
        bL[i] = c.inputLowPass.process (c.inputHighPass.process (inL[i], s.inputHighPass[0].s1, s.inputHighPass[0].s2),
                                        s.inputLowPass[0].s1, s.inputLowPass[0].s2);
        bR[i] = c.inputLowPass.process (c.inputHighPass.process (inR[i], s.inputHighPass[1].s1, s.inputHighPass[1].s2),
                                        s.inputLowPass[1].s1, s.inputLowPass[1].s2);
    }

    // Each sample goes into the ring before its own readers run, and they measure against where
    // it went: the grain windows then move the same way whatever the host's block length.
    {
        const float* channelOf[4] = { ringL, ringR, ringL, ringR };
        const float speed[4] = { speedA, speedA, speedB, speedB };
        const auto* win = window.data();
        float pos[4] = { readPos[0], readPos[1], readPos[2], readPos[3] };
        int w = writePos;

        for (int i = 0; i < n; ++i)
        {
            ringL[w] = bL[i];
            ringR[w] = bR[i];

            for (int k = 0; k < 4; ++k)
            {
                const auto a = pos[k];
                const auto j = (int) a;   // positions stay in [0, ringSize): truncation is floor
                const auto i0 = j & ringMask;
                const auto i1 = (i0 + 1) & ringMask;
                const auto frac = a - (float) j;
                const auto* r = channelOf[k];
                const auto sample = (1.0f - frac) * r[i0] + frac * r[i1];

                g[k][i] = win[(j - w) & ringMask] * sample;

                auto next = a + speed[k];

                if (next >= (float) ringSize)
                    next -= (float) ringSize;

                if (next < 0.0f)
                    next += (float) ringSize;

                pos[k] = next;
            }

            w = (w + 1) & ringMask;
        }

        std::copy (pos, pos + 4, readPos);
        writePos = w;
    }

    // Exciter; its outputs replace the conditioned input in the block copy.
    {
        const auto k12 = 0.12f * p, k2 = 0.2f * p;

        for (int i = 0; i < n; ++i)
        {
            const auto aL = c.exciterLowPass.process (c.exciterHighPass.process (bL[i], s.exciterHighPass[0].s1, s.exciterHighPass[0].s2),
                                                      s.exciterLowPass[0].s1, s.exciterLowPass[0].s2);
            const auto aR = c.exciterLowPass.process (c.exciterHighPass.process (bR[i], s.exciterHighPass[1].s1, s.exciterHighPass[1].s2),
                                                      s.exciterLowPass[1].s1, s.exciterLowPass[1].s2);

            const auto v  = c.dcBlock[0].process (std::abs (aL), s.dcBlock[0].s1, s.dcBlock[0].s2);
            const auto w  = c.dcBlock[0].process (std::abs (aR), s.dcBlock[1].s1, s.dcBlock[1].s2);
            const auto v2 = c.dcBlock[1].process (std::abs (v), s.dcBlock[2].s1, s.dcBlock[2].s2);
            const auto w2 = c.dcBlock[1].process (std::abs (w), s.dcBlock[3].s1, s.dcBlock[3].s2);

            bL[i] = c.exciterSmoothing.process (c.exciterSmoothing.process (k12 * v2 + k2 * v, s.exciterSmoothing[0].s1, s.exciterSmoothing[0].s2),
                                                s.exciterSmoothing[2].s1, s.exciterSmoothing[2].s2);
            bR[i] = c.exciterSmoothing.process (c.exciterSmoothing.process (k12 * w2 + k2 * w, s.exciterSmoothing[1].s1, s.exciterSmoothing[1].s2),
                                                s.exciterSmoothing[3].s1, s.exciterSmoothing[3].s2);
        }
    }

    // Grain streams into the channel sums, which replace the exciter outputs.
    {
        const auto k35 = 0.35f * p;

        for (int i = 0; i < n; ++i)
        {
            // Each grain low-pass carries two streams through one state, in this call order.
            auto c0 = c.grainLowPass.process (k35 * g[0][i], s.grainLowPass[0].s1, s.grainLowPass[0].s2);
            auto c1 = c.grainLowPass.process (k35 * g[1][i], s.grainLowPass[1].s1, s.grainLowPass[1].s2);
            auto c2 = c.grainLowPass.process (k35 * g[2][i], s.grainLowPass[0].s1, s.grainLowPass[0].s2);
            auto c3 = c.grainLowPass.process (k35 * g[3][i], s.grainLowPass[1].s1, s.grainLowPass[1].s2);

            c0 = c.dcBlock[2].process (c0, s.dcBlock[4].s1, s.dcBlock[4].s2);
            c1 = c.dcBlock[2].process (c1, s.dcBlock[5].s1, s.dcBlock[5].s2);
            c2 = c.dcBlock[3].process (c2, s.dcBlock[6].s1, s.dcBlock[6].s2);
            c3 = c.dcBlock[3].process (c3, s.dcBlock[7].s1, s.dcBlock[7].s2);
            c2 = c.slowStreamLowPass.process (c2, s.slowStreamLowPass[0].s1, s.slowStreamLowPass[0].s2);
            c3 = c.slowStreamLowPass.process (c3, s.slowStreamLowPass[1].s1, s.slowStreamLowPass[1].s2);

            bL[i] = c.notch.process (c.sumLowPass.process (c2 + c0 + bL[i], s.sumLowPass[0].s1, s.sumLowPass[0].s2),
                                     s.notch[0].s1, s.notch[0].s2);
            bR[i] = c.notch.process (c.sumLowPass.process (c3 + c1 + bR[i], s.sumLowPass[1].s1, s.sumLowPass[1].s2),
                                     s.notch[1].s1, s.notch[1].s2);
        }
    }

    // The taps: everything they read is written before the current sample.
    auto* zIn = tapInput.data();

    for (int i = 0; i < n; ++i)
        zIn[i] = 0.03f * ((bL[i] + bR[i]) * 0.5f);

    tapHistory.write (zIn, n);

    const float* near[4];
    const float* far[4];

    for (int k = 0; k < 4; ++k)
    {
        near[k] = tapHistory.window (tapAgo[k]);
        far[k] = tapHistory.window (tapAgoNext[k]);
    }

    for (int i = 0; i < n; ++i)
    {
        const auto x = bL[i];
        const auto y = bR[i];
        float taps = 0.0f;

        for (int k = 0; k < 4; ++k)
        {
            const auto v1 = near[k][i];
            const auto v2 = far[k][i];
            taps += tapGains[k] * (v1 + tapFraction[k] * (v2 - v1));
        }

        const auto t = 0.25f * taps;

        const auto l = x + t;
        const auto r = y + t;
        const auto mid = (l + r) * 0.5f;
        const auto side = (l - r) * 0.5f * width;

        // Mirrored image: channel 0 gets mid - side.
        auto outL = mid - side;
        auto outR = mid + side;

        for (int k = 0; k < 4; ++k)
        {
            outL = c.allPass[k].process (outL, s.allPassL[k].s1, s.allPassL[k].s2);
            outR = c.allPass[k].process (outR, s.allPassR[k].s1, s.allPassR[k].s2);
        }

        inL[i] = outL;
        inR[i] = outR;
    }

    states = s;
}
