#include "HueTiltEq.h"

#include "engine/FilterDesign.h"

#include <cmath>

namespace reference
{

namespace
{
    FilterDesign::Coefficients::Ptr makeFlat()
    {
        return new FilterDesign::Coefficients (FilterDesign::flat());
    }
}

HueTiltEq::HueTiltEq()
    // Each left/right pair shares one coefficient object; biquad storage from the start, so no
    // filter sizes its state on the audio thread.
    : lowShelfL (makeFlat()), lowShelfR (lowShelfL.coefficients),
      highShelfL (makeFlat()), highShelfR (highShelfL.coefficients),
      peakL (makeFlat()), peakR (peakL.coefficients)
{
}

void HueTiltEq::prepare (const juce::dsp::ProcessSpec& spec)
{
    const bool rateChanged = spec.sampleRate != sampleRate;
    sampleRate = spec.sampleRate;

    lowShelfL.reset();  lowShelfR.reset();
    highShelfL.reset(); highShelfR.reset();
    peakL.reset();      peakR.reset();

    FilterDesign::assign (*peakL.coefficients,
                          FilterDesign::Designs::makePeakFilter (sampleRate,
                                                                 FilterDesign::limitFrequency (sampleRate, 9500.0f),
                                                                 1.0f, std::pow (10.0f, -0.075f)));

    lowGainDb.reset (sampleRate, 0.15);
    highGainDb.reset (sampleRate, 0.15);
    samplesSinceUpdate = 0;

    const auto low = lowGainDb.getNextValue();
    const auto high = highGainDb.getNextValue();

    // Shelves designed for another rate would sit at the wrong corners (or be unstable), so a
    // new rate always redesigns them, even when the gains have not moved.
    if ((rateChanged && shelvesDesigned)
        || std::abs (low - lastLowDb) >= 0.01f || std::abs (high - lastHighDb) >= 0.01f)
        rebuildShelves (low, high);
}

void HueTiltEq::reset()
{
    lowShelfL.reset();  lowShelfR.reset();
    highShelfL.reset(); highShelfR.reset();
    peakL.reset();      peakR.reset();
    samplesSinceUpdate = 0;
}

void HueTiltEq::setCornerFrequencies (float lowHz, float highHz)
{
    lowFreq = lowHz;
    lastLowDb = 0.0f;
    highFreq = highHz;
    lastHighDb = 0.0f;
}

void HueTiltEq::setHue (float hue)
{
    const auto c = juce::jlimit (0.0f, 1.0f, hue);
    const auto t = (c - 0.5f) * 2.0f;

    lowGainDb.setTargetValue (-12.0f * t);

    if (t < 0.0f)
    {
        highGainDb.setTargetValue (30.0f * t);
        highFreq = 1700.0f;
    }
    else
    {
        highGainDb.setTargetValue (10.0f * t);
        highFreq = 4500.0f;
    }
}

void HueTiltEq::updateCoefficients()
{
    const auto low = lowGainDb.getNextValue();
    const auto high = highGainDb.getNextValue();

    // Compared with the last design, not the last step, so a slow glide still gets redesigned.
    if (std::abs (low - lastLowDb) < 0.01f && std::abs (high - lastHighDb) < 0.01f)
        return;

    rebuildShelves (low, high);
}

void HueTiltEq::rebuildShelves (float low, float high)
{
    using Designs = FilterDesign::Designs;

    lastLowDb = low;
    lastHighDb = high;

    // In place: this runs on the audio thread during a glide.
    FilterDesign::assign (*lowShelfL.coefficients,
                          Designs::makeLowShelf (sampleRate, FilterDesign::limitFrequency (sampleRate, lowFreq),
                                                 0.707f, juce::Decibels::decibelsToGain (low)));
    FilterDesign::assign (*highShelfL.coefficients,
                          Designs::makeHighShelf (sampleRate, FilterDesign::limitFrequency (sampleRate, highFreq),
                                                  0.707f, juce::Decibels::decibelsToGain (high)));
    shelvesDesigned = true;
}

void HueTiltEq::process (juce::AudioBuffer<float>& buffer)
{
    juce::ScopedNoDenormals noDenormals;

    if (buffer.getNumChannels() < 2)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        if (samplesSinceUpdate == 0)
            updateCoefficients();

        samplesSinceUpdate = (samplesSinceUpdate + 1) % updateInterval;

        left[i] = peakL.processSample (highShelfL.processSample (lowShelfL.processSample (left[i])));
        right[i] = peakR.processSample (highShelfR.processSample (lowShelfR.processSample (right[i])));
    }
}

} // namespace reference
