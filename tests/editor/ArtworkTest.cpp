// The embedded artwork: the widgets derive their geometry from the pictures' pixel sizes and
// draw them at fixed places, so sizes, formats and a few placement facts are checked here.

#include <JuceHeader.h>
#include <BinaryData.h>
#include <gtest/gtest.h>

namespace
{
struct ArtFile
{
    const char* path;   // relative to the artwork folder
    int width, height;
};

const ArtFile artFiles[] = {
    { "TARNOVA_2_BG_2.png", 1239, 1302 },
    { "TARNOVA_Main_pill_mask.png", 350, 364 },
    { "knob_line_2_new.png", 260, 260 },
    { "slider_ball_with_line.png", 142, 143 },
    { "ToolTip_Immerse2.png", 153, 113 },
    { "ToolTip_Hue2.png", 189, 113 },
    { "ToolTip_Expanse2.png", 141, 113 },
    { "ToolTip.png", 204, 136 },
    { "dropdown_canyon_selected.png", 276, 135 },
    { "dropdown_canyon_selected_hovered.png", 276, 135 },
    { "dropdown_cathedral_selected.png", 276, 135 },
    { "dropdown_cathedral_selected_hovered.png", 276, 135 },
    { "dropdown_inferno_selected.png", 276, 135 },
    { "dropdown_inferno_selected_hovered.png", 276, 135 },
    { "new_dropdown_open/dropdown_open_if_canyon_cathedral_hovered.png", 276, 179 },
    { "new_dropdown_open/dropdown_open_if_canyon_inferno_hovered.png", 276, 179 },
    { "new_dropdown_open/dropdown_open_if_cathedral_canyon_hovered.png", 276, 179 },
    { "new_dropdown_open/dropdown_open_if_cathedral_inferno_hovered.png", 276, 179 },
    { "new_dropdown_open/dropdown_open_if_inferno_canyon_hovered.png", 276, 140 },
    { "new_dropdown_open/dropdown_open_if_inferno_cathedral_hovered.png", 276, 140 },
};

// The embedded bytes of a file, found by the identifier the binary-data generator gives it.
juce::MemoryBlock embedded (const juce::String& path)
{
    const auto identifier = path.fromLastOccurrenceOf ("/", false, false).replaceCharacter ('.', '_');
    int size = 0;
    const char* data = BinaryData::getNamedResource (identifier.toRawUTF8(), size);
    return data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
}

juce::Image decode (const juce::String& path)
{
    const auto bytes = embedded (path);
    return juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
}

uint32_t bigEndian32 (const uint8_t* p)
{
    return ((uint32_t) p[0] << 24) | ((uint32_t) p[1] << 16) | ((uint32_t) p[2] << 8) | (uint32_t) p[3];
}

int alphaAt (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getAlpha(); }

// Largest alpha in a rectangle of the picture.
int maxAlpha (const juce::Image& image, juce::Rectangle<int> area)
{
    int result = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            result = std::max (result, alphaAt (image, x, y));
    return result;
}

//==============================================================================
class ArtworkFormat : public ::testing::TestWithParam<ArtFile> {};

TEST_P (ArtworkFormat, IsAnEightBitRgbaNonInterlacedPngOfItsSize)
{
    const auto& file = GetParam();
    const auto bytes = embedded (file.path);
    ASSERT_GT (bytes.getSize(), 33u) << "not embedded: " << file.path;

    const auto* p = static_cast<const uint8_t*> (bytes.getData());
    const uint8_t signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    ASSERT_EQ (0, std::memcmp (p, signature, sizeof (signature)));
    ASSERT_EQ (0, std::memcmp (p + 12, "IHDR", 4));     // the first chunk
    EXPECT_EQ ((uint32_t) file.width, bigEndian32 (p + 16));
    EXPECT_EQ ((uint32_t) file.height, bigEndian32 (p + 20));
    EXPECT_EQ (8, p[24]) << "bit depth";
    EXPECT_EQ (6, p[25]) << "colour type (RGBA)";
    EXPECT_EQ (0, p[28]) << "interlace method";

    const auto image = decode (file.path);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (file.width, image.getWidth());
    EXPECT_EQ (file.height, image.getHeight());
}

INSTANTIATE_TEST_SUITE_P (EveryFile, ArtworkFormat, ::testing::ValuesIn (artFiles),
                          [] (const auto& info)
                          {
                              return juce::String (info.param.path).fromLastOccurrenceOf ("/", false, false)
                                  .upToLastOccurrenceOf (".", false, false).toStdString();
                          });

TEST (Artwork, EmbedsNoFileBeyondTheTable)
{
    EXPECT_EQ ((int) std::size (artFiles), BinaryData::namedResourceListSize);
}

//==============================================================================
TEST (Artwork, BackgroundIsOpaqueAndItsPanelLiesUnderTheGlowMask)
{
    const auto bg = decode ("TARNOVA_2_BG_2.png");
    ASSERT_TRUE (bg.isValid());

    for (int y = 0; y < bg.getHeight(); ++y)
        for (int x = 0; x < bg.getWidth(); ++x)
            ASSERT_EQ (255, alphaAt (bg, x, y)) << "at " << x << ", " << y;

    // The panel face is the window's fill colour.
    const auto face = bg.getPixelAt (3 * 50, 3 * 250);
    const juce::Colour fill (0xFFF0EBE5);
    EXPECT_NEAR (fill.getRed(), face.getRed(), 8);
    EXPECT_NEAR (fill.getGreen(), face.getGreen(), 8);
    EXPECT_NEAR (fill.getBlue(), face.getBlue(), 8);

    // The glow mask lies at (31, 35), 350 x 364 window pixels: the panel must end where it ends,
    // so the light falls on the darker surround and not on the face.
    const auto brightness = [&] (float wx, float wy)
    { return bg.getPixelAt ((int) (wx * 3.0f), (int) (wy * 3.0f)).getBrightness(); };
    const float margin = 3.0f;
    EXPECT_GT (brightness (31 + margin, 217), brightness (31 - margin, 217)) << "left edge";
    EXPECT_GT (brightness (381 - margin, 217), brightness (381 + margin, 217)) << "right edge";
    EXPECT_GT (brightness (206, 35 + margin), brightness (206, 35 - margin)) << "top edge";
    EXPECT_GT (brightness (206, 399 - margin), brightness (206, 399 + margin)) << "bottom edge";
}

TEST (Artwork, MaskCoversTheWholePanelAndLeavesOutOnlyItsRoundedCorners)
{
    const auto mask = decode ("TARNOVA_Main_pill_mask.png");
    ASSERT_TRUE (mask.isValid());
    const int w = mask.getWidth(), h = mask.getHeight();
    const int corner = 40;   // larger than any corner radius the panel has

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const bool inCornerSquare = (x < corner || x >= w - corner) && (y < corner || y >= h - corner);
            if (! inCornerSquare)
                ASSERT_GT (alphaAt (mask, x, y), 0) << "at " << x << ", " << y;
        }

