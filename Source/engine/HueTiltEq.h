#pragma once

#include "BiquadLanes.h"

#include <juce_dsp/juce_dsp.h>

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
    const juce::Array<float>& getLowShelfCoefficients() const noexcept   { return lowShelfDesign->coefficients; }
    const juce::Array<float>& getHighShelfCoefficients() const noexcept  { return highShelfDesign->coefficients; }
    const juce::Array<float>& getPeakCoefficients() const noexcept       { return peakDesign->coefficients; }

private:
    static constexpr int updateInterval = 32;

    void rebuildShelves (float low, float high);

    void resetStates() noexcept;

    // One design per pair of filters, held in JUCE's objects so that a redesign allocates
    // nothing, and as two-lane steps (channel 0 in lane 0, channel 1 in lane 1).
    juce::dsp::IIR::Coefficients<float>::Ptr lowShelfDesign, highShelfDesign, peakDesign;
    BiquadLanes lowShelf, highShelf, peak;
    BiquadLanes::State lowShelfState, highShelfState, peakState;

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
