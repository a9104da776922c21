/*
 * Pins what a host sees of the parameters: order, IDs, names, ranges, defaults, labels and the
 * texts shown for values. Each test builds its own processor and never prepares it, so what it
 * reads is the state left by construction. The tables hold real units while the parameter
 * interface works in 0 to 1, so the tests convert with the parameter's own range.
 */
#include "ProcessorTestSupport.h"

using namespace testing_support;

namespace
{
    struct ParameterCase
    {
        const char* id;
        const char* name;
        // All in real units; interval is the step, and skew is the exponent of the 0 to 1 mapping,
        // with 1 being linear.
        float start, end, interval, skew, defaultValue;
        const char* label;
        float freshValue;   // a new instance opens on Canyon's sound
    };

    // The rows must stand in the processor's order, since row i is checked against parameter i.
    const ParameterCase parameterCases[] = {
        { "style",        "Style",         0.0f, 2.0f,  1.0f,  1.0f, 0.0f,  "",  0.0f  },
        { "depth",        "Immerse",       0.0f, 1.0f,  0.01f, 1.0f, 0.4f,  "",  0.4f  },
        { "hue",          "Hue",           0.0f, 1.0f,  0.01f, 1.0f, 0.5f,  "",  0.45f },
        { "expanse",      "Expanse",       0.0f, 1.0f,  0.01f, 1.0f, 0.24f, "",  0.35f },
        { "mix",          "Mix",           0.0f, 1.0f,  0.01f, 1.0f, 1.0f,  "",  1.0f  },
        { "infernoDrive", "Inferno Drive", 1.0f, 10.0f, 0.05f, 0.5f, 7.2f,  "x", 7.2f  },
    };
}

TEST (Parameters, SixInHostOrderWithNamesRangesDefaultsAndLabels)
{
    TARNOVAAudioProcessor p;
    const auto& params = p.getParameters();
    // An ASSERT, so that another count ends the test before the loop indexes the list.
    ASSERT_EQ (params.size(), 6);

    for (int i = 0; i < 6; ++i)
    {
        const auto& c = parameterCases[i];
        SCOPED_TRACE (c.id);

        auto* param = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (param->getParameterID(), juce::String (c.id));
        EXPECT_EQ (param->getVersionHint(), 0);
        EXPECT_EQ (param->getName (100), juce::String (c.name));
        EXPECT_EQ (param->getLabel(), juce::String (c.label));
        EXPECT_TRUE (param->isAutomatable());
        EXPECT_FALSE (param->isMetaParameter());

        const auto& range = param->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, c.start);
        EXPECT_FLOAT_EQ (range.end, c.end);
        EXPECT_FLOAT_EQ (range.interval, c.interval);
        EXPECT_FLOAT_EQ (range.skew, c.skew);
        EXPECT_FALSE (range.symmetricSkew);

        // The default comes back normalised and is converted first: for the drive about 0.83
        // becomes 7.2.
        EXPECT_FLOAT_EQ (param->convertFrom0to1 (param->getDefaultValue()), c.defaultValue);
        EXPECT_FLOAT_EQ (rawValue (p, c.id), c.freshValue);
    }

    // No parameter may exist under these IDs; both lookups return null for an unknown one.
    EXPECT_EQ (p.valueTreeState.getParameter ("stereoWidth"), nullptr);
    EXPECT_EQ (p.valueTreeState.getRawParameterValue ("predelay"), nullptr);
}

TEST (Parameters, DriveUsesTheSkewedMapping)
{
    TARNOVAAudioProcessor p;
    auto& drive = parameter (p, ParamIDs::infernoDrive);

    // With a skew of 0.5 the normalised value is the square root of the linear proportion: 6.2 / 9
    // is about 0.689, its root about 0.830.
    EXPECT_NEAR (drive.getDefaultValue(), std::sqrt ((7.2f - 1.0f) / 9.0f), 1.0e-6f);
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (&parameter (p, ParamIDs::style))->choices,
               juce::StringArray ({ "Canyon", "Cathedral", "Inferno" }));
}

TEST (Parameters, ValueTextsAsTheHostShowsThem)
{
    struct TextCase { const char* id; float value; const char* text; };

    // The values sit on both sides of each change of word, so the bounds are fixed too. Expanse
    // reads as 5 + 25 * value seconds: 0.24 gives 11.0.
    const TextCase cases[] = {
        { "style", 0.0f, "Canyon" }, { "style", 1.0f, "Cathedral" }, { "style", 2.0f, "Inferno" },
        { "depth", 0.24f, "Here" }, { "depth", 0.25f, "There" }, { "depth", 0.5f, "There" },
        { "depth", 0.75f, "There" }, { "depth", 0.76f, "Beyond" },
        { "hue", 0.44f, "Dark" }, { "hue", 0.45f, "Neutral" }, { "hue", 0.5f, "Neutral" },
        { "hue", 0.55f, "Neutral" }, { "hue", 0.56f, "Bright" },
        { "expanse", 0.0f, "5.0s" }, { "expanse", 0.24f, "11.0s" }, { "expanse", 0.5f, "17.5s" },
        { "expanse", 1.0f, "30.0s" },
        { "mix", 1.0f, "100%" }, { "mix", 0.0f, "0%" }, { "mix", 0.5f, "50%" },
        { "mix", 0.53f, "52%" },   // 0.53f * 100 lies just below 53 and is truncated
        { "infernoDrive", 7.2f, "7.20" }, { "infernoDrive", 1.0f, "1.00" },
    };

    TARNOVAAudioProcessor p;

    for (const auto& c : cases)
    {
        auto& param = parameter (p, c.id);
        EXPECT_EQ (param.getText (param.convertTo0to1 (c.value), 1024), juce::String (c.text))
            << c.id << " at " << c.value;
    }
}

TEST (Parameters, TextFromTheHostUsesJuceDefaults)
{
    TARNOVAAudioProcessor p;

    auto& style = parameter (p, ParamIDs::style);
    // The text yields a normalised value, 0.5 for index 1 of 0 to 2, which converts back to 1.
    EXPECT_FLOAT_EQ (style.convertFrom0to1 (style.getValueForText ("Cathedral")), 1.0f);

    auto& mix = parameter (p, ParamIDs::mix);
    // A typed number is taken in real units, not as the percentage that getText shows.
    EXPECT_FLOAT_EQ (mix.convertFrom0to1 (mix.getValueForText ("0.3")), 0.3f);
}
