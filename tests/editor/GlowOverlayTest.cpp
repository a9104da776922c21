#include "editor/GlowOverlay.h"
#include "GlowOverlayReference.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // The editor's values, without the overlay's own timer so the tests drive every tick.
    GlowSettings manualTicks()
    {
        GlowSettings s;
        s.timerHz = 0;
        return s;
    }

    juce::Image solidSilhouette (int w, int h)
    {
        juce::Image img (juce::Image::ARGB, w, h, true);
        img.clear (img.getBounds(), juce::Colours::black);
        return img;
    }

    int maskAt (const juce::Image& mask, int x, int y)
    {
        return mask.getPixelAt (x, y).getAlpha();
    }

    // What a paint leaves on a transparent window of the overlay's size.
    juce::Image paintOnce (GlowOverlay& glow)
    {
        juce::Image target (juce::Image::ARGB, glow.getWidth(), glow.getHeight(), true);
        juce::Graphics g (target);
        glow.paint (g);
        return target;
    }

    int alphaAt (const juce::Image& picture, int x, int y)
    {
        const juce::Image::BitmapData px (picture, juce::Image::BitmapData::readOnly);
        return reinterpret_cast<const juce::PixelARGB*> (px.getPixelPointer (x, y))->getAlpha();
    }
}

TEST (GlowOverlay, ConstructorLetsMouseThroughAndStartsTimer)
{
    GlowOverlay glow { GlowSettings() };
    bool self = true, children = true;
    glow.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    EXPECT_FALSE (glow.isOpaque());
    EXPECT_TRUE (glow.isTimerRunning());
    EXPECT_EQ (glow.getTimerInterval(), 33);

    GlowOverlay still { manualTicks() };
    EXPECT_FALSE (still.isTimerRunning());
}

TEST (GlowOverlay, OpeningPulsePeaksOnTick21AndFadesByTick46)
{
    GlowOverlay glow { manualTicks() };
    glow.triggerPulse();

    float peak = 0.0f;
    int peakTick = 0, lastActiveTick = 0, quietTick = 0;
    for (int tick = 1; tick <= 80; ++tick)
    {
        const auto before = glow.getGlowLevel();
        glow.timerCallback();
        const auto level = glow.getGlowLevel();
        if (level > peak) { peak = level; peakTick = tick; }
        if (glow.isPulseActive()) lastActiveTick = tick;
        if (quietTick == 0 && tick > peakTick && level < 0.001f) quietTick = tick;
        if (tick > 27) EXPECT_LE (level, before) << "no rise once the pulse is over, tick " << tick;
    }

    EXPECT_EQ (peakTick, 21);
    EXPECT_NEAR (peak, 0.457f, 0.001f);
    EXPECT_EQ (lastActiveTick, 26);
    EXPECT_EQ (quietTick, 46);
}

TEST (GlowOverlay, MouseGlowRisesTowardsBaseLevel)
{
    GlowOverlay glow { manualTicks() };
    glow.timerCallback();
    EXPECT_FLOAT_EQ (glow.getBaseGlowLevel(), 0.0175f);
    for (int i = 0; i < 400; ++i)
        glow.timerCallback();
    EXPECT_NEAR (glow.getBaseGlowLevel(), 0.35f, 1.0e-4f);
    EXPECT_FLOAT_EQ (glow.getGlowLevel(), 0.0f);
}

