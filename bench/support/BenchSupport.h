#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

namespace bench_support
{
    // One stereo block of uniform noise in [-level, level), the same for the same seed.
    inline juce::AudioBuffer<float> makeNoise (int frames, juce::int64 seed, float level)
    {
        juce::AudioBuffer<float> noise (2, frames);
        juce::Random random (seed);

        for (int ch = 0; ch < noise.getNumChannels(); ++ch)
            for (int i = 0; i < frames; ++i)
                noise.setSample (ch, i, level * (2.0f * random.nextFloat() - 1.0f));

        return noise;
    }

    // The time per stereo frame, in nanoseconds, as scripts/bench reads it.
    inline void reportNsPerFrame (benchmark::State& state, int framesPerIteration)
    {
        state.counters["ns_per_frame"] = benchmark::Counter ((double) framesPerIteration * 1.0e-9,
                                                             benchmark::Counter::kIsIterationInvariantRate
                                                                 | benchmark::Counter::kInvert);
    }
}
