#include "PluginProcessor.h"
#include "PluginEditor.h"
#include "SavedState.h"
#include "announcements/AnnouncementService.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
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
      parameterValues (valueTreeState),
      announcementServiceBase (AnnouncementService::defaultBase())
{
    // A fresh instance opens on Canyon's sound, which differs from the parameters' defaults.
    // Set here, before any host reads a value: a write from prepareToPlay reaches a VST3 host
    // late, as a change reported by a later block, and lands on top of a restored state or of
    // the host's own settings. The three ranges are 0..1 with skew 1, so real and normalised
    // values coincide.
    const auto& canyon = Styles::get (Styles::canyon).hostPresets;
    const std::pair<const juce::String*, float> initialValues[] = {
        { &ParamIDs::depth, canyon.depth },
        { &ParamIDs::hue, canyon.hue },
        { &ParamIDs::expanse, canyon.expanse },
    };

    for (const auto& [id, value] : initialValues)
        if (auto* parameter = valueTreeState.getParameter (*id))
            parameter->setValueNotifyingHost (value);
}

TARNOVAAudioProcessor::ParameterValues::ParameterValues (juce::AudioProcessorValueTreeState& state)
    : style (state.getRawParameterValue (ParamIDs::style)),
      depth (state, ParamIDs::depth), hue (state, ParamIDs::hue), expanse (state, ParamIDs::expanse),
      mix (state, ParamIDs::mix), drive (state, ParamIDs::infernoDrive)
{
}

TARNOVAAudioProcessor::FloatValue::FloatValue (juce::AudioProcessorValueTreeState& state, const juce::String& id)
    : value (state.getRawParameterValue (id)), fallback (Parameters::get (id).defaultValue)
{
}

TARNOVAAudioProcessor::~TARNOVAAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout TARNOVAAudioProcessor::createParameterLayout()
{
    return Parameters::createLayout();
}

const juce::String TARNOVAAudioProcessor::getName() const { return "TARNOVA"; }

//==============================================================================
void TARNOVAAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const int style = Styles::indexFromValue (parameterValues.style->load());

    // A spec the chain refuses leaves it unprepared, and the audio passes through.
    chain.prepare ({ sampleRate, (juce::uint32) juce::jmax (0, maximumExpectedSamplesPerBlock), 2 }, style);
}

void TARNOVAAudioProcessor::releaseResources()
{
    chain.reset();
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

    if (channels < 2 || ! chain.isPrepared())
        return;

    chain.process (buffer, currentSettings());
    signalActive.store (chain.isSounding(), std::memory_order_relaxed);
}

ReverbChain::Settings TARNOVAAudioProcessor::currentSettings() const noexcept
{
    ReverbChain::Settings s;
    s.style = Styles::indexFromValue (parameterValues.style->load());
    s.depth = parameterValues.depth.read();
    s.hue = parameterValues.hue.read();
    s.expanse = parameterValues.expanse.read();
    s.mix = parameterValues.mix.read();
    s.drive = parameterValues.drive.read();
    return s;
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
    return (double) ReverbChain::decayFromExpanse (parameterValues.expanse.read());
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
