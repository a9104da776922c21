// Draws every picture of the editor window and writes them as PNGs into the artwork folder.
// The widgets draw their art at half its pixel size (the background at one third), so each
// picture is designed here in window pixels and rendered at 2x (3x for the background).
//
//   tarnova-artwork [<artwork folder>] [--preview <folder>]
//
// The fonts come from Debian's fonts-urw-base35 and fonts-dejavu-core; they are only
// rasterised into the pictures, nothing is embedded in the plug-in.

#include <juce_graphics/juce_graphics.h>
#include "Styles.h"

#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <vector>

namespace
{
using namespace juce;

//==============================================================================
namespace palette
{
    const Colour face        { 0xFFF0EBE5 };   // the window's fill colour
    const Colour faceTop     { 0xFFF5F1EC };
    const Colour faceBottom  { 0xFFEBE5DE };
    // The backdrop runs from this colour at the window's top to the next one at its bottom; the
    // panel lies over it.
    const Colour backdropTop { 0xFFE0D6CB };
    const Colour backdropLow { 0xFFD2C6B9 };
    const Colour ink         { 0xFF4A4039 };   // warm charcoal for type
    const Colour inkSoft     { 0xFF8C7F73 };
    const Colour accent      { 0xFFA65A3A };   // terracotta
    const Colour accentDeep  { 0xFF8E4A2E };
    // Used with a low alpha for the shadows and thin outlines, which gives them a warm tint
    // instead of grey.
    const Colour shadow      { 0xFF3B2A1E };
    const Colour groove      { 0xFFDCD3C9 };
    const Colour bubble      { 0xFF4B4139 };
}

// Each style gets a small colour mark in the dropdown.
const char* const styleFileNames[] = { "canyon", "cathedral", "inferno" };
// Indexed by style number, like styleFileNames and Styles::get, so the three must keep the same
// order.
const Colour styleColours[] = { Colour (0xFFC4935A), Colour (0xFF8797A3), Colour (0xFFC0543A) };

//==============================================================================
struct Fonts
{
    // Null until load() has succeeded; make() relies on both.
    Typeface::Ptr book, demi;

    bool load()
    {
        book = loadFile ("/usr/share/fonts/opentype/urw-base35/URWGothic-Book.otf");
        demi = loadFile ("/usr/share/fonts/opentype/urw-base35/URWGothic-Demi.otf");
        return book != nullptr && demi != nullptr;
    }

