/*
 * Stateless arithmetic: a sample-count conversion, a mixing transform and a saturation curve.
 */
#include "ReverbMath.h"

namespace reference
{

std::uint64_t scaleToRate (std::uint64_t n, double sampleRate) noexcept
{
    if (sampleRate <= 0.0)
        return n;

    // 1000 samples at 44.1 kHz become 918.75, cut to 918.
    return (std::uint64_t) ((double) n * sampleRate / 48000.0);
}

void hadamard16 (float v[16]) noexcept
{
    for (int half = 1; half < 16; half *= 2)
    {
        for (int start = 0; start < 16; start += 2 * half)
        {
            for (int j = start; j < start + half; ++j)
            {
                const float a = v[j];
                const float b = v[j + half];
                v[j] = a + b;
                v[j + half] = a - b;
            }
        }
    }

    // Each of the four passes scales the vector's length by the square root of 2, 4 in total,
    // which this undoes.
    for (int i = 0; i < 16; ++i)
        v[i] *= 0.25f;
}

float softClip (float x) noexcept
{
    if (x < -3.0f)
        return -1.0f;

    if (x > 3.0f)
        return 1.0f;

    const float x2 = x * x;
    // At x = 3 this is 3 * 36 / 108 = 1, so it meets the flat part without a step.
    return x * (x2 + 27.0f) / (9.0f * x2 + 27.0f);
}
} // namespace reference
