#include "engine/GrainPitchLayer.h"

#include <benchmark/benchmark.h>

// One 512-sample stereo block at 48 kHz per iteration; the per_frame counter is the time per
// stereo frame. The input is refreshed each time so the layer never runs on silence.
static void BM_GrainPitchLayer (benchmark::State& state)
{
    constexpr int blockSize = 512;
    GrainPitchLayer layer;
    layer.prepare ({ 48000.0, (juce::uint32) blockSize, 2 });

    juce::AudioBuffer<float> input (2, blockSize), buffer (2, blockSize);
    juce::Random random (1);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));

    for (auto _ : state)
    {
        buffer.copyFrom (0, 0, input, 0, 0, blockSize);
        buffer.copyFrom (1, 0, input, 1, 0, blockSize);
        layer.process (buffer, 1.0f);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    const auto frames = (double) state.iterations() * blockSize;
    state.SetItemsProcessed ((int64_t) frames);
    state.counters["per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_GrainPitchLayer);
