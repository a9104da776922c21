#include "PluginEditor.h"

#include "announcements/AnnouncementService.h"

#include <BinaryData.h>

#include <iterator>
#include <utility>

namespace
{
    // The artwork folder of the source tree this file was built from. __FILE__ is relative when
    // a compiler cache rewrote the paths under its base directory; the build's own record of
    // the source folder stands in then.
    juce::File getSourceTreeArtworkFolder()
    {
        const juce::String thisFile (__FILE__);

        const auto editorSource = juce::File::isAbsolutePath (thisFile)
                                    ? juce::File (thisFile)
                                    : juce::File (juce::String (TARNOVA_SOURCE_FILE_DIR)).getChildFile ("PluginEditor.cpp");

        return editorSource.getParentDirectory().getParentDirectory().getChildFile ("TARNOVA UI");
    }

    int numLiveEditors = 0;   // message thread only

    constexpr float sweepDepth = 0.15f;
}

juce::Image loadEditorImage (const juce::String& fileName, const void* data, int dataSize)
{
    if (data != nullptr)
    {
        auto image = juce::ImageCache::getFromMemory (data, dataSize);

        if (image.isValid())
            return image;
    }

    const auto file = getSourceTreeArtworkFolder().getChildFile (fileName);

    if (file.existsAsFile())
    {
        auto image = juce::ImageFileFormat::loadFrom (file);

        if (image.isValid())
            return image;
    }

    return {};
}

//==============================================================================
TARNOVAAudioProcessorEditor::ImageCacheLease::ImageCacheLease()
{
    ++numLiveEditors;
}

TARNOVAAudioProcessorEditor::ImageCacheLease::~ImageCacheLease()
{
    if (--numLiveEditors == 0)
        juce::ImageCache::releaseUnusedImages();
}

int TARNOVAAudioProcessorEditor::getNumLiveEditors() noexcept
{
    return numLiveEditors;
}

//==============================================================================
void TARNOVAAudioProcessorEditor::BackgroundCanvas::paint (juce::Graphics& g)
{
    if (image != nullptr && image->isValid())
        g.drawImage (*image, 0, 0, editorWidth, editorHeight, 0, 0, image->getWidth(), image->getHeight());
    else
        g.fillAll (juce::Colour (fillColour));
}

//==============================================================================
TARNOVAAudioProcessorEditor::TARNOVAAudioProcessorEditor (TARNOVAAudioProcessor& p)
    : AudioProcessorEditor (p), audioProcessor (p)
{
    auto& state = audioProcessor.valueTreeState;

    setSize (editorWidth, editorHeight);
    setResizable (false, false);
    setResizeLimits (editorWidth, editorHeight, editorWidth, editorHeight);
    setOpaque (true);

    addAndMakeVisible (contentComponent);
    contentComponent.setBounds (0, 0, editorWidth, editorHeight);

    backgroundImage = loadEditorImage ("TARNOVA_2_BG_2.png", BinaryData::TARNOVA_2_BG_2_png,
                                       BinaryData::TARNOVA_2_BG_2_pngSize);
    backgroundCanvas.image = &backgroundImage;
    backgroundCanvas.setBounds (0, 0, editorWidth, editorHeight);
    contentComponent.addAndMakeVisible (backgroundCanvas);

    modeDropdown.setBounds (148, 145, 130, 100);
    modeDropdown.setClosedY (145.0f);
    modeDropdown.setOpaque (false);
    modeDropdown.setInterceptsMouseClicks (true, true);
    modeDropdown.onSelect = [this] (int index) { selectMode (index); };

    for (int i = 0; i < Styles::count; ++i)
        modeCombo.addItem (Styles::get (i).name, i + 1);
    modeCombo.setSelectedId (1, juce::dontSendNotification);
    addChildComponent (modeCombo);
    modeCombo.setVisible (false);

    styleAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (state, ParamIDs::style, modeCombo);
    modeDropdown.setSelectedIndex (modeCombo.getSelectedId() - 1);
    modeCombo.onChange = [this] { syncDropdownFromCombo(); };

    // The two sliders differ only in place, ball offset, bubble type and parameter.
    auto placeSlider = [&] (ImageSlider& slider, int x, float ballX, int type, const juce::String& parameterID,
                            std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment)
    {
        slider.setBounds (x, 169, 60, 179);
        slider.ballX = ballX;
        slider.trackTop = 48.0f;
        slider.trackBottom = 143.0f;
        slider.setOpaque (false);
        slider.setType (type);
        slider.setTooltipOverlay (&tooltipOverlay);
        contentComponent.addAndMakeVisible (slider);
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterID, slider);
    };

    placeSlider (hueSlider, 115, 25.5f, 1, ParamIDs::hue, hueAttachment);
    placeSlider (expanseSlider, 279, 26.5f, 2, ParamIDs::expanse, expanseAttachment);

    mixKnob.setBounds (165, 208, 100, 100);
    mixKnob.centreX = 46.0f;
    mixKnob.centreY = 50.0f;
    mixKnob.setOpaque (false);
    contentComponent.addAndMakeVisible (mixKnob);
    mixAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, ParamIDs::mix, mixKnob);

    contentComponent.addAndMakeVisible (modeDropdown);

    tooltipOverlay.setBounds (0, 0, getWidth(), getHeight());
    contentComponent.addAndMakeVisible (tooltipOverlay);
    tooltipOverlay.toFront (false);

    // The attachment has already selected the style; read it once more so combo and dropdown
    // agree even if the parameter moved meanwhile.
    const auto style = Styles::indexFromValue (state.getRawParameterValue (ParamIDs::style)->load());
    modeDropdown.setSelectedIndex (style);
    modeCombo.setSelectedId (style + 1, juce::dontSendNotification);

    resized();

    scheduleAnnouncementFetch();

    // The mask is used only for its alpha; without it the glow simply has no cut-out.
    glowSourceImage = juce::ImageCache::getFromMemory (BinaryData::TARNOVA_Main_pill_mask_png,
                                                       BinaryData::TARNOVA_Main_pill_mask_pngSize);

    GlowSettings settings;
    settings.maskOffsetX = 31.5f;
    settings.maskOffsetY = 35.0f;
    settings.outerColour = juce::Colour (0xFFFFFFFF);
    settings.innerColour = juce::Colour (0xFFFFF5EE);
    settings.breathSpeed = 0.14f;
    settings.pulseSpeed = 0.12f;
    settings.riseSmoothing = 0.05f;
    settings.fallSmoothing = 0.25f;
    settings.baseLevel = 0.35f;
    settings.mouseGlowRadius = 0.25f;
    settings.pulseAmplitude = 0.9f;
    settings.breathMinimum = 0.0f;
    settings.featherRadius = 8;
    settings.timerHz = 30;

    glowOverlay = std::make_unique<GlowOverlay> (settings);
    glowOverlay->setSourceImage (glowSourceImage);
    glowOverlay->setInterceptsMouseClicks (false, false);
    contentComponent.addAndMakeVisible (*glowOverlay);
    glowOverlay->setBounds (0, 0, editorWidth, editorHeight);
    glowOverlay->toFront (false);
    glowOverlay->triggerPulse();

    // The sweep only moves what the controls show; the parameters stay where they are.
    hueTarget = state.getRawParameterValue (ParamIDs::hue)->load();
    expanseTarget = state.getRawParameterValue (ParamIDs::expanse)->load();
    mixTarget = state.getRawParameterValue (ParamIDs::mix)->load();
    hueSlider.setValue (hueTarget - sweepDepth, juce::dontSendNotification);
    expanseSlider.setValue (expanseTarget - sweepDepth, juce::dontSendNotification);
    mixKnob.setValue (mixTarget - sweepDepth, juce::dontSendNotification);

    startTimer (33);
}

