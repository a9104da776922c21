#include "ImmerseWidener.h"

#include "FilterDesign.h"

ImmerseWidener::ImmerseWidener() = default;

void ImmerseWidener::resetFilters() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
        lowPass200State[ch] = highPass200State[ch] = lowPass2kState[ch] = highPass2kState[ch] = {};
}

void ImmerseWidener::prepare (const juce::dsp::ProcessSpec& spec)
{
    using Designs = FilterDesign::Designs;

    sampleRate = spec.sampleRate;
    const auto f200 = FilterDesign::limitFrequency (sampleRate, 200.0f);
    const auto f2k = FilterDesign::limitFrequency (sampleRate, 2000.0f);

    FilterDesign::Coefficients::Ptr scratch = new FilterDesign::Coefficients (FilterDesign::flat());
    lowPass200 = FilterDesign::assignBiquad (*scratch, Designs::makeLowPass (sampleRate, f200));
    highPass200 = FilterDesign::assignBiquad (*scratch, Designs::makeHighPass (sampleRate, f200));
    lowPass2k = FilterDesign::assignBiquad (*scratch, Designs::makeLowPass (sampleRate, f2k));
    highPass2k = FilterDesign::assignBiquad (*scratch, Designs::makeHighPass (sampleRate, f2k));
    resetFilters();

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

    const auto lp200 = lowPass200, hp200 = highPass200, lp2k = lowPass2k, hp2k = highPass2k;
    BiquadState lp200L = lowPass200State[0], lp200R = lowPass200State[1];
    BiquadState hp200L = highPass200State[0], hp200R = highPass200State[1];
    BiquadState lp2kL = lowPass2kState[0], lp2kR = lowPass2kState[1];
    BiquadState hp2kL = highPass2kState[0], hp2kR = highPass2kState[1];

    for (int i = 0; i < numSamples; ++i)
    {
        const auto b = depthSmoother.getNextValue();
        const auto l = left[i];
        const auto r = right[i];

        const auto lowL = lp200.process (l, lp200L.s1, lp200L.s2);
        const auto lowR = lp200.process (r, lp200R.s1, lp200R.s2);
        const auto hL = hp200.process (l, hp200L.s1, hp200L.s2);
        const auto hR = hp200.process (r, hp200R.s1, hp200R.s2);
        const auto midL = lp2k.process (hL, lp2kL.s1, lp2kL.s2);
        const auto midR = lp2k.process (hR, lp2kR.s1, lp2kR.s2);
        const auto highL = hp2k.process (hL, hp2kL.s1, hp2kL.s2);
        const auto highR = hp2k.process (hR, hp2kR.s1, hp2kR.s2);

        // The highs are widened most, the lows least.
        const auto kLow = 1.0f + 0.3f * b;
        const auto kMid = 1.0f + b;
        const auto kHigh = 1.0f + 1.5f * b;

        const auto mLow = (lowL + lowR) * 0.5f;
        const auto sLow = (lowL - lowR) * 0.5f * kLow;
        const auto mMid = (midL + midR) * 0.5f;
        const auto sMid = (midL - midR) * 0.5f * kMid;
        const auto mHigh = (highL + highR) * 0.5f;
        const auto sHigh = (highL - highR) * 0.5f * kHigh;

        left[i] = (mMid + sMid) + (mLow + sLow) + (mHigh + sHigh);
        right[i] = (mMid - sMid) + (mLow - sLow) + (mHigh - sHigh);
    }

    lowPass200State[0] = lp200L;  lowPass200State[1] = lp200R;
    highPass200State[0] = hp200L; highPass200State[1] = hp200R;
    lowPass2kState[0] = lp2kL;    lowPass2kState[1] = lp2kR;
    highPass2kState[0] = hp2kL;   highPass2kState[1] = hp2kR;
}
