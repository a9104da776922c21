/*
 * Unpacks a JUCE biquad, whose a0 is already divided out, into five floats.
 */
#include "BiquadCoefficients.h"

void BiquadCoefficients::copyFrom (const juce::dsp::IIR::Coefficients<float>& c) noexcept
{
    jassert (c.getFilterOrder() == 2);
    const float* raw = c.getRawCoefficients();
    b0 = raw[0];
    b1 = raw[1];
    b2 = raw[2];
    a1 = raw[3];
    a2 = raw[4];
}
