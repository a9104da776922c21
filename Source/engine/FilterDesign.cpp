/*
 * Supplies the frequency cap, 0.45 of the sample rate, and a pass-through biquad for filter
 * designs.
 */
#include "FilterDesign.h"

namespace FilterDesign
{
    float limitFrequency (double sampleRate, float hz) noexcept
    {
        return juce::jmin (hz, (float) (0.45 * sampleRate));
    }

    std::array<float, 6> flat() noexcept
    {
        return { 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f };
    }
}
