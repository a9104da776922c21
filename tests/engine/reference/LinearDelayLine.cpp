#include "LinearDelayLine.h"

#include <algorithm>

namespace reference
{

LinearDelayLine::LinearDelayLine() : LinearDelayLine (0) {}

LinearDelayLine::LinearDelayLine (int maximumDelayInSamples)
{
    setMaximumDelayInSamples (maximumDelayInSamples);
}

void LinearDelayLine::setMaximumDelayInSamples (int maxDelayInSamples)
{
    jassert (maxDelayInSamples >= 0);
    totalSize = juce::jmax (4, maxDelayInSamples + 1);

    // JUCE keeps the delay across a new capacity and wraps its reads with a modulo; keeping
    // the integer part below the size gives the same reads with the cheaper wrap.
    delayInt %= totalSize;

    buffer.resize ((size_t) numChannels * (size_t) totalSize);
    reset();
}

void LinearDelayLine::prepare (const juce::dsp::ProcessSpec& spec)
{
    jassert (spec.numChannels > 0);
    numChannels = (int) spec.numChannels;
    buffer.resize ((size_t) numChannels * (size_t) totalSize);
    writePos.resize (spec.numChannels);
    readPos.resize (spec.numChannels);
    reset();
}

void LinearDelayLine::reset()
{
    std::fill (writePos.begin(), writePos.end(), 0);
    std::fill (readPos.begin(), readPos.end(), 0);
    std::fill (buffer.begin(), buffer.end(), 0.0f);
}
} // namespace reference