    // The kerning is a fraction of the height added after every letter: 0.28 at height 25 gives 7
    // pixels. The last letter gets it too, so centred text looks half of that too far left, and
    // the callers shift their text boxes right to make up for it.
    Font make (bool bold, float height, float kerning = 0.0f) const
    {
        Font f (bold ? demi : book);
        f.setHeight (height);
        f.setExtraKerningFactor (kerning);
        return f;
    }

private:
    static Typeface::Ptr loadFile (const String& path)
    {
        MemoryBlock data;
        // A missing and an empty file both give null, which load() reports as failure.
        if (! File (path).loadFileAsData (data) || data.getSize() == 0)
            return nullptr;
        return Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    }
};

// The tooltip text is drawn by the plug-in at run time; the preview only imitates it.
Font previewTooltipFont()
{
    MemoryBlock data;
    if (File ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf").loadFileAsData (data))
        return Font (Typeface::createSystemTypefaceFor (data.getData(), data.getSize())).withHeight (12.0f);
    // Without the font the preview falls back to the default one; the pictures themselves don't
    // depend on it.
    return Font (12.0f);
}

//==============================================================================
// Separable Gaussian blur of a coverage plane, clamped to zero outside.
void blurPlane (std::vector<float>& plane, int w, int h, float sigma)
{
    // The kernel divides by sigma, and zero means no blur anyway.
    if (sigma <= 0.0f)
        return;

    // Beyond three sigma the weights are negligible. A sigma of 1 gives radius 3 and a kernel of 7
    // weights.
    const int radius = (int) std::ceil (sigma * 3.0f);
    std::vector<float> kernel ((size_t) (2 * radius + 1));
    float sum = 0.0f;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[(size_t) (i + radius)] = std::exp (-0.5f * (float) (i * i) / (sigma * sigma));
    // Scaled to a sum of 1, so that a flat area keeps its value.
    for (auto& k : kernel)
        k /= sum;

    // The rows are blurred into tmp and the columns from tmp back into plane. Each pass needs its
    // source untouched, since later pixels still read the neighbours. Two passes of 2 * radius + 1
    // steps replace a full square of them for each pixel.
    std::vector<float> tmp (plane.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            float acc = 0.0f;
            // The range is cut to the picture and the weights are not rescaled, so values fall off
            // towards the border: at x = 0 little more than half the kernel counts.
            for (int i = std::max (-radius, -x); i <= std::min (radius, w - 1 - x); ++i)
                acc += plane[(size_t) (y * w + x + i)] * kernel[(size_t) (i + radius)];
            tmp[(size_t) (y * w + x)] = acc;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            float acc = 0.0f;
            for (int i = std::max (-radius, -y); i <= std::min (radius, h - 1 - y); ++i)
                acc += tmp[(size_t) ((y + i) * w + x)] * kernel[(size_t) (i + radius)];
            plane[(size_t) (y * w + x)] = acc;
        }
}

// A picture designed in window pixels and rendered at a fixed scale.
class Picture
{
public:
    Picture (int pixelWidth, int pixelHeight, float scaleToPixels)
        : image (Image::ARGB, pixelWidth, pixelHeight, true), scale (scaleToPixels) {}

    // In design units: the background's 1239 pixels at scale 3 are 413.
    float width() const  { return (float) image.getWidth() / scale; }
    float height() const { return (float) image.getHeight() / scale; }

    void draw (const std::function<void (Graphics&)>& painter)
    {
        // Each call gets a fresh Graphics, so a colour, font or clip set by one painter doesn't
        // carry over to the next.
        Graphics g (image);
        g.addTransform (AffineTransform::scale (scale));
        painter (g);
    }

    // A soft shadow cast by a shape, all lengths in design units.
    void dropShadow (const Path& shape, Colour colour, float sigma, float dx, float dy)
    {
        // The shadow is laid over whatever the picture already holds, so call this before painting
        // the shape that casts it.
        auto plane = coverage (shape, AffineTransform::translation (dx, dy));
        blurPlane (plane, image.getWidth(), image.getHeight(), sigma * scale);
        composite (plane, colour);
    }

    // Shading inside a shape along the edges the light does not reach (a recess).
    void innerShadow (const Path& shape, Colour colour, float sigma, float dx, float dy)
    {
        auto inside = coverage (shape, {});
        // Inverting the shifted copy leaves what lies outside it. With dy = 1.4 the top 1.4 units
        // of the shape fall outside the copy, so the shade gathers under the upper edge.
        auto moved = coverage (shape, AffineTransform::translation (dx, dy));
        for (auto& v : moved)
            v = 1.0f - v;
        blurPlane (moved, image.getWidth(), image.getHeight(), sigma * scale);
        // Multiplying by the shape's own coverage keeps the blurred shade from spilling over its
        // edge.
        for (size_t i = 0; i < inside.size(); ++i)
            inside[i] *= moved[i];
        composite (inside, colour);
    }

    // Multiplies every pixel's alpha (and its premultiplied colour) by the factor.
    void fade (float factor)
    {
        Image::BitmapData bd (image, Image::BitmapData::readWrite);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                auto* p = reinterpret_cast<PixelARGB*> (bd.getPixelPointer (x, y));
                // The pixels are premultiplied, so all four channels must shrink together;
                // lowering alpha alone would leave colours brighter than their alpha allows.
                p->multiplyAlpha (factor);
            }
    }

    // Low-pass filters the finished picture. The editor scales the background down by three
    // with JUCE's bilinear sampling, which skips pixels: without this, fine type and hairlines
    // shimmer at the window's size.
    void soften (float sigmaPixels)
    {
        const int w = image.getWidth(), h = image.getHeight();
        std::vector<float> planes[4];
        {
            // The block ends the read access before the pixels are opened again for writing.
            Image::BitmapData bd (image, Image::BitmapData::readOnly);
            for (auto& p : planes)
                p.resize ((size_t) (w * h));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    const auto* px = reinterpret_cast<const PixelARGB*> (bd.getPixelPointer (x, y));
                    const size_t i = (size_t) (y * w + x);
                    planes[0][i] = px->getAlpha(); planes[1][i] = px->getRed();
                    planes[2][i] = px->getGreen(); planes[3][i] = px->getBlue();
                }
        }
        // This sigma is in picture pixels and is not multiplied by the scale, unlike those of the
        // shadows.
        for (auto& p : planes)
            blurPlane (p, w, h, sigmaPixels);

        Image::BitmapData bd (image, Image::BitmapData::writeOnly);
        const auto byte = [] (float v) { return (uint8) jlimit (0, 255, roundToInt (v)); };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const size_t i = (size_t) (y * w + x);
                // Premultiplied planes stay consistent under a linear filter; an opaque
                // picture keeps alpha 255 except where the edge clamp lowers it.
                auto* px = reinterpret_cast<PixelARGB*> (bd.getPixelPointer (x, y));
                // Dividing by the blurred alpha undoes the fall-off at the border: if alpha drops
                // from 255 to 153 and red from 120 to 72, then 72 / 153 * 255 is 120 again. Alpha
                // is written as 255 throughout, so this suits opaque pictures; a transparent one
                // would lose its transparency. The floor of 1 avoids dividing by zero.
                px->setARGB (255, byte (planes[1][i] / std::max (planes[0][i], 1.0f) * 255.0f),
                             byte (planes[2][i] / std::max (planes[0][i], 1.0f) * 255.0f),
                             byte (planes[3][i] / std::max (planes[0][i], 1.0f) * 255.0f));
            }
    }

    // The draw functions return this. An Image is a shared handle to its pixels, so they outlive
    // the Picture.
    Image image;
    const float scale;

