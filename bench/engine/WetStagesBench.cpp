/*
 * Times the drive stage, the tilt equaliser and the widener one by one, each on its own instance.
 * Preparation and settings come before the timed loop; inside it a block is refilled, processed in
 * place and read through DoNotOptimize so that the work is kept.
 */
#include "engine/HueTiltEq.h"
#include "engine/ImmerseWidener.h"
#include "engine/InfernoDriveStage.h"
#include "support/BenchSupport.h"

#include <benchmark/benchmark.h>

// 512-frame stereo blocks at 48 kHz; ns_per_frame is the time per stereo frame. Each block is
// refilled from the same noise first (a 4 KiB copy), so repeated widening cannot run away.
namespace
{
    constexpr int blockSize = 512;
    const juce::dsp::ProcessSpec spec { 48000.0, (juce::uint32) blockSize, 2 };

    juce::AudioBuffer<float> makeNoise() { return bench_support::makeNoise (blockSize, 42, 0.5f); }
}

static void BM_InfernoDriveStage (benchmark::State& state)
{
    InfernoDriveStage stage;
    stage.prepare (spec);
    stage.setTone (0.3f);
    const auto source = makeNoise();
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (auto _ : state)
    {
        // The true flag lets the buffer keep its allocation, so the refill costs a copy and no
        // heap call.
        buffer.makeCopyOf (source, true);
        stage.process (buffer, 7.2f, -16.0f);
        benchmark::DoNotOptimize (buffer.getReadPointer (1));
    }
    bench_support::reportNsPerFrame (state, blockSize);
}
BENCHMARK (BM_InfernoDriveStage);

// arg 0: gains settled (no redesigns); arg 1: always gliding (a redesign every 32 samples).
static void BM_HueTiltEq (benchmark::State& state)
{
    const bool gliding = state.range (0) != 0;
    HueTiltEq eq;
    eq.prepare (spec);
    eq.setCornerFrequencies (250.0f, 8000.0f);
    eq.setHue (0.2f);
    const auto source = makeNoise();
    juce::AudioBuffer<float> buffer (2, blockSize);

    // 500 blocks are 256000 frames, about 5.3 s of audio, run before timing starts so that the
    // glide towards the new hue is left out.
    if (! gliding)
        for (int i = 0; i < 500; ++i)
        {
            buffer.makeCopyOf (source, true);
            eq.process (buffer);
        }

    int blocks = 0;
    for (auto _ : state)
    {
        // The target flips every 400 blocks, about 4.3 s: block 400 sets 0.9, block 800 goes back
        // to 0.2.
        if (gliding && ++blocks % 400 == 0)
            eq.setHue ((blocks / 400) % 2 == 0 ? 0.2f : 0.9f);

        buffer.makeCopyOf (source, true);
        eq.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (1));
    }
    bench_support::reportNsPerFrame (state, blockSize);
}
BENCHMARK (BM_HueTiltEq)->Arg (0)->Arg (1);

static void BM_ImmerseWidener (benchmark::State& state)
{
    ImmerseWidener widener;
    widener.prepare (spec);
    const auto source = makeNoise();
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        // The depth climbs from 0 to 0.6 over the first 4800 frames, about ten blocks, and then
        // holds for the rest of the run.
        widener.process (buffer, 0.6f);
        benchmark::DoNotOptimize (buffer.getReadPointer (1));
    }
    bench_support::reportNsPerFrame (state, blockSize);
}
BENCHMARK (BM_ImmerseWidener);
