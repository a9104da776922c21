#pragma once

#include "BiquadCoefficients.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// Up to four biquads run side by side, one per lane of a four-float vector: each lane does
// exactly the arithmetic of BiquadCoefficients::process, so a filter gives the same samples in a
// lane as on its own. Lanes a caller leaves unused hold a flat filter.
struct BiquadLanes
{
   #if defined (__GNUC__)
    using Vec = float __attribute__ ((vector_size (16)));
   #else
    struct Vec
    {
        float v[4];

        float& operator[] (int k) noexcept        { return v[k]; }
        float operator[] (int k) const noexcept   { return v[k]; }

        friend Vec operator+ (Vec a, Vec b) noexcept  { for (int k = 0; k < 4; ++k) a.v[k] += b.v[k]; return a; }
        friend Vec operator- (Vec a, Vec b) noexcept  { for (int k = 0; k < 4; ++k) a.v[k] -= b.v[k]; return a; }
        friend Vec operator* (Vec a, Vec b) noexcept  { for (int k = 0; k < 4; ++k) a.v[k] *= b.v[k]; return a; }
    };
   #endif

    struct State
    {
        Vec s1 {}, s2 {};
    };

    Vec b0 = { 1.0f, 1.0f, 1.0f, 1.0f }, b1 = {}, b2 = {}, a1 = {}, a2 = {};

    void setLane (int lane, const BiquadCoefficients& c) noexcept;

    // Lanes 0 and 1: a left/right pair on one design.
    void setPair (const BiquadCoefficients& c) noexcept    { setLane (0, c); setLane (1, c); }

    Vec process (Vec x, Vec& s1, Vec& s2) const noexcept
    {
        const Vec out = (b0 * x) + s1;
        s1 = (b1 * x) - (a1 * out) + s2;
        s2 = (b2 * x) - (a2 * out);
        return out;
    }

    Vec process (Vec x, State& s) const noexcept     { return process (x, s.s1, s.s2); }

    static Vec splat (float x) noexcept     { return Vec { x, x, x, x }; }

    // std::abs lane by lane: the sign bit cleared.
    static Vec abs (Vec x) noexcept
    {
       #if defined (__GNUC__)
        using Bits = std::uint32_t __attribute__ ((vector_size (16)));
        Bits bits;
        std::memcpy (&bits, &x, sizeof bits);
        bits &= 0x7fffffffu;
        std::memcpy (&x, &bits, sizeof x);
       #else
        for (int k = 0; k < 4; ++k)
            x[k] = std::abs (x[k]);
       #endif
        return x;
    }
};
