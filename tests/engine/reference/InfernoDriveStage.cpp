/*
 * Pushes each channel through an uneven clipper whose input gain follows a feedback envelope, then
 * through two shelves, an output gain and a final limit. Drive and output gain glide per frame,
 * while the tone takes effect at once: it redesigns the shelves and also decides which side of the
 * clipper has more room. prepare supplies the sample rate that the shelf designs and the smoothers
 * depend on, so it comes before process.
 */
#include "InfernoDriveStage.h"

#include "engine/FilterDesign.h"

#include <cmath>

namespace reference
{

InfernoDriveStage::InfernoDriveStage()
{
    // Biquad storage from the start, so no filter sizes its state on the audio thread.
    lowShelf[0].coefficients = new FilterDesign::Coefficients (FilterDesign::flat());
    highShelf[0].coefficients = new FilterDesign::Coefficients (FilterDesign::flat());

    // The other channels point at channel 0's objects, so updateTone only has to write each design
    // once.
    for (int ch = 1; ch < numChannels; ++ch)
    {
        lowShelf[ch].coefficients = lowShelf[0].coefficients;
        highShelf[ch].coefficients = highShelf[0].coefficients;
    }
}

void InfernoDriveStage::resetFilters()
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        lowShelf[ch].reset();
        highShelf[ch].reset();
    }
}

void InfernoDriveStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;

    driveSmoother.reset (sampleRate, 0.05);
    outputGainSmoother.reset (sampleRate, 0.05);
    // The resets above settle each smoother on its old target, so a different initial value is
    // reached by a 0.05 s ramp, not a jump.
    driveSmoother.setTargetValue (initialDrive);
    outputGainSmoother.setTargetValue (initialOutputGainDb);

    resetFilters();
    updateTone();
}

void InfernoDriveStage::reset()
{
    driveSmoother.reset (sampleRate, 0.05);
    outputGainSmoother.reset (sampleRate, 0.05);
    resetFilters();
}

void InfernoDriveStage::setTone (float x)
{
    tone = juce::jlimit (0.0f, 1.0f, x);
    updateTone();
}

void InfernoDriveStage::updateTone()
{
    using Designs = FilterDesign::Designs;

    // Maps tone 0..1 to -1..1. A tone of 0.75 gives t = 0.5, so -6 dB in the lows and +5 dB in the
    // highs; 0.5 leaves both shelves at unity.
    const auto t = (tone - 0.5f) * 2.0f;
    const auto lowGain = juce::Decibels::decibelsToGain (-12.0f * t);
    const auto highGain = juce::Decibels::decibelsToGain (10.0f * t);

    // Written into the existing objects: this runs on the audio thread when the tone moves.
    FilterDesign::assign (*lowShelf[0].coefficients,
                          Designs::makeLowShelf (sampleRate, FilterDesign::limitFrequency (sampleRate, 500.0f),
                                                 0.707f, lowGain));
    FilterDesign::assign (*highShelf[0].coefficients,
                          Designs::makeHighShelf (sampleRate, FilterDesign::limitFrequency (sampleRate, 2000.0f),
                                                  0.707f, highGain));
}

void InfernoDriveStage::process (juce::AudioBuffer<float>& buffer, float drive, float outputGainDb)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    const auto channels = juce::jmin (buffer.getNumChannels(), numChannels);

    if (numSamples <= 0 || buffer.getNumChannels() <= 0)
        return;

    driveSmoother.setTargetValue (drive);
    outputGainSmoother.setTargetValue (outputGainDb);

    const auto c = (tone - 0.5f) * 2.0f;

    // Channels beyond numChannels get no pointer and pass through untouched.
    float* data[numChannels] = {};

    for (int ch = 0; ch < channels; ++ch)
        data[ch] = buffer.getWritePointer (ch);

    for (int i = 0; i < numSamples; ++i)
    {
        // One step per frame: both channels see the same drive and gain at the same moment.
        const auto g = driveSmoother.getNextValue();
        const auto gain = juce::Decibels::decibelsToGain (outputGainSmoother.getNextValue());

        // More drive lowers the clip level: 0.4 at g = 1, 0.26 at g = 5, and the 0.05 minimum from
        // g = 11 up. The negated test also turns a NaN into 0.05.
        auto m = 0.4f - (g - 1.0f) * 0.035f;
        if (! (m > 0.05f))
            m = 0.05f;

        for (int ch = 0; ch < channels; ++ch)
        {
            const auto x = data[ch][i];
            const auto previous = envelope[ch];

            const auto e = std::sqrt (0.98f * (previous * previous) + 0.02f * (x * x));
            // The 0.65 keeps the stage open when the envelope is zero: with g = 1 and x = 0.1, f
            // is 0.39 at e = 0 and 0.582 at e = 0.1.
            const auto f = (3.2f * e + 0.65f) * g * x * 6.0f;

            float y;
            // With m = 0.4, c = -0.5 clips at +0.6 and -0.4, and c = 0.5 at +0.4 and -0.6. Both
            // branches meet at c = 0, where the limits are even.
            if (c <= 0.0f)
            {
                const auto ceiling = (1.0f - c) * m;
                y = f > ceiling ? ceiling : juce::jmax (f, -m);
            }
            else
            {
                const auto floor = -(1.0f + c) * m;
                y = f > m ? m : juce::jmax (f, floor);
            }

            // The follower carries the output on, not the envelope just computed.
            const auto o = 0.9f * y + 0.1f * e;
            envelope[ch] = o;

            auto v = highShelf[ch].processSample (lowShelf[ch].processSample (0.85f * o));
            v *= gain;

            // The finite check comes first because a range limit alone does not remove a NaN.
            data[ch][i] = std::isfinite (v) ? juce::jlimit (-2.0f, 2.0f, v) : 0.0f;
        }
    }
}

} // namespace reference
