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
    void bringToPeak (GlowOverlay& glow, float mouseX = 0.3f, float mouseY = 0.7f)
    {
        glow.setBounds (0, 0, width, height);
        glow.setMousePosition (mouseX, mouseY);
        glow.triggerPulse();
        for (int i = 0; i < 21; ++i)
            glow.timerCallback();
    }

    // Only the mouse glow, settled at its level: the window's state whenever nothing sounds.
    void settleMouseGlow (GlowOverlay& glow)
    {
        glow.setBounds (0, 0, width, height);
        glow.setMousePosition (0.3f, 0.7f);
        for (int i = 0; i < 300; ++i)
            glow.timerCallback();
    }

    juce::Image windowImage()
    {
        juce::Image target (juce::Image::RGB, width, height, false);
        target.clear (target.getBounds(), juce::Colour (0xFFF0EBE5));
        return target;
    }
}

// Paints of the overlay in the state it was brought to; the first one builds the mask, which
// every later paint reuses.
static void paintEveryFrame (benchmark::State& state, GlowOverlay& glow)
{
    auto target = windowImage();
    juce::Graphics g (target);
    glow.paint (g);

    for (auto _ : state)
    {
        glow.paint (g);
        benchmark::ClobberMemory();
    }
}

// Both glows cut by the mask and drawn: what the window pays per frame while it sounds.
static void BM_GlowPaint (benchmark::State& state)
{
    GlowOverlay glow { editorSettings() };
    glow.setSourceImage (panelSilhouette());
    bringToPeak (glow);
    paintEveryFrame (state, glow);
}
BENCHMARK (BM_GlowPaint)->Unit (benchmark::kMicrosecond);

// The mouse glow alone, as the window paints it while the plug-in is silent.
static void BM_GlowPaintMouseOnly (benchmark::State& state)
{
    GlowOverlay glow { editorSettings() };
    glow.setSourceImage (panelSilhouette());
    settleMouseGlow (glow);
    paintEveryFrame (state, glow);
}
BENCHMARK (BM_GlowPaintMouseOnly)->Unit (benchmark::kMicrosecond);

// Both glows with the pointer beside the panel, where most of the mouse glow stays visible.
static void BM_GlowPaintPointerBesidePanel (benchmark::State& state)
{
    GlowOverlay glow { editorSettings() };
    glow.setSourceImage (panelSilhouette());
    bringToPeak (glow, 0.97f, 0.04f);
    paintEveryFrame (state, glow);
}
BENCHMARK (BM_GlowPaintPointerBesidePanel)->Unit (benchmark::kMicrosecond);

// Both glows without a silhouette: nothing is cut.
static void BM_GlowPaintUnmasked (benchmark::State& state)
{
    GlowOverlay glow { editorSettings() };
    bringToPeak (glow);
    paintEveryFrame (state, glow);
}
BENCHMARK (BM_GlowPaintUnmasked)->Unit (benchmark::kMicrosecond);

// The mask pass alone over a layer of both glows.
static void BM_GlowApplyMask (benchmark::State& state)
{
    GlowOverlay glow { editorSettings() };
    bringToPeak (glow);
    juce::Image rendered (juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g (rendered);
        glow.paint (g);
    }
    const auto mask = GlowOverlay::buildFeatheredMask (panelSilhouette(), width, height, { 31, 35 }, 8);
    auto layer = rendered.createCopy();

    for (auto _ : state)
    {
        GlowOverlay::applyMaskToLayer (layer, mask);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_GlowApplyMask)->Unit (benchmark::kMicrosecond);

// The first paint of a new overlay: the centre glow, the mask and its cut, once per window.
static void BM_GlowFirstPaint (benchmark::State& state)
{
    const auto silhouette = panelSilhouette();
    auto target = windowImage();
    juce::Graphics g (target);

    for (auto _ : state)
    {
        GlowOverlay glow { editorSettings() };
        glow.setSourceImage (silhouette);
        bringToPeak (glow);
        glow.paint (g);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_GlowFirstPaint)->Unit (benchmark::kMicrosecond);

// Building the feathered mask: once per silhouette and layer size, not per frame.
static void BM_GlowBuildMask (benchmark::State& state)
{
    const auto silhouette = panelSilhouette();
    for (auto _ : state)
        benchmark::DoNotOptimize (GlowOverlay::buildFeatheredMask (silhouette, width, height, { 31, 35 }, 8));
}
BENCHMARK (BM_GlowBuildMask)->Unit (benchmark::kMicrosecond);
