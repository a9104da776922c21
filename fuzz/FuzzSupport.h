#pragma once

#include "PluginProcessor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace fuzz
{
    // The processor's parameters need a message manager (timers, async updates), once per run.
    // JUCE's own shutdown list is a static made on first use: the message manager is shut down
    // by an exit handler registered after that list exists, so it goes before the list does.
    inline void initialiseJuce()
    {
        static juce::ScopedJuceInitialiser_GUI* instance = nullptr;

        if (instance != nullptr)
            return;

        instance = new juce::ScopedJuceInitialiser_GUI();
        { TARNOVAAudioProcessor warmUp; }
        std::atexit ([] { delete instance; instance = nullptr; });
    }

    [[noreturn]] inline void fail (const char* what, double value = 0.0)
    {
        std::fprintf (stderr, "fuzz check failed: %s (%g)\n", what, value);
        std::abort();
    }

    // Every parameter's normalised and real value must be finite and inside its range.
    inline void checkParameters (TARNOVAAudioProcessor& processor)
    {
        for (auto* p : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);

            if (ranged == nullptr)
                continue;

            const float normalised = ranged->getValue();

            if (! std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f)
                fail ("normalised parameter value", normalised);

            const auto& range = ranged->getNormalisableRange();
            const float value = processor.valueTreeState.getRawParameterValue (ranged->getParameterID())->load();

            if (! std::isfinite (value) || value < range.start || value > range.end)
                fail ("parameter value", value);
        }
    }

    // ---------------------------------------------------------------------------------------
    // How far the wet signal can reach, per style. Each stage's peak gain for any input is at
    // most the L1 norm of its impulse response (sum of |h|), computed from the same designs at
    // 44.1, 48, 96 and 192 kHz; the largest is taken.
    //   reverb: its output soft-clips to [-1, 1]; the Inferno drive stage before it clips to
    //   [-2, 2] and does not add to the reverb's bound.
    //   Hue equaliser (low shelf up to +12 dB, high shelf up to +10 dB, the -0.75 dB peak),
    //   worst hue: E <= 5.8.
    //   Immerse widener: per band |m + k s| <= k max(|l|, |r|), with k = 1.3, 2, 2.5 on
    //   the three band filters' L1 norms: W <= 11.5.
    //   Cathedral's pitch layer, chained L1 norms of its filters, grains, taps and all-passes
    //   (a loose bound): P <= 155.
    //   Canyon:    1.4 * E * W                 <= 94
    //   Cathedral: 1.6 * (1 + 0.35 P) * E * W  <= 5400
    //   Inferno:   0.794 * E * W               <= 53 (E: the widener's filters still carry
    //              what an earlier style's equaliser let through)
    // The L1 argument holds for fixed filters; Hue glides redesign the equaliser every 32
    // samples, so each bound is doubled for the transients of those switches.
    constexpr float wetBound[3] = { 190.0f, 11000.0f, 110.0f };

    // The mix is a convex blend of dry and wet, so a sample can reach at most |dry| + wetBound.
    inline float outputBound (float dry, int style) noexcept
    {
        return std::abs (dry) * 1.0001f + wetBound[style];
    }

    // A sample that is not finite reaches the chain as 0.
    inline float asDry (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }
}
