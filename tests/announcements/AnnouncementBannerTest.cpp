/*
 * Checks the banner's layout, mouse handling and painting without opening a window. Fixture tests
 * start from a 393 by 50 banner whose two callbacks append tagged strings to one list, so both the
 * value passed and the order of calls can be compared.
 */
#include "announcements/AnnouncementBanner.h"
#include "editor/SyntheticMouse.h"

#include <gtest/gtest.h>

namespace
{
    juce::MouseEvent eventAt (juce::Component& c, int x, int y)
    {
        const juce::Point<float> at ((float) x, (float) y);
        return synthetic_mouse::event (c, at, synthetic_mouse::none, at);
    }

    struct BannerFixture : ::testing::Test
    {
        AnnouncementBanner banner;
        juce::StringArray calls;

        void SetUp() override
        {
            banner.setAnnouncement ({ "id-7", "news", "Title", "Message", "Read more", "https://example.com/n" });
            banner.onLinkClicked = [this] (const juce::String& s) { calls.add ("link:" + s); };
            banner.onDismiss = [this] (const juce::String& s) { calls.add ("dismiss:" + s); };
            banner.setSize (393, 50);
        }
    };
}

TEST_F (BannerFixture, LayoutAtTheWindowSize)
{
    // Measured from the right edge, the X starts at 393 - 35 = 358 and the link at 393 - 180 =
    // 213. The underline is centred on the link: 213 + 130 / 2 = 278.
    EXPECT_EQ (banner.getDismissArea(), juce::Rectangle<int> (358, 10, 30, 30));
    EXPECT_EQ (banner.getLinkArea(), juce::Rectangle<int> (213, 0, 130, 50));
    EXPECT_EQ (banner.getTitleArea(), juce::Rectangle<int> (15, 2, 203, 26));
    EXPECT_EQ (banner.getMessageArea(), juce::Rectangle<int> (15, 32, 203, 16));
    const auto underline = banner.getUnderline();
    EXPECT_FLOAT_EQ ((underline.getStartX() + underline.getEndX()) * 0.5f, 278.0f);
    EXPECT_FLOAT_EQ (underline.getStartY(), 33.0f);
}

struct SizeCase { int w, h; juce::Rectangle<int> dismiss, link; int textWidth, messageHeight; };

TEST (AnnouncementBannerLayout, SmallSizes)
{
    // The X's top matches (h - 30) / 2 cut towards zero: 29 gives 0, 35 gives 2, 20 gives -5. The
    // message gets h - 34 pixels, from 0 up to 16. The link's left edge stops at 10; at width 60
    // the link has no width left and the text width goes negative.
    const SizeCase cases[] {
        { 190, 50, { 155, 10, 30, 30 }, { 10, 0, 130, 50 }, 0, 16 },
        { 191, 50, { 156, 10, 30, 30 }, { 11, 0, 130, 50 }, 1, 16 },
        { 60, 50, { 25, 10, 30, 30 }, { 10, 0, 0, 50 }, -120, 16 },
        { 393, 29, { 358, 0, 30, 30 }, { 213, 0, 130, 29 }, 203, 0 },
        { 393, 20, { 358, -5, 30, 30 }, { 213, 0, 130, 20 }, 203, 0 },
        { 393, 34, { 358, 2, 30, 30 }, { 213, 0, 130, 34 }, 203, 0 },
        { 393, 35, { 358, 2, 30, 30 }, { 213, 0, 130, 35 }, 203, 1 },
    };

    for (const auto& c : cases)
    {
        AnnouncementBanner b;
        b.setSize (c.w, c.h);
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        EXPECT_EQ (b.getDismissArea(), c.dismiss);
        EXPECT_EQ (b.getLinkArea(), c.link);
        EXPECT_EQ (b.getTitleArea().getWidth(), c.textWidth);
        EXPECT_EQ (b.getMessageArea().getHeight(), c.messageHeight);
    }
}

TEST_F (BannerFixture, PressesReportTheRightField)
{
    banner.mouseDown (eventAt (banner, 370, 25));   // the X
    banner.mouseDown (eventAt (banner, 250, 25));   // the link
    banner.mouseDown (eventAt (banner, 50, 25));    // the text: nothing
    EXPECT_EQ (calls, juce::StringArray ({ "dismiss:id-7", "link:https://example.com/n" }));
}

TEST_F (BannerFixture, PressOnTheXWithoutDismissHandlerDoesNotTryTheLink)
{
    banner.onDismiss = nullptr;
    banner.mouseDown (eventAt (banner, 370, 25));
    // The link handler is still connected, so a call to it would show up here.
    EXPECT_TRUE (calls.isEmpty());
}

TEST_F (BannerFixture, HoverFollowsMovesAndStaysAfterLeaving)
{
    banner.mouseMove (eventAt (banner, 250, 25));
    EXPECT_TRUE (banner.isLinkHovered());
    EXPECT_FALSE (banner.isDismissHovered());
    banner.mouseMove (eventAt (banner, 370, 25));
    EXPECT_TRUE (banner.isDismissHovered());
    EXPECT_FALSE (banner.isLinkHovered());
    // The exit point lies outside the banner, yet the flag from the last move must hold; clearing
    // it in mouseExit would fail this test.
    banner.mouseExit (eventAt (banner, 500, 500));
    EXPECT_TRUE (banner.isDismissHovered());
}

TEST_F (BannerFixture, CornersStayUnpaintedSoTheBannerIsNotOpaque)
{
    EXPECT_FALSE (banner.isOpaque());

    // The image starts cleared, so zero alpha at a corner means nothing was drawn there.
    juce::Image image (juce::Image::ARGB, 393, 50, true);
    {
        // The Graphics object must end before pixels are read, as a native image may still have
        // drawing pending.
        juce::Graphics g (image);
        banner.paintEntireComponent (g, true);
    }
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (392, 49).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (100, 45).getARGB(), 0xFFF0EBE5u);
}
