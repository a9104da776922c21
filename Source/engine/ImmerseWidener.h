#pragma once

#include "BiquadLanes.h"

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

    // Side by side: the 200 Hz split (low-pass L, R, high-pass L, R), then the 2 kHz split of
    // the high part (low-pass L, R, high-pass L, R). Each pair shares one design.
    BiquadLanes split200, split2k;
    BiquadLanes::Vec split200State[2] = {}, split2kState[2] = {};

    juce::SmoothedValue<float> depthSmoother;

    double sampleRate = 44100.0;
};
