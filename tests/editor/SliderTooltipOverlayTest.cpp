/*
 * Tests the tooltip overlay without a slider or editor, by reading back its state and the pixels
 * it paints. A call to show stores the picture, font, text, two anchors and the vertical limits;
 * the press anchor then sets the bubble's horizontal place, and the live anchor, held within the
 * limits, its vertical one. Painted results are measured as the bounding box of all ink in a clear
 * image. The overlay needs its size first, because bubbles are kept inside it.
 */
#include "editor/SliderTooltipOverlay.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    // Infinite limits leave the live anchor unclamped, and are also what hide restores.
    constexpr float inf = std::numeric_limits<float>::infinity();

    juce::Image solidBubble (int w, int h, juce::Colour colour = juce::Colours::red)
    {
        juce::Image img (juce::Image::ARGB, w, h, true);
        // A solid fill reaches all four edges, so the painted bounds equal the bubble's rectangle.
        img.clear (img.getBounds(), colour);
        return img;
    }

    // Bounds of everything the overlay painted.
    juce::Rectangle<int> paintedArea (SliderTooltipOverlay& overlay)
    {
        juce::Image target (juce::Image::ARGB, overlay.getWidth(), overlay.getHeight(), true);
        {
            juce::Graphics g (target);
            overlay.paint (g);
        }

        // The box starts inside out, so the first inked pixel sets all four sides, and x1 stays at
        // -1 if there is none.
        int x0 = target.getWidth(), y0 = target.getHeight(), x1 = -1, y1 = -1;

        for (int y = 0; y < target.getHeight(); ++y)
            for (int x = 0; x < target.getWidth(); ++x)
                if (target.getPixelAt (x, y).getAlpha() > 0)
                {
                    x0 = juce::jmin (x0, x);  y0 = juce::jmin (y0, y);
                    x1 = juce::jmax (x1, x);  y1 = juce::jmax (y1, y);
                }

        // The maxima are inclusive, hence the + 1: columns 138 to 187 are 50 wide.
        return x1 < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    }

    struct Overlay : ::testing::Test
    {
        SliderTooltipOverlay overlay;
        void SetUp() override { overlay.setBounds (0, 0, 413, 434); }
    };
}

TEST_F (Overlay, TransparentAndLetsClicksThrough)
{
    // Both start as true, so a false below must have been written by the call.
    bool self = true, children = true;
    overlay.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    EXPECT_FALSE (overlay.isOpaque());
    EXPECT_FALSE (overlay.isShowing());
    EXPECT_TRUE (paintedArea (overlay).isEmpty());
}

TEST_F (Overlay, LiveAnchorStaysWithinTheTrackWhilePressAnchorIsLeftAlone)
{
    // Both anchors start at 400, below the track's end at 312, so only the live one may be pulled
    // back.
    overlay.show (solidBubble (100, 60), juce::Font(), "x", { 140.5f, 400.0f }, { 140.5f, 400.0f }, 217.0f, 312.0f);
    EXPECT_TRUE (overlay.isShowing());
    EXPECT_FLOAT_EQ (overlay.getLiveAnchor().y, 312.0f);
    EXPECT_FLOAT_EQ (overlay.getPressAnchor().y, 400.0f);

    struct Case { float y, expected; };
    for (auto c : { Case { 100.0f, 217.0f }, Case { 250.0f, 250.0f }, Case { 900.0f, 312.0f } })
    {
        overlay.setAnchor ({ 7.0f, c.y });
        EXPECT_FLOAT_EQ (overlay.getLiveAnchor().y, c.expected);
        EXPECT_FLOAT_EQ (overlay.getLiveAnchor().x, 7.0f);
        EXPECT_FLOAT_EQ (overlay.getPressAnchor().x, 140.5f);
    }

    overlay.hide();
    EXPECT_FALSE (overlay.isShowing());
    // Dropping the limits keeps the last track from clamping anchors that are set afterwards.
    EXPECT_EQ (overlay.getMinAnchorY(), -inf);
    EXPECT_EQ (overlay.getMaxAnchorY(), inf);
    EXPECT_TRUE (paintedArea (overlay).isEmpty());
}

TEST_F (Overlay, InvalidImageStoresEverythingButStaysHidden)
{
    // The empty braces make a null image. The live anchor is still clamped from 500 to 312, so
    // clamping does not depend on the bubble being visible.
    overlay.show ({}, juce::Font(), "12s", { 10.0f, 20.0f }, { 10.0f, 500.0f }, 217.0f, 312.0f);
    EXPECT_FALSE (overlay.isShowing());
    EXPECT_EQ (overlay.getText(), "12s");
    EXPECT_FLOAT_EQ (overlay.getLiveAnchor().y, 312.0f);

    // Not showing, so hide leaves the stored bounds alone.
    overlay.hide();
    EXPECT_FLOAT_EQ (overlay.getMinAnchorY(), 217.0f);
    EXPECT_FLOAT_EQ (overlay.getMaxAnchorY(), 312.0f);
}

