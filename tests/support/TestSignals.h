#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>
#include <cstring>

// Signals and buffer checks shared by the engine and the processor tests.
namespace testing_support
{
    // Uniform noise in [-level, level), channel after channel, drawn from `random`: a test that
    // fills several buffers from one generator gets a different block each time.
    inline void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random, float level = 0.5f)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, level * (2.0f * random.nextFloat() - 1.0f));
    }

    // The same noise, the same for the same seed.
    inline void fillNoise (juce::AudioBuffer<float>& buffer, juce::int64 seed, float level = 0.5f)
    {
        juce::Random random (seed);
        fillNoise (buffer, random, level);
    }

    // Noise in [-1, 1) from integer arithmetic alone, so that every compiler and library
    // produces the very same samples: for signals compared with committed files.
    struct PortableNoise
    {
        std::uint32_t state;

        float next() noexcept
        {
            state = state * 1664525u + 1013904223u;
            return (float) (state >> 8) * (2.0f / 16777216.0f) - 1.0f;
        }
    };

    inline float rms (const juce::AudioBuffer<float>& buffer)
    {
        double sum = 0.0;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                sum += (double) buffer.getSample (ch, i) * buffer.getSample (ch, i);

        return (float) std::sqrt (sum / juce::jmax (1, buffer.getNumChannels() * buffer.getNumSamples()));
    }

    inline bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return false;

        return true;
    }

    // Bit for bit, shape included.
    inline bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;

        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
                return false;

        return true;
    }
}
