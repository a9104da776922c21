#pragma once

#include <juce_dsp/juce_dsp.h>

// Input stage of the Inferno style: an envelope-driven saturating drive with an asymmetric hard
// clip, two tone shelves and a smoothed output gain in dB. One envelope and one filter of each
// kind serve every channel in turn: channel 0 runs through first and channel 1 continues from
// the state channel 0 left, which is part of the sound.
class InfernoDriveStage
{
public:
    InfernoDriveStage();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();

    // Tone 0..1 (0 darkest, 0.5 neutral, 1 brightest); redesigns the shelves without allocating.
    void setTone (float x);
    void updateTone();

    void process (juce::AudioBuffer<float>& buffer, float drive, float outputGainDb);

    float getTone() const noexcept        { return tone; }
    float getEnvelope() const noexcept    { return envelope; }

private:
    float initialDrive = 4.0f;
    float initialOutputGainDb = 0.0f;
    float tone = 0.5f;

    juce::SmoothedValue<float> driveSmoother;
    juce::SmoothedValue<float> outputGainSmoother;

    float envelope = 0.0f;

    juce::dsp::IIR::Filter<float> lowShelf;
    juce::dsp::IIR::Filter<float> highShelf;

    double sampleRate = 48000.0;
};
