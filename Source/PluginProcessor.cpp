#include "PluginProcessor.h"
#include "PluginEditor.h"
#include "SavedState.h"
#include "announcements/AnnouncementService.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    struct StyleConstants { float damping, width; };

    constexpr StyleConstants styleConstants[] = {
        { 0.095f, 1.3f },   // Canyon
        { 0.095f, 0.9f },   // Cathedral
        { 0.08f,  1.0f },   // Inferno
    };

    constexpr int canyon = 0, cathedral = 1, inferno = 2;

    // A style value that is not a valid index must never select a table row.
    int toStyleIndex (float value) noexcept
    {
        if (! std::isfinite (value))
            return canyon;

        return (int) juce::jlimit (0.0f, 2.0f, value);
    }

    float decayFromExpanse (float expanse) noexcept { return expanse * 25.0f + 5.0f; }

    juce::String depthToText (float v, int)
    {
        if (v < 0.25f) return "Here";
        if (v > 0.75f) return "Beyond";
        return "There";
    }

    juce::String hueToText (float v, int)
    {
        if (v < 0.45f) return "Dark";
        if (v > 0.55f) return "Bright";
        return "Neutral";
    }

    juce::String expanseToText (float v, int)
    {
        return juce::String ((double) decayFromExpanse (v), 1) + "s";
    }

    juce::String mixToText (float v, int)
    {
        const float percent = v * 100.0f;
        return juce::String ((int) percent) + "%";   // truncated on purpose: 0.53 shows "52%"
    }

    // Bit test rather than std::isfinite so that no fast-math setting can fold it away.
    void replaceNonFinite (float* samples, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            juce::uint32 bits;
            std::memcpy (&bits, samples + i, sizeof (bits));

            if ((bits & 0x7f800000u) == 0x7f800000u)
                samples[i] = 0.0f;
        }
    }
}

//==============================================================================
TARNOVAAudioProcessor::TARNOVAAudioProcessor()
    : AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, nullptr, juce::Identifier ("Parameters"), createParameterLayout()),
      announcementServiceBase (AnnouncementService::defaultBase())
{
    // A fresh instance opens on Canyon's sound, which differs from the parameters' defaults.
    // Set here, before any host reads a value: a write from prepareToPlay reaches a VST3 host
    // late, as a change reported by a later block, and lands on top of a restored state or of
    // the host's own settings. The three ranges are 0..1 with skew 1, so real and normalised
    // values coincide.
    const std::pair<const juce::String*, float> initialValues[] = {
        { &ParamIDs::depth, 0.4f },
        { &ParamIDs::hue, 0.45f },
        { &ParamIDs::expanse, 0.35f },
    };

    for (const auto& [id, value] : initialValues)
        if (auto* parameter = valueTreeState.getParameter (*id))
            parameter->setValueNotifyingHost (value);
}

TARNOVAAudioProcessor::~TARNOVAAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout TARNOVAAudioProcessor::createParameterLayout()
{
    using Float = juce::AudioParameterFloat;
    const juce::NormalisableRange<float> unit (0.0f, 1.0f, 0.01f, 1.0f);

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<juce::AudioParameterChoice> (ParamIDs::style, "Style",
                                                              juce::StringArray { "Canyon", "Cathedral", "Inferno" }, 0));
    layout.add (std::make_unique<Float> (ParamIDs::depth, "Immerse", unit, 0.4f, juce::String(),
                                         juce::AudioProcessorParameter::genericParameter, depthToText));
    layout.add (std::make_unique<Float> (ParamIDs::hue, "Hue", unit, 0.5f, juce::String(),
                                         juce::AudioProcessorParameter::genericParameter, hueToText));
    layout.add (std::make_unique<Float> (ParamIDs::expanse, "Expanse", unit, 0.24f, juce::String(),
                                         juce::AudioProcessorParameter::genericParameter, expanseToText));
    layout.add (std::make_unique<Float> (ParamIDs::mix, "Mix", unit, 1.0f, juce::String(),
                                         juce::AudioProcessorParameter::genericParameter, mixToText));
    layout.add (std::make_unique<Float> (ParamIDs::infernoDrive, "Inferno Drive",
                                         juce::NormalisableRange<float> (1.0f, 10.0f, 0.05f, 0.5f), 7.2f, "x"));

    return layout;
}

const juce::String TARNOVAAudioProcessor::getName() const { return "TARNOVA"; }

//==============================================================================
void TARNOVAAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Running the engine on a spec it refused would read unsized delay lines.
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate) || maximumExpectedSamplesPerBlock <= 0)
    {
        enginePrepared = false;
        return;
    }

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) maximumExpectedSamplesPerBlock, 2 };

    reverb.prepare (spec);
    pitchLayer.prepare (spec);
    hueEq.prepare (spec);
    immerse.prepare (spec);
    infernoStage.prepare (spec);

    dryBuffer.setSize (2, maximumExpectedSamplesPerBlock);
    layerBuffer.setSize (2, maximumExpectedSamplesPerBlock);

    mixSmoother.reset (sampleRate, 0.05);
    hueSmoother.reset (sampleRate, 0.05);

    if (auto* style = valueTreeState.getRawParameterValue (ParamIDs::style))
        currentStyle = toStyleIndex (style->load());

    // The reverb came back with its own starting decay; the next block hands over ours.
    lastDecaySeconds = -1.0f;

    applyStyle (currentStyle, 0.0f);
    enginePrepared = true;
}

