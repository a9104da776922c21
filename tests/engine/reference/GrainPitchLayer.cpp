/*
 * Builds a pitched-down layer from the band-limited input and puts it in place of the input. For
 * each slice, a first loop stores the filtered input in a ring and takes four windowed grain
 * samples per step; a second loop adds the rectified exciter, filters the sum, mixes in the taps
 * and shapes the stereo image. The write position, the read positions and the ring contents belong
 * together, since the grain windows are measured from the write position. prepare() sizes the
 * buffers and designs the filters, and until then process() leaves the audio alone.
 */
#include "GrainPitchLayer.h"
#include "engine/FilterDesign.h"

#include <cmath>

namespace reference
{

namespace
{
    using Filter = juce::dsp::IIR::Filter<float>;
    using Designs = FilterDesign::Designs;

    // Writes one design into the coefficient object the given filters share, then clears
    // their states.
    template <size_t N>
    void design (std::initializer_list<Filter*> filters, const std::array<float, N>& coefficients)
    {
        // Only the first filter's object is written, so the list must hold filters that already
        // share it; the constructor sets that up. A filter with its own object would merely be
        // cleared.
        FilterDesign::assign (*(*filters.begin())->coefficients, coefficients);

        for (auto* f : filters)
            f->reset();
    }
}

GrainPitchLayer::GrainPitchLayer()
{
    // A left/right pair (and each shared array) runs on one coefficient object, so a
    // redesign reaches both sides at once while each keeps its own state.
    inputHighPassR.coefficients = inputHighPassL.coefficients;
    inputLowPassR.coefficients = inputLowPassL.coefficients;
    exciterHighPassR.coefficients = exciterHighPassL.coefficients;
    exciterLowPassR.coefficients = exciterLowPassL.coefficients;

    for (int k = 1; k < 4; ++k)
        exciterSmoothing[k].coefficients = exciterSmoothing[0].coefficients;

    for (int k = 0; k < 8; k += 2)
        dcBlock[k + 1].coefficients = dcBlock[k].coefficients;

    sumLowPassR.coefficients = sumLowPassL.coefficients;
    slowStreamLowPassR.coefficients = slowStreamLowPassL.coefficients;
    notchR.coefficients = notchL.coefficients;
    grainLowPassR.coefficients = grainLowPassL.coefficients;

    for (int k = 0; k < 4; ++k)
        allPassR[k].coefficients = allPassL[k].coefficients;
}

void GrainPitchLayer::setStartPositions() noexcept
{
    // With a grain of 1536 the left streams (0 and 2) start at 3072, where the window is zero, so
    // they fade in. The right streams start at 3686.4 and 3609.6, inside the flat part of the
    // window; the offsets keep the two channels' windows apart.
    const auto n = (float) grainLength;
    readPos[0] = 2.0f * n;
    readPos[1] = 2.0f * n + 0.4f * n;
    readPos[2] = 2.0f * n;
    readPos[3] = 2.0f * n + 0.35f * n;
}

void GrainPitchLayer::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;

    // Every corner is held below Nyquist: at low sample rates the 12, 8, 6 and 5 kHz designs
    // would otherwise be unstable.
    const auto hz = [this] (float f) { return FilterDesign::limitFrequency (sampleRate, f); };

    design ({ &inputHighPassL, &inputHighPassR }, Designs::makeHighPass (sampleRate, hz (100.0f)));
    design ({ &inputLowPassL, &inputLowPassR }, Designs::makeLowPass (sampleRate, hz (12000.0f)));
    design ({ &exciterHighPassL, &exciterHighPassR }, Designs::makeHighPass (sampleRate, hz (250.0f)));
    design ({ &exciterLowPassL, &exciterLowPassR }, Designs::makeLowPass (sampleRate, hz (8000.0f)));
    design ({ &exciterSmoothing[0], &exciterSmoothing[1], &exciterSmoothing[2], &exciterSmoothing[3] },
            Designs::makeLowPass (sampleRate, hz (5000.0f)));

    for (int k = 0; k < 8; k += 2)
        design ({ &dcBlock[k], &dcBlock[k + 1] }, Designs::makeHighPass (sampleRate, hz (20.0f)));

    ring.setSize (2, ringSize);
    ring.clear();
    writePos = 0;

    maxBlockSize = spec.maximumBlockSize;
    block.setSize (2, (int) maxBlockSize);
    block.clear();

    for (auto& scratch : grainScratch)
        scratch.calloc (juce::jmax ((size_t) 1, (size_t) maxBlockSize));

