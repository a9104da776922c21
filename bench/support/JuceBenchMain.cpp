#include <JuceHeader.h>
#include <benchmark/benchmark.h>

// Components and timers need a message manager; it lives for the whole run and goes before
// JUCE's own statics do.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
