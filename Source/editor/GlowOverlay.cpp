/*
 * Draws a light over the window made of two glows: one from the centre, whose level follows a
 * pulse or a breathing rhythm, and one around the pointer. Both are cut by a mask made from a
 * silhouette, with a soft edge. The setters only store state and flags; the timer moves the
 * angles, eases the levels towards their targets and asks for repaints. Resizing renders the
 * centre glow once at full strength, and paint builds the mask when it is stale, then combines the
 * cached images with a small patch rendered around the pointer.
 */
#include "GlowOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
    constexpr float pi = 3.1415927f;
    constexpr float twoPi = 6.2831855f;
    // Levels up to this count as dark and smaller changes as none. It is below one step of an
    // 8-bit channel, about 0.0039.
    constexpr float quiet = 0.001f;
    // In fractions of the window's size, so 8 pixels across a width of 800.
    constexpr float mouseDeadBand = 0.01f;

    // withAlpha asserts outside 0..1 in debug builds; clamping first gives the same byte.
    juce::Colour alpha (juce::Colour c, float a)
    {
        return c.withAlpha (juce::jlimit (0.0f, 1.0f, a));
    }

    float clampUnit (float v)
    {
        return v < 0.0f ? 0.0f : juce::jmin (v, 1.0f);
    }
}

GlowOverlay::GlowOverlay (const GlowSettings& s)
    : settings (s)
{
    // Clicks go through to what lies beneath, so the pointer's position has to be handed in
    // through setMousePosition.
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
    startTimerHz (settings.timerHz);
}

GlowOverlay::~GlowOverlay()
{
    stopTimer();
}

// Only marks the mask as stale. paint rebuilds it, so several images set in a row cost one build.
void GlowOverlay::setSourceImage (const juce::Image& silhouette)
{
    sourceImage = silhouette;
    maskValid = false;
    dirty = true;
}

// A pulse that is already running starts again from 0. The visible level does not jump, because
// timerCallback eases it towards the new target.
void GlowOverlay::triggerPulse()
{
    pulseActive = true;
    pulseAngle = 0.0f;
}

// The breathing angle is kept while this is off, so breathing resumes where it stopped.
void GlowOverlay::setBreathing (bool shouldBreathe)
{
    breathing = shouldBreathe;
}

void GlowOverlay::setMousePosition (float x, float y)
{
    // Clamped before the comparison, so movement beyond the edge counts as none: 1.2 and 1.5 both
    // become 1.
    const auto cx = clampUnit (x);
    const auto cy = clampUnit (y);

    // Measured from the last accepted position, so a slow drift is followed once it adds up.
    if (std::abs (cx - lastMouseX) > mouseDeadBand || std::abs (cy - lastMouseY) > mouseDeadBand)
    {
        // Both axes are taken over even when only one left the dead band, so the stored position
        // is one the pointer really had.
        mouseX = lastMouseX = cx;
        mouseY = lastMouseY = cy;
        dirty = true;
    }
}

void GlowOverlay::timerCallback()
{
    if (pulseActive)
    {
        // Half a sine turn, from 0 to pi, makes one swell from dark to full and back. With a
        // pulseSpeed of 0.1 it ends on the 32nd tick.
        pulseAngle += settings.pulseSpeed;
        if (pulseAngle >= pi)
        {
            pulseActive = false;
            pulseAngle = 0.0f;
        }
    }

    if (breathing)
    {
        breathAngle += settings.breathSpeed;
        // Subtracting a turn instead of setting 0 keeps the overshoot, so the rhythm stays even.
        if (breathAngle >= twoPi)
            breathAngle -= twoPi;
    }

    // A pulse takes precedence over breathing, and with neither the glow fades to 0. Breathing
    // maps the sine from -1..1 to breathMinimum..pulseAmplitude: with 0.2 and 0.8, a sine of 0
    // gives 0.5 * 0.6 + 0.2 = 0.5.
    float target = 0.0f;
    if (pulseActive)
        target = std::sin (pulseAngle) * settings.pulseAmplitude;
    else if (breathing)
        target = (std::sin (breathAngle) + 1.0f) * 0.5f * (settings.pulseAmplitude - settings.breathMinimum)
                   + settings.breathMinimum;

    // Each tick covers a fraction of the remaining distance: at 0.1, a level going from 0 to 1
    // passes 0.1 and then 0.19. The pointer's level uses riseSmoothing both ways, the centre's has
    // its own factor for falling.
    const auto newBase = baseGlowLevel + (settings.baseLevel - baseGlowLevel) * settings.riseSmoothing;
    const auto factor = glowLevel > target ? settings.fallSmoothing : settings.riseSmoothing;
    const auto newLevel = glowLevel + (target - glowLevel) * factor;

    const auto oldLevel = glowLevel;
    const auto oldBase = baseGlowLevel;
    glowLevel = newLevel;
    baseGlowLevel = newBase;

    // Repaints go on while any light shows, and the last fading step is still painted. Once
    // everything is dark and steady, the timer runs without painting until a change or dirty.
    if (std::abs (newLevel - oldLevel) > quiet || std::abs (newBase - oldBase) > quiet
        || newBase + newLevel > quiet || dirty)
    {
        repaint();
        dirty = false;
    }
}

