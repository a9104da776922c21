#include "FdnLine.h"
#include "engine/FilterDesign.h"

#include <cmath>

namespace reference
{

void FdnLine::prepareLine (const juce::dsp::ProcessSpec& spec, std::int64_t delaySamples)
{
    // No headroom: the capacity is the nominal delay, so modulation can only shorten the line.
    delayLine.setMaximumDelayInSamples ((int) delaySamples);
    delayLine.prepare (spec);
    baseDelay = (float) delaySamples;
    delayLine.setDelay (baseDelay);

    // Written into the existing object, which the reverb shares between its lines; the reset
    // comes after the design so the state is sized for a biquad here, not on the audio thread.
    FilterDesign::assign (*highShelf.coefficients,
                          FilterDesign::Designs::makeHighShelf (spec.sampleRate,
                                                                FilterDesign::limitFrequency (spec.sampleRate, 3500.0f),
                                                                0.707f, 1.0f));
    highShelf.reset();
}

float FdnLine::readLine (float depth)
{
    float target = depth * modulation + baseDelay;

    if (baseDelay - depth > target)
        target = baseDelay - depth;
    else
        target = juce::jmin (baseDelay + depth, target);

    // The line would clamp to its capacity itself, but asserts in debug builds when asked.
    delayLine.setDelay (juce::jlimit (0.0f, baseDelay, target));

    float y = delayLine.popSample (0);

    if (! std::isfinite (y))
        y = 0.0f;

    y = highShelf.processSample (y);

    if (! std::isfinite (y))
        y = 0.0f;

    return y;
}

void FdnLine::writeLine (float x)
{
    delayLine.pushSample (0, x);
}
} // namespace reference
