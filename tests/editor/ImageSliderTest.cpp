/*
 * Tests a vertical image slider on its own, then inside the plugin editor. The lone fixture puts
 * the track at 48 to 143 px, so expected values can be worked out by hand; a pointer at y grabs
 * the ball at y + 12. A press sets the reference that later drags are measured from, so gestures
 * run press, drag, release. The editor fixture searches the component tree for two sliders and
 * their shared overlay, then follows gestures and host changes through to the bubble's text, its
 * anchors and the parameter.
 */
#include "editor/ImageSlider.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "SyntheticMouse.h"

#include <gtest/gtest.h>

using namespace synthetic_mouse;

namespace
{
    // The editor's Hue slider geometry, outside any editor.
    struct LoneSlider : ::testing::Test
    {
        ImageSlider slider;

        void SetUp() override
        {
            slider.setBounds (115, 169, 60, 179);
            slider.ballX = 25.5f;
            slider.trackTop = 48.0f;
            slider.trackBottom = 143.0f;
            slider.setRange (0.0, 1.0, 0.01);   // what the attachment gives it
            // The type picks the tooltip wording and the bubble picture; 1 gives darker, neutral
            // or brighter.
            slider.setType (1);
        }

        // Value 0 is at the bottom of the track and 1 at the top, so 0.5 gives 143 - 47.5 = 95.5.
        float ballY() const { return 143.0f - (float) slider.getValue() * 95.0f; }
    };

    // Value the slider sets for a ball centre at y on the 48..143 track, snapped to 0.01.
    double valueAtBallY (float y)
    {
        // For y = 116 this is 1 - 68 / 95 = 0.284, which snaps to 0.28; for y = 75 it is 0.716,
        // which snaps to 0.72.
        const auto u = 1.0f - (y - 48.0f) / 95.0f;
        return std::round ((double) u * 100.0) / 100.0;
    }
}

TEST_F (LoneSlider, HitBandAroundTheBallColumn)
{
    struct Case { float ballX; int x, y; bool hit; };
    // The band is 30 columns wide and moves with ballX: columns 1 to 30 at 25.5, and 2 to 31 at
    // 26.5. Rows run from -4 to 141, so it starts slightly above the component's own top edge.
    const Case cases[] = {
        { 25.5f, 1, 0, true },   { 25.5f, 0, 0, false },   { 25.5f, 30, 0, true }, { 25.5f, 31, 0, false },
        { 26.5f, 2, 50, true },  { 26.5f, 1, 50, false },  { 26.5f, 31, 50, true }, { 26.5f, 32, 50, false },
        { 25.5f, 15, 141, true }, { 25.5f, 15, 142, false }, { 25.5f, 15, -4, true }, { 25.5f, 15, -5, false },
        { 25.5f, 45, 100, false },   // inside the bounds, outside the band: goes to what lies beneath
    };

    for (const auto& c : cases)
    {
        slider.ballX = c.ballX;
        EXPECT_EQ (slider.hitTest (c.x, c.y), c.hit) << "ballX " << c.ballX << " at " << c.x << "," << c.y;
    }
}

TEST_F (LoneSlider, PressJumpsOnlyWhenMoreThan20PixelsFromTheBall)
{
    struct Case { double start; float pressY; double expected; const char* what; };
    // The distance is taken from grabY to the ball, and exactly 20 px does not jump: 103.5 + 12 -
    // 95.5 = 20 stays, 20.5 moves the ball to grabY. Jumps are clamped to the track, so a press at
    // 0 (grabY 12) gives 1.0. In the last case the ball is at 133.5 and grabY is 153, 19.5 px
    // apart.
    const Case cases[] = {
        // ball at 95.5; grabY = pressY + 12
        { 0.5, 103.5f, 0.5, "exactly 20 px below: stays" },
        { 0.5, 63.5f, 0.5, "exactly 20 px above: stays" },
        { 0.5, 104.0f, valueAtBallY (116.0f), "20.5 px below: jumps" },
        { 0.5, 63.0f, valueAtBallY (75.0f), "20.5 px above: jumps" },
        { 0.2, 0.0f, 1.0, "top of the band: maximum" },
        { 0.9, 0.0f, 1.0, "top of the band: maximum" },
        { 0.5, 141.0f, 0.0, "lowest row, ball high: minimum" },
        { 0.1, 141.0f, 0.1, "lowest row, ball within 20 px: stays" },
    };

    for (const auto& c : cases)
    {
        // Resetting the value here and releasing below keeps one case's ball position and drag
        // state out of the next.
        slider.setValue (c.start, juce::dontSendNotification);
        press (slider, { 20.0f, c.pressY });
        EXPECT_NEAR (slider.getValue(), c.expected, 1e-9) << c.what;
        // A press starts a drag even when the ball stays where it was.
        EXPECT_TRUE (slider.isDragging());
        release (slider, { 20.0f, c.pressY }, { 20.0f, c.pressY });
        EXPECT_FALSE (slider.isDragging());
    }
}