TEST (GlowOverlay, BreathingOffFallsAtFallFactorAndResumesPhase)
{
    GlowOverlay glow { manualTicks() };
    glow.setBreathing (true);
    for (int i = 0; i < 30; ++i)
        glow.timerCallback();
    const auto during = glow.getGlowLevel();
    ASSERT_GT (during, 0.1f);

    glow.setBreathing (false);
    glow.timerCallback();
    EXPECT_NEAR (glow.getGlowLevel(), during * 0.75f, 1.0e-6f);

    // The phase held while off: the next tick aims at the target an overlay that never paused
    // aims at on its 31st tick.
    GlowOverlay reference { manualTicks() };
    reference.setBreathing (true);
    for (int i = 0; i < 30; ++i)
        reference.timerCallback();
    glow.setBreathing (true);
    const auto a0 = glow.getGlowLevel(), b0 = reference.getGlowLevel();
    glow.timerCallback();
    reference.timerCallback();
    const auto targetFrom = [] (float before, float after, float factor) { return before + (after - before) / factor; };
    const auto fa = glow.getGlowLevel() > a0 ? 0.05f : 0.25f;
    const auto fb = reference.getGlowLevel() > b0 ? 0.05f : 0.25f;
    EXPECT_NEAR (targetFrom (a0, glow.getGlowLevel(), fa), targetFrom (b0, reference.getGlowLevel(), fb), 1.0e-4f);
}

TEST (GlowOverlay, MouseDeadBandAndClamping)
{
    struct Move { float x, y, expectX, expectY; };
    const Move moves[] = {
        { 0.505f, 0.5f,  0.5f,  0.5f },   // within the band
        { 0.51f,  0.51f, 0.5f,  0.5f },   // exactly 0.01 (in float, at most a step more) is still ignored
        { 0.515f, 0.5f,  0.515f, 0.5f },  // the drift has added up beyond 0.01
        { 0.52f,  0.5f,  0.515f, 0.5f },  // measured from the last accepted point
        { 0.5f,   0.53f, 0.5f,  0.53f },  // either coordinate alone moves both
        { -3.0f,  7.0f,  0.0f,  1.0f },   // outside the window: the edge
        { -0.005f, 1.2f, 0.0f,  1.0f },
    };

    GlowOverlay glow { manualTicks() };
    for (const auto& m : moves)
    {
        glow.setMousePosition (m.x, m.y);
        EXPECT_NEAR (glow.getMouseX(), m.expectX, 1.0e-6f) << m.x << ", " << m.y;
        EXPECT_NEAR (glow.getMouseY(), m.expectY, 1.0e-6f) << m.x << ", " << m.y;
    }

    // Many tiny steps in the band never move it.
    GlowOverlay creep { manualTicks() };
    creep.timerCallback();  // clears the construction's dirty flag
    for (int i = 0; i < 100; ++i)
        creep.setMousePosition (0.5f + 0.009f, 0.5f - 0.009f);
    EXPECT_FLOAT_EQ (creep.getMouseX(), 0.5f);
    EXPECT_FLOAT_EQ (creep.getMouseY(), 0.5f);
}

TEST (GlowOverlay, DirtyFlagSetBySettersClearedByTick)
{
    GlowOverlay glow { manualTicks() };
    EXPECT_TRUE (glow.needsRepaint());
    glow.timerCallback();
    EXPECT_FALSE (glow.needsRepaint());

    const auto silhouette = solidSilhouette (4, 4);
    glow.setSourceImage (silhouette);
    EXPECT_TRUE (glow.needsRepaint());
    glow.timerCallback();
    glow.setSourceImage (silhouette);  // the same image again still counts
    EXPECT_TRUE (glow.needsRepaint());
    glow.timerCallback();

    glow.setMousePosition (0.505f, 0.5f);
    EXPECT_FALSE (glow.needsRepaint());
    glow.setMousePosition (0.6f, 0.5f);
    EXPECT_TRUE (glow.needsRepaint());
}