private:
    // Draws the shape into a one-channel mask of the picture's size and returns how much of each
    // pixel it covers, from 0 to 1. The antialiased edge survives as fractions.
    std::vector<float> coverage (const Path& shape, const AffineTransform& move) const
    {
        const int w = image.getWidth(), h = image.getHeight();
        Image mask (Image::SingleChannel, w, h, true);
        {
            Graphics g (mask);
            g.setColour (Colours::white);
            // The move comes first and the scale second, so offsets are in design units: 6 units
            // down at scale 3 are 18 pixels.
            g.fillPath (shape, move.scaled (scale));
        }
        std::vector<float> plane ((size_t) (w * h));
        Image::BitmapData bd (mask, Image::BitmapData::readOnly);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                plane[(size_t) (y * w + x)] = (float) *bd.getPixelPointer (x, y) / 255.0f;
        return plane;
    }

    void composite (const std::vector<float>& plane, Colour colour)
    {
        const int w = image.getWidth(), h = image.getHeight();
        // The tint goes into a layer of its own, which is then blended over the picture in one
        // step, pixel for pixel. Writing it straight into the picture would replace what is there
        // instead of darkening it.
        Image layer (Image::ARGB, w, h, true);
        {
            Image::BitmapData bd (layer, Image::BitmapData::writeOnly);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    const float a = jlimit (0.0f, 1.0f, plane[(size_t) (y * w + x)]);
                    // The layer starts out transparent, so uncovered pixels need no write.
                    if (a > 0.0f)
                        bd.setPixelColour (x, y, colour.withMultipliedAlpha (a));
                }
        }
        Graphics g (image);
        g.drawImageAt (layer, 0, 0);
    }
};

Path roundedRect (Rectangle<float> r, float corner)
{
    Path p;
    p.addRoundedRectangle (r, corner);
    return p;
}

Path circle (Point<float> c, float radius)
{
    Path p;
    p.addEllipse (c.x - radius, c.y - radius, radius * 2.0f, radius * 2.0f);
    return p;
}

void drawChevron (Graphics& g, Point<float> centre, Colour colour)
{
    Path p;
    // y grows downwards, so the middle point 1.8 below the centre makes the chevron point down.
    p.startNewSubPath (centre.x - 3.5f, centre.y - 1.8f);
    p.lineTo (centre.x, centre.y + 1.8f);
    p.lineTo (centre.x + 3.5f, centre.y - 1.8f);
    g.setColour (colour);
    g.strokePath (p, PathStrokeType (1.4f, PathStrokeType::curved, PathStrokeType::rounded));
}

//==============================================================================
// Geometry shared with the editor's layout (window pixels).
namespace layout
{
    // drawPanelMask repeats this size of 350 by 364 and uses the same corner; change them together
    // or the mask no longer fits the panel.
    const Rectangle<float> panel { 31.0f, 35.0f, 350.0f, 364.0f };   // where the glow mask lies
    const float panelCorner = 26.0f;
    const float hueX = 115.0f + 25.5f, expanseX = 279.0f + 26.5f;
    // The track runs from 217 to 312, so a slider travels 95 pixels.
    const float trackTop = 169.0f + 48.0f, trackBottom = 169.0f + 143.0f;
    const Point<float> knobCentre { 165.0f + 46.0f, 208.0f + 50.0f };
    const float knobRadius = 33.0f;
    // 135 degrees. As y grows downwards, a positive angle turns clockwise and this one points to
    // the lower left.
    const float knobStartAngle = MathConstants<float>::pi * 0.75f;     // lower left, clockwise from +x
    // From 135 degrees the sweep ends at 399, which is 39 degrees, at the lower right. Halfway is
    // 267, almost straight up.
    const float knobSweep = 4.6076693f;                              // the knob's 264 degrees
    const float centreX = 216.0f;                                    // the controls' common axis
    const float labelY = 342.0f;

    // Inside the dropdown's own pictures (half-size pixels, as the dropdown draws them).
    const Rectangle<float> headerPill { 20.0f, 7.0f, 97.0f, 24.0f };  // header picture coordinates
    // The upper row is 26 high, from 6 to 32, and the lower one 28, from 32 to 60.
    const float listTop = 6.0f, listDivider = 32.0f, listBottom = 60.0f; // list picture coordinates
    const float ballRadius = 11.0f;
    // Both ends stay inside the dish of radius 27 that drawBackground paints on the knob.
    const float knobLineInner = 9.0f, knobLineOuter = 24.0f;
}

