// processBlock per style at the common rates and block sizes, beside juce::dsp::Reverb run on
// the same blocks in the same binary. Counters: ns_per_frame, the time per stereo frame, and
// core_percent, the share of one core that processing in real time at that rate takes.
#include "PluginProcessor.h"
#include "support/BenchSupport.h"

#include <benchmark/benchmark.h>

namespace
{
    void report (benchmark::State& state, double rate, int blockSize, const juce::String& label)
    {
        const auto frames = (double) state.iterations() * blockSize;
        bench_support::reportNsPerFrame (state, blockSize);
        // seconds spent per second of audio, in percent
        state.counters["core_percent"] = benchmark::Counter (frames / rate * 0.01, benchmark::Counter::kIsRate
                                                                                      | benchmark::Counter::kInvert);
        state.SetLabel ((label + " " + juce::String (rate / 1000.0, 1) + " kHz " + juce::String (blockSize)).toStdString());
    }

    template <typename Process>
    void runBlocks (benchmark::State& state, int blockSize, Process&& process)
    {
        const auto noise = bench_support::makeNoise (blockSize, 1, 0.25f);
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int i = 0; i < 16; ++i)   // settle the smoothers and the first-block set-up
        {
            buffer.makeCopyOf (noise, true);
            process (buffer);
        }

        for (auto _ : state)
        {
            buffer.copyFrom (0, 0, noise, 0, 0, blockSize);
            buffer.copyFrom (1, 0, noise, 1, 0, blockSize);
            process (buffer);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            benchmark::ClobberMemory();
        }
    }
}

// args: style, sample rate, block size
static void BM_ProcessBlockMatrix (benchmark::State& state)
{
    const int style = (int) state.range (0);
    const double rate = (double) state.range (1);
    const int blockSize = (int) state.range (2);

    TARNOVAAudioProcessor processor;
    processor.setPlayConfigDetails (2, 2, rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
    auto* styleParam = processor.valueTreeState.getParameter (ParamIDs::style);
    styleParam->setValueNotifyingHost (styleParam->convertTo0to1 ((float) style));

    juce::MidiBuffer midi;
    runBlocks (state, blockSize, [&] (juce::AudioBuffer<float>& buffer) { processor.processBlock (buffer, midi); });
    report (state, rate, blockSize, Styles::get (style).name);
}
BENCHMARK (BM_ProcessBlockMatrix)
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, Styles::count - 1, 1), { 44100, 48000, 96000 }, { 64, 512, 2048 } })
    ->Unit (benchmark::kMicrosecond);

// JUCE's Freeverb-style reverb as a familiar yardstick; args: sample rate, block size
static void BM_JuceReverbMatrix (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const int blockSize = (int) state.range (1);

    juce::dsp::Reverb reverb;
    reverb.prepare ({ rate, (juce::uint32) blockSize, 2 });
    juce::ScopedNoDenormals noDenormals;   // as the processor runs

    runBlocks (state, blockSize, [&] (juce::AudioBuffer<float>& buffer)
    {
        juce::dsp::AudioBlock<float> block (buffer);
        reverb.process (juce::dsp::ProcessContextReplacing<float> (block));
    });
    report (state, rate, blockSize, "juce::dsp::Reverb");
}
BENCHMARK (BM_JuceReverbMatrix)
    ->ArgsProduct ({ { 44100, 48000, 96000 }, { 64, 512, 2048 } })
    ->Unit (benchmark::kMicrosecond);
