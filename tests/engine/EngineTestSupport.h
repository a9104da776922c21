#pragma once

#include <juce_dsp/juce_dsp.h>

// Small helpers shared by the engine tests.
namespace engine_test
{
    inline juce::dsp::ProcessSpec specAt (double rate, int block = 512)
    {
        return { rate, (juce::uint32) block, 2 };
    }

    // Uniform noise in [-amplitude, amplitude], the same for the same seed.
    inline void fillNoise (juce::AudioBuffer<float>& buffer, float amplitude, juce::int64 seed)
    {
        juce::Random random (seed);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    }
}
