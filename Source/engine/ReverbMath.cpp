/*
 * Rescales 48 kHz sample counts: 1000 becomes 918 at 44.1 kHz.
 */
#include "ReverbMath.h"

std::uint64_t scaleToRate (std::uint64_t n, double sampleRate) noexcept
{
    if (sampleRate <= 0.0)
        return n;

    return (std::uint64_t) ((double) n * sampleRate / 48000.0);
}
