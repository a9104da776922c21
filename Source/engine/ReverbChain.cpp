#include "ReverbChain.h"

#include "../Styles.h"

#include <cmath>

namespace
{
    constexpr float layerLevel = 0.35f;            // Cathedral's grain layer, added to the wet
    constexpr float infernoOutputGainDb = -16.0f;
    constexpr float wetInputLimit = 1.0e6f;        // +120 dBFS
}

bool ReverbChain::prepare (const juce::dsp::ProcessSpec& spec, int style)
{
    // Running the engine on a spec it refused would read unsized delay lines.
    if (! (spec.sampleRate > 0.0) || ! std::isfinite (spec.sampleRate) || spec.maximumBlockSize == 0)
    {
        prepared = false;
        return false;
    }

    const juce::dsp::ProcessSpec stereo { spec.sampleRate, spec.maximumBlockSize, 2 };

    reverb.prepare (stereo);
    pitchLayer.prepare (stereo);
    hueEq.prepare (stereo);
    immerse.prepare (stereo);
    infernoStage.prepare (stereo);

    dryBuffer.setSize (2, (int) spec.maximumBlockSize);
    layerBuffer.setSize (2, (int) spec.maximumBlockSize);

    mixSmoother.reset (spec.sampleRate, 0.05);

    currentStyle = style;

    // The reverb came back with its own starting decay; the next block hands over ours.
    lastDecaySeconds = -1.0f;

    applyStyle (style, 0.0f);
    prepared = true;
    return true;
}

void ReverbChain::reset()
{
    reverb.reset();
    pitchLayer.reset();
    hueEq.reset();
    immerse.reset();
    infernoStage.reset();
}

void ReverbChain::applyStyle (int style, float predelayMs)
{
    const auto& voicing = Styles::get (style).voicing;

    reverb.setDamping (voicing.damping);
    reverb.setPredelayMs (predelayMs);
    reverb.setWidth (voicing.width);
    reverb.updateEarlyReflections();
}

void ReverbChain::process (juce::AudioBuffer<float>& buffer, const Settings& settings)
{
    const int n = buffer.getNumSamples();

    if (! prepared || n == 0 || buffer.getNumChannels() < 2)
        return;

    followSettings (settings);

    if (dryBuffer.getNumSamples() < n)
        dryBuffer.setSize (2, n, false, false, true);

    dryBuffer.copyFrom (0, 0, buffer, 0, 0, n);
    dryBuffer.copyFrom (1, 0, buffer, 1, 0, n);

    runWetChain (buffer, n, settings);
    mixDryAndMeasure (buffer, n);
}

void ReverbChain::followSettings (const Settings& settings)
{
    const int style = settings.style;

    mixSmoother.setTargetValue (settings.mix);

    // A new style drops both tails and changes the voicing only: no predelay, no other reset.
    if (style != currentStyle)
    {
        currentStyle = style;
        reverb.reset();
        pitchLayer.reset();

        const auto& voicing = Styles::get (style).voicing;
        reverb.setDamping (voicing.damping);
        reverb.setWidth (voicing.width);
        reverb.updateEarlyReflections();
    }

    const float decay = decayFromExpanse (settings.expanse);

    if (std::abs (decay - lastDecaySeconds) > 0.01f)
    {
        reverb.setDecaySeconds (decay);
        lastDecaySeconds = decay;
    }

    if (! hueCornersSet)
    {
        hueEq.setCornerFrequencies (250.0f, 8000.0f);
        hueCornersSet = true;
    }

    // Hue is the tilt equaliser's in Canyon and Cathedral, the drive's tone in Inferno; each
    // keeps the last value it was given while the other style plays.
    auto& lastGiven = style == Styles::inferno ? lastInfernoHue : lastHue;

    if (std::abs (settings.hue - lastGiven) > 0.001f)
    {
        if (style == Styles::inferno)
            infernoStage.setTone (settings.hue);
        else
            hueEq.setHue (settings.hue);

        lastGiven = settings.hue;
    }
}

void ReverbChain::runWetChain (juce::AudioBuffer<float>& buffer, int n, const Settings& settings)
{
    const int style = settings.style;

    // Samples near the float limit overflow the filter states into NaN for good; no signal comes
    // near +120 dBFS, so the wet chain never sees more.
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::clip (buffer.getWritePointer (ch), buffer.getReadPointer (ch),
                                           -wetInputLimit, wetInputLimit, n);

    if (style == Styles::inferno)
        infernoStage.process (buffer, settings.drive, infernoOutputGainDb);

    reverb.process (buffer);

    if (style != Styles::inferno)
        hueEq.process (buffer);

    if (settings.depth > 0.001f)
        immerse.process (buffer, settings.depth);

    if (style == Styles::cathedral)
    {
        if (layerBuffer.getNumSamples() < n)
            layerBuffer.setSize (2, n, false, false, true);

        layerBuffer.copyFrom (0, 0, buffer, 0, 0, n);
        layerBuffer.copyFrom (1, 0, buffer, 1, 0, n);

        // The layer sees exactly the host's block, however far layerBuffer has grown.
        juce::AudioBuffer<float> layerBlock (layerBuffer.getArrayOfWritePointers(), 2, n);
        pitchLayer.process (layerBlock, 1.0f);

        buffer.addFrom (0, 0, layerBuffer, 0, 0, n, layerLevel);
        buffer.addFrom (1, 0, layerBuffer, 1, 0, n, layerLevel);
    }

    buffer.applyGain (Styles::get (style).voicing.wetGain);
}

void ReverbChain::mixDryAndMeasure (juce::AudioBuffer<float>& buffer, int n)
{
    auto* out0 = buffer.getWritePointer (0);
    auto* out1 = buffer.getWritePointer (1);
    const auto* dry0 = dryBuffer.getReadPointer (0);
    const auto* dry1 = dryBuffer.getReadPointer (1);

    for (int i = 0; i < n; ++i)
    {
        const float m = mixSmoother.getNextValue();
        out0[i] = (1.0f - m) * dry0[i] + m * out0[i];
        out1[i] = (1.0f - m) * dry1[i] + m * out1[i];
    }

    float sumOfSquares = 0.0f;

    for (int i = 0; i < n; ++i)
        sumOfSquares += out0[i] * out0[i];

    sounding = std::sqrt (sumOfSquares / (float) n) > 0.001f;
}