TARNOVAAudioProcessorEditor::~TARNOVAAudioProcessorEditor()
{
    stopTimer();

    // The attachments listen to the controls, so they go before any of them.
    mixAttachment.reset();
    expanseAttachment.reset();
    hueAttachment.reset();
    styleAttachment.reset();
}

//==============================================================================
void TARNOVAAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (fillColour));
}

void TARNOVAAudioProcessorEditor::resized()
{
    if (getWidth() != editorWidth || getHeight() != editorHeight)
    {
        // The resize this causes comes back here with the right size.
        setBounds (getX(), getY(), editorWidth, editorHeight);
        return;
    }

    modeDropdown.setVisible (true);
    hueSlider.setVisible (true);
    expanseSlider.setVisible (true);
    mixKnob.setVisible (true);
    tooltipOverlay.setVisible (true);

    if (glowOverlay != nullptr)
    {
        glowOverlay->setBounds (0, 0, getWidth(), getHeight());
        glowOverlay->setVisible (true);
        glowOverlay->toFront (false);
    }

    if (bannerVisible && announcementBanner != nullptr)
        announcementBanner->setBounds (10, 5, juce::jmax (0, getWidth() - 20), juce::jmax (0, juce::jmin (getHeight(), 60) - 10));

    tooltipOverlay.setBounds (0, 0, getWidth(), getHeight());
}

void TARNOVAAudioProcessorEditor::timerCallback()
{
    if (introSweepActive)
    {
        const auto k = ++introSweepTick;
        const auto c = 1.0f - (float) k / 15.0f;
        const auto e = (1.0f - c * c) * sweepDepth;

        hueSlider.setValue ((hueTarget - sweepDepth) + e, juce::dontSendNotification);
        expanseSlider.setValue ((expanseTarget - sweepDepth) + e, juce::dontSendNotification);
        mixKnob.setValue ((mixTarget - sweepDepth) + e, juce::dontSendNotification);

        if (k >= sweepTicks)
        {
            introSweepActive = false;

            // End on what the parameters hold now, not on what they held at opening: a value
            // that moved during the sweep (automation, a style pick, a drag) would otherwise
            // stay hidden, and the next slider drag would start from the stale value.
            auto& state = audioProcessor.valueTreeState;
            hueTarget = state.getRawParameterValue (ParamIDs::hue)->load();
            expanseTarget = state.getRawParameterValue (ParamIDs::expanse)->load();
            mixTarget = state.getRawParameterValue (ParamIDs::mix)->load();

            hueSlider.setValue (hueTarget, juce::dontSendNotification);
            expanseSlider.setValue (expanseTarget, juce::dontSendNotification);
            mixKnob.setValue (mixTarget, juce::dontSendNotification);
        }
    }

    if (glowOverlay != nullptr)
    {
        glowOverlay->setBreathing (audioProcessor.signalActive.load (std::memory_order_relaxed));

        const auto m = getMouseXYRelative();
        const auto x = juce::jlimit (0.0f, 1.0f, (float) m.x / (float) getWidth());
        const auto y = juce::jlimit (0.0f, 1.0f, (float) m.y / (float) getHeight());
        glowOverlay->setMousePosition (x, y);
    }
}

