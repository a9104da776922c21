/*
 * Converts between a value and the height of a ball on a vertical track, and feeds a value bubble
 * while the ball is held. A press records where pointer and ball were, drag events work out the
 * ball's height from that record, and setValueAtBallY turns it into a value. paint goes the other
 * way, from the value, so changes from outside move the ball too. mouseUp or mouseExit leads to
 * endDrag, which closes the listeners' gesture and hides the bubble. The owner must set two
 * different track ends first, since the conversion divides by their distance.
 */
#include "ImageSlider.h"

#include "SliderTooltipOverlay.h"
#include "../Parameters.h"
#include "../PluginEditor.h"
#include "../engine/ReverbChain.h"

#include <BinaryData.h>

namespace
{
    float clampTo (float y, float lo, float hi) noexcept
    {
        return y < lo ? lo : juce::jmin (hi, y);
    }

    juce::Image loadTooltipImage (int type)
    {
        switch (type)
        {
            case 0:  return loadEditorImage ("ToolTip_Immerse2.png", BinaryData::ToolTip_Immerse2_png, BinaryData::ToolTip_Immerse2_pngSize);
            case 1:  return loadEditorImage ("ToolTip_Hue2.png", BinaryData::ToolTip_Hue2_png, BinaryData::ToolTip_Hue2_pngSize);
            case 2:  return loadEditorImage ("ToolTip_Expanse2.png", BinaryData::ToolTip_Expanse2_png, BinaryData::ToolTip_Expanse2_pngSize);
            default: return loadEditorImage ("ToolTip.png", BinaryData::ToolTip_png, BinaryData::ToolTip_pngSize);
        }
    }
}

ImageSlider::ImageSlider()
{
    setSliderStyle (juce::Slider::LinearVertical);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setRange (0.0, 1.0, 0.001);
    // The half-size ball is wider than the slider; it must not be clipped at the edges.
    setPaintingIsUnclipped (true);
    ballImage = loadEditorImage ("slider_ball_with_line.png", BinaryData::slider_ball_with_line_png,
                                 BinaryData::slider_ball_with_line_pngSize);
    tooltipFont = chooseTooltipFont();
    setType (0);
}

ImageSlider::~ImageSlider()
{
    hostGesture.reset();   // while this is still an ImageSlider for the listeners
}

// The overlay's anchors are kept in the parent's coordinates, hence the added getY(). At y 100
// with a track from 20 to 220 the range is 120 to 320; min and max keep it ascending.
std::pair<float, float> ImageSlider::getTrackRangeInParent() const
{
    const auto a = (float) getY() + trackTop;
    const auto b = (float) getY() + trackBottom;
    return { juce::jmin (a, b), juce::jmax (a, b) };
}

void ImageSlider::setType (int type)
{
    sliderType = type;
    tooltipImage = loadTooltipImage (type);
    updateTooltipText();

    // The type can change in mid-drag. The bubble is then shown again with the new picture and
    // text, still starting from the point of the press.
    if (dragging && tooltipImage.isValid())
    {
        if (! anchorValid)
        {
            pressAnchor = tooltipAnchor;
            anchorValid = true;
        }

        if (tooltipOverlay != nullptr)
        {
            const auto [lo, hi] = getTrackRangeInParent();
            tooltipOverlay->show (tooltipImage, tooltipFont, tooltipText, pressAnchor, tooltipAnchor, lo, hi);
        }
    }

    repaint();
}

void ImageSlider::updateTooltipText()
{
    const auto v = (float) getValue();

    switch (sliderType)
    {
        case 0:
            // 0.426 gives "43%".
            tooltipText = juce::String (juce::jlimit (0, 100, juce::roundToInt (v * 100.0f))) + "%";
            break;
        case 1:
        {
            // The parameter's own word, said as a direction.
            const auto word = Parameters::hueToText (v, 0);
            tooltipText = word == "Dark" ? "darker" : (word == "Bright" ? "brighter" : "neutral");
            break;
        }
        case 2:
            // Seconds of decay; 12.5 rounds to the even neighbour, as roundToInt does.
            tooltipText = juce::String (juce::jlimit (1, 30, juce::roundToInt (ReverbChain::decayFromExpanse (v)))) + "s";
            break;
        default:
            tooltipText = {};
            break;
    }
}

// The top of the track is the maximum, so the fraction is flipped: on a track from 20 to 220, y 70
// gives 1 - 50 / 200 = 0.75. Listeners and valueChanged have run by the time setValue returns.
void ImageSlider::setValueAtBallY (float y)
{
    const auto u = 1.0f - (y - trackTop) / (trackBottom - trackTop);
    const auto min = getMinimum();
    const auto max = getMaximum();
    setValue ((double) u * (max - min) + min, juce::sendNotificationSync);
}