    for (auto [x, y] : { std::pair { 0, 0 }, { w - 1, 0 }, { 0, h - 1 }, { w - 1, h - 1 } })
        EXPECT_EQ (0, alphaAt (mask, x, y)) << "corner " << x << ", " << y;

    // Within a corner square the shape is rounded: no hole, coverage only grows toward the centre.
    for (int y = 0; y < corner; ++y)
        for (int x = 1; x < corner; ++x)
        {
            ASSERT_GE (alphaAt (mask, x, y), alphaAt (mask, x - 1, y));
            if (y > 0)
                ASSERT_GE (alphaAt (mask, x, y), alphaAt (mask, x, y - 1));
        }
}

TEST (Artwork, KnobPointerPointsToTheLowerLeftAndStaysInsideTheKnob)
{
    const auto line = decode ("knob_line_2_new.png");
    ASSERT_TRUE (line.isValid());
    const float cx = line.getWidth() * 0.5f, cy = line.getHeight() * 0.5f;

    double sumX = 0, sumY = 0, weight = 0;
    for (int y = 0; y < line.getHeight(); ++y)
        for (int x = 0; x < line.getWidth(); ++x)
        {
            const int a = alphaAt (line, x, y);
            if (a == 0)
                continue;
            const float dx = (float) x + 0.5f - cx, dy = (float) y + 0.5f - cy;
            ASSERT_LT (dx, 0.0f) << "pixel right of the centre at " << x << ", " << y;
            ASSERT_GT (dy, 0.0f) << "pixel above the centre at " << x << ", " << y;
            // Drawn at half size about the knob's centre (46, 50) of a 100 x 100 knob.
            ASSERT_LT (std::hypot (dx, dy) * 0.5f, 46.0f) << "would leave the knob at some angle";
            sumX += dx * a; sumY += dy * a; weight += a;
        }

    ASSERT_GT (weight, 255.0 * 50) << "no visible stroke";
    const double angle = std::atan2 (sumY / weight, -sumX / weight) * 180.0 / juce::MathConstants<double>::pi;
    EXPECT_NEAR (45.0, angle, 3.0) << "degrees below the horizontal";
}

