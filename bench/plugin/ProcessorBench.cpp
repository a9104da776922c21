#include "PluginProcessor.h"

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

    juce::AudioBuffer<float> noise (2, blockSize), buffer (2, blockSize);
    juce::Random random (1);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            noise.setSample (ch, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));

    juce::MidiBuffer midi;

    for (int i = 0; i < 16; ++i)   // settle the smoothers and the first-block set-up
    {
        buffer.makeCopyOf (noise, true);
        processor.processBlock (buffer, midi);
    }

    for (auto _ : state)
    {
        buffer.copyFrom (0, 0, noise, 0, 0, blockSize);
        buffer.copyFrom (1, 0, noise, 1, 0, blockSize);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetLabel (Styles::get (style).name);
    state.counters["ns_per_frame"] = benchmark::Counter ((double) state.iterations() * blockSize * 1.0e-9,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK (BM_ProcessBlock)->DenseRange (0, 2)->Unit (benchmark::kMicrosecond);