void TARNOVAAudioProcessor::releaseResources()
{
    reverb.reset();
    pitchLayer.reset();
    hueEq.reset();
    immerse.reset();
    infernoStage.reset();
}

void TARNOVAAudioProcessor::applyStyle (int style, float predelayMs)
{
    const auto& constants = styleConstants[juce::jlimit (0, 2, style)];

    reverb.setDamping (constants.damping);
    reverb.setPredelayMs (predelayMs);
    reverb.setWidth (constants.width);
    reverb.updateEarlyReflections();
}

//==============================================================================
void TARNOVAAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    const int ins = getTotalNumInputChannels();
    const int outs = getTotalNumOutputChannels();
    const int channels = buffer.getNumChannels();

    if (n == 0 || ins == 0)
        return;

    // One NaN would stay in the reverb's feedback loop for good.
    for (int ch = 0; ch < juce::jmin (ins, channels); ++ch)
        replaceNonFinite (buffer.getWritePointer (ch), n);

    if (ins == 1 && outs >= 2 && channels >= 2)
        buffer.copyFrom (1, 0, buffer, 0, 0, n);

    for (int ch = juce::jmax (ins, 2); ch < juce::jmin (outs, channels); ++ch)
        buffer.clear (ch, 0, n);

    if (channels < 2 || ! enginePrepared)
        return;

    auto* styleValue = valueTreeState.getRawParameterValue (ParamIDs::style);
    auto* depthValue = valueTreeState.getRawParameterValue (ParamIDs::depth);
    auto* hueValue = valueTreeState.getRawParameterValue (ParamIDs::hue);
    auto* expanseValue = valueTreeState.getRawParameterValue (ParamIDs::expanse);
    auto* mixValue = valueTreeState.getRawParameterValue (ParamIDs::mix);

    if (styleValue == nullptr || depthValue == nullptr || hueValue == nullptr
        || expanseValue == nullptr || mixValue == nullptr)
        return;

    // A host may send a NaN, which JUCE's parameters keep as it is: such a value reads as the
    // parameter's default.
    const auto finiteOr = [] (float value, float fallback) { return std::isfinite (value) ? value : fallback; };

    const int style = toStyleIndex (styleValue->load());
    const float depth = finiteOr (depthValue->load(), 0.4f);
    const float hue = finiteOr (hueValue->load(), 0.5f);
    const float expanse = finiteOr (expanseValue->load(), 0.24f);
    const float mix = finiteOr (mixValue->load(), 1.0f);

    mixSmoother.setTargetValue (mix);
    hueSmoother.setTargetValue (hue);

    if (style != currentStyle)
    {
        currentStyle = style;
        reverb.reset();
        pitchLayer.reset();

        const auto& constants = styleConstants[style];
        reverb.setDamping (constants.damping);
        reverb.setWidth (constants.width);
        reverb.updateEarlyReflections();
    }

    const float decay = decayFromExpanse (expanse);

    if (std::abs (decay - lastDecaySeconds) > 0.01f)
    {
        reverb.setDecaySeconds (decay);
        lastDecaySeconds = decay;
    }

    if (! hueEqInitialised)
    {
        hueEq.setCornerFrequencies (250.0f, 8000.0f);
        hueEqInitialised = true;
    }

    if (style != inferno)
    {
        const float h = hueSmoother.getTargetValue();

        if (std::abs (h - lastHue) > 0.001f)
        {
            hueEq.setHue (h);
            lastHue = h;
        }
    }

    if (dryBuffer.getNumSamples() < n)
        dryBuffer.setSize (2, n, false, false, true);

    dryBuffer.copyFrom (0, 0, buffer, 0, 0, n);
    dryBuffer.copyFrom (1, 0, buffer, 1, 0, n);

    // Samples near the float limit overflow the filter states into NaN for good; no signal comes
    // near +120 dBFS, so the wet chain never sees more.
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::clip (buffer.getWritePointer (ch), buffer.getReadPointer (ch), -1.0e6f, 1.0e6f, n);

    if (style == inferno)
    {
        auto* driveValue = valueTreeState.getRawParameterValue (ParamIDs::infernoDrive);
        const float drive = driveValue != nullptr ? finiteOr (driveValue->load(), 7.2f) : 7.2f;

        const float h = hueSmoother.getTargetValue();

        if (std::abs (h - lastInfernoHue) > 0.001f)
        {
            infernoStage.setTone (h);
            lastInfernoHue = h;
        }

        infernoStage.process (buffer, drive, -16.0f);
    }

    reverb.process (buffer);

    if (style != inferno)
        hueEq.process (buffer);

    if (depth > 0.001f)
        immerse.process (buffer, depth);

    if (style == canyon)
    {
        buffer.applyGain (1.4f);
    }
    else if (style == cathedral)
    {
        if (layerBuffer.getNumSamples() < n)
            layerBuffer.setSize (2, n, false, false, true);

        layerBuffer.copyFrom (0, 0, buffer, 0, 0, n);
        layerBuffer.copyFrom (1, 0, buffer, 1, 0, n);

        // The layer sees exactly the host's block, however far layerBuffer has grown.
        juce::AudioBuffer<float> layerBlock (layerBuffer.getArrayOfWritePointers(), 2, n);
        pitchLayer.process (layerBlock, 1.0f);

        buffer.addFrom (0, 0, layerBuffer, 0, 0, n, 0.35f);
        buffer.addFrom (1, 0, layerBuffer, 1, 0, n, 0.35f);
        buffer.applyGain (1.6f);
    }
    else
    {
        buffer.applyGain (0.794f);
    }

    auto* out0 = buffer.getWritePointer (0);
    auto* out1 = buffer.getWritePointer (1);
    const auto* dry0 = dryBuffer.getReadPointer (0);
    const auto* dry1 = dryBuffer.getReadPointer (1);

    for (int i = 0; i < n; ++i)
    {
        const float m = mixSmoother.getNextValue();
        out0[i] = (1.0f - m) * dry0[i] + m * out0[i];
        out1[i] = (1.0f - m) * dry1[i] + m * out1[i];
    }

    float sumOfSquares = 0.0f;

    for (int i = 0; i < n; ++i)
        sumOfSquares += out0[i] * out0[i];

    const float rms = std::sqrt (sumOfSquares / (float) n);
    signalActive.store (rms > 0.001f, std::memory_order_relaxed);
}

void TARNOVAAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // JUCE's default would leave the right output silent for a mono input.
    const int n = buffer.getNumSamples();
    const int ins = getTotalNumInputChannels();
    const int channels = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());

    int firstCleared = ins;

    if (ins == 1 && channels >= 2)
    {
        buffer.copyFrom (1, 0, buffer, 0, 0, n);
        firstCleared = 2;
    }

    for (int ch = firstCleared; ch < channels; ++ch)
        buffer.clear (ch, 0, n);
}

bool TARNOVAAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();

    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
        && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

//==============================================================================
double TARNOVAAudioProcessor::getTailLengthSeconds() const
{
    if (auto* expanse = valueTreeState.getRawParameterValue (ParamIDs::expanse))
        return (double) decayFromExpanse (expanse->load());

    return 30.0;
}

bool TARNOVAAudioProcessor::acceptsMidi() const  { return false; }
bool TARNOVAAudioProcessor::producesMidi() const { return false; }
bool TARNOVAAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* TARNOVAAudioProcessor::createEditor()
{
    return new TARNOVAAudioProcessorEditor (*this);
}

bool TARNOVAAudioProcessor::hasEditor() const { return true; }

int TARNOVAAudioProcessor::getNumPrograms()                                 { return 1; }
int TARNOVAAudioProcessor::getCurrentProgram()                              { return 0; }
void TARNOVAAudioProcessor::setCurrentProgram (int)                         {}
const juce::String TARNOVAAudioProcessor::getProgramName (int)              { return {}; }
void TARNOVAAudioProcessor::changeProgramName (int, const juce::String&)    {}

//==============================================================================
void TARNOVAAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = valueTreeState.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void TARNOVAAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Checked whole before anything changes: a refused block leaves every parameter as it was.
    const auto values = SavedState::read (data, sizeInBytes);

    if (! values.has_value())
        return;

    // The tree is rebuilt from the values alone, with every parameter, so nothing else in the
    // block reaches the next saved state: unknown ids are dropped, missing ones keep their value.
    juce::ValueTree tree (valueTreeState.state.getType());

    // In the order of the current tree, so that a state saved again reads as it was.
    for (const auto& child : valueTreeState.state)
    {
        const auto id = child.getProperty ("id").toString();
        auto* parameter = valueTreeState.getParameter (id);

        if (parameter == nullptr)
            continue;

        // A restored value is stored as the parameter will hold it (clamped to its range, on its
        // grid): JUCE writes the tree again only for a parameter whose value changes.
        const auto restored = std::find_if (values->begin(), values->end(), [&] (const auto& v) { return v.id == id; });
        const double value = restored != values->end()
                               ? (double) parameter->convertFrom0to1 (parameter->convertTo0to1 ((float) restored->value))
                               : (double) valueTreeState.getRawParameterValue (id)->load();
        tree.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", value } }), nullptr);
    }

    valueTreeState.replaceState (tree);
}

//==============================================================================
AnnouncementClient::PendingFetch TARNOVAAudioProcessor::fetchAnnouncements (std::function<void()> onDone)
{
    return announcementClient.fetch (announcementServiceBase, [this, onDone = std::move (onDone)] (auto list)
    {
        if (list.has_value())
            announcements = std::move (*list);

        if (onDone)
            onDone();
    });
}

void TARNOVAAudioProcessor::postAnnouncementEvent (const Announcement& announcement, const juce::String& action)
{
    announcementClient.post (announcementServiceBase, announcement, action);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TARNOVAAudioProcessor();
}
