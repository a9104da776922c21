#pragma once

#include <cstdint>

// Converts a sample count given at 48 kHz to the same duration at sampleRate (truncated).
// A rate of zero or below leaves the count as it is.
std::uint64_t scaleToRate (std::uint64_t n, double sampleRate) noexcept;

// Orthonormal 16-point Walsh-Hadamard transform in natural order, in place; its own inverse.
// Inline, with the butterflies spelt out stage by stage (spans 1, 2, 4, 8), so that the reverb's
// four calls per sample compile to straight vector code.
inline void hadamard16 (float v[16]) noexcept
{
    float a[16], b[16];

    for (int j = 0; j < 16; j += 2)   // span 1
    {
        a[j] = v[j] + v[j + 1];
        a[j + 1] = v[j] - v[j + 1];
    }

    for (int s = 0; s < 16; s += 4)   // span 2
        for (int j = s; j < s + 2; ++j)
        {
            b[j] = a[j] + a[j + 2];
            b[j + 2] = a[j] - a[j + 2];
        }

    for (int s = 0; s < 16; s += 8)   // span 4
        for (int j = s; j < s + 4; ++j)
        {
            a[j] = b[j] + b[j + 4];
            a[j + 4] = b[j] - b[j + 4];
        }

    for (int j = 0; j < 8; ++j)       // span 8, and the scale
    {
        v[j] = (a[j] + a[j + 8]) * 0.25f;
        v[j + 8] = (a[j] - a[j + 8]) * 0.25f;
    }
}

// Cubic saturator: slope 1 at 0, reaching +-1 with zero slope at +-3, flat beyond.
inline float softClip (float x) noexcept
{
    if (x < -3.0f)
        return -1.0f;

    if (x > 3.0f)
        return 1.0f;

    const float x2 = x * x;
    return x * (x2 + 27.0f) / (9.0f * x2 + 27.0f);
}
