#include "Parameters.h"

#include "Styles.h"
#include "engine/ReverbChain.h"

namespace Parameters
{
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
        return juce::String ((double) ReverbChain::decayFromExpanse (v), 1) + "s";
    }

    juce::String mixToText (float v, int)
    {
        const float percent = v * 100.0f;
        return juce::String ((int) percent) + "%";   // truncated on purpose: 0.53 shows "52%"
    }

    const std::vector<Description>& floats()
    {
        // Skew 1 on the unit ranges: their real and normalised values coincide.
        const juce::NormalisableRange<float> unit (0.0f, 1.0f, 0.01f, 1.0f);

        static const std::vector<Description> table {
            { ParamIDs::depth,        "Immerse",       unit, 0.4f,  "",  depthToText },
            { ParamIDs::hue,          "Hue",           unit, 0.5f,  "",  hueToText },
            { ParamIDs::expanse,      "Expanse",       unit, 0.24f, "",  expanseToText },
            { ParamIDs::mix,          "Mix",           unit, 1.0f,  "",  mixToText },
            { ParamIDs::infernoDrive, "Inferno Drive", { 1.0f, 10.0f, 0.05f, 0.5f }, 7.2f, "x", nullptr },
        };

        return table;
    }

    const Description& get (const juce::String& id)
    {
        for (const auto& d : floats())
            if (d.id == id)
                return d;

        jassertfalse;   // only the table's own ids are asked for
        return floats().front();
    }

    juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;

        juce::StringArray styleNames;

        for (const auto& style : Styles::all)
            styleNames.add (style.name);

        layout.add (std::make_unique<juce::AudioParameterChoice> (ParamIDs::style, "Style", styleNames, 0));

        for (const auto& d : floats())
        {
            std::function<juce::String (float, int)> toText;

            if (d.toText != nullptr)
                toText = d.toText;

            layout.add (std::make_unique<juce::AudioParameterFloat> (d.id, d.name, d.range, d.defaultValue, d.label,
                                                                     juce::AudioProcessorParameter::genericParameter,
                                                                     std::move (toText)));
        }

        return layout;
    }
}