    // At most half a grain, so the fade-in and fade-out cannot overlap, and at least 8, so
    // readGrain() never divides by zero. The defaults, 512 of 1536, pass unchanged.
    fadeLength = fadeLength < 8 ? 8 : juce::jmin (fadeLength, grainLength / 2);

    setStartPositions();

    design ({ &sumLowPassL, &sumLowPassR }, Designs::makeLowPass (sampleRate, hz (6000.0f)));
    design ({ &slowStreamLowPassL, &slowStreamLowPassR }, Designs::makeLowPass (sampleRate, hz (6000.0f)));
    design ({ &notchL, &notchR }, Designs::makeNotch (sampleRate, hz (2500.0f), 2.0f));
    design ({ &grainLowPassL, &grainLowPassR }, Designs::makeLowPass (sampleRate, hz (1000.0f)));

    // 1000 Hz over 2.3, 3.7, 4.9 and 6.1.
    const float allPassHz[4] = { 434.78262f, 270.27026f, 204.08163f, 163.93443f };

    for (int k = 0; k < 4; ++k)
        design ({ &allPassL[k], &allPassR[k] }, Designs::makeAllPass (sampleRate, hz (allPassHz[k]), 0.7f));

    // Only channel 0 of the tap lines is used; make sure there is one.
    auto tapSpec = spec;
    tapSpec.numChannels = juce::jmax ((juce::uint32) 1, spec.numChannels);

    for (int k = 0; k < 4; ++k)
    {
        // 25 ms leaves room for the longest tap, 19 ms: 912 of 1200 samples at 48 kHz.
        tapLines[k].setMaximumDelayInSamples ((int) (sampleRate * 0.025));
        tapLines[k].prepare (tapSpec);
        tapDelaySamples[k] = tapTimesMs[k] / 1000.0f * (float) sampleRate;
    }
}

void GrainPitchLayer::reset()
{
    for (auto* f : { &inputHighPassL, &inputHighPassR, &inputLowPassL, &inputLowPassR,
                     &exciterHighPassL, &exciterHighPassR, &exciterLowPassL, &exciterLowPassR,
                     &sumLowPassL, &sumLowPassR, &slowStreamLowPassL, &slowStreamLowPassR,
                     &notchL, &notchR, &grainLowPassL, &grainLowPassR })
        f->reset();

    for (auto& f : exciterSmoothing) f.reset();
    for (auto& f : dcBlock)          f.reset();
    for (auto& f : allPassL)         f.reset();
    for (auto& f : allPassR)         f.reset();
    for (auto& line : tapLines)      line.reset();

    // Clearing the ring alone would not be enough: the write and read positions return together,
    // so the windows start again at the same phase as after prepare().
    ring.clear();
    writePos = 0;
    setStartPositions();
}

