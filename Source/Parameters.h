#pragma once

#include "ParamIDs.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Every host parameter once: id, name, range, default, label and text. The layout, the
// processor's fallbacks and the window all read this table.
namespace Parameters
{
    using ToText = juce::String (*) (float value, int maximumLength);

    struct Description
    {
        const juce::String& id;
        const char* name;
        juce::NormalisableRange<float> range;
        float defaultValue;
        const char* label;
        ToText toText;   // null: JUCE's own text
    };

    juce::String depthToText (float v, int);
    juce::String hueToText (float v, int);
    juce::String expanseToText (float v, int);
    juce::String mixToText (float v, int);

    // The five float parameters in host order; "style" comes first and is a choice of the
    // style names.
    const std::vector<Description>& floats();
    const Description& get (const juce::String& id);

    juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
}