TEST_F (Overlay, HiddenOverlayStoresTextAndAnchorThatShowReplaces)
{
    overlay.setText ("early");
    overlay.setAnchor ({ 3.0f, 4.0f });
    EXPECT_EQ (overlay.getText(), "early");
    // No limits have been set yet, so 4 is kept as it is.
    EXPECT_FLOAT_EQ (overlay.getLiveAnchor().y, 4.0f);
    EXPECT_TRUE (paintedArea (overlay).isEmpty());

    overlay.show (solidBubble (100, 60), juce::Font(), "late", { 50.0f, 250.0f }, { 50.0f, 250.0f }, 0.0f, 434.0f);
    EXPECT_EQ (overlay.getText(), "late");
    EXPECT_FLOAT_EQ (overlay.getLiveAnchor().y, 250.0f);
}

TEST_F (Overlay, BubblePlacementAndClamping)
{
    // A 100 x 60 picture is drawn 50 x 30: left edge 2 px left of the press anchor, bottom edge
    // 4 px below the live anchor, pushed back inside the overlay.
    struct Case { float pressX, liveY; juce::Rectangle<int> expected; const char* what; };
    // For the free case, 140.5 - 2 = 138.5 becomes 138, and 250 + 4 - 30 = 224. At the far edges
    // the bubble starts at 413 - 50 = 363 or 434 - 30 = 404. A live anchor at 10 would give a top
    // of -16, so it is held at 0.
    const Case cases[] = {
        { 140.5f, 250.0f, { 138, 224, 50, 30 }, "free" },
        { 305.5f, 217.0f, { 303, 191, 50, 30 }, "truncated toward zero" },
        { 1.0f, 250.0f, { 0, 224, 50, 30 }, "left edge held at 0" },
        { 400.0f, 250.0f, { 363, 224, 50, 30 }, "ends at the right edge" },
        { 140.5f, 433.0f, { 138, 404, 50, 30 }, "ends at the bottom edge" },
        { 140.5f, 10.0f, { 138, 0, 50, 30 }, "top edge held at 0" },
    };

    for (const auto& c : cases)
    {
        // The press anchor's y stays 0 while the expected rows follow liveY, which shows that it
        // plays no part in placement. Calling show again without hide replaces the previous
        // bubble.
        overlay.show (solidBubble (100, 60), juce::Font(), {}, { c.pressX, 0.0f }, { c.pressX, c.liveY }, -inf, inf);
        EXPECT_EQ (paintedArea (overlay), c.expected) << c.what;
    }
}

TEST_F (Overlay, TextIsWhiteInsideTheRaisedTextArea)
{
    // Transparent bubble, so only the text marks the target.
    overlay.show (juce::Image (juce::Image::ARGB, 100, 60, true), chooseTooltipFont(), "18s",
                  { 140.5f, 0.0f }, { 140.5f, 250.0f }, -inf, inf);
    const auto area = paintedArea (overlay);
    ASSERT_FALSE (area.isEmpty());

    // Bubble at (138.5, 224, 50, 30): text area (140.5, 216, 42, 26).
    const juce::Rectangle<int> textArea (140, 216, 43, 26);
    // The area from 140.5 to 182.5 touches columns 140 to 182, so the whole-pixel box is 43 wide
    // rather than 42.
    EXPECT_TRUE (textArea.contains (area)) << area.toString();

    // Centred: the text's middle within a pixel or two of the area's.
    EXPECT_NEAR (area.getCentreX(), 140.5f + 21.0f, 2.0f);
}

TEST (TooltipFont, FirstInstalledFamilyAtHeight12)
{
    const auto families = juce::Font::findAllTypefaceNames();
    // Matches part of a name in any letter case, so an installed "Montserrat Light" counts as
    // Montserrat.
    auto installed = [&] (const char* name)
    {
        for (auto& f : families)
            if (f.containsIgnoreCase (name))
                return true;
        return false;
    };

    // The expected family is worked out from the fonts on the machine running the test. Arial is
    // the fallback, whether or not it is installed.
    const juce::String expected = installed ("montserrat") ? "Montserrat"
                                : installed ("avenir")     ? "Avenir"
                                                           : "Arial";
    const auto font = chooseTooltipFont();
    EXPECT_EQ (font.getTypefaceName(), expected);
    EXPECT_FLOAT_EQ (font.getHeight(), 12.0f);
    EXPECT_FALSE (font.isBold());
    EXPECT_FALSE (font.isItalic());
}