TEST_F (LoneSlider, DragIsRelativeAndClampsAtTheTrackEnds)
{
    slider.setValue (0.5, juce::dontSendNotification);
    const juce::Point<float> down { 20.0f, 83.5f };   // grabY 95.5: on the ball, no jump
    press (slider, down);
    ASSERT_DOUBLE_EQ (slider.getValue(), 0.5);

    struct Step { float pointerY; double expected; };
    // Pointer positions are measured from the press, not from the previous step. The ball position
    // before clamping is what counts, so after an overshoot the value stays at its limit until the
    // pointer brings the ball back onto the track. At 45.5 the ball is at 57.5, and 1 - 9.5 / 95 =
    // 0.9.
    const Step steps[] = {
        { 64.5f, 0.7 },      // 19 px up
        { 102.5f, 0.3 },     // 19 px below the press
        { -100.0f, 1.0 },    // far above the track: held at the top
        { 26.0f, 1.0 },      // back, but the unclamped ball (38) is still above the track
        { 45.5f, 0.9 },      // ball at 57.5: inside again
        { 400.0f, 0.0 },     // far below: held at the bottom
        { 135.0f, 0.0 },     // back, but the unclamped ball (147) is still below the track
        { 121.0f, valueAtBallY (133.0f) },
    };

    for (const auto& s : steps)
    {
        drag (slider, down, { 20.0f, s.pointerY });
        EXPECT_NEAR (slider.getValue(), s.expected, 1e-9) << "pointer y " << s.pointerY;
        // One step of 0.01 is 0.95 px of track, so snapping moves the ball by at most 0.475 px,
        // inside this tolerance.
        EXPECT_NEAR (ballY(), juce::jlimit (48.0f, 143.0f, s.pointerY + 12.0f), 0.5f);
    }

    // The anchor follows the ball, in the parent's coordinates.
    EXPECT_FLOAT_EQ (slider.getTooltipAnchor().x, 115.0f + 25.5f);
    // The anchor keeps the unsnapped 133; the snapped value 0.11 would put it at 132.55.
    EXPECT_FLOAT_EQ (slider.getTooltipAnchor().y, 169.0f + 133.0f);
}

TEST_F (LoneSlider, DragAfterAJumpStartsFromTheJumpedBall)
{
    slider.setValue (1.0, juce::dontSendNotification);   // ball at 48
    press (slider, { 20.0f, 100.0f });                     // jumps to 112
    EXPECT_NEAR (slider.getValue(), valueAtBallY (112.0f), 1e-9);
    drag (slider, { 20.0f, 100.0f }, { 20.0f, 90.5f });    // 9.5 px up
    // The ball goes from 112 to 102.5, giving 0.43. Measured from the old ball at 48, the same
    // drag would have stayed at 1.0.
    EXPECT_NEAR (slider.getValue(), valueAtBallY (102.5f), 1e-9);
}

TEST_F (LoneSlider, OnlyTheLeftButtonPressesOrDrags)
{
    slider.setValue (0.5, juce::dontSendNotification);

    for (auto mods : { right, middle })
    {
        // A left press at this height would jump to 1.0, so an unchanged 0.5 shows that the button
        // was ignored.
        press (slider, { 20.0f, 0.0f }, mods);
        EXPECT_DOUBLE_EQ (slider.getValue(), 0.5);
        EXPECT_FALSE (slider.isDragging());
        EXPECT_FALSE (slider.isAnchorValid());
    }

    press (slider, { 20.0f, 83.5f });
    ASSERT_TRUE (slider.isAnchorValid());
    // A drag event with another button leaves the value alone but drops the press anchor, which
    // ends the left-button gesture.
    drag (slider, { 20.0f, 83.5f }, { 20.0f, 0.0f }, right);
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.5);
    EXPECT_FALSE (slider.isAnchorValid());

    // The next left drag takes a fresh press anchor where the ball now is.
    drag (slider, { 20.0f, 83.5f }, { 20.0f, 64.5f });
    EXPECT_TRUE (slider.isAnchorValid());
    // The ball is at 64.5 + 12 = 76.5 in the slider, and the slider's top is at 169 in its parent.
    EXPECT_FLOAT_EQ (slider.getPressAnchor().y, 169.0f + 76.5f);
}

