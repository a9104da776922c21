#pragma once

#include <JuceHeader.h>

// Tuning values of the glow layer; the editor fills them, the overlay copies them.
struct GlowSettings
{
    float maskOffsetX = 31.5f;   // truncated when used
    float maskOffsetY = 35.0f;
    juce::Colour outerColour { 0xFFFFFFFF };
    juce::Colour innerColour { 0xFFFFF5EE };
    float breathSpeed = 0.14f;      // radians per tick
    float pulseSpeed = 0.12f;       // radians per tick
    float riseSmoothing = 0.05f;
    float fallSmoothing = 0.25f;
    float baseLevel = 0.35f;
    float mouseGlowRadius = 0.25f;  // fraction of the larger side
    float pulseAmplitude = 0.9f;
    float breathMinimum = 0.0f;
    int featherRadius = 8;
    int timerHz = 30;
};

// The light over the whole window: a centre glow that pulses on opening and breathes while the
// plug-in sounds, and a mouse glow. Both are cut by the main panel's silhouette, so the light
// falls around the panel, not on it.
//
// The window repaints the glow 30 times a second, so a paint does as little as it can: the centre
// glow is rendered and cut once per size at full level and drawn with its level as opacity; only
// the few pixels the mouse glow reaches are rendered afresh, both glows together, and cut there.
// Most of the panel, where the mask removes all light, is left out.
class GlowOverlay : public juce::Component,
                    public juce::Timer
{
public:
    explicit GlowOverlay (const GlowSettings& settings);
    ~GlowOverlay() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // Only the alpha channel is used. The mask is rebuilt at the next paint.
    void setSourceImage (const juce::Image& silhouette);
    void triggerPulse();
    void setBreathing (bool shouldBreathe);
    // Fractions of the overlay's size; moves of 0.01 or less are ignored.
    void setMousePosition (float x, float y);

    float getGlowLevel() const noexcept      { return glowLevel; }
    float getBaseGlowLevel() const noexcept  { return baseGlowLevel; }
    float getMouseX() const noexcept         { return mouseX; }
    float getMouseY() const noexcept         { return mouseY; }
    bool isPulseActive() const noexcept      { return pulseActive; }
    bool needsRepaint() const noexcept       { return dirty; }

    // The mask as the glow uses it: 255 passes the glow, 0 under the silhouette (placed at
    // offset), a ramp over featherRadius pixels beside it.
    static juce::Image buildFeatheredMask (const juce::Image& silhouette, int width, int height,
                                           juce::Point<int> offset, int featherRadius);
    // Scales each layer pixel's alpha (and, the layer being premultiplied, its colour) by m / 255.
    static void applyMaskToLayer (juce::Image& layer, const juce::Image& mask);

private:
    void renderCentreGlow();
    void buildMask();
    juce::Rectangle<int> pointerArea() const;
    juce::Image renderPointerPatch (juce::Rectangle<int> area);
    juce::ColourGradient pointerGradient() const;

    GlowSettings settings;
    juce::Image sourceImage;
    juce::Image centreGlow;          // at full level, uncut; one per size
    bool dirty = true;
    float breathAngle = 0.0f;
    float glowLevel = 0.0f;
    float baseGlowLevel = 0.0f;
    float mouseX = 0.5f, mouseY = 0.5f;
    float lastMouseX = 0.5f, lastMouseY = 0.5f;
    bool pulseActive = false;
    float pulseAngle = 0.0f;
    bool breathing = false;
    juce::Image maskImage;
    bool maskValid = false;          // mask, cut centre glow and lit area match silhouette and size
    juce::Image cutCentreGlow;       // centreGlow cut by the mask
    juce::RectangleList<int> litArea;  // a few rectangles holding every pixel the mask lets light through
    juce::Image patchImage;          // scratch for the pixels around the pointer

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlowOverlay)
};
