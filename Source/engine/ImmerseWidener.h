#pragma once

#include "BiquadCoefficients.h"
#include "BiquadState.h"

#include <juce_dsp/juce_dsp.h>

// The Immerse control: a three-band (200 Hz / 2 kHz) mid/side widener on the wet signal. One
// smoothed depth raises the side signal least in the lows and most in the highs.
class ImmerseWidener
{
public:
    ImmerseWidener();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();

    // Widens channels 0 and 1 in place; a depth below 0.001 leaves the buffer and the smoother alone.
    void process (juce::AudioBuffer<float>& buffer, float depth);

    float getCurrentDepth() const noexcept  { return depthSmoother.getCurrentValue(); }

private:
    void resetFilters() noexcept;

    // One design per left/right pair; the states are indexed [channel].
    BiquadCoefficients lowPass200, highPass200, lowPass2k, highPass2k;
    BiquadState lowPass200State[2], highPass200State[2], lowPass2kState[2], highPass2kState[2];

    juce::SmoothedValue<float> depthSmoother;

    double sampleRate = 44100.0;
};
