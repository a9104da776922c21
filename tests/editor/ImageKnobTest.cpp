/*
 * Checks a rotary image control three ways: through the angle and transform it computes, through
 * the pixels it paints, and through the parameter changes a drag causes. The fixture gives the
 * knob fixed bounds and a rotation centre, and values are set silently, so geometry and painting
 * need no window or listener. Painted output goes to a clear off-screen image and is reduced to a
 * centre of ink or a peak alpha. The last test ties the knob to a processor parameter and calls
 * its mouse callbacks directly in press, drag, release order.
 */
#include "editor/ImageKnob.h"
#include "PluginProcessor.h"
#include "SyntheticMouse.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace synthetic_mouse;

namespace
{
    struct Knob : ::testing::Test
    {
        ImageKnob knob;

        void SetUp() override
        {
            knob.setBounds (165, 208, 100, 100);
            // The rotation centre is 4 px left of the middle of the bounds, so turning about the
            // bounds' middle would miss the expected points.
            knob.centreX = 46.0f;
            knob.centreY = 50.0f;
        }

        juce::Image paintAt (double value)
        {
            knob.setValue (value, juce::dontSendNotification);
            // The last argument clears the image, so any alpha found later was painted by the
            // knob.
            juce::Image target (juce::Image::ARGB, 100, 100, true);
            juce::Graphics g (target);
            knob.paint (g);
            return target;
        }
    };

    // Alpha-weighted centre of what was drawn, relative to the knob's rotation centre.
    juce::Point<float> inkDirection (const juce::Image& img, juce::Point<float> centre)
    {
        double sx = 0, sy = 0, sw = 0;

        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = 0; x < img.getWidth(); ++x)
            {
                const auto a = img.getPixelAt (x, y).getAlpha();
                // The 0.5 weighs a pixel at its middle: a lone pixel at (45, 49) counts as (45.5,
                // 49.5).
                sx += a * (x + 0.5);  sy += a * (y + 0.5);  sw += a;
            }

        // With no ink the result is (0, 0), which avoids dividing by zero and still fails the
        // direction checks.
        return sw > 0 ? juce::Point<float> ((float) (sx / sw) - centre.x, (float) (sy / sw) - centre.y)
                      : juce::Point<float>();
    }
}

TEST_F (Knob, AngleIsProportionalTo264Degrees)
{
    struct Case { double value; float angle; };
    // 264 degrees is 264 * pi / 180 = 4.6076693 radians; half travel is 132 degrees.
    for (auto c : { Case { 0.0, 0.0f }, Case { 0.5, 2.3038347f }, Case { 1.0, 4.6076693f } })
    {
        knob.setValue (c.value, juce::dontSendNotification);
        EXPECT_NEAR (knob.getLineAngle(), c.angle, 1e-6f) << c.value;
    }

    EXPECT_NEAR (juce::radiansToDegrees (knob.getLineAngle()), 264.0f, 1e-4f);
}

TEST_F (Knob, PictureCentreLandsOnTheRotationCentreAtHalfSize)
{
    knob.setValue (0.0, juce::dontSendNotification);
    auto t = knob.getLineTransform();
    auto c = juce::Point<float> (130.0f, 130.0f).transformedBy (t);
    EXPECT_NEAR (c.x, 46.0f, 1e-4f);
    EXPECT_NEAR (c.y, 50.0f, 1e-4f);
    auto p = juce::Point<float> (110.0f, 150.0f).transformedBy (t);   // 20 px left, 20 px down
    EXPECT_NEAR (p.x, 36.0f, 1e-4f);
    EXPECT_NEAR (p.y, 60.0f, 1e-4f);

    // At the maximum the same point has turned 264 degrees clockwise on screen.
    knob.setValue (1.0, juce::dontSendNotification);
    p = juce::Point<float> (110.0f, 150.0f).transformedBy (knob.getLineTransform());
    const auto a = (float) ImageKnob::fullTurnRadians;
    // With y pointing down, a positive angle turns (x, y) clockwise to (x cos a - y sin a, x sin a
    // + y cos a). Here (-10, 10) becomes about (11.0, 8.9).
    EXPECT_NEAR (p.x, 46.0f + (-10.0f * std::cos (a) - 10.0f * std::sin (a)), 1e-3f);
    EXPECT_NEAR (p.y, 50.0f + (-10.0f * std::sin (a) + 10.0f * std::cos (a)), 1e-3f);
}

