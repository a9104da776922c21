// The glow layer repaints about 30 times a second for as long as the window is open; these
// measure one paint of the full 413 x 434 layer and its parts, in microseconds.
#include "editor/GlowOverlay.h"
#include "BinaryData.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr int width = 413, height = 434;


    juce::Image panelSilhouette()
    {
        return juce::ImageCache::getFromMemory (BinaryData::TARNOVA_Main_pill_mask_png,
                                                BinaryData::TARNOVA_Main_pill_mask_pngSize);
    }

    GlowSettings editorSettings()
    {
        GlowSettings s;
        s.timerHz = 0;   // ticks are driven by hand
        return s;
    }

    // Both glows lit: the opening pulse at its peak over the mouse glow.
    void bringToPeak (GlowOverlay& glow)
    {
        glow.setBounds (0, 0, width, height);
        glow.setMousePosition (0.3f, 0.7f);
        glow.triggerPulse();
        for (int i = 0; i < 21; ++i)
            glow.timerCallback();
    }

    juce::Image windowImage()
    {
        juce::Image target (juce::Image::RGB, width, height, false);
        target.clear (target.getBounds(), juce::Colour (0xFFF0EBE5));
        return target;
    }
}

// Render both gradients, cut by the mask, draw: what the window pays per frame.
static void BM_GlowPaint (benchmark::State& state)
{
    GlowOverlay glow { editorSettings() };
    glow.setSourceImage (panelSilhouette());
    bringToPeak (glow);
    auto target = windowImage();
    juce::Graphics g (target);
    glow.paint (g);   // the first paint builds the mask; it is reused from then on

    for (auto _ : state)
    {
        glow.paint (g);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_GlowPaint)->Unit (benchmark::kMicrosecond);

// The same without a silhouette: render and draw only.
static void BM_GlowPaintUnmasked (benchmark::State& state)
{
    GlowOverlay glow { editorSettings() };
    bringToPeak (glow);
    auto target = windowImage();
    juce::Graphics g (target);

    for (auto _ : state)
    {
        glow.paint (g);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_GlowPaintUnmasked)->Unit (benchmark::kMicrosecond);

// The mask pass alone over a rendered layer.
static void BM_GlowApplyMask (benchmark::State& state)
{
    GlowOverlay glow { editorSettings() };
    bringToPeak (glow);
    auto target = windowImage();
    {
        juce::Graphics g (target);
        glow.paint (g);
    }
    const auto rendered = glow.getLayerImage().createCopy();
    const auto mask = GlowOverlay::buildFeatheredMask (panelSilhouette(), width, height, { 31, 35 }, 8);
    auto layer = rendered.createCopy();

    for (auto _ : state)
    {
        GlowOverlay::applyMaskToLayer (layer, mask);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_GlowApplyMask)->Unit (benchmark::kMicrosecond);

// Drawing the finished layer onto the window alone.
static void BM_GlowDrawLayer (benchmark::State& state)
{
    GlowOverlay glow { editorSettings() };
    bringToPeak (glow);
    auto target = windowImage();
    juce::Graphics g (target);
    glow.paint (g);
    const auto layer = glow.getLayerImage().createCopy();

    for (auto _ : state)
    {
        g.setOpacity (1.0f);
        g.drawImageTransformed (layer, juce::AffineTransform(), false);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_GlowDrawLayer)->Unit (benchmark::kMicrosecond);

// Building the feathered mask: once per silhouette and layer size, not per frame.
static void BM_GlowBuildMask (benchmark::State& state)
{
    const auto silhouette = panelSilhouette();
    for (auto _ : state)
        benchmark::DoNotOptimize (GlowOverlay::buildFeatheredMask (silhouette, width, height, { 31, 35 }, 8));
}
BENCHMARK (BM_GlowBuildMask)->Unit (benchmark::kMicrosecond);
