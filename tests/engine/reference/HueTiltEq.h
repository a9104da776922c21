#pragma once

// The implementation before it was restructured for speed, kept only so that the tests can
// run it beside the engine's and require the very same samples.

#include <juce_dsp/juce_dsp.h>

namespace reference
{

// The Hue tilt equaliser on the wet signal: low shelf, high shelf and a fixed -1.5 dB presence
// dip per channel. The shelf gains glide through smoothers that only step when the coefficients
// are updated, once per 32 samples counted across blocks, so a glide takes as long at every
// block length.
class HueTiltEq
{
public:
    HueTiltEq();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();

    void setCornerFrequencies (float lowHz, float highHz);
    void setHue (float hue);

    // Steps both gain smoothers once and redesigns the shelves, in place, when a gain has moved
    // by 0.01 dB or more since the last design.
    void updateCoefficients();

    void process (juce::AudioBuffer<float>& buffer);

    // Read-only views for inspection.
    float getLowGainDb() const noexcept     { return lowGainDb.getCurrentValue(); }
    float getHighGainDb() const noexcept    { return highGainDb.getCurrentValue(); }
    float getHighFreq() const noexcept      { return highFreq; }
    const juce::Array<float>& getLowShelfCoefficients() const noexcept   { return lowShelfL.coefficients->coefficients; }
    const juce::Array<float>& getHighShelfCoefficients() const noexcept  { return highShelfL.coefficients->coefficients; }
    const juce::Array<float>& getPeakCoefficients() const noexcept       { return peakL.coefficients->coefficients; }

private:
    static constexpr int updateInterval = 32;

    void rebuildShelves (float low, float high);

    juce::dsp::IIR::Filter<float> lowShelfL, lowShelfR;
    juce::dsp::IIR::Filter<float> highShelfL, highShelfR;
    juce::dsp::IIR::Filter<float> peakL, peakR;

    juce::SmoothedValue<float> lowGainDb;
    juce::SmoothedValue<float> highGainDb;

    float lowFreq = 250.0f;
    float lastLowDb = 0.0f;
    float highFreq = 8000.0f;
    float lastHighDb = 0.0f;

    double sampleRate = 44100.0;

    // Samples since the last coefficient update, modulo the update interval.
    int samplesSinceUpdate = 0;

    // True once the shelves hold a real design, so a new sample rate knows to redesign them.
    bool shelvesDesigned = false;
};

} // namespace reference