TEST_F (Knob, DrawnLinePointsLowerLeftThenUpThenLowerRight)
{
    const juce::Point<float> centre { 46.0f, 50.0f };

    const auto atMin = inkDirection (paintAt (0.0), centre);
    EXPECT_LT (atMin.x, -2.0f);
    EXPECT_GT (atMin.y, 2.0f);
    EXPECT_NEAR (std::atan2 (atMin.y, -atMin.x), juce::MathConstants<float>::pi / 4.0f, 0.2f);

    const auto atMid = inkDirection (paintAt (0.5), centre);
    EXPECT_LT (atMid.y, -2.0f);
    // The line starts 45 degrees below left, so 132 degrees clockwise leaves it about 3 degrees
    // short of straight up, with little sideways offset.
    EXPECT_LT (std::abs (atMid.x), std::abs (atMid.y));

    const auto atMax = inkDirection (paintAt (1.0), centre);
    EXPECT_GT (atMax.x, 2.0f);
    EXPECT_GT (atMax.y, 0.0f);
}

TEST_F (Knob, DrawsAt70PercentAndRestoresFullOpacity)
{
    knob.setValue (0.3, juce::dontSendNotification);
    juce::Image target (juce::Image::ARGB, 100, 100, true);
    {
        juce::Graphics g (target);
        g.setColour (juce::Colours::blue);
        knob.paint (g);
        g.fillRect (95, 0, 5, 5);   // with the colour set before paint, in a corner the line never reaches
    }

    // Had paint left its 0.7 opacity behind, this pixel would be translucent and differ from solid
    // blue.
    EXPECT_EQ (target.getPixelAt (97, 2), juce::Colours::blue);

    int maxAlpha = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 90; ++x)
            maxAlpha = juce::jmax (maxAlpha, (int) target.getPixelAt (x, y).getAlpha());

    EXPECT_GT (maxAlpha, 0);
    EXPECT_LE (maxAlpha, 180);   // 0.7 of 255, plus rounding
}

TEST_F (Knob, DragThroughTheAttachmentIsOneHostGesture)
{
    TARNOVAAudioProcessor processor;
    auto* param = processor.valueTreeState.getParameter ("mix");
    ASSERT_NE (param, nullptr);

    struct Log : juce::AudioProcessorParameter::Listener
    {
        juce::StringArray events;
        // Runs of value changes collapse to one entry. On an empty list the index is -1, for which
        // StringArray returns an empty string.
        void parameterValueChanged (int, float) override { if (events[events.size() - 1] != "value") events.add ("value"); }
        void parameterGestureChanged (int, bool starting) override { events.add (starting ? "begin" : "end"); }
    } log;

    juce::AudioProcessorValueTreeState::SliderAttachment attachment (processor.valueTreeState, "mix", knob);
    param->setValueNotifyingHost (0.5f);
    // Listening starts after the initial 0.5 is set, so the log holds the gesture alone.
    param->addListener (&log);

    const juce::Point<float> down { 50.0f, 50.0f };
    press (knob, down);
    drag (knob, down, { 50.0f, 40.0f });   // up raises the value
    drag (knob, down, { 60.0f, 30.0f });   // so does right
    drag (knob, down, { 30.0f, 80.0f });   // left and down lower it
    release (knob, down, { 30.0f, 80.0f });
    param->removeListener (&log);

    EXPECT_EQ (log.events.joinIntoString (" "), "begin value end");
    // The pointer ends 20 px left of and 30 px below the press, so the value falls by 50 / 250 to
    // 0.3.
    EXPECT_NEAR (param->getValue(), 0.5f - 50.0f / 250.0f, 0.011f);   // 50 px net over JUCE's 250 px range
    EXPECT_DOUBLE_EQ (knob.getValue(), (double) processor.valueTreeState.getRawParameterValue ("mix")->load());
}
