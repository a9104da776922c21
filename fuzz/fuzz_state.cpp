// Arbitrary bytes as a saved state, then one block: parameters stay finite and in range, and the
// output stays finite and within what the chain can produce.
#include "FuzzSupport.h"

static bool writeFreshState (const char* path)
{
    TARNOVAAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return juce::File (path).replaceWithData (state.getData(), state.getSize());
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseJuce();

    // TARNOVA_WRITE_STATE=<file> writes a prepared fresh instance's state, the corpus seed.
    if (const char* path = std::getenv ("TARNOVA_WRITE_STATE"))
        std::exit (writeFreshState (path) ? 0 : 1);

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    constexpr int blockSize = 512;

    TARNOVAAudioProcessor processor;
    processor.setPlayConfigDetails (2, 2, 48000.0, blockSize);
    processor.prepareToPlay (48000.0, blockSize);

    processor.setStateInformation (data, (int) juce::jmin (size, (size_t) (1 << 30)));
    fuzz::checkParameters (processor);

    // A click and a decaying tone, both channels.
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::AudioBuffer<float> dry (2, blockSize);

    for (int i = 0; i < blockSize; ++i)
    {
        const float x = (i == 0 ? 1.0f : 0.0f) + 0.5f * std::sin (0.05f * (float) i) * std::exp (-0.005f * (float) i);
        buffer.setSample (0, i, x);
        buffer.setSample (1, i, -0.7f * x);
    }

    dry.makeCopyOf (buffer);

    juce::MidiBuffer midi;
    const int style = Styles::indexFromValue (processor.valueTreeState.getRawParameterValue (ParamIDs::style)->load());
    processor.processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
        {
            const float y = buffer.getSample (ch, i);

            if (! std::isfinite (y))
                fuzz::fail ("non-finite output", y);

            if (std::abs (y) > fuzz::outputBound (dry.getSample (ch, i), style))
                fuzz::fail ("output beyond the chain's reach", y);
        }

    fuzz::checkParameters (processor);
    return 0;
}
