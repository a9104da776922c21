/*
 * Tilts the spectrum of channels 0 and 1 in place, running each sample through a low shelf, a high
 * shelf and a fixed dip. setHue only moves the targets of two gain smoothers and picks the high
 * corner; process steps the smoothers every 32 samples and redesigns the shelves once a gain has
 * moved far enough. prepare must come first, since it designs the dip and sets the glide length.
 */
#include "HueTiltEq.h"

#include "FilterDesign.h"

#include <algorithm>
#include <cmath>

namespace
{
    FilterDesign::Coefficients::Ptr makeFlat()
    {
        return new FilterDesign::Coefficients (FilterDesign::flat());
    }
}

HueTiltEq::HueTiltEq()
    // Biquad storage from the start, so no redesign sizes it on the audio thread.
    : lowShelfDesign (makeFlat()), highShelfDesign (makeFlat()), peakDesign (makeFlat())
{
}

void HueTiltEq::resetStates() noexcept
{
    lowShelfState = highShelfState = peakState = {};
}

void HueTiltEq::prepare (const juce::dsp::ProcessSpec& spec)
{
    // Compared before the member is overwritten; afterwards a new rate could not be detected.
    const bool rateChanged = spec.sampleRate != sampleRate;
    sampleRate = spec.sampleRate;

    resetStates();

    peak.setPair (FilterDesign::assignBiquad (*peakDesign,
                                       FilterDesign::Designs::makePeakFilter (sampleRate,
                                                                              FilterDesign::limitFrequency (sampleRate, 9500.0f),
                                                                              1.0f, std::pow (10.0f, -0.075f))));

    // The ramp length counts smoother steps, and process takes one step per 32 samples: at 48 kHz,
    // 7200 steps span 230400 samples, or 4.8 s. The reset also jumps each gain to its target.
    lowGainDb.reset (sampleRate, 0.15);
    highGainDb.reset (sampleRate, 0.15);
    samplesSinceUpdate = 0;

    const auto low = lowGainDb.getNextValue();
    const auto high = highGainDb.getNextValue();

    // Shelves designed for another rate would sit at the wrong corners (or be unstable), so a
    // new rate always redesigns them, even when the gains have not moved.
    if ((rateChanged && shelvesDesigned)
        || std::abs (low - lastLowDb) >= 0.01f || std::abs (high - lastHighDb) >= 0.01f)
        rebuildShelves (low, high);
}

void HueTiltEq::reset()
{
    resetStates();
    // Makes the next process call begin with a coefficient update; gains and any running glide are
    // kept.
    samplesSinceUpdate = 0;
}

// The corners take effect at the next shelf redesign, and the high one lasts only until setHue
// picks its own.
void HueTiltEq::setCornerFrequencies (float lowHz, float highHz)
{
    lowFreq = lowHz;
    lastLowDb = 0.0f;
    highFreq = highHz;
    lastHighDb = 0.0f;
}

// Hue 0.5 aims both gains at 0 dB. Hue 0.25 gives t = -0.5, so lows head for +6 dB and highs for
// -15 dB; hue 1 gives -12 dB and +10 dB.
void HueTiltEq::setHue (float hue)
{
    const auto c = juce::jlimit (0.0f, 1.0f, hue);
    const auto t = (c - 0.5f) * 2.0f;

    lowGainDb.setTargetValue (-12.0f * t);

    if (t < 0.0f)
    {
        highGainDb.setTargetValue (30.0f * t);
        highFreq = 1700.0f;
    }
    else
    {
        highGainDb.setTargetValue (10.0f * t);
        highFreq = 4500.0f;
    }
}

void HueTiltEq::updateCoefficients()
{
    const auto low = lowGainDb.getNextValue();
    const auto high = highGainDb.getNextValue();

    // Compared with the last design, not the last step, so a slow glide still gets redesigned.
    if (std::abs (low - lastLowDb) < 0.01f && std::abs (high - lastHighDb) < 0.01f)
        return;

    rebuildShelves (low, high);
}

void HueTiltEq::rebuildShelves (float low, float high)
{
    using Designs = FilterDesign::Designs;

    lastLowDb = low;
    lastHighDb = high;

    // In place: this runs on the audio thread during a glide.
    lowShelf.setPair (FilterDesign::assignBiquad (*lowShelfDesign,
                                           Designs::makeLowShelf (sampleRate, FilterDesign::limitFrequency (sampleRate, lowFreq),
                                                                  0.707f, juce::Decibels::decibelsToGain (low))));
    highShelf.setPair (FilterDesign::assignBiquad (*highShelfDesign,
                                            Designs::makeHighShelf (sampleRate, FilterDesign::limitFrequency (sampleRate, highFreq),
                                                                    0.707f, juce::Decibels::decibelsToGain (high))));
    shelvesDesigned = true;
}

void HueTiltEq::process (juce::AudioBuffer<float>& buffer)
{
    juce::ScopedNoDenormals noDenormals;

    if (buffer.getNumChannels() < 2)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    const auto numSamples = buffer.getNumSamples();
    auto lowState = lowShelfState, highState = highShelfState, peakLaneState = peakState;

    // Runs between coefficient updates, the designs and states in locals through each.
    for (int start = 0; start < numSamples;)
    {
        if (samplesSinceUpdate == 0)
            updateCoefficients();

        // Stops at the block's end or the next update, whichever is nearer. From a count of 0, a
        // 48-sample block runs 32 then 16, and the next block runs 16 before updating.
        const auto count = juce::jmin (numSamples - start, updateInterval - samplesSinceUpdate);
        // Copied after the update so that this run uses the new designs; the filter states carry
        // over from the old ones.
        const auto lo = lowShelf, hi = highShelf, pk = peak;

        for (int i = start; i < start + count; ++i)
        {
            const auto y = pk.process (hi.process (lo.process (BiquadLanes::Vec { left[i], right[i], 0.0f, 0.0f }, lowState),
                                                   highState),
                                       peakLaneState);
            left[i] = y[0];
            right[i] = y[1];
        }

        samplesSinceUpdate = (samplesSinceUpdate + count) % updateInterval;
        start += count;
    }

    lowShelfState = lowState;
    highShelfState = highState;
    peakState = peakLaneState;
}
