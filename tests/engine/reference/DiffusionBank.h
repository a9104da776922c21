#pragma once

#include "LinearDelayLine.h"

namespace reference
{

// Sixteen fixed delays side by side, mixed by a Hadamard transform after every read.
// The owner gives the lines their capacities and delays.
struct DiffusionBank
{
    using Line = LinearDelayLine;

    Line lines[16];
    float outputs[16] = {};     // the result of the last pass

    void reset();

    // One pass: reads every line, feeds it the matching input, then mixes what was read.
    void diffuse (const float in[16]);
};
} // namespace reference