//==============================================================================
Image drawBackground (const Fonts& fonts)
{
    // 1239 by 1302 pixels at scale 3 make the window's 413 by 434.
    Picture pic (1239, 1302, 3.0f);
    using namespace layout;

    pic.draw ([&] (Graphics& g)
    {
        g.setGradientFill (ColourGradient (palette::backdropTop, 0.0f, 0.0f,
                                           palette::backdropLow, 0.0f, pic.height(), false));
        g.fillAll();
    });

    const auto panelPath = roundedRect (panel, panelCorner);
    // A wide, faint shadow lifts the panel and a tight one grounds its edge. Both go in before the
    // panel is filled, which then covers the part that falls beneath it.
    pic.dropShadow (panelPath, palette::shadow.withAlpha (0.30f), 10.0f, 0.0f, 6.0f);
    pic.dropShadow (panelPath, palette::shadow.withAlpha (0.16f), 1.5f, 0.0f, 1.0f);

    pic.draw ([&] (Graphics& g)
    {
        g.setGradientFill (ColourGradient (palette::faceTop, 0.0f, panel.getY(),
                                           palette::faceBottom, 0.0f, panel.getBottom(), false));
        g.fillPath (panelPath);

        // A lit upper rim and a faint outline keep the panel's edge crisp.
        ColourGradient rim (Colours::white.withAlpha (0.9f), 0.0f, panel.getY(),
                            Colours::white.withAlpha (0.0f), 0.0f, panel.getY() + 120.0f, false);
        g.setGradientFill (rim);
        // The corner radius shrinks by the same 0.6 as the rectangle, which keeps the rim parallel
        // to the panel's edge around the corners.
        g.strokePath (roundedRect (panel.reduced (0.6f), panelCorner - 0.6f), PathStrokeType (1.0f));
        g.setColour (palette::shadow.withAlpha (0.10f));
        g.strokePath (panelPath, PathStrokeType (0.5f));

        // Title.
        g.setColour (palette::ink);
        g.setFont (fonts.make (true, 25.0f, 0.28f));
        // The letter spacing is 0.28 * 25 = 7, and the 3.5 added to x is half of it, which puts
        // the visible word on the axis. The other spaced texts are shifted in the same way, REVERB
        // by 2.5 for its spacing of 5.
        g.drawText ("TARNOVA", Rectangle<float> (centreX - 120.0f + 3.5f, 62.0f, 240.0f, 30.0f),
                    Justification::centred, false);
        g.setColour (palette::inkSoft);
        g.setFont (fonts.make (false, 10.0f, 0.5f));
        g.drawText ("REVERB", Rectangle<float> (centreX - 60.0f + 2.5f, 94.0f, 120.0f, 12.0f),
                    Justification::centred, false);
        g.setColour (palette::inkSoft.withAlpha (0.45f));
        // Two hairlines on either side of REVERB, from 154 to 184 and from 248 to 278, both ending
        // 32 short of the axis.
        g.fillRect (Rectangle<float> (centreX - 62.0f, 99.6f, 30.0f, 0.6f));
        g.fillRect (Rectangle<float> (centreX + 32.0f, 99.6f, 30.0f, 0.6f));

        g.setColour (palette::inkSoft);
        g.setFont (fonts.make (false, 9.0f, 0.42f));
        // The dropdown sits at x = 148 and its pill starts 20 further in, so this box has the
        // pill's left edge and its width of 97.
        g.drawText ("STYLE", Rectangle<float> (148.0f + 20.0f, 140.0f, 97.0f, 11.0f)
                                 .translated (2.0f, 0.0f), Justification::centred, false);
    });

    // The two slider slots.
    for (float x : { hueX, expanseX })
    {
        // The slot reaches 12 beyond the track at both ends, so the ball, with its radius of 11,
        // stays within it at either limit.
        const Rectangle<float> slot (x - 4.0f, trackTop - 12.0f, 8.0f, trackBottom - trackTop + 24.0f);
        const auto slotPath = roundedRect (slot, 4.0f);
        pic.draw ([&] (Graphics& g)
        {
            // The white copy lies 0.8 lower and the groove covers the rest of it, leaving a thin
            // lit lip along the bottom edge.
            g.setColour (Colours::white.withAlpha (0.8f));
            g.fillPath (roundedRect (slot.translated (0.0f, 0.8f), 4.0f));
            g.setColour (palette::groove);
            g.fillPath (slotPath);
        });
        // Comes after the groove's fill, which would otherwise hide it.
        pic.innerShadow (slotPath, palette::shadow.withAlpha (0.38f), 1.6f, 0.0f, 1.4f);

        pic.draw ([&] (Graphics& g)
        {
            for (int i = 0; i <= 10; ++i)
            {
                // Eleven ticks, 95 / 10 = 9.5 pixels apart; the ends and the middle are longer and
                // darker.
                const float y = trackTop + (trackBottom - trackTop) * (float) i / 10.0f;
                const bool major = i % 5 == 0;
                const float len = major ? 6.0f : 3.5f;
                g.setColour (palette::ink.withAlpha (major ? 0.34f : 0.20f));
                // Ticks start 11 from the axis, the ball's radius, so the ball passes between
                // them. The left one is moved out by its own length to mirror the right.
                g.fillRect (Rectangle<float> (x + 11.0f, y - 0.45f, len, 0.9f));
                g.fillRect (Rectangle<float> (x - 11.0f - len, y - 0.45f, len, 0.9f));
            }
        });
    }

    // The Mix knob's scale and body.
    pic.draw ([&] (Graphics& g)
    {
        for (int i = 0; i <= 10; ++i)
        {
            // Eleven marks, 26.4 degrees apart, from the pointer's lowest position to its highest.
            const float a = knobStartAngle + knobSweep * (float) i / 10.0f;
            const bool major = i == 0 || i == 5 || i == 10;
            const Point<float> dir (std::cos (a), std::sin (a));
            // Both kinds of mark start well outside the body's radius of 33; the major ones reach
            // further in and further out.
            const float r0 = major ? 38.5f : 39.5f, r1 = major ? 44.0f : 42.5f;
            g.setColour (palette::ink.withAlpha (major ? 0.36f : 0.22f));
            g.drawLine (Line<float> (knobCentre + dir * r0, knobCentre + dir * r1), major ? 1.1f : 0.9f);
        }

        g.setColour (palette::inkSoft);
        g.setFont (fonts.make (false, 8.0f, 0.35f));
        const auto at = [&] (float angle, float radius)
        { return knobCentre + Point<float> (std::cos (angle), std::sin (angle)) * radius; };
        // The captions sit at the two ends of the sweep, at radius 52, clear of the major marks
        // that end at 44.
        const auto dry = at (knobStartAngle, 52.0f);
        const auto wet = at (knobStartAngle + knobSweep, 52.0f);
        g.drawText ("DRY", Rectangle<float> (40.0f, 10.0f).withCentre (dry.translated (-2.0f, 2.0f)),
                    Justification::centred, false);
        g.drawText ("WET", Rectangle<float> (40.0f, 10.0f).withCentre (wet.translated (3.0f, 2.0f)),
                    Justification::centred, false);
    });

    const auto bodyPath = circle (knobCentre, knobRadius);
    pic.dropShadow (bodyPath, palette::shadow.withAlpha (0.34f), 6.0f, 0.0f, 5.0f);
    pic.dropShadow (bodyPath, palette::shadow.withAlpha (0.22f), 1.2f, 0.0f, 1.0f);
    pic.draw ([&] (Graphics& g)
    {
        // Light at the top and darker below makes the body look domed under light from above.
        g.setGradientFill (ColourGradient (Colour (0xFFFCFAF7), knobCentre.x, knobCentre.y - knobRadius,
                                           Colour (0xFFE0D7CD), knobCentre.x, knobCentre.y + knobRadius, false));
        g.fillPath (bodyPath);
        g.setColour (palette::shadow.withAlpha (0.10f));
        g.strokePath (bodyPath, PathStrokeType (0.6f));

        // A shallow dish in the middle.
        const float faceRadius = 27.0f;
        const auto facePath = circle (knobCentre, faceRadius);
        // The gradient is turned round here, dark above and light below, so under the same light
        // the middle looks hollow.
        g.setGradientFill (ColourGradient (Colour (0xFFE9E2DA), knobCentre.x, knobCentre.y - faceRadius,
                                           Colour (0xFFF8F5F1), knobCentre.x, knobCentre.y + faceRadius, false));
        g.fillPath (facePath);
        g.setGradientFill (ColourGradient (palette::shadow.withAlpha (0.10f), knobCentre.x, knobCentre.y - faceRadius,
                                           Colours::white.withAlpha (0.7f), knobCentre.x, knobCentre.y + faceRadius, false));
        g.strokePath (facePath, PathStrokeType (0.7f));
    });

    // Printed control labels.
    pic.draw ([&] (Graphics& g)
    {
        g.setColour (palette::ink.withAlpha (0.85f));
        g.setFont (fonts.make (true, 10.0f, 0.32f));
        for (auto [x, text] : { std::pair<float, const char*> { hueX, "HUE" },
                                { knobCentre.x, "MIX" }, { expanseX, "EXPANSE" } })
            g.drawText (text, Rectangle<float> (100.0f, 14.0f).withCentre ({ x + 1.5f, labelY }),
                        Justification::centred, false);

        g.setColour (palette::inkSoft.withAlpha (0.8f));
        g.setFont (fonts.make (false, 8.0f, 0.42f));
        // The footer is centred on the panel and not on the controls' axis; the panel's centre is
        // at 31 + 175 = 206, the axis at 216.
        g.drawText ("VOSKAR AUDIO", Rectangle<float> (160.0f, 10.0f).withCentre ({ panel.getCentreX() + 1.5f, 378.0f }),
                    Justification::centred, false);
    });

    // Has to stay the last step, as anything painted later would miss the filter. One picture
    // pixel is a third of a window pixel.
    pic.soften (1.0f);
    return pic.image;
}

