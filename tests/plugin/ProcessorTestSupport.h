/*
 * Lets the processor tests work in real units and run audio without a host. Writes go through the
 * normalised form and notify, as a host's do, while reads take the value held by the parameter
 * tree. Audio is processed in place, one block at a time.
 */
#pragma once

#include "PluginProcessor.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

namespace testing_support
{
    // The processor owns the parameter, so the reference is valid only while p lives.
    inline juce::RangedAudioParameter& parameter (TARNOVAAudioProcessor& p, const juce::String& id)
    {
        auto* param = p.valueTreeState.getParameter (id);
        EXPECT_NE (param, nullptr) << id;
        return *param;
    }

    inline void setParameter (TARNOVAAudioProcessor& p, const juce::String& id, float realValue)
    {
        auto& param = parameter (p, id);
        param.setValueNotifyingHost (param.convertTo0to1 (realValue));
    }

    inline float rawValue (TARNOVAAudioProcessor& p, const juce::String& id)
    {
        return p.valueTreeState.getRawParameterValue (id)->load();
    }

    // Tests fill this by position, so reordering the fields would silently change what they
    // expect.
    struct Settings { float depth, hue, expanse; };

    inline Settings currentSettings (TARNOVAAudioProcessor& p)
    {
        return { rawValue (p, ParamIDs::depth), rawValue (p, ParamIDs::hue), rawValue (p, ParamIDs::expanse) };
    }

    inline void expectSettings (TARNOVAAudioProcessor& p, Settings expected)
    {
        const auto s = currentSettings (p);
        // Values have been through 0 to 1 and back, so the comparison allows a few units of
        // rounding.
        EXPECT_FLOAT_EQ (s.depth, expected.depth);
        EXPECT_FLOAT_EQ (s.hue, expected.hue);
        EXPECT_FLOAT_EQ (s.expanse, expected.expanse);
    }

    inline void process (TARNOVAAudioProcessor& p, juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
    }

    // Runs `blocks` blocks of noise (or silence) through the processor.
    inline void run (TARNOVAAudioProcessor& p, int blocks, int blockSize, bool silent = false, int seed = 1)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int b = 0; b < blocks; ++b)
        {
            // The buffer still holds the last output, so it is refilled each time; the seed rises
            // by one per block.
            if (silent)
                buffer.clear();
            else
                fillNoise (buffer, seed + b);

            process (p, buffer);
        }
    }
}
