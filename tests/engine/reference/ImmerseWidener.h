#pragma once

// The implementation before it was restructured for speed, kept only so that the tests can
// run it beside the engine's and require the very same samples.

#include <juce_dsp/juce_dsp.h>

namespace reference
{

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
    juce::dsp::IIR::Filter<float> lowPass200L, lowPass200R;
    juce::dsp::IIR::Filter<float> highPass200L, highPass200R;
    juce::dsp::IIR::Filter<float> lowPass2kL, lowPass2kR;
    juce::dsp::IIR::Filter<float> highPass2kL, highPass2kR;

    juce::SmoothedValue<float> depthSmoother;

    double sampleRate = 44100.0;
};

} // namespace reference
