#pragma once

#include "support/TestSignals.h"

#include <juce_dsp/juce_dsp.h>

// Small helpers shared by the engine tests.
namespace engine_test
{
    inline juce::dsp::ProcessSpec specAt (double rate, int block = 512)
    {
        return { rate, (juce::uint32) block, 2 };
    }
}
