#pragma once

#include <JuceHeader.h>

// The rotary control: JUCE's own rotary drag handling (so host gestures bracket each drag),
// drawn as one pointer-line picture turned about a fixed centre.
class ImageKnob : public juce::Slider
{
public:
    ImageKnob();
    ~ImageKnob() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void valueChanged() override;

    // 264 degrees over the whole range, as a float.
    static constexpr double fullTurnRadians = 4.6076693534851074;

    // Angle of the line for the current value, 0 at the range minimum, clockwise on screen.
    float getLineAngle() const;
    // Where paint puts the picture: its centre on (centreX, centreY), half size, turned.
    juce::AffineTransform getLineTransform() const;

    // Rotation centre in the knob's own coordinates, set by the owner.
    float centreX = 0.0f;
    float centreY = 0.0f;

private:
    juce::Image lineImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageKnob)
};
