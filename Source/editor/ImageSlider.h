#pragma once

#include <JuceHeader.h>

#include <memory>
#include <utility>

class SliderTooltipOverlay;

// A vertical slider drawn as a single ball. It takes presses only in a narrow band around the
// ball's column, jumps the ball to the pointer when a press lands more than 20 px away, then
// drags relatively, and drives the editor's value bubble while dragged.
class ImageSlider : public juce::Slider
{
public:
    ImageSlider();
    ~ImageSlider() override;

    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void valueChanged() override;

    // 0 Immerse, 1 Hue, 2 Expanse, anything else the generic bubble.
    void setType (int type);
    // The bubble this slider drives while dragged (the owner's); without one it shows none.
    void setTooltipOverlay (SliderTooltipOverlay* overlay) noexcept    { tooltipOverlay = overlay; }
    void updateTooltipText();

    // Geometry in the slider's own coordinates, set by the owner after construction.
    float ballX = 0.0f;
    float trackTop = 0.0f;      // ball centre at the range maximum
    float trackBottom = 0.0f;   // ball centre at the range minimum

    const juce::String& getTooltipText() const noexcept     { return tooltipText; }
    juce::Point<float> getTooltipAnchor() const noexcept    { return tooltipAnchor; }
    juce::Point<float> getPressAnchor() const noexcept      { return pressAnchor; }
    bool isAnchorValid() const noexcept                     { return anchorValid; }
    bool isDragging() const noexcept                        { return dragging; }
    int getType() const noexcept                            { return sliderType; }
    const juce::Image& getTooltipImage() const noexcept     { return tooltipImage; }

private:
    std::pair<float, float> getTrackRangeInParent() const;
    void setValueAtBallY (float y);
    void beginHostGesture();
    void endDrag();

    juce::Image ballImage;
    juce::Image tooltipImage;
    juce::Point<float> tooltipAnchor;
    juce::Point<float> pressAnchor;
    bool anchorValid = false;
    float grabY = 0.0f;
    float ballYAtPress = 0.0f;
    bool dragging = false;
    int sliderType = 0;
    juce::Font tooltipFont;
    juce::String tooltipText;
    SliderTooltipOverlay* tooltipOverlay = nullptr;
    // Brackets a drag for the slider's listeners, so the attachment tells the host where a
    // touch begins and ends (juce::Slider's own mouse handling, which would, never runs here).
    std::unique_ptr<juce::Slider::ScopedDragNotification> hostGesture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageSlider)
};
