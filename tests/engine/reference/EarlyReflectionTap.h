#pragma once

#include "LinearDelayLine.h"

namespace reference
{

// One stereo early reflection: a delay and a gain per side. The owner sizes and sets it.
struct EarlyReflectionTap
{
    using Line = LinearDelayLine;

    Line left;
    Line right;
    float gainL = 0.0f;
    float gainR = 0.0f;

    // Adds this tap's delayed, weighted copies of x to the two sums.
    void tapSample (float x, float& sumL, float& sumR);
};
} // namespace reference
