#pragma once

#include <juce_dsp/juce_dsp.h>

// A biquad's coefficients by value, copied from the JUCE object that holds the design, with the
// filter step written exactly as juce::dsp::IIR::Filter<float>::processSample computes it. The
// callers keep the two state values in locals or in arrays side by side, so the step inlines and
// the sixteen damping shelves run as one vector.
struct BiquadCoefficients
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;   // a flat filter

    // c must hold a biquad (JUCE's normalised b0, b1, b2, a1, a2).
    void copyFrom (const juce::dsp::IIR::Coefficients<float>& c) noexcept;

    float process (float x, float& s1, float& s2) const noexcept
    {
        const float out = (b0 * x) + s1;
        s1 = (b1 * x) - (a1 * out) + s2;
        s2 = (b2 * x) - (a2 * out);
        return out;
    }
};
