/*
 * Lays out, draws and hit-tests the banner. resized() computes the link and close rectangles,
 * which paint() and both mouse handlers share, so what is drawn and what reacts stay in step. The
 * text areas and the underline are worked out afresh from the current size on each call. Mouse
 * moves change the two hover flags and repaint; a press goes out through a callback.
 */
#include "AnnouncementBanner.h"

namespace
{
    const juce::Colour fillColour (0xFFF0EBE5);
    const juce::Colour textColour (0xFF696865);
    const juce::Colour linkHoverColour (0xFF3C3C3C);

    // Both columns are cut from the right edge, the close column first.
    constexpr int closeColumnWidth = 40;
    constexpr int linkColumnWidth = 150;
}

AnnouncementBanner::AnnouncementBanner()
{
    // The panel's rounded corners leave the corner pixels unpainted, so the banner is not opaque.
    setOpaque (false);
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

AnnouncementBanner::~AnnouncementBanner() = default;

juce::Font AnnouncementBanner::makeFont (float height, int styleFlags)
{
   #if JUCE_MAJOR_VERSION >= 8
    // The legacy metrics keep text sized and placed under JUCE 8 as the older constructor does it.
    return juce::Font (juce::FontOptions (height, styleFlags).withMetricsKind (juce::TypefaceMetricsKind::legacy));
   #else
    return juce::Font (height, styleFlags);
   #endif
}

void AnnouncementBanner::setAnnouncement (const Announcement& a)
{
    // The rectangles do not depend on the texts, so a repaint is enough and no new layout is
    // needed.
    announcement = a;
    repaint();
}

void AnnouncementBanner::resized()
{
    auto area = getLocalBounds();
    // At 600 by 60 the close column spans x 560 to 600 and the square sits at (565, 15). The link
    // column spans 410 to 560 and loses 10 on each side, giving 420 to 550 at full height.
    dismissRect = area.removeFromRight (closeColumnWidth).withSizeKeepingCentre (30, 30);
    linkRect = area.removeFromRight (linkColumnWidth).reduced (10, 0);
}

juce::Rectangle<int> AnnouncementBanner::getTitleArea() const noexcept
{
    const auto w = getWidth();
    // For a width of 600: 600 - 40 - 30 - 120 = 410.
    const auto textWidth = juce::jmax (0, (w - juce::jmin (w, closeColumnWidth)) - 30) - 120;
    const auto top = juce::jmin (getHeight(), 30);
    return { 15, 2, textWidth, juce::jmax (0, top - 4) };
}

juce::Rectangle<int> AnnouncementBanner::getMessageArea() const noexcept
{
    const auto title = getTitleArea();
    const auto top = juce::jmin (getHeight(), 30);
    // The message takes a second row of up to 30 pixels. At height 60 it is 26 high; at height 40
    // just 10 remain, which leaves 6; at 30 or less it is 0.
    return { 15, top + 2, title.getWidth(), juce::jmax (0, juce::jmin (getHeight() - top, 30) - 4) };
}

juce::Line<float> AnnouncementBanner::getUnderline() const
{
    // Must be the font paint() uses for the link label, or the line would not match the text's
    // width.
    const auto font = makeFont (13.0f, juce::Font::bold);
    const auto w = (int) std::ceil (font.getStringWidthFloat (announcement.linkText));
    const auto cx = linkRect.getX() + linkRect.getWidth() / 2;
    const auto y = linkRect.getY() + linkRect.getHeight() / 2 + 8;
    return { (float) cx - (float) w * 0.5f, (float) y, (float) cx + (float) w * 0.5f, (float) y };
}

void AnnouncementBanner::paint (juce::Graphics& g)
{
    g.setColour (fillColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);

    g.setColour (textColour.withAlpha (0.3f));
    // Moving the outline in by half a pixel keeps its one-pixel stroke inside the bounds.
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 4.0f, 1.0f);

    g.setColour (textColour);
    g.setFont (makeFont (14.0f, juce::Font::bold));
    g.drawFittedText (announcement.title, getTitleArea(), juce::Justification::centredLeft, 2);

    g.setFont (makeFont (12.0f, juce::Font::plain));
    g.drawFittedText (announcement.message, getMessageArea(), juce::Justification::centredLeft, 2);

    g.setFont (makeFont (13.0f, juce::Font::bold));
    g.setColour (linkHovered ? linkHoverColour : textColour);
    g.drawText (announcement.linkText, linkRect.toFloat(), juce::Justification::centred, true);
    g.drawLine (getUnderline(), 1.0f);

    g.setFont (makeFont (18.0f, juce::Font::bold));
    g.setColour (dismissHovered ? juce::Colours::red : textColour.withAlpha (0.7f));
    g.drawText ("X", dismissRect.toFloat(), juce::Justification::centred, true);
}

void AnnouncementBanner::mouseMove (const juce::MouseEvent& e)
{
    const auto overDismiss = dismissRect.contains (e.x, e.y);
    const auto overLink = linkRect.contains (e.x, e.y);

    // Repaints when a hover state changes, not on each movement of the mouse.
    if (overDismiss != dismissHovered || overLink != linkHovered)
    {
        dismissHovered = overDismiss;
        linkHovered = overLink;
        repaint();
    }

    setMouseCursor (dismissHovered || linkHovered ? juce::MouseCursor::PointingHandCursor
                                                  : juce::MouseCursor::NormalCursor);
}

void AnnouncementBanner::mouseDown (const juce::MouseEvent& e)
{
    // Acts on the press, not the release. A press on the X ends here even if no callback is set.
    if (dismissRect.contains (e.x, e.y))
    {
        if (onDismiss)
            onDismiss (announcement.id);

        return;
    }

    if (linkRect.contains (e.x, e.y) && onLinkClicked)
        onLinkClicked (announcement.linkUrl);
}