// The panel's silhouette: the glow leaves out every pixel whose alpha is above zero.
Image drawPanelMask()
{
    // Drawn at scale 1 with the panel's corner at the origin, and without a shadow: even faint
    // shadow pixels would have an alpha above zero and count as panel.
    Picture pic (350, 364, 1.0f);
    pic.draw ([&] (Graphics& g)
    {
        g.setColour (Colours::white);
        g.fillPath (roundedRect ({ 0.0f, 0.0f, 350.0f, 364.0f }, layout::panelCorner));
    });
    return pic.image;
}

// The Mix pointer at the lowest value; the knob turns it about the picture's centre.
Image drawKnobLine()
{
    Picture pic (260, 260, 2.0f);
    // The exact middle of the 130 unit picture. The pointer must be laid out around it, or it
    // would wobble when turned.
    const Point<float> c (65.0f, 65.0f);
    const Point<float> dir (std::cos (layout::knobStartAngle), std::sin (layout::knobStartAngle));
    pic.draw ([&] (Graphics& g)
    {
        g.setColour (palette::accent);
        g.drawLine (Line<float> (c + dir * layout::knobLineInner, c + dir * layout::knobLineOuter), 3.4f);
        // drawLine has butt ends; round them off.
        g.fillEllipse (Rectangle<float> (3.4f, 3.4f).withCentre (c + dir * layout::knobLineInner));
        g.fillEllipse (Rectangle<float> (3.4f, 3.4f).withCentre (c + dir * layout::knobLineOuter));
    });
    return pic.image;
}

