#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <vector>

#include "ParamIDs.h"
#include "Parameters.h"
#include "Styles.h"
#include "announcements/AnnouncementClient.h"
#include "engine/ReverbChain.h"

class TARNOVAAudioProcessor : public juce::AudioProcessor
{
public:
    TARNOVAAudioProcessor();
    ~TARNOVAAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    using AudioProcessor::processBlockBypassed;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    double getTailLengthSeconds() const override;

    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // Read by the editor's timer; written once per processed block.
    std::atomic<bool> signalActive { false };

    // The maker's announcements, refilled by every usable fetch. Message thread only.
    std::vector<Announcement> announcements;

    // Requests to the announcement service; they run on a background thread and never block
    // the caller. The fetch refills the list (or leaves it as it was) on the message thread and
    // then calls onDone there; letting go of the returned handle calls off a fetch that has not
    // been answered yet. A build that names no service makes no request. Message thread only.
    [[nodiscard]] AnnouncementClient::PendingFetch fetchAnnouncements (std::function<void()> onDone = {});
    void postAnnouncementEvent (const Announcement& announcement, const juce::String& action);

    // Points the requests at another service base ("http://127.0.0.1:PORT"); for tests only.
    void setAnnouncementServiceBase (const juce::String& base) { announcementServiceBase = base; }

    juce::AudioProcessorValueTreeState valueTreeState;

private:
    // The parameters' raw values, looked up once; a NaN from the host reads as the default.
    struct FloatValue
    {
        FloatValue (juce::AudioProcessorValueTreeState& state, const juce::String& id);
        float read() const noexcept     { const float v = value->load(); return std::isfinite (v) ? v : fallback; }

        const std::atomic<float>* value;
        float fallback;
    };

    struct ParameterValues
    {
        explicit ParameterValues (juce::AudioProcessorValueTreeState& state);

        const std::atomic<float>* style;
        FloatValue depth, hue, expanse, mix, drive;
    };

    ReverbChain::Settings currentSettings() const noexcept;

    ParameterValues parameterValues;
    ReverbChain chain;

    juce::String announcementServiceBase;

    // Last, so it goes first: it stops its thread before anything its results reach is gone.
    AnnouncementClient announcementClient;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TARNOVAAudioProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TARNOVAAudioProcessor)
};
