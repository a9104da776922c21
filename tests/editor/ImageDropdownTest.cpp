#include "editor/ImageDropdown.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    // Takes x and y in the component's own coordinates. Handing the event straight to a handler
    // bypasses the hitTest filter JUCE applies first, so a test can also press where a real click
    // would not arrive.
    juce::MouseEvent eventAt (juce::Component& c, int x, int y)
    {
        const juce::Point<float> p ((float) x, (float) y);
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys(),
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, now, p, now, 1, false);
    }

    // Picture i is a solid colour whose red channel names it, at the artwork's pixel sizes.
    juce::Colour pictureColour (int i) { return juce::Colour ((juce::uint8) (10 + i * 20), 40, 90); }

    // Pictures 0 to 5 are the headers, plain then lit for each style; 6 to 11 are the lists, first
    // entry lit then second. Style 1 thus uses 2 and 3 for its header, 8 and 9 for its list. An
    // index in missing keeps a null image, like a picture that failed to load.
    ImageDropdown::Pictures pictures (std::vector<int> missing = {})
    {
        ImageDropdown::Pictures p;
        for (int i = 0; i < 12; ++i)
        {
            if (std::find (missing.begin(), missing.end(), i) != missing.end())
                continue;
            // Drawn at half size these give 67.5, 89.5 and 70, and the list layouts below follow
            // from the last two.
            const int h = i < 6 ? 135 : (i < 10 ? 179 : 140);
            p[(size_t) i] = juce::Image (juce::Image::ARGB, 276, h, false);
            p[(size_t) i].clear (p[(size_t) i].getBounds(), pictureColour (i));
        }
        return p;
    }

    // Which picture covers (x, y), -1 for none.
    int pictureAt (ImageDropdown& d, int x, int y)
    {
        // Larger than the closed header and the longest list, so the row just past either can be
        // probed. It starts transparent, which is how an unpainted spot is recognised.
        juce::Image target (juce::Image::ARGB, 140, 130, true);
        {
            juce::Graphics g (target);
            d.paint (g);
        }
        const auto c = target.getPixelAt (x, y);
        if (c.getAlpha() == 0)
            return -1;
        // Reverses pictureColour: a red of 150 gives (150 - 10) / 20 = 7. The pictures are opaque,
        // so the red comes back unchanged.
        return (c.getRed() - 10) / 20;
    }

    struct Dropdown : ::testing::Test
    {
        Dropdown()
        {
            dropdown.setBounds (148, 145, 130, 100);
            dropdown.onSelect = [this] (int i)
            {
                // Read inside the callback, because afterwards the list is closed in either case
                // and the order could no longer be told.
                reports.push_back (i);
                selectedDuringReport = dropdown.getSelectedIndex();
                openDuringReport = dropdown.isListOpen();
            };
        }

        void press (int y, int x = 60) { dropdown.mouseDown (eventAt (dropdown, x, y)); }
        void move (int y, int x = 60)  { dropdown.mouseMove (eventAt (dropdown, x, y)); }
        // Changing the style closes a list left open by an earlier round, so the press opens it
        // rather than picking. A failed ASSERT here leaves only this helper, not the calling test.
        void openWith (int style) { dropdown.setSelectedIndex (style); press (20); ASSERT_TRUE (dropdown.isListOpen()); }

        ImageDropdown dropdown { pictures() };
        std::vector<int> reports;
        int selectedDuringReport = -1;
        bool openDuringReport = false;
    };

    // Per selected style: where the second entry starts and where the list ends (exclusive).
    struct Layout { int style, secondFrom, listEnd, first, second; };
    // The list starts at 34.5, so whole rows count from 35. Its end is 34.5 + 89.5 = 124, or 34.5
    // + 70 = 104.5, which makes row 104 the last one inside. The entries are the two styles not
    // selected, in ascending order.
    const Layout layouts[] = {
        { 0, 65, 124, 1, 2 },   // 34.5 + 89.5 / 2 - 15 = 64.25
        { 1, 65, 124, 0, 2 },
        { 2, 55, 105, 0, 1 },   // 34.5 + 70 / 2 - 15 = 54.5, below the drawn line at 66
    };
}