Image drawSliderBall()
{
    Picture pic (142, 143, 2.0f);
    // Half of 71 by 71.5 units. composePreview subtracts the same two numbers to put the ball's
    // centre on the track.
    const Point<float> c (35.5f, 35.75f);
    const float r = layout::ballRadius;
    const auto ball = circle (c, r);
    pic.dropShadow (ball, palette::shadow.withAlpha (0.38f), 3.0f, 0.0f, 2.6f);
    pic.dropShadow (ball, palette::shadow.withAlpha (0.25f), 0.8f, 0.0f, 0.8f);
    pic.draw ([&] (Graphics& g)
    {
        // The gradient leans from upper left to lower right, which gives the ball a slightly
        // slanted light.
        g.setGradientFill (ColourGradient (Colours::white, c.x - 3.0f, c.y - r,
                                           Colour (0xFFE3DBD2), c.x + 2.0f, c.y + r, false));
        g.fillPath (ball);
        g.setColour (palette::shadow.withAlpha (0.14f));
        g.strokePath (ball, PathStrokeType (0.6f));
        g.setColour (palette::accent.withAlpha (0.9f));
        g.fillRoundedRectangle (Rectangle<float> (12.0f, 1.8f).withCentre (c), 0.9f);
    });
    return pic.image;
}

// A speech bubble whose text centre is where the overlay centres its text and whose tail
// points down to the ball at the bubble's lower left corner.
Image drawTooltip (int pixelWidth, int pixelHeight)
{
    Picture pic (pixelWidth, pixelHeight, 2.0f);
    const float w = pic.width(), h = pic.height();
    // For the 189 by 113 picture the units are 94.5 by 56.5 and this gives (45.25, 18.25). The
    // text box in composePreview, 2 to 88.5 across and -8 to 44.5 down, has the same centre.
    const Point<float> textCentre (w * 0.5f - 2.0f, h * 0.5f - 10.0f);
    // The half width is measured from the left margin to the text centre, so the body stays
    // symmetrical about the text whatever the picture's width.
    const float left = 7.0f, halfWidth = textCentre.x - left, halfHeight = 11.0f;
    const auto body = Rectangle<float> (left, textCentre.y - halfHeight, halfWidth * 2.0f, halfHeight * 2.0f);

    Path shape = roundedRect (body, 7.0f);
    Path tail;
    // The tail starts 1 unit above the body's bottom edge, so the two overlap and no gap shows
    // between them.
    tail.startNewSubPath (body.getX() + 7.0f, body.getBottom() - 1.0f);
    tail.lineTo (body.getX() + 17.0f, body.getBottom() - 1.0f);
    tail.lineTo (6.5f, body.getBottom() + 8.0f);
    tail.closeSubPath();
    // Joined into one path, so that body and tail share a single shadow and a single gradient.
    shape.addPath (tail.createPathWithRoundedCorners (1.5f));

    pic.dropShadow (shape, palette::shadow.withAlpha (0.34f), 2.4f, 0.0f, 1.6f);
    pic.draw ([&] (Graphics& g)
    {
        g.setGradientFill (ColourGradient (palette::bubble.brighter (0.12f), 0.0f, body.getY(),
                                           palette::bubble.darker (0.08f), 0.0f, body.getBottom(), false));
        g.fillPath (shape);
        g.setColour (Colours::white.withAlpha (0.10f));
        // Outlines the body alone and not the tail.
        g.strokePath (roundedRect (body.reduced (0.5f), 6.5f), PathStrokeType (0.6f));
    });
    return pic.image;
}

// One type size for all three names: the largest up to 12 at which "Cathedral" fits the pill.
Font styleNameFont (const Fonts& fonts, float available)
{
    auto font = fonts.make (false, 12.0f, 0.02f);
    // Goes down in steps of 0.25 and stops at 8 even if the name is still too wide. Style 1 is
    // measured whichever style is being drawn, which is what keeps the sizes equal.
    while (font.getHeight() > 8.0f && font.getStringWidthFloat (Styles::get (1).name) > available)
        font.setHeight (font.getHeight() - 0.25f);
    return font;
}

void drawStyleName (Graphics& g, const Fonts& fonts, int style, Rectangle<float> row, Colour colour)
{
    g.setColour (styleColours[style]);
    g.fillEllipse (Rectangle<float> (5.0f, 5.0f).withCentre ({ row.getX() + 12.0f, row.getCentreY() }));
    // The 21 trimmed on the right leave room for the header's chevron, which reaches 16.5 in from
    // the pill's edge. List rows have no chevron but use the same trim, so header and list get the
    // same text position and size: 97 - 41 = 56 wide.
    const auto textArea = row.withTrimmedLeft (20.0f).withTrimmedRight (21.0f);
    g.setColour (colour);
    g.setFont (styleNameFont (fonts, textArea.getWidth()));
    g.drawText (Styles::get (style).name, textArea, Justification::centredLeft, false);
}

Image drawHeader (const Fonts& fonts, int style, bool lit)
{
    Picture pic (276, 135, 2.0f);
    const auto pill = layout::headerPill;
    const auto pillPath = roundedRect (pill, pill.getHeight() * 0.5f);

    // The lit variant, used for the hovered picture, has a stronger and wider shadow.
    pic.dropShadow (pillPath, palette::shadow.withAlpha (lit ? 0.30f : 0.22f), lit ? 4.5f : 3.5f, 0.0f, 2.0f);
    pic.draw ([&] (Graphics& g)
    {
        g.setGradientFill (ColourGradient (lit ? Colours::white : Colour (0xFFFBF9F6), 0.0f, pill.getY(),
                                           lit ? Colour (0xFFF8F3EE) : Colour (0xFFF0EBE5), 0.0f, pill.getBottom(), false));
        g.fillPath (pillPath);
        g.setColour (lit ? palette::accent.withAlpha (0.55f) : palette::shadow.withAlpha (0.13f));
        g.strokePath (roundedRect (pill.reduced (0.35f), pill.getHeight() * 0.5f - 0.35f), PathStrokeType (lit ? 0.9f : 0.7f));

        drawStyleName (g, fonts, style, pill, palette::ink);
        drawChevron (g, { pill.getRight() - 13.0f, pill.getCentreY() + 0.3f }, lit ? palette::accent : palette::inkSoft);
    });
    // Runs after all the painting, so shadow, pill and text become translucent by the same amount.
    pic.fade (0.94f);   // the header lies translucent over the panel
    return pic.image;
}