TEST (Artwork, SliderBallIsOpaqueWithASoftShadowBelowOnATransparentSurround)
{
    const auto ball = decode ("slider_ball_with_line.png");
    ASSERT_TRUE (ball.isValid());
    const int cx = ball.getWidth() / 2, cy = ball.getHeight() / 2;

    EXPECT_EQ (255, alphaAt (ball, cx, cy));
    int bottom = cy;
    while (bottom + 1 < ball.getHeight() && alphaAt (ball, cx, bottom + 1) == 255)
        ++bottom;
    int top = cy;
    while (top > 0 && alphaAt (ball, cx, top - 1) == 255)
        --top;

    const int below = alphaAt (ball, cx, bottom + 4), above = alphaAt (ball, cx, top - 4);
    EXPECT_GT (below, 0);
    EXPECT_LT (below, 255);
    EXPECT_GT (below, above) << "the shadow falls downward";

    EXPECT_EQ (0, maxAlpha (ball, { 0, 0, ball.getWidth(), 2 }));
    EXPECT_EQ (0, maxAlpha (ball, { 0, ball.getHeight() - 2, ball.getWidth(), 2 }));
    EXPECT_EQ (0, maxAlpha (ball, { 0, 0, 2, ball.getHeight() }));
    EXPECT_EQ (0, maxAlpha (ball, { ball.getWidth() - 2, 0, 2, ball.getHeight() }));
}

TEST (Artwork, TooltipBubblesCarryTheirTextAwayFromTheBallWithATransparentMargin)
{
    for (const char* name : { "ToolTip_Immerse2.png", "ToolTip_Hue2.png", "ToolTip_Expanse2.png", "ToolTip.png" })
    {
        SCOPED_TRACE (name);
        const auto bubble = decode (name);
        ASSERT_TRUE (bubble.isValid());
        const int w = bubble.getWidth(), h = bubble.getHeight();

        EXPECT_EQ (0, maxAlpha (bubble, { 0, 0, w, 1 }));
        EXPECT_EQ (0, maxAlpha (bubble, { 0, h - 1, w, 1 }));
        EXPECT_EQ (0, maxAlpha (bubble, { 0, 0, 1, h }));
        EXPECT_EQ (0, maxAlpha (bubble, { w - 1, 0, 1, h }));

        // The overlay centres its white text 2 pixels left of and 10 pixels above the centre of
        // the half-size bubble: that spot must be on a dark, solid body.
        const auto textCentre = bubble.getPixelAt (w / 2 - 4, h / 2 - 20);
        EXPECT_GT (textCentre.getAlpha(), 230);
        EXPECT_LT (textCentre.getPerceivedBrightness(), 0.4f);

        // The ball's centre sits 2 pixels right of the bubble's left edge and 4 above its bottom
        // (half size): the bubble must leave the ball uncovered.
        EXPECT_EQ (0, maxAlpha (bubble, { 0, h - 8 - 16, 4 + 16, 16 }));
    }
}

