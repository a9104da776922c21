/*
 * Draws a half-size image with text over it, placed by two anchors. show() stores the content,
 * anchors and vertical limits; after it, setText() and setAnchor() update the visible bubble until
 * hide(). These calls only change fields and request a repaint, and paint() works out the position
 * from them each time.
 */
#include "SliderTooltipOverlay.h"

namespace
{
    juce::Font makeTooltipFont (const juce::String& family)
    {
       #if JUCE_MAJOR_VERSION >= 8
        return juce::Font (juce::FontOptions (family, 12.0f, juce::Font::plain)
                               .withMetricsKind (juce::TypefaceMetricsKind::legacy));
       #else
        return juce::Font (family, 12.0f, juce::Font::plain);
       #endif
    }

    // JUCE hands back a typeface even for a family it lacks (with no name, or a substitute's),
    // so the family counts as present only when the resolved typeface carries its name.
    bool resolvesToFamily (const juce::Font& font, const juce::String& family)
    {
        const auto typeface = font.getTypefacePtr();
        // A resolved name with extra words, such as a style, still passes.
        return typeface != nullptr && typeface->getName().containsIgnoreCase (family);
    }
}

juce::Font chooseTooltipFont()
{
    auto montserrat = makeTooltipFont ("Montserrat");
    if (resolvesToFamily (montserrat, "montserrat"))
        return montserrat;

    auto avenir = makeTooltipFont ("Avenir");
    if (resolvesToFamily (avenir, "avenir"))
        return avenir;

    // Returned unchecked, so the caller gets a font even when no family matched.
    return makeTooltipFont ("Arial");
}

SliderTooltipOverlay::SliderTooltipOverlay()
{
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
}

SliderTooltipOverlay::~SliderTooltipOverlay() = default;

float SliderTooltipOverlay::clampAnchorY (float y) const noexcept
{
    return y < minAnchorY ? minAnchorY : juce::jmin (maxAnchorY, y);
}

void SliderTooltipOverlay::show (const juce::Image& image, const juce::Font& font, const juce::String& text,
                                 juce::Point<float> newPressAnchor, juce::Point<float> newLiveAnchor,
                                 float newMinAnchorY, float newMaxAnchorY)
{
    bubbleImage = image;
    bubbleFont = font;
    bubbleText = text;
    pressAnchor = newPressAnchor;
    liveAnchor = newLiveAnchor;
    minAnchorY = newMinAnchorY;
    maxAnchorY = newMaxAnchorY;
    // Must follow the two limit assignments, or the anchor would be held to the previous range.
    liveAnchor.y = clampAnchorY (liveAnchor.y);
    // An invalid image leaves the bubble hidden, although its text and anchors are stored.
    showing = bubbleImage.isValid();
    repaint();
}

void SliderTooltipOverlay::hide()
{
    if (! showing)
        return;

    showing = false;
    // Infinite limits switch the clamp off, so setAnchor() then stores y unchanged.
    minAnchorY = -std::numeric_limits<float>::infinity();
    maxAnchorY = std::numeric_limits<float>::infinity();
    repaint();
}

void SliderTooltipOverlay::setText (const juce::String& text)
{
    bubbleText = text;

    if (showing)
        repaint();
}

void SliderTooltipOverlay::setAnchor (juce::Point<float> point)
{
    liveAnchor = { point.x, clampAnchorY (point.y) };

    if (showing)
        repaint();
}

void SliderTooltipOverlay::paint (juce::Graphics& g)
{
    if (! showing || ! bubbleImage.isValid())
        return;

    const auto iw = bubbleImage.getWidth();
    const auto ih = bubbleImage.getHeight();
    // A 120 x 60 image covers 60 x 30 units.
    const auto w = (float) iw * 0.5f;
    const auto h = (float) ih * 0.5f;

    // Left edge just left of the ball's column, bottom edge just below the ball, kept inside.
    auto x = pressAnchor.x - 2.0f;
    x = x < 0.0f ? 0.0f : juce::jmin ((float) getWidth() - w, x);

    // With a live y of 100 and h of 30, the top is 74 and the bottom 104.
    auto y = liveAnchor.y + 4.0f - h;
    y = y < 0.0f ? 0.0f : juce::jmin ((float) getHeight() - h, y);

    // The casts drop fractions: x 10.7 draws the image at 10, while the text rectangle keeps 10.7.
    g.drawImage (bubbleImage, (int) x, (int) y, (int) w, (int) h, 0, 0, iw, ih);

    // The bubble's body sits above its pointer, so the text goes up and a little left.
    g.setColour (juce::Colours::white);
    g.setFont (bubbleFont);
    // jmax stops a tiny image from giving a negative size: w 6 yields width 0.
    g.drawText (bubbleText,
                juce::Rectangle<float> (x + 2.0f, y - 8.0f, juce::jmax (0.0f, w - 8.0f), juce::jmax (0.0f, h - 4.0f)),
                juce::Justification::centred, false);
}
