#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

namespace reference
{

// juce::dsp::DelayLine<float, Linear> with the same arithmetic, sample for sample, but with its
// per-sample calls inline and the modulo of every read and write replaced by a compare: the
// reverb makes some 140 of these calls per stereo frame, and JUCE's out-of-line versions with
// two or three integer divisions each were most of its cost.
class LinearDelayLine
{
public:
    LinearDelayLine();
    explicit LinearDelayLine (int maximumDelayInSamples);

    // Clears the line; may allocate (never when the line shrinks or keeps its size).
    void setMaximumDelayInSamples (int maxDelayInSamples);
    int getMaximumDelayInSamples() const noexcept { return totalSize - 1; }

    // Sizes the line for the ProcessSpec's channels and clears it; may allocate, as above.
    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();

    void setDelay (float newDelayInSamples) noexcept
    {
        const auto upperLimit = (float) getMaximumDelayInSamples();
        jassert (juce::isPositiveAndNotGreaterThan (newDelayInSamples, upperLimit));
        delay = juce::jlimit (0.0f, upperLimit, newDelayInSamples);
        delayInt = static_cast<int> (std::floor (delay));
        delayFrac = delay - (float) delayInt;
    }

    float getDelay() const noexcept { return delay; }

    void pushSample (int channel, float sample) noexcept
    {
        auto& pos = writePos[(size_t) channel];
        channelData (channel)[pos] = sample;
        pos = pos == 0 ? totalSize - 1 : pos - 1;
    }

    float popSample (int channel, float delayInSamples = -1.0f, bool updateReadPointer = true) noexcept
    {
        if (delayInSamples >= 0.0f)
            setDelay (delayInSamples);

        auto& pos = readPos[(size_t) channel];
        const float* data = channelData (channel);

        // pos and delayInt are both below totalSize, so one subtraction is the modulo.
        int index1 = pos + delayInt;
        int index2 = index1 + 1;

        if (index2 >= totalSize)
        {
            if (index1 >= totalSize)
                index1 -= totalSize;

            index2 -= totalSize;
        }

        const float value1 = data[index1];
        const float value2 = data[index2];
        const float result = value1 + delayFrac * (value2 - value1);

        if (updateReadPointer)
            pos = pos == 0 ? totalSize - 1 : pos - 1;

        return result;
    }

private:
    float* channelData (int channel) noexcept { return buffer.data() + (size_t) channel * (size_t) totalSize; }

    std::vector<float> buffer;          // numChannels blocks of totalSize samples
    std::vector<int> writePos, readPos;
    int numChannels = 0;
    float delay = 0.0f, delayFrac = 0.0f;
    int delayInt = 0, totalSize = 4;
};
} // namespace reference
