#pragma once

// The glow as the overlay used to paint it, kept for the tests as the picture to match: both
// gradients filled over a whole-window layer, the layer cut by the mask, then drawn.
// Only the way of getting there has changed, so this stays a straight copy of that paint.

#include "editor/GlowOverlay.h"

namespace glowreference
{
    struct State
    {
        float glowLevel, baseGlowLevel, mouseX, mouseY;
    };

    inline State stateOf (const GlowOverlay& glow)
    {
        return { glow.getGlowLevel(), glow.getBaseGlowLevel(), glow.getMouseX(), glow.getMouseY() };
    }

    inline juce::Colour alpha (juce::Colour c, float a)
    {
        return c.withAlpha (juce::jlimit (0.0f, 1.0f, a));
    }

    // The mask the layer is cut by, null without a silhouette.
    inline juce::Image maskFor (const GlowSettings& settings, const juce::Image& silhouette, int width, int height)
    {
        if (silhouette.isNull())
            return {};
        return GlowOverlay::buildFeatheredMask (silhouette, width, height,
                                                { (int) settings.maskOffsetX, (int) settings.maskOffsetY },
                                                settings.featherRadius);
    }

    // The layer: both glows, cut by the mask when there is one.
    inline juce::Image renderLayer (const GlowSettings& settings, const State& state, int width, int height,
                                    const juce::Image& mask)
    {
        constexpr float quiet = 0.001f;
        juce::Image layer (juce::Image::ARGB, width, height, true);
        {
            juce::Graphics lg (layer);
            const auto w = (float) width;
            const auto h = (float) height;
            const auto r = juce::jmax (w, h);
            const auto white = juce::Colours::white;
            const auto inner = settings.innerColour;
            const auto outer = settings.outerColour;

            if (state.glowLevel > quiet)
            {
                const auto l = state.glowLevel;
                juce::ColourGradient centre (alpha (white, l), w / 2.0f, h / 2.0f,
                                             alpha (outer, 0.0f), w / 2.0f + 0.95f * r, h / 2.0f, true);
                centre.addColour (0.15, alpha (white, l * 0.95f));
                centre.addColour (0.3,  alpha (inner, l * 0.85f));
                centre.addColour (0.5,  alpha (inner, l * 0.6f));
                centre.addColour (0.7,  alpha (outer, l * 0.3f));
                centre.addColour (0.85, alpha (outer, l * 0.1f));
                lg.setGradientFill (centre);
                lg.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w, h));
            }

            if (state.baseGlowLevel > quiet)
            {
                const auto l = state.baseGlowLevel;
                const auto cx = w * state.mouseX;
                const auto cy = h * state.mouseY;
                juce::ColourGradient pointer (alpha (white, l), cx, cy,
                                              alpha (outer, 0.0f), cx + r * settings.mouseGlowRadius, cy, true);
                pointer.addColour (0.2,  alpha (white, l * 0.9f));
                pointer.addColour (0.4,  alpha (inner, l * 0.6f));
                pointer.addColour (0.65, alpha (outer, l * 0.25f));
                pointer.addColour (0.85, alpha (outer, l * 0.05f));
                lg.setGradientFill (pointer);
                lg.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w, h));
            }
        }

        if (mask.isValid())
            GlowOverlay::applyMaskToLayer (layer, mask);
        return layer;
    }

    inline void paint (juce::Graphics& g, const juce::Image& layer, const State& state)
    {
        if (state.glowLevel < 0.001f && state.baseGlowLevel < 0.001f)
            return;
        g.setOpacity (1.0f);
        g.drawImageTransformed (layer, juce::AffineTransform(), false);
    }
}
