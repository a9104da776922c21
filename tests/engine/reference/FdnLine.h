#pragma once

#include "LinearDelayLine.h"

#include <juce_dsp/juce_dsp.h>
#include <cstdint>

namespace reference
{

// One line of the feedback network: a delay whose length the modulation walk can only shorten,
// followed by its damping shelf.
struct FdnLine
{
    LinearDelayLine delayLine;
    juce::dsp::IIR::Filter<float> highShelf;
    float baseDelay = 0.0f;     // nominal delay in samples, also the line's capacity
    float modulation = 0.0f;    // in [-1, 1]; moved by the reverb's walk and never reset

    // Sizes the line to exactly delaySamples and makes its shelf flat.
    void prepareLine (const juce::dsp::ProcessSpec& spec, std::int64_t delaySamples);

    // Next output of the line, modulated by up to depth samples; never infinite or NaN.
    float readLine (float depth);

    void writeLine (float x);
};
} // namespace reference