void GrainPitchLayer::process (juce::AudioBuffer<float>& buffer, float newAmount)
{
    juce::ScopedNoDenormals noDenormals;

    // Stored before the early exits, so the target follows the caller even when nothing is
    // processed. No ramp length is ever set, so the value applies at once. Below 0.001 the buffer
    // is left as it is, and the ring and read positions stand still.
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

    // With a prepared maximum of 512, a buffer of 1200 samples runs as 512, 512 and 176. The state
    // carries over from slice to slice.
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

    // Each sample goes into the ring before its own readers run, and they measure against where
    // it went: the grain windows then move the same way whatever the host's block length.
    for (int i = 0; i < n; ++i)
    {
        bL[i] = inputLowPassL.processSample (inputHighPassL.processSample (inL[i]));
        bR[i] = inputLowPassR.processSample (inputHighPassR.processSample (inR[i]));

        ringL[writePos] = bL[i];
        ringR[writePos] = bR[i];

        // Streams 0 and 1 are left and right at speedA, 2 and 3 left and right at speedB. All four
        // must run before writePos moves on, or their windows would be measured from the wrong
        // place.
        g[0][i] = readGrain (0, readPos[0], speedA);
        g[1][i] = readGrain (1, readPos[1], speedA);
        g[2][i] = readGrain (0, readPos[2], speedB);
        g[3][i] = readGrain (1, readPos[3], speedB);

        writePos = (writePos + 1) % ringSize;
    }

    for (int i = 0; i < n; ++i)
    {
        const auto p = amount.getNextValue();

        const auto aL = exciterLowPassL.processSample (exciterHighPassL.processSample (bL[i]));
        const auto aR = exciterLowPassR.processSample (exciterHighPassR.processSample (bR[i]));

        // Taking the absolute value adds even harmonics and an offset, which the high-pass
        // removes. v2 rectifies the result once more for denser harmonics, mixed in at a lower
        // level.
        const auto v  = dcBlock[0].processSample (std::abs (aL));
        const auto w  = dcBlock[1].processSample (std::abs (aR));
        const auto v2 = dcBlock[2].processSample (std::abs (v));
        const auto w2 = dcBlock[3].processSample (std::abs (w));

        const auto eL = exciterSmoothing[2].processSample (exciterSmoothing[0].processSample (0.12f * p * v2 + 0.2f * p * v));
        const auto eR = exciterSmoothing[3].processSample (exciterSmoothing[1].processSample (0.12f * p * w2 + 0.2f * p * w));

        // Each grain low-pass carries two streams through one state, in this call order.
        auto c0 = grainLowPassL.processSample (0.35f * p * g[0][i]);
        auto c1 = grainLowPassR.processSample (0.35f * p * g[1][i]);
        auto c2 = grainLowPassL.processSample (0.35f * p * g[2][i]);
        auto c3 = grainLowPassR.processSample (0.35f * p * g[3][i]);

        // The four streams have separate states from here on. Only the slower pair gets the
        // additional low-pass.
        c0 = dcBlock[4].processSample (c0);
        c1 = dcBlock[5].processSample (c1);
        c2 = dcBlock[6].processSample (c2);
        c3 = dcBlock[7].processSample (c3);
        c2 = slowStreamLowPassL.processSample (c2);
        c3 = slowStreamLowPassR.processSample (c3);

        const auto x = notchL.processSample (sumLowPassL.processSample (c2 + c0 + eL));
        const auto y = notchR.processSample (sumLowPassR.processSample (c3 + c1 + eR));

        // Each tap is read before the current sample goes in.
        const auto z = (x + y) * 0.5f;
        float taps = 0.0f;

        for (int k = 0; k < 4; ++k)
        {
            const auto tapped = tapLines[k].popSample (0, tapDelaySamples[k]);
            // Fed from z, which holds no tap output, so the taps cannot build up. The first one
            // comes back at 0.03 * 0.5 * 0.25 = 0.00375 of z.
            tapLines[k].pushSample (0, 0.03f * z);
            taps += tapGains[k] * tapped;
        }

        const auto t = 0.25f * taps;

        const auto l = x + t;
        const auto r = y + t;
        const auto mid = (l + r) * 0.5f;
        // With a width of 0.9, outL becomes 0.05 l + 0.95 r and outR 0.95 l + 0.05 r, so the
        // channels are almost fully swapped.
        const auto side = (l - r) * 0.5f * width;

        // Mirrored image: channel 0 gets mid - side.
        auto outL = mid - side;
        auto outR = mid + side;

        for (int k = 0; k < 4; ++k)
        {
            outL = allPassL[k].processSample (outL);
            outR = allPassR[k].processSample (outR);
        }

        inL[i] = outL;
        inR[i] = outR;
    }
}

float GrainPitchLayer::readGrain (int channel, float& position, float speed) const noexcept
{
    const auto* r = ring.getReadPointer (channel);
    const auto a = position;

    const auto j = (int) a;
    // Both neighbours wrap: position 4095.6 blends 0.4 of the last ring sample with 0.6 of the
    // first.
    const auto i0 = j % ringSize;
    const auto i1 = (i0 + 1) % ringSize;
    const auto frac = a - std::floor (a);
    const auto s = (1.0f - frac) * r[i0] + frac * r[i1];

    // How far the reader is ahead of the writer round the ring, folded into one grain. Adding
    // ringSize keeps the left side of % from going negative: j = 50 with writePos = 100 gives
    // 4046, then 974, which is in the flat part. A reader slower than the writer moves through the
    // window backwards.
    const auto d = ((ringSize + j - writePos) % ringSize) % grainLength;
    float w = 1.0f;

    // Raised-cosine edges: with the defaults the weight is 0 at d = 0, 0.5 at 256 and 1 from 512
    // to 1024, then falls again to 0.5 at 1280.
    if (d < fadeLength)
        w = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * (float) d / (float) fadeLength);
    else if (d > grainLength - fadeLength)
        w = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * (float) (grainLength - d) / (float) fadeLength);

    auto next = a + speed;

    // Keeps the position inside the ring, which the int cast and the distance above rely on. The
    // second test matters only for a negative speed.
    if (next >= (float) ringSize)
        next -= (float) ringSize;

    if (next < 0.0f)
        next += (float) ringSize;

    position = next;
    return w * s;
}

} // namespace reference