void ImageSlider::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
    {
        anchorValid = false;
        return;
    }

    // Set before any value change, because valueChanged refreshes the bubble's text only while
    // dragging.
    dragging = true;
    beginHostGesture();   // before the press jump, which is already part of the gesture
    // The ball sits 12 px below the pointer that holds it.
    grabY = e.position.y + 12.0f;

    const auto v = (float) getValue();
    const auto min = (float) getMinimum();
    const auto max = (float) getMaximum();
    // The inverse of setValueAtBallY: on a track from 20 to 220, value 0.25 puts the ball at 170.
    const auto ballY = trackBottom - (v - min) / (max - min) * (trackBottom - trackTop);
    ballYAtPress = ballY;

    // With the ball at 170, a press at y 150 gives grabY 162, 8 px away, and the ball stays. A
    // press at y 100 gives 112, 58 px away, and the ball jumps there, value 0.54.
    if (std::abs (grabY - ballY) > 20.0f)
    {
        const auto y = clampTo (grabY, trackTop, trackBottom);
        setValueAtBallY (y);
        ballYAtPress = y;
    }

    const auto [lo, hi] = getTrackRangeInParent();
    tooltipAnchor = { (float) getX() + ballX, clampTo ((float) getY() + ballYAtPress, lo, hi) };
    pressAnchor = tooltipAnchor;
    anchorValid = true;

    updateTooltipText();

    if (tooltipImage.isValid())
        if (tooltipOverlay != nullptr)
            tooltipOverlay->show (tooltipImage, tooltipFont, tooltipText, pressAnchor, tooltipAnchor, lo, hi);

    repaint();
}

// The 12 px offset is also in grabY and cancels out. Pressed at 150 with the ball at 170, a
// pointer at 130 gives 130 + 12 - 162 + 170 = 150. Travel is counted from the press, so a pointer
// that overshot the track end must come back that far before the ball moves.
void ImageSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
    {
        anchorValid = false;
        return;
    }

    dragging = true;
    beginHostGesture();

    // Relative drag: the ball follows the pointer's travel since the press.
    const auto y = clampTo (e.position.y + 12.0f - grabY + ballYAtPress, trackTop, trackBottom);
    setValueAtBallY (y);

    tooltipAnchor = { (float) getX() + ballX, (float) getY() + y };

    // An event without the left button cleared the anchor; the ball's present place becomes the
    // new starting point.
    if (! anchorValid)
    {
        pressAnchor = tooltipAnchor;
        anchorValid = true;
    }

    const auto [lo, hi] = getTrackRangeInParent();
    tooltipAnchor.y = clampTo (tooltipAnchor.y, lo, hi);
    // Not sent to the overlay here, but setType passes it to show, so it is kept within the
    // current range.
    pressAnchor.y = clampTo (pressAnchor.y, lo, hi);

    updateTooltipText();

    if (tooltipImage.isValid())
    {
        if (tooltipOverlay != nullptr)
        {
            tooltipOverlay->setAnchor (tooltipAnchor);
            tooltipOverlay->setText (tooltipText);
        }
    }

    repaint();
}

void ImageSlider::beginHostGesture()
{
    // The object announces the drag's start when built and its end when destroyed. Keeping at most
    // one lets both mouseDown and mouseDrag call this without announcing a second start.
    if (hostGesture == nullptr)
        hostGesture = std::make_unique<juce::Slider::ScopedDragNotification> (*this);
}

void ImageSlider::endDrag()
{
    // The flags are cleared before the gesture ends, so listeners told of the end already find
    // isDragging() false.
    dragging = false;
    anchorValid = false;
    hostGesture.reset();

    if (tooltipOverlay != nullptr)
        tooltipOverlay->hide();

    repaint();
}

void ImageSlider::mouseUp (const juce::MouseEvent&)
{
    if (dragging)
        endDrag();
}

void ImageSlider::mouseExit (const juce::MouseEvent& e)
{
    // Leaving with a button held keeps the drag alive. With none held, a drag still marked as
    // running is ended here, so that neither gesture nor bubble stays open.
    if (! e.mods.isAnyMouseButtonDown() && dragging)
        endDrag();
}

bool ImageSlider::hitTest (int x, int y)
{
    const auto fx = (float) x;
    // The same 12 px shift as in mouseDown, so the band is measured at the ball, not the pointer.
    // For a track from 20 to 220 it accepts pointer y from -32 to 218, as far as the component
    // reaches.
    const auto fy = (float) y + 12.0f;
    return ballX - 25.0f <= fx && fx <= ballX + 5.0f
        && trackTop - 40.0f <= fy && fy <= trackBottom + 10.0f;
}

void ImageSlider::paint (juce::Graphics& g)
{
    if (! ballImage.isValid())
        return;

    const auto iw = ballImage.getWidth();
    const auto ih = ballImage.getHeight();
    const auto p = (getValue() - getMinimum()) / (getMaximum() - getMinimum());
    const auto ballY = (double) trackBottom - p * (double) (trackBottom - trackTop);

    // A quarter of the picture's size is half of its drawn size, which centres the ball: 40 px
    // wide at ballX 30, it is drawn 20 px wide from x 20.
    g.drawImage (ballImage,
                 (int) ((double) ballX - iw * 0.25), (int) (ballY - ih * 0.25),
                 (int) (iw * 0.5), (int) (ih * 0.5),
                 0, 0, iw, ih);
}

void ImageSlider::valueChanged()
{
    // Runs for outside changes too; only a slider being dragged may write to the bubble.
    if (dragging)
    {
        updateTooltipText();

        if (tooltipOverlay != nullptr)
            tooltipOverlay->setText (tooltipText);
    }

    repaint();
}
