/*
 * Splits each stereo frame into lows, mids and highs, scales the side signal of each band by its
 * own factor and adds the bands back together. prepare() designs the filters and must come before
 * process(), which carries the filter states and the smoothed depth from one block to the next.
 * reset() clears the states and keeps the designs.
 */
#include "ImmerseWidener.h"

#include "FilterDesign.h"

ImmerseWidener::ImmerseWidener() = default;

void ImmerseWidener::resetFilters() noexcept
{
    split200State[0] = split200State[1] = split2kState[0] = split2kState[1] = BiquadLanes::Vec {};
}

void ImmerseWidener::prepare (const juce::dsp::ProcessSpec& spec)
{
    using Designs = FilterDesign::Designs;

    sampleRate = spec.sampleRate;
    const auto f200 = FilterDesign::limitFrequency (sampleRate, 200.0f);
    const auto f2k = FilterDesign::limitFrequency (sampleRate, 2000.0f);

    FilterDesign::Coefficients::Ptr scratch = new FilterDesign::Coefficients (FilterDesign::flat());
    const auto lowPass200 = FilterDesign::assignBiquad (*scratch, Designs::makeLowPass (sampleRate, f200));
    const auto highPass200 = FilterDesign::assignBiquad (*scratch, Designs::makeHighPass (sampleRate, f200));
    const auto lowPass2k = FilterDesign::assignBiquad (*scratch, Designs::makeLowPass (sampleRate, f2k));
    const auto highPass2k = FilterDesign::assignBiquad (*scratch, Designs::makeHighPass (sampleRate, f2k));

    for (int ch = 0; ch < 2; ++ch)
    {
        split200.setLane (ch, lowPass200);
        split200.setLane (2 + ch, highPass200);
        split2k.setLane (ch, lowPass2k);
        split2k.setLane (2 + ch, highPass2k);
    }
    resetFilters();

    // The ramp lasts 0.1 s, 4800 frames at 48 kHz; resetting it also ends a running glide by
    // jumping to its target.
    depthSmoother.reset (sampleRate, 0.1);
}

void ImmerseWidener::reset()
{
    resetFilters();
    depthSmoother.reset (sampleRate, 0.1);
}

void ImmerseWidener::process (juce::AudioBuffer<float>& buffer, float depth)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();

    if (buffer.getNumChannels() < 2 || numSamples <= 0 || depth < 0.001f)
        return;

    depthSmoother.setTargetValue (juce::jlimit (0.0f, 1.0f, depth));

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    using Vec = BiquadLanes::Vec;
    // The loop works on local copies, so the states have to go back to the members after it, or
    // the next block would start from old ones.
    const auto first = split200, second = split2k;
    auto s1 = split200State[0], s2 = split200State[1];
    auto t1 = split2kState[0], t2 = split2kState[1];

    for (int i = 0; i < numSamples; ++i)
    {
        const auto b = depthSmoother.getNextValue();
        const auto l = left[i];
        const auto r = right[i];

        const auto lowAndHigh = first.process (Vec { l, r, l, r }, s1, s2);
        const auto hL = lowAndHigh[2], hR = lowAndHigh[3];
        // Takes only the high part of the first split, so the low band skips this stage.
        const auto midAndHigh = second.process (Vec { hL, hR, hL, hR }, t1, t2);

        const auto lowL = lowAndHigh[0], lowR = lowAndHigh[1];
        const auto midL = midAndHigh[0], midR = midAndHigh[1];
        const auto highL = midAndHigh[2], highR = midAndHigh[3];

        // The highs are widened most, the lows least.
        const auto kLow = 1.0f + 0.3f * b;
        // A depth of 0.6 gives factors of 1.18, 1.6 and 1.9; at zero all three are 1.
        const auto kMid = 1.0f + b;
        const auto kHigh = 1.0f + 1.5f * b;

        const auto mLow = (lowL + lowR) * 0.5f;
        const auto sLow = (lowL - lowR) * 0.5f * kLow;
        const auto mMid = (midL + midR) * 0.5f;
        const auto sMid = (midL - midR) * 0.5f * kMid;
        const auto mHigh = (highL + highR) * 0.5f;
        const auto sHigh = (highL - highR) * 0.5f * kHigh;

        // The side is added on the left and subtracted on the right, so depth leaves the channel
        // sum alone: lows of 0.8 and 0.4 at full depth become 0.86 and 0.34, still 1.2 together.
        left[i] = (mMid + sMid) + (mLow + sLow) + (mHigh + sHigh);
        right[i] = (mMid - sMid) + (mLow - sLow) + (mHigh - sHigh);
    }

    split200State[0] = s1;
    split200State[1] = s2;
    split2kState[0] = t1;
    split2kState[1] = t2;
}