TEST (GlowOverlay, FeatheredMaskValues)
{
    // A 10 x 10 silhouette at (20, 20) of a 60 x 60 mask.
    const auto mask = GlowOverlay::buildFeatheredMask (solidSilhouette (10, 10), 60, 60, { 20, 20 }, 8);
    ASSERT_EQ (mask.getFormat(), juce::Image::SingleChannel);

    struct Probe { int x, y, value; };
    const Probe probes[] = {
        { 20, 20, 0 }, { 29, 29, 0 }, { 25, 25, 0 },   // under the silhouette
        { 30, 25, 31 },                                  // 1 px: 1/8 of 255, truncated
        { 31, 25, 63 },                                  // 2 px
        { 36, 25, 223 },                                 // 7 px
        { 37, 25, 255 },                                 // 8 px: the ramp's end
        { 38, 25, 255 }, { 0, 0, 255 }, { 59, 59, 255 }, // beyond the feather
        { 30, 30, 45 },                                  // diagonal neighbour: sqrt 2 / 8 of 255
        { 25, 19, 31 }, { 19, 25, 31 },                  // every side
    };
    for (const auto& p : probes)
        EXPECT_EQ (maskAt (mask, p.x, p.y), p.value) << p.x << ", " << p.y;

    // Without feather the edge is hard.
    const auto hard = GlowOverlay::buildFeatheredMask (solidSilhouette (10, 10), 60, 60, { 20, 20 }, 0);
    EXPECT_EQ (maskAt (hard, 25, 25), 0);
    EXPECT_EQ (maskAt (hard, 30, 25), 255);
    EXPECT_EQ (maskAt (hard, 19, 19), 255);
}

TEST (GlowOverlay, MaskReadsOnlyAlphaAndIgnoresWhatFallsOutside)
{
    // A transparent pixel of any colour leaves the glow; a faint one removes it.
    juce::Image source (juce::Image::ARGB, 3, 1, true);
    source.setPixelAt (0, 0, juce::Colour (0x00FFFFFF));
    source.setPixelAt (1, 0, juce::Colour (0x01000000));
    const auto mask = GlowOverlay::buildFeatheredMask (source, 10, 4, { 0, 0 }, 0);
    EXPECT_EQ (maskAt (mask, 0, 0), 255);
    EXPECT_EQ (maskAt (mask, 1, 0), 0);

    // A silhouette hanging over the mask's corner.
    const auto clipped = GlowOverlay::buildFeatheredMask (solidSilhouette (10, 10), 8, 8, { -5, -5 }, 2);
    EXPECT_EQ (maskAt (clipped, 0, 0), 0);
    EXPECT_EQ (maskAt (clipped, 4, 4), 0);
    EXPECT_EQ (maskAt (clipped, 5, 2), 127);
    EXPECT_EQ (maskAt (clipped, 7, 7), 255);
}

TEST (GlowOverlay, MaskAlphaRule)
{
    struct Case { juce::uint8 alpha, mask, expected; };
    const Case cases[] = {
        { 255, 128, 128 },
        { 1,   128, 0 },     // floor (128 / 255)
        { 200, 0,   0 },
        { 200, 255, 200 },
        { 100, 31,  12 },    // floor (3100 / 255)
        { 255, 1,   1 },
    };

    for (const auto& c : cases)
    {
        juce::Image layer (juce::Image::ARGB, 1, 1, true);
        layer.setPixelAt (0, 0, juce::Colour ((juce::uint8) 255, (juce::uint8) 255, (juce::uint8) 255, c.alpha));
        juce::Image mask (juce::Image::SingleChannel, 1, 1, false);
        mask.setPixelAt (0, 0, juce::Colour ((juce::uint8) 0, (juce::uint8) 0, (juce::uint8) 0, c.mask));

        GlowOverlay::applyMaskToLayer (layer, mask);

        const juce::Image::BitmapData px (layer, juce::Image::BitmapData::readOnly);
        const auto* p = reinterpret_cast<const juce::PixelARGB*> (px.getPixelPointer (0, 0));
        EXPECT_EQ (p->getAlpha(), c.expected) << int (c.alpha) << " x " << int (c.mask);
        EXPECT_LE (p->getRed(), p->getAlpha()) << "premultiplied colour stays within alpha";
    }
}

