#include "engine/GrainPitchLayer.h"
#include "support/BenchSupport.h"

#include <benchmark/benchmark.h>

// One 512-sample stereo block at 48 kHz per iteration; the ns_per_frame counter is the time per
// stereo frame. The input is refreshed each time so the layer never runs on silence.
static void BM_GrainPitchLayer (benchmark::State& state)
{
    constexpr int blockSize = 512;
    GrainPitchLayer layer;
    layer.prepare ({ 48000.0, (juce::uint32) blockSize, 2 });

    const auto input = bench_support::makeNoise (blockSize, 1, 0.5f);
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (auto _ : state)
    {
        buffer.copyFrom (0, 0, input, 0, 0, blockSize);
        buffer.copyFrom (1, 0, input, 1, 0, blockSize);
        layer.process (buffer, 1.0f);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    bench_support::reportNsPerFrame (state, blockSize);
}
BENCHMARK (BM_GrainPitchLayer);
