// The input bytes as a host session: parameter changes (any value, NaN and Inf included, as a host
// sends normalised values), blocks of any length with any samples, mono and stereo layouts and
// new preparations. Every output sample must be finite and within what the chain can produce.
#include "FuzzSupport.h"

#include <cstring>

namespace
{
    // Small enough that an input runs in a few milliseconds under the sanitizers, so the fuzzer
    // explores instead of rendering: a handful of blocks and at most one new preparation.
    constexpr int preparedSize = 256;
    constexpr int maxBlocksPerInput = 6;
    constexpr int maxPreparationsPerInput = 1;
    constexpr double rates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };

    // Values hosts and broken sessions really send.
    const float specials[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), 0.0f, -0.0f, 1.0f, -1.0f, 2.0f,
                               1.0e-42f, -1.0e-40f, 1.0e30f, -3.4e38f, 0.5f, 1.0000001f, -1.0e-7f, 100.0f };

    struct Reader
    {
        const uint8_t* data;
        size_t size, pos = 0;

        bool empty() const noexcept { return pos >= size; }
        uint8_t byte() noexcept     { return pos < size ? data[pos++] : 0; }
        int u16() noexcept          { return byte() | (byte() << 8); }

        float rawFloat() noexcept
        {
            uint8_t b[4] = { byte(), byte(), byte(), byte() };
            float f;
            std::memcpy (&f, b, sizeof (f));
            return f;
        }

        float special() noexcept { return specials[byte() % std::size (specials)]; }
    };

    // The largest wet excursion seen per style, printed at the end of a run.
    float widest[3] = {};

    void printWidest()
    {
        std::fprintf (stderr, "fuzz_process: largest |out| - |dry| per style: %s %g, %s %g, %s %g\n",
                      Styles::get (0).name, (double) widest[0], Styles::get (1).name, (double) widest[1],
                      Styles::get (2).name, (double) widest[2]);
    }

    // Hosts release a prepared plug-in before they prepare it again.
    void prepare (TARNOVAAudioProcessor& processor, double rate)
    {
        processor.setRateAndBufferSizeDetails (rate, preparedSize);
        processor.prepareToPlay (rate, preparedSize);
    }

    void fill (Reader& in, juce::AudioBuffer<float>& buffer, int channels)
    {
        const int n = buffer.getNumSamples();
        const int mode = in.byte() % 6;
        const float level = in.special();
        const float step = 0.001f + (float) in.byte() * 0.01f;

        for (int ch = 0; ch < channels; ++ch)
        {
            auto* x = buffer.getWritePointer (ch);

            for (int i = 0; i < n; ++i)
            {
                switch (mode)
                {
                    case 0:  x[i] = 0.0f; break;
                    case 1:  x[i] = (float) (int8_t) in.byte() / 64.0f; break;
                    case 2:  x[i] = in.rawFloat(); break;
                    case 3:  x[i] = (i & 1) != 0 ? level : -level; break;
                    case 4:  x[i] = level * std::sin (step * (float) i); break;
                    default: x[i] = i % 97 == 0 ? level : (i % 89 == 0 ? in.special() : 0.0f); break;
                }
            }
        }
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseJuce();
    std::atexit (printWidest);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    Reader in { data, size };

    TARNOVAAudioProcessor processor;
    const auto header = in.byte();
    bool mono = (header & 1) != 0;

    auto layoutFor = [] (bool m)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (m ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        return layout;
    };

    if (! processor.setBusesLayout (layoutFor (mono)))
        fuzz::fail ("layout refused", mono ? 1.0 : 2.0);

    prepare (processor, rates[(header >> 1) & 3]);

    auto& parameters = processor.getParameters();
    juce::AudioBuffer<float> buffer (2, 4 * preparedSize);
    juce::AudioBuffer<float> dry (2, 4 * preparedSize);
    juce::MidiBuffer midi;
    int blocks = 0, preparations = 0;

    while (! in.empty() && blocks < maxBlocksPerInput)
    {
        const int op = in.byte() % 8;

        if (op <= 1)
        {
            auto* parameter = parameters[in.byte() % parameters.size()];
            const int kind = in.byte() % 4;
            const float value = kind == 0 ? in.rawFloat() : kind == 1 ? in.special() : (float) in.byte() / 255.0f;
            parameter->setValueNotifyingHost (value);
        }
        else if (op <= 5)
        {
            // Mostly up to the prepared size; now and then longer, as some hosts do.
            const int n = op == 5 ? preparedSize + 1 + in.u16() % (2 * preparedSize)
                                  : 1 + in.u16() % preparedSize;

            buffer.setSize (2, n, false, false, true);
            dry.setSize (2, n, false, false, true);
            fill (in, buffer, mono ? 1 : 2);

            // A host's spare output channel holds whatever was there before.
            if (mono)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (1), std::numeric_limits<float>::quiet_NaN(), n);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    dry.setSample (ch, i, fuzz::asDry (buffer.getSample (mono ? 0 : ch, i)));

            const int style = Styles::indexFromValue (processor.valueTreeState.getRawParameterValue (ParamIDs::style)->load());
            processor.processBlock (buffer, midi);
            ++blocks;

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    const float y = buffer.getSample (ch, i);
                    const float d = dry.getSample (ch, i);

                    if (! std::isfinite (y))
                        fuzz::fail ("non-finite output", y);

                    if (std::abs (y) > fuzz::outputBound (d, style))
                        fuzz::fail ("output beyond the chain's reach", y);

                    widest[style] = juce::jmax (widest[style], std::abs (y) - std::abs (d));
                }
        }
        else if (preparations >= maxPreparationsPerInput)
        {
            in.byte();
        }
        else if (op == 6)
        {
            ++preparations;
            // Hosts change the layout only while the plug-in is not playing.
            processor.releaseResources();
            mono = ! mono;

            if (! processor.setBusesLayout (layoutFor (mono)))
                fuzz::fail ("layout refused", mono ? 1.0 : 2.0);

            prepare (processor, processor.getSampleRate());
        }
        else
        {
            ++preparations;
            processor.releaseResources();
            prepare (processor, rates[in.byte() % 4]);
        }
    }

    return 0;
}
