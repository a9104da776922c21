#include "engine/BiquadCoefficients.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

// The inline step must give juce::dsp::IIR::Filter's samples bit for bit: the golden renders
// depend on every one of them.
TEST (BiquadCoefficients, MatchesJucesFilterBitForBit)
{
    using Coeffs = juce::dsp::IIR::Coefficients<float>;
    const Coeffs::Ptr designs[] = { Coeffs::makeHighPass (48000.0, 20.0f), Coeffs::makeLowPass (44100.0, 6000.0f),
                                    Coeffs::makeHighShelf (96000.0, 3500.0f, 0.707f, 0.22387213f) };

    juce::AudioBuffer<float> input (1, 4096);
    testing_support::fillNoise (input, 5, 1.0f);
    input.setSample (0, 100, 1.0e30f);   // a loud spike, and a stretch of silence after it
    for (int i = 2000; i < 2500; ++i)
        input.setSample (0, i, 0.0f);

    for (const auto& design : designs)
    {
        juce::dsp::IIR::Filter<float> filter (design);
        filter.reset();
        BiquadCoefficients inlined;
        inlined.copyFrom (*design);
        float s1 = 0.0f, s2 = 0.0f;

        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            const float x = input.getSample (0, i);
            const float expected = filter.processSample (x);
            const float actual = inlined.process (x, s1, s2);
            ASSERT_EQ (std::memcmp (&expected, &actual, sizeof (float)), 0) << "sample " << i;
        }
    }
}
