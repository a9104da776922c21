#pragma once

// The implementation before it was restructured for speed, kept only so that the tests can
// run it beside the engine's and require the very same samples.

#include <juce_dsp/juce_dsp.h>

namespace reference
{

// Cathedral's extra layer: octave-down and two-octaves-down grain readers over a short
// history of the wet signal, a rectifying exciter, a few feed-forward taps and a narrowed,
// mirrored stereo image through an all-pass chain per channel.
class GrainPitchLayer
{
public:
    GrainPitchLayer();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();

    // Replaces channels 0 and 1 of the buffer with the layer. Takes any block length: a buffer
    // longer than the prepared maximum is run in consecutive slices of at most that size.
    void process (juce::AudioBuffer<float>& buffer, float newAmount);

private:
    using Filter = juce::dsp::IIR::Filter<float>;
    using TapLine = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>;

    static constexpr int ringSize = 4096;

    void processSlice (juce::AudioBuffer<float>& buffer, int start, int n);
    // One windowed sample of a grain stream at the current write position; advances the stream.
    float readGrain (int channel, float& position, float speed) const noexcept;
    void setStartPositions() noexcept;

    Filter inputHighPassL, inputHighPassR;
    Filter inputLowPassL, inputLowPassR;
    Filter exciterHighPassL, exciterHighPassR;
    Filter exciterLowPassL, exciterLowPassR;
    Filter exciterSmoothing[4];
    Filter dcBlock[8];

    juce::AudioBuffer<float> ring;
    juce::AudioBuffer<float> block;
    int writePos = 0;
    float readPos[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    juce::HeapBlock<float> grainScratch[4];
    juce::uint32 maxBlockSize = 0;

    int grainLength = 1536;
    int fadeLength = 512;
    float speedA = 0.5f;
    float speedB = 0.25f;
    float width = 0.9f;

    Filter sumLowPassL, sumLowPassR;
    Filter slowStreamLowPassL, slowStreamLowPassR;
    Filter notchL, notchR;
    Filter grainLowPassL, grainLowPassR;
    Filter allPassL[4], allPassR[4];

    TapLine tapLines[4];
    float tapDelaySamples[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    float tapTimesMs[4] = { 3.0f, 7.0f, 11.0f, 19.0f };
    float tapGains[4] = { 0.5f, 0.35f, 0.25f, 0.15f };

    juce::SmoothedValue<float> amount { 0.0f };
    double sampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE (GrainPitchLayer)
};

} // namespace reference
