/*
 * Hosts the VST3 offline: loads it, sets parameters by name, pushes a buffer through in blocks,
 * and reads or writes WAV files. process is the full path: bus layout, preparation, parameter
 * texts from Settings, runBlocks, release. runBlocks does no preparation, so code that calls it
 * directly must prepare and release the plug-in itself. Functions that can fail on files or
 * loading report the reason through their error argument.
 */
#include "RenderJob.h"

#include "Styles.h"

namespace Render
{
    // Filled in the order of Styles::all, so a position in this list is also a position in that
    // table.
    const juce::StringArray styleNames = []
    {
        juce::StringArray names;

        for (const auto& style : Styles::all)
            names.add (style.name);

        return names;
    }();

    std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle, double sampleRate,
                                                           int blockSize, juce::String& error)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, bundle.getFullPathName());

        if (types.isEmpty())
        {
            error = "no VST3 plug-in found in " + bundle.getFullPathName();
            return {};
        }

        // Uses the first type found in the bundle. The caller owns the instance; on failure the
        // pointer is null and error says why.
        return format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    }

    // The match is exact, including letter case, and the first hit wins. Returns null when no
    // parameter has that name.
    juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& name)
    {
        for (auto* p : processor.getParameters())
            if (p->getName (256) == name)
                return p;

        return nullptr;
    }

    bool setParameterText (juce::AudioProcessor& processor, const juce::String& name, const juce::String& text)
    {
        auto* p = findParameter (processor, name);

        if (p == nullptr)
            return false;

        p->beginChangeGesture();
        // The plug-in's own parser turns the text into 0..1. The gesture calls around it mark one
        // complete edit, as when a user moves a control.
        p->setValueNotifyingHost (p->getValueForText (text));
        p->endChangeGesture();
        return true;
    }

    juce::AudioBuffer<float> makeTestSignal (double sampleRate, double seconds)
    {
        // At least one sample, so the impulse below has a place even for a length of zero. At
        // 48000 Hz, 8 s gives 384000 samples with the burst from 24000 to 28800.
        juce::AudioBuffer<float> signal (2, juce::jmax (1, (int) (seconds * sampleRate)));
        signal.clear();
        signal.setSample (0, 0, 0.9f);
        signal.setSample (1, 0, 0.9f);

        // The fixed seed makes the noise identical in each run, so renders can be compared.
        juce::Random random (1234);
        // Both ends are clamped, so a signal of 0.5 s or less simply has no burst.
        const auto burstStart = juce::jmin (signal.getNumSamples(), (int) (0.5 * sampleRate));
        const auto burstEnd = juce::jmin (signal.getNumSamples(), burstStart + (int) (0.1 * sampleRate));

        for (int i = burstStart; i < burstEnd; ++i)
            for (int ch = 0; ch < 2; ++ch)
                signal.setSample (ch, i, 0.4f * (random.nextFloat() * 2.0f - 1.0f));

        return signal;
    }

    juce::AudioBuffer<float> process (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                      const Settings& settings)
    {
        const auto inputChannels = juce::jlimit (1, 2, input.getNumChannels());

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputChannels));
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        // The layout comes before prepareToPlay, since JUCE expects bus changes while the
        // processor is not running. A mono input asks for mono in, stereo out.
        plugin.setBusesLayout (layout);

        plugin.setRateAndBufferSizeDetails (settings.sampleRate, settings.blockSize);
        plugin.prepareToPlay (settings.sampleRate, settings.blockSize);

        // After preparation, as DAWs do it: the values must hold from the first block on.
        for (auto& name : settings.parameters.getAllKeys())
            setParameterText (plugin, name, settings.parameters[name]);

        auto output = runBlocks (plugin, input, settings.blockSize);
        plugin.releaseResources();
        return output;
    }

    juce::AudioBuffer<float> runBlocks (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                        int blockSize)
    {
        const auto inputChannels = juce::jmin (2, input.getNumChannels());
        // The output is as long as the input, so a tail that rings on past the input's end is cut
        // off.
        juce::AudioBuffer<float> output (2, input.getNumSamples());
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < input.getNumSamples(); start += blockSize)
        {
            const auto n = juce::jmin (blockSize, input.getNumSamples() - start);
            // The last block may be shorter: 1000 samples in blocks of 512 give 512 and 488. Its
            // memory is reused, so it must be cleared, or a mono input would leave the previous
            // output in the second channel.
            block.setSize (2, n, false, false, true);
            block.clear();

            for (int ch = 0; ch < inputChannels; ++ch)
                block.copyFrom (ch, 0, input, ch, start, n);

            plugin.processBlock (block, midi);

            for (int ch = 0; ch < 2; ++ch)
                output.copyFrom (ch, start, block, ch, 0, n);
        }

        return output;
    }

    bool readWav (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate, juce::String& error)
    {
        juce::WavAudioFormat wav;
        // The reader takes over the stream, and true has it deleted if the data is not a readable
        // WAV.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

        if (reader == nullptr)
        {
            error = "cannot read WAV file " + file.getFullPathName();
            return false;
        }

        // Mono stays mono, which makes process choose the mono input layout. Of a file with more
        // channels, two are kept.
        buffer.setSize ((int) juce::jlimit (1u, 2u, reader->numChannels), (int) reader->lengthInSamples);
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, buffer.getNumChannels() > 1);
        sampleRate = reader->sampleRate;
        return true;
    }

    bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, juce::String& error)
    {
        // JUCE's output stream appends to an existing file, so without this the new WAV would land
        // behind the old data.
        file.deleteFile();
        juce::WavAudioFormat wav;
        // Stores 24-bit integers, so samples beyond ±1.0 are clipped in the file. The writer
        // completes the header when it is destroyed on return.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (file.createOutputStream().release(), sampleRate,
                                 (unsigned int) buffer.getNumChannels(), 24, {}, 0));

        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()))
        {
            error = "cannot write WAV file " + file.getFullPathName();
            return false;
        }

        return true;
    }

    void applyStyleStart (Settings& settings, int style)
    {
        const auto& chosen = Styles::get (style);
        // Stored before Hue and Expanse, because process applies the entries of a new Settings in
        // the order they were added. Immerse, Mix and Inferno Drive are not touched here.
        settings.parameters.set ("Style", chosen.name);
        settings.parameters.set ("Hue", juce::String (chosen.windowStart.hue));
        settings.parameters.set ("Expanse", juce::String (chosen.windowStart.expanse));
    }
}
