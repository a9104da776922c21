#pragma once

#include <cstdint>

namespace reference
{

// Converts a sample count given at 48 kHz to the same duration at sampleRate (truncated).
// A rate of zero or below leaves the count as it is.
std::uint64_t scaleToRate (std::uint64_t n, double sampleRate) noexcept;

// Orthonormal 16-point Walsh-Hadamard transform in natural order, in place; its own inverse.
void hadamard16 (float v[16]) noexcept;

// Cubic saturator: slope 1 at 0, reaching +-1 with zero slope at +-3, flat beyond.
float softClip (float x) noexcept;
} // namespace reference