TEST (GlowOverlay, PaintCutsTheLayerAtTheTruncatedOffset)
{
    // Unmasked reference first: no silhouette, the glow covers the window.
    const auto glowing = [] (GlowOverlay& glow)
    {
        glow.setBounds (0, 0, 413, 434);
        glow.triggerPulse();
        for (int i = 0; i < 21; ++i)
            glow.timerCallback();
        return paintOnce (glow);
    };

    GlowOverlay plain { manualTicks() };
    const auto unmasked = glowing (plain);

    GlowOverlay cut { manualTicks() };
    cut.setSourceImage (solidSilhouette (350, 364));
    const auto masked = glowing (cut);

    struct Probe { int x, y; int maskValue; };
    const Probe probes[] = {
        { 31, 35, 0 }, { 200, 200, 0 }, { 380, 398, 0 },  // the panel, from (31, 35) on: 31.5 truncates
        { 30, 200, 31 },                                   // one pixel left of the panel
        { 381, 200, 31 },                                  // one right
        { 200, 34, 31 }, { 200, 399, 31 },
        { 22, 200, 255 }, { 5, 5, 255 }, { 410, 430, 255 },
    };
    for (const auto& p : probes)
    {
        const auto a = alphaAt (unmasked, p.x, p.y);
        ASSERT_GT (a, 0) << "the reference glow reaches " << p.x << ", " << p.y;
        EXPECT_EQ (alphaAt (masked, p.x, p.y), a * p.maskValue / 255) << p.x << ", " << p.y;
    }
}

TEST (GlowOverlay, NewSilhouetteRebuildsTheMask)
{
    GlowOverlay glow { manualTicks() };
    glow.setBounds (0, 0, 100, 100);
    glow.setSourceImage (solidSilhouette (10, 10));
    glow.triggerPulse();
    for (int i = 0; i < 30; ++i)
        glow.timerCallback();
    auto picture = paintOnce (glow);
    EXPECT_EQ (alphaAt (picture, 40, 40), 0);   // (31..40, 35..44)
    EXPECT_GT (alphaAt (picture, 70, 70), 0);

    glow.setSourceImage (solidSilhouette (50, 50));
    picture = paintOnce (glow);
    EXPECT_EQ (alphaAt (picture, 70, 70), 0);

    // A new size rebuilds it too.
    glow.setBounds (0, 0, 120, 120);
    picture = paintOnce (glow);
    EXPECT_EQ (alphaAt (picture, 70, 70), 0);
    EXPECT_GT (alphaAt (picture, 110, 110), 0) << "the glow reaches the grown part";
}

TEST (GlowOverlay, DrawsNothingWhenQuietOrSizeless)
{
    GlowOverlay glow { manualTicks() };
    glow.setBounds (0, 0, 50, 50);
    juce::Image target (juce::Image::ARGB, 50, 50, true);
    {
        juce::Graphics g (target);
        glow.paint (g);   // both levels still 0
    }
    EXPECT_EQ (target.getPixelAt (25, 25).getAlpha(), 0);

    glow.timerCallback();
    {
        juce::Graphics g (target);
        glow.paint (g);
    }
    EXPECT_GT (target.getPixelAt (25, 25).getAlpha(), 0) << "the mouse glow sits in the middle";

    GlowOverlay empty { manualTicks() };
    empty.setBounds (0, 0, 0, 40);
    empty.timerCallback();
    juce::Image untouched (juce::Image::ARGB, 50, 50, true);
    {
        juce::Graphics g (untouched);
        empty.paint (g);   // nothing to draw, nothing to crash
    }
    EXPECT_EQ (untouched.getPixelAt (25, 25).getAlpha(), 0);
}

