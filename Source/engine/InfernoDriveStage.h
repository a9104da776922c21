#pragma once

#include "BiquadCoefficients.h"
#include "BiquadState.h"

#include <juce_dsp/juce_dsp.h>

// Input stage of the Inferno style: an envelope-driven saturating drive with an asymmetric hard
// clip, two tone shelves and a smoothed output gain in dB. Each of the two channels has its own
// envelope and shelf states; the drive and gain smoothers step once per frame for both.
class InfernoDriveStage
{
public:
    InfernoDriveStage();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();

    // Tone 0..1 (0 darkest, 0.5 neutral, 1 brightest); redesigns the shelves without allocating.
    void setTone (float x);
    void updateTone();

    // Channels 0 and 1; any further channels are left as they are.
    void process (juce::AudioBuffer<float>& buffer, float drive, float outputGainDb);

    float getTone() const noexcept        { return tone; }

private:
    void resetFilters();

    float initialDrive = 4.0f;
    float initialOutputGainDb = 0.0f;
    float tone = 0.5f;

    juce::SmoothedValue<float> driveSmoother;
    juce::SmoothedValue<float> outputGainSmoother;

    static constexpr int numChannels = 2;

    // Per channel; the shelves of a kind share one design, which the objects below hold so that
    // a redesign allocates nothing, and the filter step reads by value.
    float envelope[numChannels] = { 0.0f, 0.0f };
    BiquadState lowShelf[numChannels], highShelf[numChannels];
    juce::dsp::IIR::Coefficients<float>::Ptr lowShelfDesign, highShelfDesign;
    BiquadCoefficients lowShelfCoefficients, highShelfCoefficients;

    double sampleRate = 48000.0;
};
