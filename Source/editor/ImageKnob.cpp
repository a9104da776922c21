#include "ImageKnob.h"

#include "../PluginEditor.h"

#include <BinaryData.h>

ImageKnob::ImageKnob()
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setRange (0.0, 1.0, 0.001);
    lineImage = loadEditorImage ("knob_line_2_new.png", BinaryData::knob_line_2_new_png,
                                 BinaryData::knob_line_2_new_pngSize);
}

ImageKnob::~ImageKnob() = default;

// JUCE's own handling, untouched: it is what tells the attachment (and so the host) where a
// drag begins and ends.
void ImageKnob::mouseDown (const juce::MouseEvent& e) { juce::Slider::mouseDown (e); }
void ImageKnob::mouseDrag (const juce::MouseEvent& e) { juce::Slider::mouseDrag (e); }
void ImageKnob::mouseUp (const juce::MouseEvent& e)   { juce::Slider::mouseUp (e); }

float ImageKnob::getLineAngle() const
{
    const auto p = (getValue() - getMinimum()) / (getMaximum() - getMinimum());
    return (float) (p * fullTurnRadians);
}

juce::AffineTransform ImageKnob::getLineTransform() const
{
    const auto iw = (float) lineImage.getWidth();
    const auto ih = (float) lineImage.getHeight();
    return juce::AffineTransform::translation (-iw * 0.5f, -ih * 0.5f)
               .scaled (0.5f)
               .rotated (getLineAngle())
               .translated (centreX, centreY);
}

void ImageKnob::paint (juce::Graphics& g)
{
    if (! lineImage.isValid())
        return;

    g.setOpacity (0.7f);
    g.drawImageTransformed (lineImage, getLineTransform(), false);
    // Later drawing in the same context must not be dimmed.
    g.setOpacity (1.0f);
}

void ImageKnob::valueChanged()
{
    repaint();
}
