/*
 * Splits both channels into three bands, scales the side signal of each band by a gain that
 * follows one smoothed depth, then sums the bands back into left and right. The split is a tree:
 * the 2 kHz filters take the output of the 200 Hz high-pass, not the input. The constructor gives
 * the filters a flat design, so prepare has to run before process for the bands to exist. Filter
 * and smoother state carries over from block to block until prepare or reset clears it.
 */
#include "ImmerseWidener.h"

#include "engine/FilterDesign.h"

namespace reference
{

namespace
{
    FilterDesign::Coefficients::Ptr makeFlat()
    {
        return new FilterDesign::Coefficients (FilterDesign::flat());
    }
}

ImmerseWidener::ImmerseWidener()
    // Each left/right pair shares one coefficient object; biquad storage from the start.
    : lowPass200L (makeFlat()), lowPass200R (lowPass200L.coefficients),
      highPass200L (makeFlat()), highPass200R (highPass200L.coefficients),
      lowPass2kL (makeFlat()), lowPass2kR (lowPass2kL.coefficients),
      highPass2kL (makeFlat()), highPass2kR (highPass2kL.coefficients)
{
}

void ImmerseWidener::prepare (const juce::dsp::ProcessSpec& spec)
{
    using Designs = FilterDesign::Designs;

    sampleRate = spec.sampleRate;
    const auto f200 = FilterDesign::limitFrequency (sampleRate, 200.0f);
    const auto f2k = FilterDesign::limitFrequency (sampleRate, 2000.0f);

    // Writing into the left filter's object changes the right one too; giving the left filter a
    // new object would leave the right on the old design.
    FilterDesign::assign (*lowPass200L.coefficients, Designs::makeLowPass (sampleRate, f200));
    lowPass200L.reset();  lowPass200R.reset();
    FilterDesign::assign (*highPass200L.coefficients, Designs::makeHighPass (sampleRate, f200));
    highPass200L.reset(); highPass200R.reset();
    FilterDesign::assign (*lowPass2kL.coefficients, Designs::makeLowPass (sampleRate, f2k));
    lowPass2kL.reset();   lowPass2kR.reset();
    FilterDesign::assign (*highPass2kL.coefficients, Designs::makeHighPass (sampleRate, f2k));
    highPass2kL.reset();  highPass2kR.reset();

    // The ramp lasts 0.1 s, 4800 steps at 48 kHz, and the current depth jumps to its target.
    depthSmoother.reset (sampleRate, 0.1);
}

void ImmerseWidener::reset()
{
    lowPass200L.reset();  lowPass200R.reset();
    highPass200L.reset(); highPass200R.reset();
    lowPass2kL.reset();   lowPass2kR.reset();
    highPass2kL.reset();  highPass2kR.reset();

    depthSmoother.reset (sampleRate, 0.1);
}

void ImmerseWidener::process (juce::AudioBuffer<float>& buffer, float depth)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();

    // The filters also keep their state on this early return, so the next active block continues
    // from it.
    if (buffer.getNumChannels() < 2 || numSamples <= 0 || depth < 0.001f)
        return;

    depthSmoother.setTargetValue (juce::jlimit (0.0f, 1.0f, depth));

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto b = depthSmoother.getNextValue();
        const auto l = left[i];
        const auto r = right[i];

        const auto lowL = lowPass200L.processSample (l);
        const auto lowR = lowPass200R.processSample (r);
        const auto hL = highPass200L.processSample (l);
        const auto hR = highPass200R.processSample (r);
        const auto midL = lowPass2kL.processSample (hL);
        const auto midR = lowPass2kR.processSample (hR);
        const auto highL = highPass2kL.processSample (hL);
        const auto highR = highPass2kR.processSample (hR);

        // The highs are widened most, the lows least.
        const auto kLow = 1.0f + 0.3f * b;
        // At b = 0.5 the side gains are 1.15, 1.5 and 1.75; at b = 0 all three are 1.
        const auto kMid = 1.0f + b;
        const auto kHigh = 1.0f + 1.5f * b;

        const auto mLow = (lowL + lowR) * 0.5f;
        const auto sLow = (lowL - lowR) * 0.5f * kLow;
        const auto mMid = (midL + midR) * 0.5f;
        const auto sMid = (midL - midR) * 0.5f * kMid;
        const auto mHigh = (highL + highR) * 0.5f;
        const auto sHigh = (highL - highR) * 0.5f * kHigh;

        // The mid parts carry no depth gain, so left plus right is the same at every depth.
        left[i] = (mMid + sMid) + (mLow + sLow) + (mHigh + sHigh);
        right[i] = (mMid - sMid) + (mLow - sLow) + (mHigh - sHigh);
    }
}

} // namespace reference