//==============================================================================
const char* const styles[] = { "canyon", "cathedral", "inferno" };

TEST (Artwork, DropdownHeadersAreTranslucentAndFillTheirClickArea)
{
    for (const char* style : styles)
        for (const char* suffix : { "", "_hovered" })
        {
            const auto name = juce::String ("dropdown_") + style + "_selected" + suffix + ".png";
            SCOPED_TRACE (name);
            const auto header = decode (name);
            ASSERT_TRUE (header.isValid());

            EXPECT_LT (maxAlpha (header, header.getBounds()), 255) << "a fully opaque pixel";
            // The closed dropdown takes clicks at x 20..116, y 16..42 of itself; the header is drawn
            // at half size from its y = 7.
            const juce::Rectangle<int> clickArea (40, 18, 194, 54);
            EXPECT_GT (alphaAt (header, clickArea.getCentreX(), clickArea.getCentreY()), 150);
            // The editor's bounds cut the right-most 8 columns (16 pixels here).
            EXPECT_LE (maxAlpha (header, { 260, 0, 16, header.getHeight() }), 5);
        }

    for (const char* style : styles)
    {
        const auto plain = embedded (juce::String ("dropdown_") + style + "_selected.png");
        const auto lit = embedded (juce::String ("dropdown_") + style + "_selected_hovered.png");
        EXPECT_NE (plain, lit) << style << ": the lit header looks like the plain one";
    }
}

// Redness of a row band: the lit entry carries the warm highlight.
double warmth (const juce::Image& image, int y0, int y1)
{
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 44; x < 230; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            sum += (c.getRed() - c.getBlue()) * c.getAlpha() / 255.0;
        }
    return sum;
}

TEST (Artwork, OpenListsLightOneEntryEachSideOfTheDrawnBoundary)
{
    // The list is drawn at half size from the dropdown's y = 34; its entries meet at the
    // dropdown's y = 66, row 64 of the picture; the dropdown shows rows above its y = 100.
    const int boundary = (66 - 34) * 2, visibleRows = (100 - 34) * 2;

    for (int selected = 0; selected < 3; ++selected)
    {
        std::vector<juce::Image> lists;
        for (int other = 0; other < 3; ++other)
            if (other != selected)
                lists.push_back (decode (juce::String ("new_dropdown_open/dropdown_open_if_") + styles[selected]
                                         + "_" + styles[other] + "_hovered.png"));

        SCOPED_TRACE (styles[selected]);
        for (const auto& list : lists)
        {
            ASSERT_TRUE (list.isValid());
            EXPECT_LE (maxAlpha (list, { 260, 0, 16, list.getHeight() }), 5);
            EXPECT_LE (maxAlpha (list, { 0, visibleRows, list.getWidth(), list.getHeight() }), 45);
            EXPECT_GT (alphaAt (list, 138, boundary - 20), 200) << "first entry not drawn";
            EXPECT_GT (alphaAt (list, 138, boundary + 20), 200) << "second entry not drawn";
            EXPECT_EQ (0, maxAlpha (list, { 0, 0, list.getWidth(), 1 })) << "no transparent margin";
        }

        const auto& firstLit = lists[0];
        const auto& secondLit = lists[1];
        // Just either side of the boundary as well as across each entry.
        EXPECT_GT (warmth (firstLit, boundary - 8, boundary - 2), warmth (secondLit, boundary - 8, boundary - 2));
        EXPECT_GT (warmth (secondLit, boundary + 2, boundary + 8), warmth (firstLit, boundary + 2, boundary + 8));
        EXPECT_GT (warmth (firstLit, 0, boundary), warmth (secondLit, 0, boundary));
        EXPECT_GT (warmth (secondLit, boundary, visibleRows), warmth (firstLit, boundary, visibleRows));
    }
}
} // namespace
