#pragma once

#include "BiquadLanes.h"
#include "SignalHistory.h"

#include <juce_dsp/juce_dsp.h>

#include <cstdint>
#include <vector>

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
    friend struct GrainPitchLayerTestAccess;

    static constexpr int ringSize = 4096;
    static constexpr int ringMask = ringSize - 1;

    void processSlice (juce::AudioBuffer<float>& buffer, int start, int n);
    void setStartPositions() noexcept;
    void clearFilterStates() noexcept;

    // The filters as four-lane steps, channel 0 in lane 0 and channel 1 in lane 1 (the grain
    // low-pass and the stream DC blockers as noted); every pair shares one design.
    struct Steps
    {
        BiquadLanes inputHighPass, inputLowPass;
        BiquadLanes exciterHighPass, exciterLowPass, rectifierDcBlock1, rectifierDcBlock2;
        BiquadLanes exciterSmoothing1, exciterSmoothing2;
        BiquadLanes grainLowPass;      // streams 0, 1 and then 2, 3 through the same two states
        BiquadLanes streamDcBlock;     // streams 0..3
        BiquadLanes slowStreamLowPass; // streams 2, 3
        BiquadLanes sumLowPass, notch, allPass[4];
    };

    struct States
    {
        BiquadLanes::State inputHighPass, inputLowPass;
        BiquadLanes::State exciterHighPass, exciterLowPass, rectifierDcBlock1, rectifierDcBlock2;
        BiquadLanes::State exciterSmoothing1, exciterSmoothing2;
        BiquadLanes::State grainLowPass, streamDcBlock, slowStreamLowPass;
        BiquadLanes::State sumLowPass, notch, allPass[4];
    };

    Steps steps;
    States states;
    juce::dsp::IIR::Coefficients<float>::Ptr designScratch;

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

    // The grain window by distance from the write position, over the whole ring.
    std::vector<float> window;

    // The four taps all carry the same signal, so they read one history: tap k takes the
    // samples tapAgo[k] and tapAgo[k] + 1 ago, weighted as a linear-interpolating delay line.
    SignalHistory tapHistory;
    std::vector<float> tapInput;
    std::uint32_t tapAgo[4] = { 1, 1, 1, 1 };
    std::uint32_t tapAgoNext[4] = { 2, 2, 2, 2 };
    float tapFraction[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    float tapTimesMs[4] = { 3.0f, 7.0f, 11.0f, 19.0f };
    float tapGains[4] = { 0.5f, 0.35f, 0.25f, 0.15f };

    juce::SmoothedValue<float> amount { 0.0f };
    double sampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE (GrainPitchLayer)
};
