#pragma once

#include "FdnReverb.h"
#include "GrainPitchLayer.h"
#include "HueTiltEq.h"
#include "ImmerseWidener.h"
#include "InfernoDriveStage.h"

#include <juce_dsp/juce_dsp.h>

// The whole sound of the plug-in: the wet chain of the three styles and the dry/wet mix, run in
// place on a stereo block. It knows nothing of hosts or parameters; the caller hands it the six
// settings once per block.
class ReverbChain
{
public:
    ReverbChain() = default;

    struct Settings
    {
        int style = 0;          // Styles::Index
        float depth = 0.0f;     // Immerse amount 0..1
        float hue = 0.5f;       // tilt 0..1; the drive's tone in Inferno
        float expanse = 0.0f;   // decay expanse * 25 + 5 seconds
        float mix = 1.0f;       // wet share 0..1
        float drive = 7.2f;     // Inferno drive factor 1..10
    };

    // Sizes everything for blocks of up to spec.maximumBlockSize and puts the style's voicing
    // in force. Returns false (and stays unprepared) for a spec it cannot run on.
    bool prepare (const juce::dsp::ProcessSpec& spec, int style);
    void reset();
    bool isPrepared() const noexcept    { return prepared; }

    // Channels 0 and 1 of the buffer become the mixed output. Allocates nothing for blocks up
    // to the prepared size.
    void process (juce::AudioBuffer<float>& buffer, const Settings& settings);

    // True while the last block's first output channel had an RMS above 0.001.
    bool isSounding() const noexcept    { return sounding; }

    static float decayFromExpanse (float expanse) noexcept   { return expanse * 25.0f + 5.0f; }

private:
    // Voicing of a style (damping, predelay, width, early reflections), without dropping tails.
    void applyStyle (int style, float predelayMs);

    void followSettings (const Settings& settings);
    void runWetChain (juce::AudioBuffer<float>& buffer, int n, const Settings& settings);
    void mixDryAndMeasure (juce::AudioBuffer<float>& buffer, int n);

    FdnReverb reverb;
    GrainPitchLayer pitchLayer;
    HueTiltEq hueEq;
    ImmerseWidener immerse;
    InfernoDriveStage infernoStage;

    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> layerBuffer;

    // What was last handed to the engine, so that only real changes cost a redesign.
    int currentStyle = 1;
    float lastDecaySeconds = -1.0f;
    float lastHue = -1.0f;
    float lastInfernoHue = -1.0f;
    bool hueCornersSet = false;

    juce::SmoothedValue<float> mixSmoother { 1.0f };

    bool prepared = false;
    bool sounding = false;

    JUCE_DECLARE_NON_COPYABLE (ReverbChain)
};
