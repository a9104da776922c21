#pragma once

#include <cmath>

// The three styles in one place: their names, the reverb's voicing, the values a fresh instance
// starts with, and the Hue and Expanse the window moves to when the user picks one.
namespace Styles
{
    enum Index { canyon = 0, cathedral = 1, inferno = 2 };

    struct Voicing { float damping, width, wetGain; };
    struct HostPresets { float depth, hue, expanse; };
    struct WindowStart { float hue, expanse; };

    struct Style
    {
        const char* name;
        Voicing voicing;
        HostPresets hostPresets;
        WindowStart windowStart;
    };

    inline constexpr Style all[] {
        { "Canyon",    { 0.095f, 1.3f, 1.4f   }, { 0.4f,  0.45f, 0.35f }, { 0.5f,  0.24f } },
        { "Cathedral", { 0.095f, 0.9f, 1.6f   }, { 0.25f, 0.52f, 0.4f  }, { 0.52f, 0.4f  } },
        { "Inferno",   { 0.08f,  1.0f, 0.794f }, { 0.0f,  0.4f,  0.35f }, { 0.4f,  0.08f } },
    };

    inline constexpr int count = (int) (sizeof (all) / sizeof (all[0]));

    // The style a parameter value stands for; a value that is no valid index (NaN, out of
    // range) must never select a row.
    inline int indexFromValue (float value) noexcept
    {
        if (! std::isfinite (value) || value < 0.0f)
            return canyon;

        return value >= (float) (count - 1) ? count - 1 : (int) value;
    }

    inline const Style& get (int index) noexcept
    {
        return all[index < 0 ? 0 : (index >= count ? count - 1 : index)];
    }
}