void GlowOverlay::resized()
{
    // The old images are kept while the component has no area, as an image needs at least one
    // pixel each way.
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    // A null image reports size 0, so the first real size always renders. The mask has the layer's
    // size and goes stale with it.
    if (centreGlow.getWidth() != getWidth() || centreGlow.getHeight() != getHeight())
    {
        renderCentreGlow();
        maskValid = false;
    }
    dirty = true;
}

void GlowOverlay::paint (juce::Graphics& g)
{
    if (glowLevel < quiet && baseGlowLevel < quiet)
        return;
    if (centreGlow.isNull())
        return;
    // Has to come before litArea is used below, as buildMask sets it.
    if (! maskValid)
        buildMask();

    auto patch = pointerArea();
    // When the pointer's light falls wholly on the dark part, an empty patch skips the extra
    // render.
    if (! litArea.intersectsRectangle (patch))
        patch = {};

    const juce::Graphics::ScopedSaveState whole (g);
    g.reduceClipRegion (litArea);

    // Around the pointer the patch carries both glows; the cut centre glow covers the rest.
    if (glowLevel > quiet)
    {
        // This state ends before the patch is drawn; otherwise the excluded region would clip the
        // patch away. Without the exclusion the centre glow would be added twice around the
        // pointer.
        const juce::Graphics::ScopedSaveState centre (g);
        if (! patch.isEmpty())
            g.excludeClipRegion (patch);
        g.setOpacity (clampUnit (glowLevel));
        g.drawImageAt (cutCentreGlow, 0, 0);
    }

    if (! patch.isEmpty())
    {
        // The patch already holds both levels, so it is drawn at full opacity.
        g.setOpacity (1.0f);
        g.drawImageAt (renderPointerPatch (patch), patch.getX(), patch.getY());
    }
}

void GlowOverlay::renderCentreGlow()
{
    centreGlow = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
    juce::Graphics lg (centreGlow);

    const auto w = (float) centreGlow.getWidth();
    const auto h = (float) centreGlow.getHeight();
    // The longer side sets the reach. At 800 by 600 the gradient's radius is 760 and a corner lies
    // 500 from the centre, at about 0.66 of it, so corners are still lit.
    const auto r = juce::jmax (w, h);
    const auto white = juce::Colours::white;
    const auto inner = settings.innerColour;
    const auto outer = settings.outerColour;

    // At full level; a paint draws it with the glow's level as opacity.
    juce::ColourGradient centre (white, w / 2.0f, h / 2.0f,
                                 alpha (outer, 0.0f), w / 2.0f + 0.95f * r, h / 2.0f, true);
    centre.addColour (0.15, alpha (white, 0.95f));
    centre.addColour (0.3,  alpha (inner, 0.85f));
    centre.addColour (0.5,  alpha (inner, 0.6f));
    centre.addColour (0.7,  alpha (outer, 0.3f));
    centre.addColour (0.85, alpha (outer, 0.1f));
    lg.setGradientFill (centre);
    lg.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w, h));
}

