#pragma once

#include <juce_core/juce_core.h>

// The IDs of the six host parameters. Every lookup goes through these, in the processor and the
// editor alike, so a typo cannot silently turn into a missing parameter.
namespace ParamIDs
{
    inline const juce::String style        { "style" };
    inline const juce::String depth        { "depth" };
    inline const juce::String hue          { "hue" };
    inline const juce::String expanse      { "expanse" };
    inline const juce::String mix          { "mix" };
    inline const juce::String infernoDrive { "infernoDrive" };
}
