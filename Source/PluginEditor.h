#pragma once

#include <JuceHeader.h>

#include <memory>

#include "PluginProcessor.h"
#include "announcements/AnnouncementBanner.h"
#include "editor/GlowOverlay.h"
#include "editor/ImageDropdown.h"
#include "editor/ImageKnob.h"
#include "editor/ImageSlider.h"
#include "editor/SliderTooltipOverlay.h"

// Decodes embedded artwork through JUCE's image cache, keyed by the data's address. When the
// data is missing or does not decode, the file of that name in the source tree's artwork folder
// is read instead (only the build machine has one); such a file image is not cached.
// fileName is relative to the artwork folder ("new_dropdown_open/x.png" for the subfolder).
juce::Image loadEditorImage (const juce::String& fileName, const void* data, int dataSize);

// The fixed 413 x 434 window: background artwork, the style dropdown, the Hue and Expanse
// sliders, the Mix knob, the sliders' value bubble and the glow layer.
class TARNOVAAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::Timer
{
public:
    explicit TARNOVAAudioProcessorEditor (TARNOVAAudioProcessor& processor);
    ~TARNOVAAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The dropdown's pick: writes "style", then this window's Hue and Expanse start values.
    void selectMode (int index);

    // Draws the background artwork at one third of its size, or the plain fill without it.
    class BackgroundCanvas : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override;

        const juce::Image* image = nullptr;
    };

    static constexpr int editorWidth = 413;
    static constexpr int editorHeight = 434;
    static constexpr juce::uint32 fillColour = 0xFFF0EBE5;
    static constexpr int sweepTicks = 15;

    void timerCallback() override;

    // Number of editors alive in this module; the last one to go empties the image cache.
    static int getNumLiveEditors() noexcept;

private:
    friend struct EditorInspector;   // tests reach the widgets and the sweep state

    // Declared first so it goes last, once every member has let go of its images: when the
    // module's last editor closes, the cache drops the decoded artwork and its timer winds
    // down on the message thread, instead of being torn down from whichever host thread
    // unloads the plug-in (JUCE asserts on a running timer there).
    struct ImageCacheLease
    {
        ImageCacheLease();
        ~ImageCacheLease();
    };

    void syncDropdownFromCombo();

    // The announcement chain: one fetch a second after opening, then at most one banner.
    void scheduleAnnouncementFetch();

    // Runs a function once after a delay, unless destroyed first. The window owns it, so a
    // window closed within the delay leaves no pending timer behind (JUCE's callAfterDelay
    // would outlive it and leak if the module were unloaded before it fired).
    struct DelayedCall : private juce::Timer
    {
        ~DelayedCall() override { stopTimer(); }
        void start (int milliseconds, std::function<void()> f);

    private:
        void timerCallback() override;
        std::function<void()> function;
    };
    static void showAnnouncementBanner (juce::Component::SafePointer<TARNOVAAudioProcessorEditor>,
                                        TARNOVAAudioProcessor&);

    ImageCacheLease imageCacheLease;
    TARNOVAAudioProcessor& audioProcessor;

    juce::Component contentComponent;
    BackgroundCanvas backgroundCanvas;
    juce::Image backgroundImage;

    ImageDropdown modeDropdown;
    ImageSlider hueSlider;
    ImageSlider expanseSlider;
    ImageKnob mixKnob;

    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> styleAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> hueAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> expanseAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> mixAttachment;

    juce::ComboBox modeCombo;
    SliderTooltipOverlay tooltipOverlay;

    std::unique_ptr<AnnouncementBanner> announcementBanner;
    bool bannerVisible = false;
    DelayedCall announcementFetch;
    AnnouncementClient::PendingFetch pendingAnnouncementFetch;   // called off when the window closes

    std::unique_ptr<GlowOverlay> glowOverlay;
    juce::Image glowSourceImage;

    bool introSweepActive = true;
    int introSweepTick = 0;
    float hueTarget = 0.5f;
    float expanseTarget = 0.5f;
    float mixTarget = 0.5f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TARNOVAAudioProcessorEditor)
};
