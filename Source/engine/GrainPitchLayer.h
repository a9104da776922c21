#pragma once

#include "BiquadCoefficients.h"
#include "BiquadState.h"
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

    // One design each; the filters of a pair (or of the shared arrays) run on the same numbers.
    struct Coefficients
    {
        BiquadCoefficients inputHighPass, inputLowPass, exciterHighPass, exciterLowPass;
        BiquadCoefficients exciterSmoothing, dcBlock[4];   // dcBlock[k] serves filters 2k and 2k + 1
        BiquadCoefficients sumLowPass, slowStreamLowPass, notch, grainLowPass, allPass[4];
    };

    // Per filter state, L then R in each pair.
    struct States
    {
        BiquadState inputHighPass[2], inputLowPass[2], exciterHighPass[2], exciterLowPass[2];
        BiquadState exciterSmoothing[4], dcBlock[8];
        BiquadState sumLowPass[2], slowStreamLowPass[2], notch[2];
        BiquadState grainLowPass[2];   // each carries two streams through one state
        BiquadState allPassL[4], allPassR[4];
    };

    Coefficients coeffs;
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