// Made anew for each patch because the position and the level both change. The level is already in
// the colours, and positions are in layer pixels: a mouseX of 0.25 is 200 in a width of 800.
juce::ColourGradient GlowOverlay::pointerGradient() const
{
    const auto w = (float) centreGlow.getWidth();
    const auto h = (float) centreGlow.getHeight();
    const auto r = juce::jmax (w, h);
    const auto l = baseGlowLevel;
    const auto cx = w * mouseX;
    const auto cy = h * mouseY;
    const auto white = juce::Colours::white;
    const auto inner = settings.innerColour;
    const auto outer = settings.outerColour;

    juce::ColourGradient pointer (alpha (white, l), cx, cy,
                                  alpha (outer, 0.0f), cx + r * settings.mouseGlowRadius, cy, true);
    pointer.addColour (0.2,  alpha (white, l * 0.9f));
    pointer.addColour (0.4,  alpha (inner, l * 0.6f));
    pointer.addColour (0.65, alpha (outer, l * 0.25f));
    pointer.addColour (0.85, alpha (outer, l * 0.05f));
    return pointer;
}

// The layer pixels the mouse glow lights, a pixel to spare on each side; empty while it is dark.
juce::Rectangle<int> GlowOverlay::pointerArea() const
{
    if (baseGlowLevel <= quiet)
        return {};

    const auto w = (float) centreGlow.getWidth();
    const auto h = (float) centreGlow.getHeight();
    // Has to match the centre and radius in pointerGradient, or the patch would cut off the glow's
    // rim.
    const auto radius = juce::jmax (w, h) * settings.mouseGlowRadius;
    const auto cx = w * mouseX;
    const auto cy = h * mouseY;
    const auto area = juce::Rectangle<float>::leftTopRightBottom (cx - radius, cy - radius, cx + radius, cy + radius)
                          .getSmallestIntegerContainer()
                          .expanded (1);
    // Near an edge only the part inside the layer remains: with mouseX 0 and a radius of 200, x
    // runs from 0 to 201.
    return area.getIntersection (centreGlow.getBounds());
}

// Both glows over the given layer area, cut by the mask there: the layer as a whole-window
// render would hold it. Returned as a view of the scratch image, at its top-left corner.
juce::Image GlowOverlay::renderPointerPatch (juce::Rectangle<int> area)
{
    // The scratch image only grows, so a moving pointer seldom costs an allocation: 300 by 200
    // asked for 200 by 250 becomes 300 by 250. Its pixels start undefined and are cleared below.
    if (patchImage.getWidth() < area.getWidth() || patchImage.getHeight() < area.getHeight())
        patchImage = juce::Image (juce::Image::ARGB, juce::jmax (area.getWidth(), patchImage.getWidth()),
                                  juce::jmax (area.getHeight(), patchImage.getHeight()), false);

    // A view that shares the scratch image's pixels, so the returned image holds good only until
    // the next call.
    auto patch = patchImage.getClippedImage (area.withZeroOrigin());
    {
        const juce::Image::BitmapData px (patch, juce::Image::BitmapData::writeOnly);
        // Removes the previous patch. It goes line by line because the view's lines lie a whole
        // scratch-image line apart.
        for (int y = 0; y < px.height; ++y)
            std::memset (px.getLinePointer (y), 0, (size_t) (px.width * px.pixelStride));
    }

    {
        juce::Graphics pg (patch);
        // Shifts the origin so that drawing can use layer coordinates; the area's top-left pixel
        // lands at 0, 0.
        pg.setOrigin (-area.getPosition());
        pg.reduceClipRegion (litArea);

        if (glowLevel > quiet)
        {
            pg.setOpacity (clampUnit (glowLevel));
            // The uncut glow, since the mask is applied to both glows together below. Taking the
            // cut one would apply it twice and turn a half-lit edge into a quarter.
            pg.drawImageAt (centreGlow, 0, 0);
            pg.setOpacity (1.0f);
        }

        pg.setGradientFill (pointerGradient());
        pg.fillRect (centreGlow.getBounds().toFloat());
    }

    if (maskImage.isValid())
    {
        auto cut = litArea;
        cut.clipTo (area);
        // The rectangles do not overlap, so no pixel is scaled twice. Each is in layer
        // coordinates, which suit the mask directly but must be shifted for the patch.
        for (const auto& r : cut)
        {
            auto part = patch.getClippedImage (r - area.getPosition());
            applyMaskToLayer (part, maskImage.getClippedImage (r));
        }
    }
    return patch;
}

