/*
 * Times two reverbs on the same noise through one shared loop. Each benchmark prepares its reverb
 * first and hands runBlocks() a callback, so the set-up stays outside the timing. runBlocks() owns
 * the buffer, refills it for each iteration and turns the elapsed time into a cost per frame.
 */
#include "engine/FdnReverb.h"
#include "support/BenchSupport.h"

#include <benchmark/benchmark.h>

// 512-sample stereo blocks at 48 kHz; ns_per_frame is the time per stereo frame. JUCE's own
// Freeverb-style juce::dsp::Reverb runs the same blocks as a familiar yardstick.
namespace
{
    constexpr int blockSize = 512;

    template <typename ProcessBlock>
    void runBlocks (benchmark::State& state, ProcessBlock&& process)
    {
        const auto input = bench_support::makeNoise (blockSize, 1, 0.5f);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::ScopedNoDenormals noDenormals;   // as in the processor

        for (auto _ : state)
        {
            // The callback overwrites the buffer, so without this refill a reverb would be fed its
            // own output. The two copies are part of the measured time for both reverbs.
            buffer.copyFrom (0, 0, input, 0, 0, blockSize);
            buffer.copyFrom (1, 0, input, 1, 0, blockSize);
            process (buffer);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            benchmark::ClobberMemory();
        }

        state.SetItemsProcessed (state.iterations() * blockSize);
        bench_support::reportNsPerFrame (state, blockSize);
    }
}

static void BM_FdnReverb (benchmark::State& state)
{
    FdnReverb reverb;
    reverb.prepare ({ 48000.0, (juce::uint32) blockSize, 2 });
    reverb.setDamping (0.095f);
    reverb.setWidth (1.3f);
    reverb.setDecaySeconds (11.0f);

    runBlocks (state, [&] (juce::AudioBuffer<float>& buffer) { reverb.process (buffer); });
}
BENCHMARK (BM_FdnReverb);

static void BM_JuceDspReverb (benchmark::State& state)
{
    juce::dsp::Reverb reverb;
    reverb.prepare ({ 48000.0, (juce::uint32) blockSize, 2 });

    runBlocks (state, [&] (juce::AudioBuffer<float>& buffer)
    {
        // The block only refers to the buffer's samples, so the replacing context writes the
        // result straight back into it.
        juce::dsp::AudioBlock<float> block (buffer);
        reverb.process (juce::dsp::ProcessContextReplacing<float> (block));
    });
}
BENCHMARK (BM_JuceDspReverb);
