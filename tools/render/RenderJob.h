#pragma once

#include <JuceHeader.h>

// Loading the plug-in module and running audio through it, as a host does.
namespace Render
{
    struct Settings
    {
        double sampleRate = 48000.0;
        int blockSize = 512;
        juce::StringPairArray parameters;   // parameter name -> text, e.g. "Style" -> "Inferno"
    };

    std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle, double sampleRate,
                                                           int blockSize, juce::String& error);

    juce::AudioProcessorParameter* findParameter (juce::AudioProcessor&, const juce::String& name);

    // Sets a parameter from its text, the way a host's text field does. False when unknown.
    bool setParameterText (juce::AudioProcessor&, const juce::String& name, const juce::String& text);

    // The built-in demo input: an impulse, then a short burst of noise, then silence for the tail.
    juce::AudioBuffer<float> makeTestSignal (double sampleRate, double seconds);

    // Lays out the buses for the input's channel count, prepares, applies the parameters and
    // processes the input block by block. The result has two channels and the input's length.
    juce::AudioBuffer<float> process (juce::AudioPluginInstance&, const juce::AudioBuffer<float>& input,
                                      const Settings&);

    // Feeds the input through a prepared plug-in in blocks of at most blockSize, leaving its
    // bus layout and parameters as they are. The result has two channels.
    juce::AudioBuffer<float> runBlocks (juce::AudioPluginInstance&, const juce::AudioBuffer<float>& input, int blockSize);

    bool readWav (const juce::File&, juce::AudioBuffer<float>&, double& sampleRate, juce::String& error);
    bool writeWav (const juce::File&, const juce::AudioBuffer<float>&, double sampleRate, juce::String& error);

    // The window's starting Hue and Expanse per style, which the editor also applies on a pick.
    void applyStyleStart (Settings&, int style);

    extern const juce::StringArray styleNames;
}
