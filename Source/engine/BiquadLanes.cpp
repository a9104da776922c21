/*
 * Loads one scalar biquad into one lane, leaving the others unchanged.
 */
#include "BiquadLanes.h"

void BiquadLanes::setLane (int lane, const BiquadCoefficients& c) noexcept
{
    b0[lane] = c.b0;
    b1[lane] = c.b1;
    b2[lane] = c.b2;
    a1[lane] = c.a1;
    a2[lane] = c.a2;
}
