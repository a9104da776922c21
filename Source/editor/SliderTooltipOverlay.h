#pragma once

#include <JuceHeader.h>

#include <limits>

// The bubble's font: the first of Montserrat, Avenir and Arial that the system has, at 12 px.
juce::Font chooseTooltipFont();

// The value bubble shown beside a dragged image slider. It lies over the whole editor content
// (same coordinates as the sliders' parent) and lets every click through.
class SliderTooltipOverlay : public juce::Component
{
public:
    SliderTooltipOverlay();
    ~SliderTooltipOverlay() override;

    void paint (juce::Graphics& g) override;

    // pressAnchor fixes the bubble's x for the whole drag, liveAnchor its y; the live y is kept
    // within [minAnchorY, maxAnchorY] so the bubble never leaves the slider's track.
    void show (const juce::Image& image, const juce::Font& font, const juce::String& text,
               juce::Point<float> pressAnchor, juce::Point<float> liveAnchor,
               float minAnchorY, float maxAnchorY);
    void hide();
    void setText (const juce::String& text);
    void setAnchor (juce::Point<float> point);

    bool isShowing() const noexcept                    { return showing; }
    const juce::String& getText() const noexcept       { return bubbleText; }
    juce::Point<float> getPressAnchor() const noexcept { return pressAnchor; }
    juce::Point<float> getLiveAnchor() const noexcept  { return liveAnchor; }
    float getMinAnchorY() const noexcept               { return minAnchorY; }
    float getMaxAnchorY() const noexcept               { return maxAnchorY; }

private:
    float clampAnchorY (float y) const noexcept;

    juce::Image bubbleImage;
    juce::Font bubbleFont;
    juce::String bubbleText;
    juce::Point<float> pressAnchor;
    juce::Point<float> liveAnchor;
    bool showing = false;
    float minAnchorY = -std::numeric_limits<float>::infinity();
    float maxAnchorY = std::numeric_limits<float>::infinity();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderTooltipOverlay)
};