// The closed area spans x 20 to 116 and y 16 to 42, both ends included; the misses lie just
// outside each side.
TEST_F (Dropdown, ClosedHitArea)
{
    struct Point { int x, y; bool hits; };
    const Point points[] = {
        { 20, 16, true }, { 116, 42, true }, { 60, 30, true },
        { 19, 20, false }, { 117, 20, false }, { 50, 15, false }, { 50, 43, false }, { 60, 80, false },
    };
    for (const auto& p : points)
        EXPECT_EQ (dropdown.hitTest (p.x, p.y), p.hits) << p.x << ", " << p.y;

    // The helper takes y first: this is x 20, y 16, the area's top left corner.
    press (16, 20);
    EXPECT_TRUE (dropdown.isListOpen());
    EXPECT_TRUE (reports.empty());
    EXPECT_EQ (dropdown.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

// Only rows 16 to 33 light the header, although the area that opens the list runs on to 42.
TEST_F (Dropdown, ClosedHeaderLitOverItsUpperPart)
{
    for (int y = 16; y < 43; ++y)
    {
        move (y);
        EXPECT_EQ (dropdown.isHeaderHovered(), y < 34) << y;
    }

    dropdown.mouseEnter (eventAt (dropdown, 60, 20));
    EXPECT_TRUE (dropdown.isHeaderHovered());
    EXPECT_EQ (pictureAt (dropdown, 10, 20), 1);
    dropdown.mouseExit (eventAt (dropdown, 60, 200));
    EXPECT_FALSE (dropdown.isHeaderHovered());
    EXPECT_EQ (pictureAt (dropdown, 10, 20), 0);

    // A press on the unlit part still opens.
    press (40);
    EXPECT_TRUE (dropdown.isListOpen());
}

// Once open, the area takes the full width and runs from y 7 to the end of the selected style's
// list.
TEST_F (Dropdown, OpenHitAreaFollowsTheList)
{
    for (const auto& l : layouts)
    {
        openWith (l.style);
        EXPECT_FALSE (dropdown.hitTest (60, 6)) << l.style;
        EXPECT_TRUE (dropdown.hitTest (60, 7)) << l.style;
        EXPECT_TRUE (dropdown.hitTest (0, 50)) << l.style;
        EXPECT_TRUE (dropdown.hitTest (129, 50)) << l.style;
        EXPECT_TRUE (dropdown.hitTest (60, l.listEnd - 1)) << l.style;
        EXPECT_FALSE (dropdown.hitTest (60, l.listEnd)) << l.style;
    }
}

TEST_F (Dropdown, EntryBoundariesForEachSelectedStyle)
{
    for (const auto& l : layouts)
    {
        openWith (l.style);
        for (int y = 30; y < l.listEnd + 3; ++y)
        {
            move (y);
            // For style 0: 34 is still the header, 35 to 64 the first entry, 65 to 123 the second,
            // and 124 is past the list.
            const int expected = y < 35 ? -1 : (y < l.secondFrom ? 0 : (y < l.listEnd ? 1 : -1));
            EXPECT_EQ (dropdown.getHoveredOption(), expected) << "style " << l.style << ", y " << y;
        }
    }
}

TEST_F (Dropdown, PickSelectsClosesAndReports)
{
    for (const auto& l : layouts)
    {
        // The first and last row of each entry, where a boundary off by one would pick the other
        // style.
        for (const auto y : { 35, l.secondFrom - 1, l.secondFrom, l.listEnd - 1 })
        {
            openWith (l.style);
            reports.clear();
            press (y);

            const int chosen = y < l.secondFrom ? l.first : l.second;
            ASSERT_EQ (reports.size(), 1u) << "style " << l.style << ", y " << y;
            EXPECT_EQ (reports[0], chosen);
            EXPECT_EQ (selectedDuringReport, chosen) << "the owner sees the new style";
            EXPECT_EQ (dropdown.getSelectedIndex(), chosen);
            EXPECT_FALSE (dropdown.isListOpen());
            EXPECT_EQ (dropdown.getHoveredOption(), -1);
        }
    }
}

TEST_F (Dropdown, HeaderAboveTheListReportsTheCurrentStyleAgain)
{
    for (const auto& l : layouts)
    {
        // Row 34 still counts as header, since the list's band begins at 34.5, even though the
        // list picture is already drawn there.
        for (const auto y : { 7, 20, 34 })
        {
            openWith (l.style);
            reports.clear();
            press (y);
            ASSERT_EQ (reports.size(), 1u) << "style " << l.style << ", y " << y;
            EXPECT_EQ (reports[0], l.style);
            EXPECT_TRUE (openDuringReport) << "reported before the list closes";
            EXPECT_EQ (dropdown.getSelectedIndex(), l.style);
            EXPECT_FALSE (dropdown.isListOpen());
        }
    }
}

TEST_F (Dropdown, PressOutsideBothBandsOnlyCloses)
{
    openWith (0);
    reports.clear();
    press (3);   // JUCE would not deliver it (hitTest), but the dropdown must not pick on it
    EXPECT_FALSE (dropdown.isListOpen());
    EXPECT_TRUE (reports.empty());
    EXPECT_EQ (dropdown.getSelectedIndex(), 0);
}

TEST_F (Dropdown, SetSelectedIndexNeverReports)
{
    openWith (0);
    // Lights the second entry, so that the change of style has a hover to clear.
    move (80);
    reports.clear();

    dropdown.setSelectedIndex (2);
    EXPECT_FALSE (dropdown.isListOpen());
    EXPECT_EQ (dropdown.getHoveredOption(), -1);
    EXPECT_EQ (dropdown.getSelectedIndex(), 2);

    // Out of range values are clamped to the nearest style: -4 becomes 0 and 7 becomes 2.
    dropdown.setSelectedIndex (-4);
    EXPECT_EQ (dropdown.getSelectedIndex(), 0);
    dropdown.setSelectedIndex (7);
    EXPECT_EQ (dropdown.getSelectedIndex(), 2);
    EXPECT_TRUE (reports.empty());
}

TEST_F (Dropdown, LeavingTheOpenListClearsTheLitEntryButKeepsItOpen)
{
    openWith (0);
    move (80);
    EXPECT_EQ (dropdown.getHoveredOption(), 1);
    EXPECT_EQ (pictureAt (dropdown, 10, 80), 7);

    // Without a lit entry the list falls back to picture 6, as there is no list picture with
    // neither entry lit.
    dropdown.mouseExit (eventAt (dropdown, 60, 300));
    EXPECT_TRUE (dropdown.isListOpen());
    EXPECT_EQ (dropdown.getHoveredOption(), -1);
    EXPECT_EQ (pictureAt (dropdown, 10, 80), 6) << "the first entry shows lit again";

    // Entering while open changes nothing.
    dropdown.mouseEnter (eventAt (dropdown, 60, 20));
    EXPECT_FALSE (dropdown.isHeaderHovered());
}

TEST_F (Dropdown, PaintsHeaderAndListAtHalfSize)
{
    dropdown.setBounds (0, 0, 140, 130);

    // Closed: the header covers x 0..137, y 7..73.
    EXPECT_EQ (pictureAt (dropdown, 10, 6), -1);
    EXPECT_EQ (pictureAt (dropdown, 0, 7), 0);
    EXPECT_EQ (pictureAt (dropdown, 137, 73), 0);
    EXPECT_EQ (pictureAt (dropdown, 138, 40), -1);
    EXPECT_EQ (pictureAt (dropdown, 10, 74), -1);

    // Drawn heights drop the half pixel: 89 rows from y 34 end at 122, and 70 rows end at 103. The
    // clickable band reaches one row further, to 123 and 104.
    struct Case { int style, header, firstList, secondList, listLastRow; };
    const Case cases[] = {
        { 0, 0, 6, 7, 122 },
        { 1, 2, 8, 9, 122 },
        { 2, 4, 10, 11, 103 },
    };
    for (const auto& c : cases)
    {
        dropdown.setSelectedIndex (c.style);
        EXPECT_EQ (pictureAt (dropdown, 10, 40), c.header);

        dropdown.mouseEnter (eventAt (dropdown, 60, 20));
        press (20);
        EXPECT_EQ (pictureAt (dropdown, 10, 20), c.header + 1) << "the header stays lit while open";
        EXPECT_EQ (pictureAt (dropdown, 10, 33), c.header + 1);
        EXPECT_EQ (pictureAt (dropdown, 10, 34), c.firstList) << "the list overlaps the header from y 34";
        EXPECT_EQ (pictureAt (dropdown, 10, c.listLastRow), c.firstList);
        EXPECT_EQ (pictureAt (dropdown, 10, c.listLastRow + 1), -1);

        // The last drawn row belongs to the second entry. The probe at y 50 then shows which whole
        // list picture was chosen, not just a change under the pointer.
        move (c.listLastRow);
        EXPECT_EQ (pictureAt (dropdown, 10, 50), c.secondList);
        move (40);
        EXPECT_EQ (pictureAt (dropdown, 10, 50), c.firstList);
        // The pointer leaves before the next style, whose first check expects the unlit header.
        dropdown.mouseExit (eventAt (dropdown, 60, 300));
    }
}

TEST_F (Dropdown, ClosedYMovesOnlyWhileClosed)
{
    // The fraction is dropped, 150.9 giving 150, while x and the size stay as they were.
    dropdown.setClosedY (150.9f);
    EXPECT_EQ (dropdown.getBounds(), juce::Rectangle<int> (148, 150, 130, 100));

    press (20);
    dropdown.setClosedY (100.0f);
    EXPECT_EQ (dropdown.getY(), 150);
}

// With no list picture there is no list height to derive bands from, so the whole component
// accepts the press that closes it again.
TEST (ImageDropdownFailures, MissingListPictureTakesEveryPressAndOnlyCloses)
{
    ImageDropdown dropdown { pictures ({ 6 }) };   // Canyon's list with Cathedral lit
    dropdown.setBounds (0, 0, 140, 130);
    int reportCount = 0;
    dropdown.onSelect = [&] (int) { ++reportCount; };

    dropdown.mouseDown (eventAt (dropdown, 60, 20));
    ASSERT_TRUE (dropdown.isListOpen());
    EXPECT_TRUE (dropdown.hitTest (60, 0));
    EXPECT_TRUE (dropdown.hitTest (0, 129));

    dropdown.mouseMove (eventAt (dropdown, 60, 80));
    EXPECT_EQ (dropdown.getHoveredOption(), -1);
    EXPECT_EQ (pictureAt (dropdown, 10, 80), -1) << "no list drawn";
    EXPECT_EQ (pictureAt (dropdown, 10, 20), 0) << "the header still is";

    // With a whole set of pictures this press would pick style 2; here it must neither select nor
    // report.
    dropdown.mouseDown (eventAt (dropdown, 60, 80));
    EXPECT_FALSE (dropdown.isListOpen());
    EXPECT_EQ (dropdown.getSelectedIndex(), 0);
    EXPECT_EQ (reportCount, 0);

    // Another style's pictures are whole, so it works as usual.
    dropdown.setSelectedIndex (2);
    dropdown.mouseDown (eventAt (dropdown, 60, 20));
    // Row 0 is outside again, which shows that the area is back to the list's own extent.
    EXPECT_FALSE (dropdown.hitTest (60, 0));
}

TEST (ImageDropdownFailures, PickWithoutHandlerStillSelects)
{
    ImageDropdown dropdown { pictures() };
    // No bounds are set here: the handlers go by the event's position, and y 80 falls on the
    // second entry, style 2.
    dropdown.mouseDown (eventAt (dropdown, 60, 20));
    dropdown.mouseDown (eventAt (dropdown, 60, 80));
    EXPECT_EQ (dropdown.getSelectedIndex(), 2);
    EXPECT_FALSE (dropdown.isListOpen());
}

TEST (ImageDropdownArtwork, EmbeddedPicturesGiveTheLayout)
{
    ImageDropdown dropdown;
    dropdown.setBounds (148, 145, 130, 100);
    for (const auto& l : layouts)
    {
        dropdown.setSelectedIndex (l.style);
        dropdown.mouseDown (eventAt (dropdown, 60, 20));
        ASSERT_TRUE (dropdown.isListOpen());
        // A missing list picture would make the whole component clickable, so a miss at y 6 proves
        // that this one was loaded.
        EXPECT_FALSE (dropdown.hitTest (60, 6)) << "all pictures decoded, style " << l.style;
        EXPECT_FALSE (dropdown.hitTest (60, l.listEnd)) << l.style;
        dropdown.mouseMove (eventAt (dropdown, 60, l.secondFrom - 1));
        EXPECT_EQ (dropdown.getHoveredOption(), 0) << l.style;
        dropdown.mouseMove (eventAt (dropdown, 60, l.secondFrom));
        EXPECT_EQ (dropdown.getHoveredOption(), 1) << l.style;
    }
}
