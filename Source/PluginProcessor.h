#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <vector>

#include "ParamIDs.h"
#include "announcements/AnnouncementClient.h"
#include "engine/FdnReverb.h"
#include "engine/GrainPitchLayer.h"
#include "engine/HueTiltEq.h"
#include "engine/ImmerseWidener.h"
#include "engine/InfernoDriveStage.h"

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

    // Sets the reverb constants of a style. Writes no parameter: the host owns their values.
    void applyStyle (int style, float predelayMs);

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
    friend struct ProcessorInspector;   // tests look at the per-block bookkeeping

    FdnReverb reverb;
    GrainPitchLayer pitchLayer;
    HueTiltEq hueEq;
    ImmerseWidener immerse;
    InfernoDriveStage infernoStage;

    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> layerBuffer;

    int currentStyle = 1;
    float lastDecaySeconds = -1.0f;
    float lastHue = -1.0f;
    float lastInfernoHue = -1.0f;
    bool hueEqInitialised = false;

    juce::SmoothedValue<float> mixSmoother { 1.0f };
    juce::SmoothedValue<float> hueSmoother { 0.5f };

    // The engine must never run before a valid preparation.
    bool enginePrepared = false;

    juce::String announcementServiceBase;

    // Last, so it goes first: it stops its thread before anything its results reach is gone.
    AnnouncementClient announcementClient;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TARNOVAAudioProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TARNOVAAudioProcessor)
};
