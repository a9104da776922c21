#pragma once

// The two state values of one biquad, for the inline step of BiquadCoefficients. Loops copy
// them into locals and store them back at the end of a block.
struct BiquadState
{
    float s1 = 0.0f, s2 = 0.0f;
};
