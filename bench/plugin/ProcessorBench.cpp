/*
 * Times processBlock once per style, with the style index as the benchmark argument. The processor
 * is set to its style, prepared and run for 16 untimed blocks, then the timed loop feeds it one
 * fixed noise block over and over.
 */
#include "PluginProcessor.h"
#include "support/BenchSupport.h"

#include <benchmark/benchmark.h>

// processBlock per style on 512-sample stereo blocks at 48 kHz; "ns_per_frame" is the time per
// stereo sample frame.
static void BM_ProcessBlock (benchmark::State& state)
{
    constexpr int blockSize = 512;
    const int style = (int) state.range (0);

    TARNOVAAudioProcessor processor;
    auto* styleParam = processor.valueTreeState.getParameter ("style");
    styleParam->setValueNotifyingHost (styleParam->convertTo0to1 ((float) style));
    processor.setPlayConfigDetails (2, 2, 48000.0, blockSize);
    processor.prepareToPlay (48000.0, blockSize);

    const auto noise = bench_support::makeNoise (blockSize, 1, 0.25f);
    juce::AudioBuffer<float> buffer (2, blockSize);

    juce::MidiBuffer midi;

    for (int i = 0; i < 16; ++i)   // settle the smoothers and the first-block set-up
    {
        buffer.makeCopyOf (noise, true);
        processor.processBlock (buffer, midi);
    }

    for (auto _ : state)
    {
        // processBlock works in place, so both channels are refilled on each pass; otherwise its
        // output would come back as input. The two copies are timed too.
        buffer.copyFrom (0, 0, noise, 0, 0, blockSize);
        buffer.copyFrom (1, 0, noise, 1, 0, blockSize);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetLabel (Styles::get (style).name);
    bench_support::reportNsPerFrame (state, blockSize);
}

BENCHMARK (BM_ProcessBlock)->DenseRange (0, Styles::count - 1)->Unit (benchmark::kMicrosecond);