namespace
{
    // The largest rectangle of pixels the mask keeps dark, found row by row as the largest
    // rectangle under the histogram of dark runs ending on that row.
    juce::Rectangle<int> largestDarkRectangle (const juce::Image& mask)
    {
        const juce::Image::BitmapData px (mask, juce::Image::BitmapData::readOnly);
        std::vector<int> heights ((size_t) px.width + 1, 0);   // the extra column closes every row
        std::vector<int> open;
        juce::Rectangle<int> best;

        for (int y = 0; y < px.height; ++y)
        {
            // Each entry counts the dark pixels in a row going up from this line; a lit pixel sets
            // it back to 0.
            for (int x = 0; x < px.width; ++x)
                heights[(size_t) x] = *px.getPixelPointer (x, y) == 0 ? heights[(size_t) x] + 1 : 0;

            open.clear();
            for (int x = 0; x <= px.width; ++x)
            {
                // The open columns rise in height from left to right, and a column that is no
                // higher closes them. For heights 2, 3, 0 the last column closes 3 with width 1,
                // area 3, then 2 with width 2, area 4, which wins.
                while (! open.empty() && heights[(size_t) open.back()] >= heights[(size_t) x])
                {
                    const int height = heights[(size_t) open.back()];
                    open.pop_back();
                    // The rectangle reaches left to just after the nearest lower column, which is
                    // the one still open.
                    const int left = open.empty() ? 0 : open.back() + 1;
                    // The product is taken in 64 bits so that it cannot overflow. A mask without
                    // dark pixels leaves best empty, and subtracting that from litArea changes
                    // nothing.
                    if ((juce::int64) height * (x - left) > (juce::int64) best.getWidth() * best.getHeight())
                        best = { left, y - height + 1, x - left, height };
                }
                open.push_back (x);
            }
        }
        return best;
    }
}

void GlowOverlay::buildMask()
{
    if (centreGlow.isNull())
        return;

    if (sourceImage.isNull())
    {
        // Nothing to cut: the light covers the whole window.
        maskImage = {};
        // Shares the pixels instead of copying them, which works because no mask is applied in
        // this case.
        cutCentreGlow = centreGlow;
        litArea = centreGlow.getBounds();
    }
    else
    {
        // The casts drop the fraction, so offsets of 2.9 and -2.9 become 2 and -2.
        maskImage = buildFeatheredMask (sourceImage, centreGlow.getWidth(), centreGlow.getHeight(),
                                        { (int) settings.maskOffsetX, (int) settings.maskOffsetY },
                                        settings.featherRadius);
        // A real copy, because the mask is applied in place and renderPointerPatch still needs the
        // uncut glow.
        cutCentreGlow = centreGlow.createCopy();
        applyMaskToLayer (cutCentreGlow, maskImage);
        // A few rectangles around the panel rather than every lit pixel: clipping to a long
        // list costs more than drawing the dark corners it would leave out.
        litArea = centreGlow.getBounds();
        litArea.subtract (largestDarkRectangle (maskImage));
    }
    maskValid = true;
}

