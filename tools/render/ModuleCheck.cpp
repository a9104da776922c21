#include "ModuleCheck.h"
#include "DamagedInputCheck.h"
#include "RenderJob.h"

namespace
{
    struct Checker
    {
        int passed = 0, failed = 0;

        void expect (bool ok, const juce::String& what)
        {
            (ok ? passed : failed)++;
            std::cout << (ok ? "[  OK  ] " : "[FAILED] ") << what << std::endl;
        }
    };

    struct ExpectedParameter { const char* name; const char* defaultText; const char* label; };

    const ExpectedParameter expectedParameters[] {
        { "Style",         "Canyon", ""  },
        { "Immerse",       "There",  ""  },
        { "Hue",           "Neutral", "" },
        { "Expanse",       "11.0s",  ""  },
        { "Mix",           "100%",   ""  },
        { "Inferno Drive", "7.20",   "x" },
    };

    bool allFinite (const juce::AudioBuffer<float>& b, float& peak)
    {
        peak = 0.0f;

        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
            {
                const auto x = b.getSample (ch, i);

                if (! std::isfinite (x))
                    return false;

                peak = juce::jmax (peak, std::abs (x));
            }

        return true;
    }
}

int checkModule (const juce::File& bundle)
{
    Checker c;
    juce::String error;
    auto plugin = Render::loadPlugin (bundle, 48000.0, 512, error);
    c.expect (plugin != nullptr, "loads " + bundle.getFileName() + (error.isEmpty() ? "" : ": " + error));

    if (plugin == nullptr)
        return 1;

    const auto& desc = plugin->getPluginDescription();
    c.expect (desc.name == "TARNOVA", "name is TARNOVA (" + desc.name + ")");
    c.expect (desc.manufacturerName == "VOSKAR AUDIO", "maker is VOSKAR AUDIO (" + desc.manufacturerName + ")");
    c.expect (desc.version == "1.7.0", "version is 1.7.0 (" + desc.version + ")");
    c.expect (desc.category.contains ("Reverb"), "category has Reverb (" + desc.category + ")");
    c.expect (! plugin->acceptsMidi() && ! plugin->producesMidi(), "no MIDI in or out");
    c.expect (plugin->getLatencySamples() == 0, "no latency");
    c.expect (plugin->getTotalNumInputChannels() == 1 && plugin->getTotalNumOutputChannels() == 2,
              "starts mono in, stereo out (" + juce::String (plugin->getTotalNumInputChannels()) + " in, "
                  + juce::String (plugin->getTotalNumOutputChannels()) + " out)");

    const auto& params = plugin->getParameters();
    c.expect (params.size() >= 6, "at least six parameters (" + juce::String (params.size()) + ")");

    for (int i = 0; i < juce::jmin (6, params.size()); ++i)
    {
        const auto& e = expectedParameters[i];
        auto* p = params[i];
        c.expect (p->getName (256) == e.name && p->getCurrentValueAsText() == e.defaultText
                      && p->getLabel() == e.label,
                  juce::String ("parameter ") + juce::String (i + 1) + " is " + e.name + " = " + e.defaultText + " "
                      + e.label + " (" + p->getName (256) + " = " + p->getCurrentValueAsText() + " "
                      + p->getLabel() + ")");
    }

    // Layouts: mono in or stereo in, stereo out; nothing else.
    auto layoutOf = [] (int ins, int outs)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (ins));
        l.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outs));
        return l;
    };
    c.expect (plugin->checkBusesLayoutSupported (layoutOf (1, 2)), "accepts mono in, stereo out");
    c.expect (plugin->checkBusesLayoutSupported (layoutOf (2, 2)), "accepts stereo in, stereo out");
    c.expect (! plugin->checkBusesLayoutSupported (layoutOf (2, 1)), "refuses stereo in, mono out");

    const auto input = Render::makeTestSignal (48000.0, 2.0);

    for (int style = 0; style < 3; ++style)
    {
        Render::Settings settings;
        Render::applyStyleStart (settings, style);
        auto out = Render::process (*plugin, input, settings);
        float peak = 0.0f;
        const auto finite = allFinite (out, peak);
        c.expect (finite && peak > 1.0e-3f && peak < 8.0f,
                  Render::styleNames[style] + " renders finite, audible output (peak " + juce::String (peak, 4) + ")");
    }

    // State round trip into a second instance.
    Render::setParameterText (*plugin, "Style", "Cathedral");
    Render::setParameterText (*plugin, "Immerse", "0.8");
    Render::setParameterText (*plugin, "Mix", "0.3");
    Render::setParameterText (*plugin, "Inferno Drive", "3.5");
    {
        // Parameter changes reach the processor with the next block.
        juce::AudioBuffer<float> block (2, 64);
        juce::MidiBuffer midi;
        plugin->prepareToPlay (48000.0, 64);
        block.clear();
        plugin->processBlock (block, midi);
        plugin->releaseResources();
    }

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    c.expect (state.getSize() > 0, "state block written (" + juce::String ((int) state.getSize()) + " bytes)");

    auto second = Render::loadPlugin (bundle, 48000.0, 512, error);
    c.expect (second != nullptr, "second instance loads");

    if (second != nullptr)
    {
        second->setStateInformation (state.getData(), (int) state.getSize());

        for (int i = 0; i < juce::jmin (6, params.size(), second->getParameters().size()); ++i)
        {
            auto* a = params[i];
            auto* b = second->getParameters()[i];
            c.expect (a->getCurrentValueAsText() == b->getCurrentValueAsText(),
                      "restored " + a->getName (256) + " = " + a->getCurrentValueAsText()
                          + " (" + b->getCurrentValueAsText() + ")");
        }
    }

    checkDamagedInput (bundle, [&c] (bool ok, const juce::String& what) { c.expect (ok, what); });

    std::cout << c.passed << " passed, " << c.failed << " failed" << std::endl;
    return c.failed;
}