TEST (GlowOverlay, MouseGlowFollowsThePointer)
{
    GlowOverlay glow { manualTicks() };
    glow.setBounds (0, 0, 413, 434);
    for (int i = 0; i < 60; ++i)
        glow.timerCallback();
    glow.setMousePosition (0.1f, 0.9f);
    const auto picture = paintOnce (glow);
    const auto near = alphaAt (picture, 41, 390);
    EXPECT_GT (near, 0);
    EXPECT_GT (near, alphaAt (picture, 370, 40));
    EXPECT_EQ (alphaAt (picture, 370, 40), 0) << "beyond a quarter of the window's larger side";
}

// The paint draws the same picture as rendering both glows over the whole window and cutting
// that layer by the mask: its own pixels within 2 of 255 in every byte. The centre glow is a
// full-level picture scaled by its level, which rounds its colour and its alpha apart by a step;
// blended onto the window's artwork that can show as one step more.
namespace
{
    int allowedDifference (bool onArtwork)
    {
        return onArtwork ? 3 : 2;
    }

    juce::Image panelSilhouette()
    {
        return juce::ImageCache::getFromMemory (BinaryData::TARNOVA_Main_pill_mask_png,
                                                BinaryData::TARNOVA_Main_pill_mask_pngSize);
    }

    // What the glow is seen on: nothing (its own pixels) or the window's artwork.
    juce::Image windowBackground (bool artwork, int w, int h)
    {
        if (! artwork)
            return juce::Image (juce::Image::ARGB, w, h, true);

        juce::Image window (juce::Image::RGB, w, h, true);
        juce::Graphics g (window);
        const auto art = juce::ImageCache::getFromMemory (BinaryData::TARNOVA_2_BG_2_png, BinaryData::TARNOVA_2_BG_2_pngSize);
        g.drawImage (art, 0, 0, w, h, 0, 0, art.getWidth(), art.getHeight());
        return window;
    }

    struct Difference
    {
        int most = 0, x = -1, y = -1;
    };

    // The largest difference of any stored byte between two pictures of one size and format.
    Difference largestDifference (const juce::Image& a, const juce::Image& b)
    {
        const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
        Difference d;
        for (int y = 0; y < pa.height; ++y)
        {
            const auto* la = pa.getLinePointer (y);
            const auto* lb = pb.getLinePointer (y);
            for (int i = 0; i < pa.width * pa.pixelStride; ++i)
            {
                const auto diff = std::abs ((int) la[i] - (int) lb[i]);
                if (diff > d.most)
                    d = { diff, i / pa.pixelStride, y };
            }
        }
        return d;
    }

    // The overlay's paint and the whole-window render of its present state, each on a copy of
    // the background.
    Difference againstWholeWindowRender (GlowOverlay& glow, const GlowSettings& settings,
                                         const juce::Image& mask, const juce::Image& background)
    {
        auto painted = background.createCopy();
        {
            juce::Graphics g (painted);
            glow.paint (g);
        }

        const auto state = glowreference::stateOf (glow);
        auto expected = background.createCopy();
        {
            juce::Graphics g (expected);
            glowreference::paint (g, glowreference::renderLayer (settings, state, glow.getWidth(), glow.getHeight(), mask), state);
        }
        return largestDifference (painted, expected);
    }
}