// In the mask 255 lets all light through, 0 none, and values between form the soft edge. The
// silhouette is placed pixel for pixel at the offset and not scaled; parts outside the mask are
// ignored. An empty one leaves everything lit.
juce::Image GlowOverlay::buildFeatheredMask (const juce::Image& silhouette, int width, int height,
                                             juce::Point<int> offset, int featherRadius)
{
    juce::Image mask (juce::Image::SingleChannel, width, height, false);
    juce::Image::BitmapData out (mask, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        std::fill (out.getLinePointer (y), out.getLinePointer (y) + width, (juce::uint8) 255);

    const int sw = silhouette.getWidth();
    const int sh = silhouette.getHeight();
    if (sw <= 0 || sh <= 0)
        return mask;

    // Only the alpha matters; read it once.
    std::vector<bool> covered ((size_t) (sw * sh));
    {
        const juce::Image::BitmapData in (silhouette, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x)
                covered[(size_t) (y * sw + x)] = in.getPixelColour (x, y).getAlpha() > 0;
    }

    const auto inSource = [&] (int x, int y) { return x >= 0 && y >= 0 && x < sw && y < sh; };
    const auto inMask   = [&] (int x, int y) { return x >= 0 && y >= 0 && x < width && y < height; };
    const auto maskAt   = [&] (int x, int y) -> juce::uint8& { return out.getLinePointer (y)[x * out.pixelStride]; };

    // Has to be finished before the feathering, which skips pixels that are 0 and would otherwise
    // soften the silhouette itself.
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x)
            if (covered[(size_t) (y * sw + x)] && inMask (x + offset.x, y + offset.y))
                maskAt (x + offset.x, y + offset.y) = 0;

    // A negative radius counts as 0 and leaves a hard edge.
    const int f = juce::jmax (0, featherRadius);
    if (f == 0)
        return mask;

    // Distances of the search window, computed once.
    const int side = 2 * f + 1;
    // Stored row by row: with f = 2 a row has 5 entries, and dx = -2, dy = 0 sits at index 10 with
    // distance 2.
    std::vector<float> distance ((size_t) (side * side));
    for (int dy = -f; dy <= f; ++dy)
        for (int dx = -f; dx <= f; ++dx)
            distance[(size_t) ((dy + f) * side + dx + f)] = std::sqrt ((float) (dx * dx + dy * dy));

    // Runs over the silhouette widened by f on each side, as pixels further out cannot be within
    // reach. sx and sy are silhouette positions, mx and my the same pixel in the mask.
    for (int sy = -f; sy < sh + f; ++sy)
    {
        for (int sx = -f; sx < sw + f; ++sx)
        {
            const int mx = sx + offset.x;
            const int my = sy + offset.y;
            if (! inMask (mx, my) || maskAt (mx, my) == 0)
                continue;

            // Starts beyond the radius, which stands for nothing found. Distances are measured to
            // the silhouette and not to the mask, so values already written do not affect later
            // pixels.
            float d = (float) (f + 1);
            for (int dy = -f; dy <= f; ++dy)
                for (int dx = -f; dx <= f; ++dx)
                    if (inSource (sx + dx, sy + dy) && covered[(size_t) ((sy + dy) * sw + sx + dx)])
                        d = juce::jmin (d, distance[(size_t) ((dy + f) * side + dx + f)]);

            // Brightness rises with distance: for f = 4, distances 1, 2 and 4 give 63, 127 and
            // 255. The corners of the square window are further than f and stay fully lit, which
            // makes the edge round.
            if (d <= (float) f)
                maskAt (mx, my) = (juce::uint8) (int) (d / (float) f * 255.0f);
        }
    }

    return mask;
}

void GlowOverlay::applyMaskToLayer (juce::Image& layer, const juce::Image& mask)
{
    if (layer.isNull() || mask.isNull())
        return;
    jassert (layer.getFormat() == juce::Image::ARGB);
    // The loop below reads each pixel as a PixelARGB, which fits only this format.
    if (layer.getFormat() != juce::Image::ARGB)
        return;

    // Only the common area is cut; layer pixels beyond the mask stay as they are.
    const int w = juce::jmin (layer.getWidth(), mask.getWidth());
    const int h = juce::jmin (layer.getHeight(), mask.getHeight());
    const juce::Image::BitmapData in (mask, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData px (layer, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < h; ++y)
    {
        const auto* m = in.getLinePointer (y);
        auto* line = px.getLinePointer (y);

        for (int x = 0; x < w; ++x, m += in.pixelStride, line += px.pixelStride)
        {
            const auto mv = (juce::uint32) *m;
            if (mv == 255)
                continue;

            auto* p = reinterpret_cast<juce::PixelARGB*> (line);
            if (mv == 0)
            {
                p->setARGB (0, 0, 0, 0);
                continue;
            }

            // Premultiplied storage: scaling every channel by the same factor keeps the colour.
            const auto scale = [mv] (juce::uint8 c) { return (juce::uint8) ((juce::uint32) c * mv / 255u); };
            // Rounding down keeps every channel at or below alpha, as premultiplied pixels
            // require: a mask value of 127 turns 200 into 99.
            p->setARGB (scale (p->getAlpha()), scale (p->getRed()), scale (p->getGreen()), scale (p->getBlue()));
        }
    }
}