TEST_F (LoneSlider, ExitEndsTheDragOnlyWithNoButtonHeld)
{
    press (slider, { 20.0f, 83.5f });
    // The pointer is past the slider's 60 px width, but with the button still held the user may
    // stray outside without losing the drag.
    slider.mouseExit (event (slider, { 70.0f, 83.5f }, left, { 20.0f, 83.5f }, true));
    EXPECT_TRUE (slider.isDragging());
    slider.mouseExit (event (slider, { 70.0f, 83.5f }, none, { 20.0f, 83.5f }, true));
    EXPECT_FALSE (slider.isDragging());
    EXPECT_FALSE (slider.isAnchorValid());
}

TEST_F (LoneSlider, TooltipTexts)
{
    struct Case { int type; double value; const char* text; };
    // Type 2 shows 5 + 25 * value seconds and type 0 a percentage, with halves going to the even
    // number: 0.3 gives 12.5 and "12s", 0.5 gives 17.5 and "18s", 0.135 gives 13.5 and "14%". Type
    // 1 is neutral from 0.45 to 0.55, both ends included. Type 5 has no wording and gives an empty
    // text.
    const Case cases[] = {
        { 2, 0.0, "5s" }, { 2, 0.08, "7s" }, { 2, 0.24, "11s" }, { 2, 0.3, "12s" },   // 12.5 to even
        { 2, 0.5, "18s" }, { 2, 1.0, "30s" },
        { 1, 0.44, "darker" }, { 1, 0.45, "neutral" }, { 1, 0.5, "neutral" }, { 1, 0.55, "neutral" },
        { 1, 0.56, "brighter" },
        { 0, 0.0, "0%" }, { 0, 0.125, "12%" }, { 0, 0.135, "14%" }, { 0, 1.0, "100%" },
        { 5, 0.7, "" },
    };

    slider.setRange (0.0, 1.0, 0.001);   // fine enough for 0.125

    for (const auto& c : cases)
    {
        slider.setType (c.type);
        slider.setValue (c.value, juce::dontSendNotification);
        // The silent setValue does not call valueChanged, so the text is rebuilt explicitly before
        // it is read.
        slider.updateTooltipText();
        EXPECT_EQ (slider.getTooltipText(), juce::String (c.text)) << "type " << c.type << " value " << c.value;
    }
}

TEST_F (LoneSlider, EachTypeHasItsBubble)
{
    struct Case { int type; int w, h; };
    // The picture is recognised by its size. Types 3 and -1, on either side of the range 0 to 2,
    // share the 204 x 136 one.
    const Case cases[] = { { 0, 153, 113 }, { 1, 189, 113 }, { 2, 141, 113 }, { 3, 204, 136 }, { -1, 204, 136 } };

    for (const auto& c : cases)
    {
        slider.setType (c.type);
        ASSERT_TRUE (slider.getTooltipImage().isValid()) << c.type;
        EXPECT_EQ (slider.getTooltipImage().getWidth(), c.w) << c.type;
        EXPECT_EQ (slider.getTooltipImage().getHeight(), c.h) << c.type;
    }
}

TEST_F (LoneSlider, PaintsTheBallAtHalfSizeCentredOnItsPosition)
{
    // Painted unclipped: the 71 px ball reaches 10 px beyond the slider's left edge.
    juce::Image target (juce::Image::ARGB, 100, 200, true);
    {
        juce::Graphics g (target);
        // Moving the origin 20 px right makes room for ink left of the slider: its x of -10 lands
        // in column 10 of the target.
        g.setOrigin ({ 20, 0 });
        // At 0 the ball's centre is (25.5, 143). Taking off half of 71 gives a corner of (-10,
        // 107.5), drawn at row 107.
        slider.setValue (0.0, juce::dontSendNotification);
        slider.paint (g);
    }

    // Ball 71 x 71 drawn at (-10, 107) in slider coordinates: nothing may fall outside that box.
    const juce::Rectangle<int> box (20 - 10, 107, 71, 71);
    int inside = 0;

    for (int y = 0; y < target.getHeight(); ++y)
        for (int x = 0; x < target.getWidth(); ++x)
            if (target.getPixelAt (x, y).getAlpha() > 0)
            {
                EXPECT_TRUE (box.contains (x, y)) << x << "," << y;
                ++inside;
            }

    // An empty picture would pass the box check, so this makes sure a ball was really drawn.
    EXPECT_GT (inside, 500);
}

// ---------------------------------------------------------------------------------------------
// Inside the real editor: the slider finds it and drives the window's one bubble.
namespace
{
    // Walks the tree depth first and adds a match before its descendants, so results follow child
    // order. The pointers are borrowed and valid only while the components live.
    template <typename T>
    std::vector<T*> childrenOfType (juce::Component& parent)
    {
        std::vector<T*> found;

        for (auto* child : parent.getChildren())
        {
            if (auto* t = dynamic_cast<T*> (child))
                found.push_back (t);

            for (auto* grandchild : childrenOfType<T> (*child))
                found.push_back (grandchild);
        }

        return found;
    }

