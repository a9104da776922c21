#pragma once

#include "BiquadCoefficients.h"
#include "SignalHistory.h"

#include <juce_dsp/juce_dsp.h>
#include <cstdint>

// Sixteen-line feedback delay network with a Householder matrix: three input diffusion stages,
// twelve stereo early reflections behind a predelay, a diffusion stage inside the loop, a
// random walk on the line lengths, damping shelves, mid/side width and a soft clipper.
// process() turns channels 0 and 1 into the fully wet signal in place.
//
// Every line of the network, of the four diffusion banks and of the early taps reads exactly
// what a juce::dsp::DelayLine<float, Linear> of its capacity would read (pop before push), and
// the predelay what JUCE's Lagrange3rd line reads (push before pop); but every line is a
// SignalHistory that whole chunks are read from, and the read offsets are worked out only
// when a delay changes. The predelay and bank 1's lines all carry the mid signal, and the
// early taps all the predelayed one, so each of those reads one shared history. Everything ahead of the feedback loop runs a
// chunk at a time; the loop itself runs in stretches no longer than its shortest line, so that
// every read of a stretch comes from before it, and cut at each step of the modulation walk.
// A stretch reads its lines and diffuses the feedback a row at a time; the shelves run sample by
// sample, the sixteen lines as four vectors, and the matrix and the output two samples at a time.
class FdnReverb
{
public:
    FdnReverb();

    // Rebuilds everything for the ProcessSpec's rate and clears the audio state; the damping becomes
    // flat, the width 1, the predelay 0, and the decay 10 s. An invalid spec changes nothing.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Silences every line, bank, tap and filter; keeps all settings.
    void reset();

    // Allocation-free for any block length. Needs one successful prepare() first.
    void process (juce::AudioBuffer<float>& buffer);

    void setDecaySeconds (float seconds);   // 0.1 to 30 s; changes under 0.01 s are ignored
    void setDamping (float amount);         // 0 flat, 1 is -13 dB above 3.5 kHz; allocates nothing
    void setWidth (float newWidth);         // 0 mono, 1 as is, above 1 wider
    void setPredelayMs (float milliseconds);
    void updateEarlyReflections();          // re-sizes and clears the taps at the current rate

private:
    friend struct FdnReverbInspector;       // read access for the unit tests

    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    // Where a linear-interpolation delay line of totalSize slots reads for a given delay: the
    // two neighbours, as counts of samples back, and the weight of the second.
    struct Read
    {
        std::uint32_t ago1 = 1, ago2 = 2;
        float frac = 0.0f;
    };
    static Read readFor (float delay, int capacity) noexcept;

    void buildFeedbackMatrix();
    void updateLineReads() noexcept;
    void stepModulation() noexcept;

    static constexpr int chunkLength = 64;
    void processChunk (float* left, float* right, int n, float w) noexcept;

    double sampleRate = 44100.0;

    // The predelay: a third-order Lagrange read of the mid history, set once per block.
    static constexpr int predelayCapacity = 8820;
    juce::SmoothedValue<float> predelaySamples { 0.0f };
    std::uint32_t predelayAgo[4] = {};
    float predelayFrac = 0.0f, predelayWeights[4] = {};

    // Diffusion banks: bank 1 reads the mid history; banks 2 and 3, ahead of the loop, hold a
    // history per line; bank 0, inside it, holds its lines side by side.
    static constexpr int banks = 4;
    std::uint32_t bankDelays[banks][16] = {};
    std::uint32_t bankAgo1[banks][16] = {}, bankAgo2[banks][16] = {};
    SignalHistory midHistory;
    SignalHistory bank2Lines[16], bank3Lines[16];
    SignalHistory feedbackLines[16];
    std::uint32_t shortestFeedbackAgo = 1;

    // The network: delays, modulation and reads per line, the lines, and the damping shelves.
    float baseDelay[16] = {};               // nominal delay in samples, also the line's capacity
    int lineCapacity[16] = {};
    float modulation[16] = {};              // in [-1, 1]; moved by the walk and never reset
    std::uint32_t lineAgo1[16] = {}, lineAgo2[16] = {};
    float lineFrac[16] = {};
    SignalHistory networkLines[16];
    std::uint32_t shortestLineAgo = 1;
    Coefficients::Ptr shelfDesign;
    BiquadCoefficients shelf;
    float shelfS1[16] = {}, shelfS2[16] = {};

    float feedbackMatrixT[16][16];          // transposed: [column][row]
    float lineGains[16] = {};

    // Early reflections: twelve taps on one side each, reading the predelayed history.
    int tapCapacity = 0;
    float tapDelayL[12] = {}, tapDelayR[12] = {};
    Read tapReadL[12], tapReadR[12];
    float tapGainL[12] = {}, tapGainR[12] = {};
    SignalHistory tapHistory;
    Coefficients::Ptr earlyLowPassDesign;
    BiquadCoefficients earlyLowPass;
    float earlyL1 = 0, earlyL2 = 0, earlyR1 = 0, earlyR2 = 0;
    float earlyLevel = 0.05f;

    Coefficients::Ptr inputHighPassDesign, outputHighPassDesign;
    BiquadCoefficients inputHighPass, outputHighPass;
    float inL1 = 0, inL2 = 0, inR1 = 0, inR2 = 0, out1 = 0, out2 = 0;

    juce::SmoothedValue<float> width { 1.0f };
    float decaySeconds = -1.0f;

    std::uint64_t modulationState = 12345;
    int modulationCounter = 0;
};
