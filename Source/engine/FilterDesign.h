#pragma once

#include "BiquadCoefficients.h"

#include <juce_dsp/juce_dsp.h>

namespace FilterDesign
{
    // Designs near or above Nyquist are unstable; every design frequency of the engine goes
    // through this. It changes nothing at 44.1 kHz and above for the engine's corners.
    float limitFrequency (double sampleRate, float hz) noexcept;

    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    using Designs = juce::dsp::IIR::ArrayCoefficients<float>;

    // Writes a design into an existing coefficient object. Once the object holds a biquad its
    // storage is large enough, so this neither allocates nor changes who shares the object;
    // the numbers are exactly those of JUCE's Coefficients::make* functions.
    template <size_t N>
    void assign (Coefficients& target, const std::array<float, N>& design) noexcept
    {
        target = design;
    }

    // The same, handing the result back by value for the inline filter step.
    template <size_t N>
    BiquadCoefficients assignBiquad (Coefficients& target, const std::array<float, N>& design) noexcept
    {
        assign (target, design);
        BiquadCoefficients biquad;
        biquad.copyFrom (target);
        return biquad;
    }

    // A pass-through biquad: numerically what an undesigned juce::dsp::IIR::Filter does, but
    // with the filter's order fixed, so preparing it allocates its state up front.
    std::array<float, 6> flat() noexcept;
}