TEST (GlowOverlay, PaintMatchesTheWholeWindowRender)
{
    struct Case
    {
        const char* what;
        float x, y;
        bool pulse, breathing;
        int ticks;
        float baseLevel = 0.35f;
        bool masked = true;
        int width = 413, height = 434;
    };
    const Case cases[] = {
        { "pulse at its peak, pointer on the panel",       0.3f,   0.7f,  true,  false, 21 },
        { "pulse rising, pointer above the panel",         0.5f,   0.03f, true,  false, 8 },
        { "breath near its top, pointer on the left edge", 0.075f, 0.5f,  false, true,  40 },
        { "breath falling, pointer on a rounded corner",   0.09f,  0.1f,  false, true,  70 },
        { "breath, pointer in the window's corner",        1.0f,   1.0f,  false, true,  25 },
        { "pulse and breath, pointer in the middle",       0.5f,   0.5f,  true,  true,  15 },
        { "mouse glow alone, rising",                      0.1f,   0.5f,  false, false, 1 },
        { "mouse glow alone, settled beside the panel",    0.97f,  0.04f, false, false, 300 },
        { "centre glow alone",                             0.3f,   0.7f,  false, true,  50, 0.0f },
        { "no silhouette",                                 0.8f,   0.2f,  true,  true,  20, 0.35f, false },
        { "another size",                                  0.6f,   0.9f,  true,  true,  20, 0.35f, true, 240, 180 },
    };

    // Most cases share the window's size: its mask and backgrounds are made once.
    const auto windowMask = glowreference::maskFor (manualTicks(), panelSilhouette(), 413, 434);
    const juce::Image windowBackgrounds[] = { windowBackground (false, 413, 434), windowBackground (true, 413, 434) };

    for (const auto& c : cases)
    {
        auto settings = manualTicks();
        settings.baseLevel = c.baseLevel;
        const auto silhouette = c.masked ? panelSilhouette() : juce::Image();
        const auto windowSized = c.width == 413 && c.height == 434;

        GlowOverlay glow { settings };
        glow.setSourceImage (silhouette);
        glow.setBounds (0, 0, c.width, c.height);
        glow.setMousePosition (c.x, c.y);
        if (c.pulse)
            glow.triggerPulse();
        glow.setBreathing (c.breathing);
        for (int i = 0; i < c.ticks; ++i)
            glow.timerCallback();

        const auto mask = ! c.masked ? juce::Image()
                        : windowSized ? windowMask
                                      : glowreference::maskFor (settings, silhouette, c.width, c.height);
        for (const bool artwork : { false, true })
        {
            const auto background = windowSized ? windowBackgrounds[artwork ? 1 : 0]
                                                 : windowBackground (artwork, c.width, c.height);
            const auto d = againstWholeWindowRender (glow, settings, mask, background);
            EXPECT_LE (d.most, allowedDifference (artwork)) << c.what << (artwork ? ", on the artwork" : ", on its own")
                                  << ": differs by " << d.most << " at " << d.x << ", " << d.y;
        }
    }
}

// Levels and pointer positions as they come while the window is open: the opening pulse, a
// breath, and a pointer sweeping in and out of the panel.
TEST (GlowOverlay, PaintMatchesTheWholeWindowRenderWhileAnimating)
{
    const auto settings = manualTicks();
    const auto silhouette = panelSilhouette();
    GlowOverlay glow { settings };
    glow.setSourceImage (silhouette);
    glow.setBounds (0, 0, 413, 434);
    glow.triggerPulse();
    glow.setBreathing (true);
    const auto mask = glowreference::maskFor (settings, silhouette, 413, 434);
    const juce::Image backgrounds[] = { windowBackground (false, 413, 434), windowBackground (true, 413, 434) };

    for (int tick = 1; tick <= 120; ++tick)
    {
        const auto angle = (float) tick * 0.09f;
        glow.setMousePosition (0.5f + 0.55f * std::cos (angle), 0.5f + 0.55f * std::sin (1.3f * angle));
        glow.timerCallback();
        if (tick % 3 != 0)
            continue;

        const auto onArtwork = tick % 2 == 0;
        const auto d = againstWholeWindowRender (glow, settings, mask, backgrounds[onArtwork ? 1 : 0]);
        EXPECT_LE (d.most, allowedDifference (onArtwork)) << "tick " << tick << ": differs by " << d.most << " at " << d.x << ", " << d.y;
    }

    // A new size: the glow is made again for it.
    glow.setBounds (0, 0, 300, 200);
    const auto d = againstWholeWindowRender (glow, settings, glowreference::maskFor (settings, silhouette, 300, 200),
                                             windowBackground (false, 300, 200));
    EXPECT_LE (d.most, allowedDifference (false)) << "after a resize: differs by " << d.most << " at " << d.x << ", " << d.y;
}