//==============================================================================
void TARNOVAAudioProcessorEditor::selectMode (int index)
{
    // The combo notifies at once when its item changes: the attachment writes "style", then
    // onChange mirrors it into the dropdown. A re-pick of the same style writes no "style".
    modeCombo.setSelectedId (index + 1, juce::sendNotificationSync);

    if (index < 0 || index >= Styles::count)
        return;

    auto& state = audioProcessor.valueTreeState;
    const auto start = Styles::get (index).windowStart;

    // Each write is a complete gesture, as the host expects of an edit made in the window.
    const std::pair<const juce::String*, float> writes[] { { &ParamIDs::hue, start.hue }, { &ParamIDs::expanse, start.expanse } };

    for (const auto& [id, value] : writes)
    {
        if (auto* parameter = state.getParameter (*id))
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (value);
            parameter->endChangeGesture();
        }
    }
}

void TARNOVAAudioProcessorEditor::syncDropdownFromCombo()
{
    modeDropdown.setSelectedIndex (modeCombo.getSelectedId() - 1);
}

//==============================================================================
// Every step runs on the message thread and first checks that the window still exists. The
// reports hold the processor only weakly: a report still goes out after the window closed, but
// not after the plug-in instance is gone.
void TARNOVAAudioProcessorEditor::DelayedCall::start (int milliseconds, std::function<void()> f)
{
    function = std::move (f);
    startTimer (milliseconds);
}

void TARNOVAAudioProcessorEditor::DelayedCall::timerCallback()
{
    stopTimer();

    if (auto f = std::exchange (function, nullptr))
        f();
}

void TARNOVAAudioProcessorEditor::scheduleAnnouncementFetch()
{
    juce::Component::SafePointer<TARNOVAAudioProcessorEditor> editor (this);
    auto& owner = audioProcessor;

    announcementFetch.start (1000, [editor, &owner]
    {
        if (editor == nullptr)
            return;

        // The request runs off the message thread; the banner step follows once it is over.
        editor->pendingAnnouncementFetch = owner.fetchAnnouncements ([editor, &owner]
        {
            juce::MessageManager::callAsync ([editor, &owner] { showAnnouncementBanner (editor, owner); });
        });
    });
}

void TARNOVAAudioProcessorEditor::showAnnouncementBanner (juce::Component::SafePointer<TARNOVAAudioProcessorEditor> editor,
                                                          TARNOVAAudioProcessor& owner)
{
    if (editor == nullptr || owner.announcements.empty())
        return;

    const auto shown = owner.announcements.front();

    auto removeBanner = [editor]
    {
        if (editor == nullptr)
            return;

        editor->announcementBanner.reset();
        editor->bannerVisible = false;
        editor->resized();
    };

    auto report = [weakProcessor = juce::WeakReference<TARNOVAAudioProcessor> (&owner), shown] (const char* action)
    {
        return [weakProcessor, shown, action]
        {
            if (auto* p = weakProcessor.get())
                p->postAnnouncementEvent (shown, action);
        };
    };

    auto banner = std::make_unique<AnnouncementBanner>();
    banner->setAnnouncement (shown);

    banner->onLinkClicked = [editor, removeBanner, report] (const juce::String& url)
    {
        if (editor == nullptr)
            return;

        // The service's text reaches the system's opener (a shell on Linux): only a plain web
        // address is opened. The report and the removal follow either way.
        if (AnnouncementService::isSafeLink (url))
            juce::URL (url).launchInDefaultBrowser();

        juce::MessageManager::callAsync (report ("clicked"));
        juce::MessageManager::callAsync (removeBanner);
    };

    banner->onDismiss = [editor, removeBanner, report] (const juce::String&)
    {
        if (editor == nullptr)
            return;

        juce::MessageManager::callAsync (report ("dismissed"));
        juce::MessageManager::callAsync (removeBanner);
    };

    // A banner already there goes once the new one has taken its place.
    std::swap (editor->announcementBanner, banner);
    banner.reset();

    editor->addAndMakeVisible (*editor->announcementBanner, -1);
    editor->announcementBanner->toFront (false);
    editor->bannerVisible = true;

    // Queued ahead of any click or dismissal, so the service hears them in that order.
    owner.postAnnouncementEvent (shown, "shown");
    editor->resized();
}