    struct SliderInEditor : ::testing::Test
    {
        // Declared before the editor, which holds a reference to it, so the processor is destroyed
        // last.
        TARNOVAAudioProcessor processor;
        std::unique_ptr<TARNOVAAudioProcessorEditor> editor;
        ImageSlider* hue = nullptr;
        ImageSlider* expanse = nullptr;
        SliderTooltipOverlay* overlay = nullptr;

        void SetUp() override
        {
            editor = std::make_unique<TARNOVAAudioProcessorEditor> (processor);
            const auto sliders = childrenOfType<ImageSlider> (*editor);
            const auto overlays = childrenOfType<SliderTooltipOverlay> (*editor);
            // The counts are checked before indexing; a fatal failure in SetUp makes GoogleTest
            // skip the test body. Telling hue from expanse below relies on the order in which the
            // editor holds its children.
            ASSERT_EQ (sliders.size(), 2u);
            ASSERT_EQ (overlays.size(), 1u);
            hue = sliders[0];
            expanse = sliders[1];
            overlay = overlays[0];
        }

        void TearDown() override { editor.reset(); }
    };
}

TEST_F (SliderInEditor, PressShowsTheBubbleDragMovesItReleaseHidesIt)
{
    expanse->setValue (0.5, juce::sendNotificationSync);
    EXPECT_FALSE (overlay->isShowing());

    const juce::Point<float> down { 20.0f, 83.5f };   // on the ball: no jump
    press (*expanse, down);
    ASSERT_TRUE (overlay->isShowing());
    EXPECT_EQ (overlay->getText(), "18s");
    // Overlay anchors are in editor coordinates: the slider's left edge at 279 plus its ball
    // column at 26.5.
    EXPECT_FLOAT_EQ (overlay->getPressAnchor().x, 279.0f + 26.5f);
    EXPECT_FLOAT_EQ (overlay->getLiveAnchor().y, 169.0f + 95.5f);
    EXPECT_FLOAT_EQ (overlay->getMinAnchorY(), 169.0f + 48.0f);
    EXPECT_FLOAT_EQ (overlay->getMaxAnchorY(), 169.0f + 143.0f);

    drag (*expanse, down, { 20.0f, -300.0f });
    EXPECT_EQ (overlay->getText(), "30s");
    // The pointer is far above the track, yet the live anchor stops at the track's top while the
    // press anchor keeps its place.
    EXPECT_FLOAT_EQ (overlay->getLiveAnchor().y, 169.0f + 48.0f);
    EXPECT_FLOAT_EQ (overlay->getPressAnchor().y, 169.0f + 95.5f);   // x and y fixed at the press

    // The drag reached the parameter.
    EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("expanse")->load(), 1.0f);

    release (*expanse, down, { 20.0f, -300.0f });
    EXPECT_FALSE (overlay->isShowing());
    EXPECT_FALSE (expanse->isDragging());
}

TEST_F (SliderInEditor, PressJumpSendsTheJumpedValueText)
{
    hue->setValue (0.5, juce::sendNotificationSync);
    press (*hue, { 20.0f, 0.0f });   // jump to the top
    ASSERT_TRUE (overlay->isShowing());
    // The value before the press, 0.5, would read "neutral", so the text must be built after the
    // jump.
    EXPECT_EQ (overlay->getText(), "brighter");
    EXPECT_FLOAT_EQ (overlay->getLiveAnchor().y, 169.0f + 48.0f);
    release (*hue, { 20.0f, 0.0f }, { 20.0f, 0.0f });
}

TEST_F (SliderInEditor, HostChangesMoveTheBubbleTextOnlyDuringADrag)
{
    auto* param = processor.valueTreeState.getParameter ("expanse");
    ASSERT_NE (param, nullptr);

    param->setValueNotifyingHost (0.0f);
    // The host's change has to reach the slider before setValueNotifyingHost returns, as nothing
    // here runs a message loop.
    EXPECT_DOUBLE_EQ (expanse->getValue(), 0.0);
    EXPECT_FALSE (overlay->isShowing());

    const juce::Point<float> down { 20.0f, 131.0f };   // on the ball at 143
    press (*expanse, down);
    EXPECT_EQ (overlay->getText(), "5s");
    param->setValueNotifyingHost (0.3f);
    EXPECT_EQ (overlay->getText(), "12s");
    release (*expanse, down, down);

    param->setValueNotifyingHost (1.0f);
    // After the release the text stays at its last drag value; updating it would have given "30s".
    EXPECT_EQ (overlay->getText(), "12s");
}
