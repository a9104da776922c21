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

    steps.inputHighPass.setPair (design (Designs::makeHighPass (sampleRate, hz (100.0f))));
    steps.inputLowPass.setPair (design (Designs::makeLowPass (sampleRate, hz (12000.0f))));
    steps.exciterHighPass.setPair (design (Designs::makeHighPass (sampleRate, hz (250.0f))));
    steps.exciterLowPass.setPair (design (Designs::makeLowPass (sampleRate, hz (8000.0f))));
    steps.exciterSmoothing1.setPair (design (Designs::makeLowPass (sampleRate, hz (5000.0f))));
    steps.exciterSmoothing2.setPair (design (Designs::makeLowPass (sampleRate, hz (5000.0f))));

    // 20 Hz DC blockers: the two rectifier stages, then streams 0, 1 and 2, 3.
    const auto dcBlock = design (Designs::makeHighPass (sampleRate, hz (20.0f)));
    steps.rectifierDcBlock1.setPair (dcBlock);
    steps.rectifierDcBlock2.setPair (dcBlock);

    for (int lane = 0; lane < 4; ++lane)
        steps.streamDcBlock.setLane (lane, dcBlock);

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

    steps.sumLowPass.setPair (design (Designs::makeLowPass (sampleRate, hz (6000.0f))));
    steps.slowStreamLowPass.setPair (design (Designs::makeLowPass (sampleRate, hz (6000.0f))));
    steps.notch.setPair (design (Designs::makeNotch (sampleRate, hz (2500.0f), 2.0f)));
    steps.grainLowPass.setPair (design (Designs::makeLowPass (sampleRate, hz (1000.0f))));

    // 1000 Hz over 2.3, 3.7, 4.9 and 6.1.
    const float allPassHz[4] = { 434.78262f, 270.27026f, 204.08163f, 163.93443f };

    for (int k = 0; k < 4; ++k)
        steps.allPass[k].setPair (design (Designs::makeAllPass (sampleRate, hz (allPassHz[k]), 0.7f)));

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

    using Vec = BiquadLanes::Vec;

    // Local copies: the compiler then knows no store into a buffer changes them.
    const auto c = steps;
    auto s = states;

    // The amount has no ramp, so it stands still through the block.
    const auto p = amount.getNextValue();

    // Input conditioning.
    for (int i = 0; i < n; ++i)
    {
        const auto y = c.inputLowPass.process (c.inputHighPass.process (Vec { inL[i], inR[i], 0.0f, 0.0f }, s.inputHighPass),
                                               s.inputLowPass);
        bL[i] = y[0];
        bR[i] = y[1];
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
        const auto k12 = BiquadLanes::splat (0.12f * p), k2 = BiquadLanes::splat (0.2f * p);

        for (int i = 0; i < n; ++i)
        {
            const auto a = c.exciterLowPass.process (c.exciterHighPass.process (Vec { bL[i], bR[i], 0.0f, 0.0f }, s.exciterHighPass),
                                                     s.exciterLowPass);
            const auto v = c.rectifierDcBlock1.process (BiquadLanes::abs (a), s.rectifierDcBlock1);
            const auto v2 = c.rectifierDcBlock2.process (BiquadLanes::abs (v), s.rectifierDcBlock2);
            const auto e = c.exciterSmoothing2.process (c.exciterSmoothing1.process (k12 * v2 + k2 * v, s.exciterSmoothing1),
                                                        s.exciterSmoothing2);
            bL[i] = e[0];
            bR[i] = e[1];
        }
    }

    // Grain streams into the channel sums, which replace the exciter outputs.
    {
        const auto k35 = BiquadLanes::splat (0.35f * p);

        for (int i = 0; i < n; ++i)
        {
            // The grain low-pass carries two streams per channel through one state: 0 and 1 first.
            const auto c01 = c.grainLowPass.process (k35 * Vec { g[0][i], g[1][i], 0.0f, 0.0f }, s.grainLowPass);
            const auto c23 = c.grainLowPass.process (k35 * Vec { g[2][i], g[3][i], 0.0f, 0.0f }, s.grainLowPass);
            const auto d = c.streamDcBlock.process (Vec { c01[0], c01[1], c23[0], c23[1] }, s.streamDcBlock);
            const auto slow = c.slowStreamLowPass.process (Vec { d[2], d[3], 0.0f, 0.0f }, s.slowStreamLowPass);

            const auto sum = slow + Vec { d[0], d[1], 0.0f, 0.0f } + Vec { bL[i], bR[i], 0.0f, 0.0f };
            const auto xy = c.notch.process (c.sumLowPass.process (sum, s.sumLowPass), s.notch);
            bL[i] = xy[0];
            bR[i] = xy[1];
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
        auto out = Vec { mid - side, mid + side, 0.0f, 0.0f };

        for (int k = 0; k < 4; ++k)
            out = c.allPass[k].process (out, s.allPass[k]);

        inL[i] = out[0];
        inR[i] = out[1];
    }

    states = s;
}