// The open list of the two other styles; 'lit' is 0 or 1.
Image drawList (const Fonts& fonts, int selected, int lit, int pixelHeight)
{
    // The height changes just the empty space and the room for the shadow below the list: 140
    // pixels are 70 units and 179 are 89.5, while the panel ends at 60 in both.
    Picture pic (276, pixelHeight, 2.0f);
    const auto& pill = layout::headerPill;
    const Rectangle<float> panel (pill.getX(), layout::listTop, pill.getWidth(), layout::listBottom - layout::listTop);
    const auto panelPath = roundedRect (panel, 10.0f);

    // Holds the two styles that aren't selected, in ascending order. 'selected' must be 0, 1 or 2;
    // any other value would put a third entry into an array of two.
    int others[2], n = 0;
    for (int s = 0; s < 3; ++s)
        if (s != selected)
            others[n++] = s;

    const Rectangle<float> rows[2] = {
        panel.withBottom (layout::listDivider),
        panel.withTop (layout::listDivider)
    };

    // The list hangs below the header, so its shadow falls downward only.
    pic.dropShadow (roundedRect (panel.withTrimmedTop (5.0f), 10.0f), palette::shadow.withAlpha (0.26f), 5.0f, 0.0f, 3.0f);
    pic.draw ([&] (Graphics& g)
    {
        g.setGradientFill (ColourGradient (Colour (0xFFFCFAF7), 0.0f, panel.getY(),
                                           Colour (0xFFF3EEE8), 0.0f, panel.getBottom(), false));
        g.fillPath (panelPath);
        g.setColour (palette::shadow.withAlpha (0.12f));
        g.strokePath (roundedRect (panel.reduced (0.35f), 9.65f), PathStrokeType (0.7f));

        g.setColour (palette::accent.withAlpha (0.12f));
        // 'lit' picks a row, not a style: with style 1 selected the rows hold styles 0 and 2, so
        // lit = 1 highlights style 2.
        g.fillRoundedRectangle (rows[lit].reduced (4.0f, 2.5f), 7.0f);

        g.setColour (palette::shadow.withAlpha (0.10f));
        g.fillRect (Rectangle<float> (panel.getX() + 10.0f, layout::listDivider - 0.3f, panel.getWidth() - 20.0f, 0.6f));

        for (int i = 0; i < 2; ++i)
            drawStyleName (g, fonts, others[i], rows[i], i == lit ? palette::accentDeep : palette::ink);
    });
    return pic.image;
}

//==============================================================================
bool writePng (const Image& image, const File& file)
{
    file.getParentDirectory().createDirectory();
    // FileOutputStream appends to an existing file, so without this the new picture would land
    // behind the old one's bytes.
    file.deleteFile();
    FileOutputStream out (file);
    if (! out.openedOk() || ! PNGImageFormat().writeImageToStream (image, out))
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        return false;
    }
    return true;
}

