#pragma once

// The reverb as it stood before it was restructured for speed, kept only so that the tests can
// run it beside the engine's and require the very same samples. Its building blocks sit beside
// it in this folder, all in the namespace reference.

#include "DiffusionBank.h"
#include "EarlyReflectionTap.h"
#include "FdnLine.h"

#include <juce_dsp/juce_dsp.h>
#include <cstdint>

namespace reference
{

// Sixteen-line feedback delay network with a Householder matrix: three input diffusion stages,
// twelve stereo early reflections behind a predelay, a diffusion stage inside the loop, a
// random walk on the line lengths, damping shelves, mid/side width and a soft clipper.
// process() turns channels 0 and 1 into the fully wet signal in place.
class FdnReverb
{
public:
    FdnReverb();

    // Rebuilds everything for the ProcessSpec's rate and clears the audio state; the damping becomes
    // flat, the width 1, the predelay 0, and the decay 10 s. An invalid spec changes nothing.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Silences every line, bank, tap and filter; keeps all settings.
    void reset();

    // Allocation-free for any block length. Needs one successful prepare() first.
    void process (juce::AudioBuffer<float>& buffer);

    void setDecaySeconds (float seconds);   // 0.1 to 30 s; changes under 0.01 s are ignored
    void setDamping (float amount);         // 0 flat, 1 is -13 dB above 3.5 kHz; allocates nothing
    void setWidth (float newWidth);         // 0 mono, 1 as is, above 1 wider
    void setPredelayMs (float milliseconds);
    void updateEarlyReflections();          // re-sizes and clears the taps at the current rate

private:

    using Filter = juce::dsp::IIR::Filter<float>;

    void buildFeedbackMatrix();

    double sampleRate = 44100.0;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd> predelayLine { 8820 };
    juce::SmoothedValue<float> predelaySamples { 0.0f };

    DiffusionBank diffusionBanks[4];
    FdnLine fdnLines[16];
    float feedbackMatrix[16][16];
    float lineGains[16] = {};

    EarlyReflectionTap earlyTaps[12];
    Filter earlyLowPassL, earlyLowPassR;
    float earlyLevel = 0.05f;

    Filter inputHighPassL, inputHighPassR;
    Filter outputHighPass;

    juce::SmoothedValue<float> width { 1.0f };
    float decaySeconds = -1.0f;

    std::uint64_t modulationState = 12345;
    int modulationCounter = 0;
};
} // namespace reference