// The window at a scale of its size, with the widgets where the editor puts them.
Image composePreview (const std::map<String, Image>& art, bool open, float s)
{
    Image out (Image::ARGB, (int) (413 * s), (int) (434 * s), true);
    Graphics g (out);
    g.setImageResamplingQuality (Graphics::highResamplingQuality);
    g.drawImage (art.at ("TARNOVA_2_BG_2.png"), Rectangle<float> (0.0f, 0.0f, 413.0f * s, 434.0f * s));

    // Places a widget picture by its top left corner in window pixels, at half its pixel size.
    const auto half = [&] (const Image& img, float x, float y)
    {
        g.drawImage (img, Rectangle<float> (x * s, y * s, (float) img.getWidth() * 0.5f * s,
                                            (float) img.getHeight() * 0.5f * s));
    };

    const auto& ball = art.at ("slider_ball_with_line.png");
    // Sample positions: 45 percent up the track gives 312 - 0.45 * 95 = 269.25, and the other
    // slider stands at 24 percent.
    const float hueY = layout::trackBottom - 0.45f * (layout::trackBottom - layout::trackTop);
    const float expanseY = layout::trackBottom - 0.24f * (layout::trackBottom - layout::trackTop);
    // Cut to whole window pixels before scaling: 269.25 - 35.75 = 233.5 becomes 233.
    half (ball, (float) (int) (layout::hueX - 35.5f), (float) (int) (hueY - 35.75f));
    half (ball, (float) (int) (layout::expanseX - 35.5f), (float) (int) (expanseY - 35.75f));

    const auto& line = art.at ("knob_line_2_new.png");
    g.setOpacity (0.7f);
    // The order matters: the picture's centre moves to the origin, then it is halved, turned
    // there, carried to the knob and finally scaled with the window. 0.6 of the sweep is 158.4
    // degrees on from the lowest value.
    g.drawImageTransformed (line, AffineTransform::translation (-130.0f, -130.0f).scaled (0.5f)
                                      .rotated (0.6f * layout::knobSweep)
                                      .translated (layout::knobCentre).scaled (s));
    // The opacity would otherwise also fade the dropdown and the bubble drawn next.
    g.setOpacity (1.0f);

    {
        Graphics::ScopedSaveState save (g);
        // Clips to the dropdown's area, 145 to 245 down, so longer shadows are cut off there. The
        // scale is cast to int, so pass whole numbers, as run() does with 1 and 2.
        g.reduceClipRegion (Rectangle<int> (148, 145, 130, 100) * (int) s);
        half (art.at ("dropdown_cathedral_selected_hovered.png"), 148.0f, 152.0f);
        // At y = 179 the list's panel starts at 185, two pixels below the pill, whose bottom is at
        // 152 + 31 = 183.
        if (open)
            half (art.at ("new_dropdown_open/dropdown_open_if_cathedral_inferno_hovered.png"), 148.0f, 145.0f + 34.0f);
    }

    if (! open)
    {
        const auto& bubble = art.at ("ToolTip_Hue2.png");
        const float w = (float) bubble.getWidth() * 0.5f, h = (float) bubble.getHeight() * 0.5f;
        // The bubble picture's bottom edge lies 4 below the ball's centre. Its tail ends well
        // above that edge, which leaves the tip about 4 pixels over the top of the ball.
        const float x = layout::hueX - 2.0f, y = hueY + 4.0f - h;
        half (bubble, (float) (int) x, (float) (int) y);
        g.setColour (Colours::white);
        g.setFont (previewTooltipFont().withHeight (12.0f * s));
        g.drawText ("neutral", Rectangle<float> (x + 2.0f, y - 8.0f, w - 8.0f, h - 4.0f) * s,
                    Justification::centred, false);
    }
    return out;
}

int run (const StringArray& args)
{
    File outDir (TARNOVA_ART_DIR);
    File previewDir;
    for (int i = 0; i < args.size(); ++i)
    {
        // ++i takes the folder along with the option, so it isn't read again as the artwork
        // folder. Relative paths start from the current directory.
        if (args[i] == "--preview" && i + 1 < args.size())
            previewDir = File::getCurrentWorkingDirectory().getChildFile (args[++i]);
        else
            outDir = File::getCurrentWorkingDirectory().getChildFile (args[i]);
    }

    Fonts fonts;
    // Checked before anything is drawn or written, so missing fonts leave the existing artwork
    // untouched.
    if (! fonts.load())
    {
        std::cerr << "needs the URW Gothic fonts (Debian package fonts-urw-base35)\n";
        return 1;
    }

    // The keys are file paths relative to the artwork folder, and composePreview looks the
    // pictures up by the same names with at(), which throws on an unknown one. Rename them in both
    // places.
    std::map<String, Image> art;
    art["TARNOVA_2_BG_2.png"] = drawBackground (fonts);
    art["TARNOVA_Main_pill_mask.png"] = drawPanelMask();
    art["knob_line_2_new.png"] = drawKnobLine();
    art["slider_ball_with_line.png"] = drawSliderBall();
    // The bubbles share one drawing and differ in size; drawTooltip fits the body to the picture's
    // width.
    art["ToolTip_Immerse2.png"] = drawTooltip (153, 113);
    art["ToolTip_Hue2.png"] = drawTooltip (189, 113);
    art["ToolTip_Expanse2.png"] = drawTooltip (141, 113);
    art["ToolTip.png"] = drawTooltip (204, 136);
    for (int s = 0; s < 3; ++s)
    {
        const String name = String ("dropdown_") + styleFileNames[s] + "_selected";
        art[name + ".png"] = drawHeader (fonts, s, false);
        art[name + "_hovered.png"] = drawHeader (fonts, s, true);

        // Numbers the other styles in the order in which drawList fills its rows, so the style in
        // the file name is the one highlighted: for s = 1, style 0 gets row 0 and style 2 gets row
        // 1.
        int n = 0;
        for (int o = 0; o < 3; ++o)
            if (o != s)
                art[String ("new_dropdown_open/dropdown_open_if_") + styleFileNames[s] + "_"
                    + styleFileNames[o] + "_hovered.png"] = drawList (fonts, s, n++, s == 2 ? 140 : 179);
    }

    // Stops at the first picture that can't be written; those before it are already replaced.
    for (const auto& [name, image] : art)
        if (! writePng (image, outDir.getChildFile (name)))
            return 1;
    std::cout << "wrote " << art.size() << " pictures to " << outDir.getFullPathName() << "\n";

    // An empty File means that --preview was not given.
    if (previewDir != File())
    {
        if (! writePng (composePreview (art, false, 2.0f), previewDir.getChildFile ("preview_closed.png"))
            || ! writePng (composePreview (art, true, 2.0f), previewDir.getChildFile ("preview_open.png"))
            || ! writePng (composePreview (art, false, 1.0f), previewDir.getChildFile ("preview_actual_size.png")))
            return 1;
        std::cout << "wrote previews to " << previewDir.getFullPathName() << "\n";
    }
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;   // fonts and image formats want JUCE's statics
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);
    // The result becomes the exit code, 1 for missing fonts or a failed write, so a calling script
    // can notice.
    return run (args);
}
