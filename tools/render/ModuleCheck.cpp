/*
 * Loads the built plug-in and tests what a host can observe, printing and counting each result
 * through one Checker. checkModule drives the sequence and keeps one instance for identity, fresh
 * values, layouts, style renders, the state round trip and the odd rates. Checks that need an
 * untouched start or a special order of calls load their own instances. Values are judged twice
 * where it matters: as the host's parameter objects show them, and as a second instance shows them
 * after taking the saved state. The order in checkModule counts, because renders change the shared
 * instance's parameters.
 */
#include "ModuleCheck.h"
#include "DamagedInputCheck.h"
#include "RenderJob.h"

namespace
{
    // expect records a result and carries on, so a caller that cannot continue after a failure has
    // to test the condition itself.
    struct Checker
    {
        int passed = 0, failed = 0;

        void expect (bool ok, const juce::String& what)
        {
            (ok ? passed : failed)++;
            std::cout << (ok ? "[  OK  ] " : "[FAILED] ") << what << std::endl;
        }
    };

    struct ExpectedParameter { const char* name; const char* freshText; const char* label; };

    // Compared by index, so the rows must stay in the order in which the plug-in lists its
    // parameters. The Expanse text agrees with a straight line between the 5 s and 30 s that
    // checkExpanseDecay expects: 5 + 0.35 * 25 = 13.75, shown as 13.8s.
    const ExpectedParameter expectedParameters[] {
        { "Style",         "Canyon", ""  },
        { "Immerse",       "There",  ""  },
        { "Hue",           "Neutral", "" },
        { "Expanse",       "13.8s",  ""  },   // a fresh instance opens on Canyon's 0.35
        { "Mix",           "100%",   ""  },
        { "Inferno Drive", "7.20",   "x" },
    };

    // Gives up at the first NaN or infinity, leaving peak at the largest level seen so far, so
    // peak means something only when the result is true. The explicit test is needed because
    // comparisons with NaN are false and a maximum could hide it.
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
    // Level of one channel between two times. Both ends are clamped to the buffer and an empty
    // window gives 0. At 48000 Hz, 3.0 to 3.5 s covers samples 144000 to 168000.
    float rmsOf (const juce::AudioBuffer<float>& b, int channel, double rate, double fromSeconds, double toSeconds)
    {
        const auto start = juce::jlimit (0, b.getNumSamples(), (int) (fromSeconds * rate));
        const auto end = juce::jlimit (start, b.getNumSamples(), (int) (toSeconds * rate));
        return end > start ? b.getRMSLevel (channel, start, end - start) : 0.0f;
    }

    // The six values a second instance shows after taking the plug-in's state: what the
    // processor really holds, not what the host last saw.
    juce::Array<float> heldValues (juce::AudioPluginInstance& plugin, const juce::File& bundle)
    {
        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        juce::String error;
        auto reader = Render::loadPlugin (bundle, 48000.0, 512, error);
        juce::Array<float> values;

        // An empty array has the wrong size for sameValues, so a reader that fails to load makes
        // the calling check fail instead of passing unnoticed.
        if (reader == nullptr)
            return values;

        reader->setStateInformation (state.getData(), (int) state.getSize());

        for (int i = 0; i < juce::jmin (6, reader->getParameters().size()); ++i)
            values.add (reader->getParameters()[i]->getValue());

        return values;
    }

    // Both lists must hold exactly six normalised values. The tolerance of 0.0001 absorbs float
    // rounding on the way through text and state.
    bool sameValues (const juce::Array<float>& a, const juce::Array<float>& b)
    {
        if (a.size() != 6 || b.size() != 6)
            return false;

        for (int i = 0; i < 6; ++i)
            if (std::abs (a[i] - b[i]) > 1.0e-4f)
                return false;

        return true;
    }

    juce::String describe (const juce::Array<float>& values)
    {
        juce::StringArray texts;

        for (auto v : values)
            texts.add (juce::String (v, 3));

        return texts.joinIntoString (" / ");
    }

    // A fresh instance opens on Canyon's sound; the host must see those values at once,
    // before any block, without the editor open.
    void checkFreshValues (Checker& c, juce::AudioPluginInstance& fresh)
    {
        // Normalised 0..1 values, not the display texts that expectedParameters holds.
        const std::pair<const char*, float> expected[] { { "Immerse", 0.4f }, { "Hue", 0.45f }, { "Expanse", 0.35f } };

        for (auto& [name, value] : expected)
        {
            auto* p = Render::findParameter (fresh, name);
            // -1 lies outside the normalised range, so a missing parameter fails the comparison
            // below without a null access.
            const auto seen = p != nullptr ? p->getValue() : -1.0f;
            c.expect (std::abs (seen - value) < 1.0e-4f,
                      juce::String ("fresh instance shows ") + name + " = " + juce::String (value, 2)
                          + " before any block (" + juce::String (seen, 4) + ")");
        }
    }

    // A host that keeps the start layout must get a stereo track's right channel into the
    // reverb: a burst on the right input alone leaves a tail on both outputs.
    void checkStereoInput (Checker& c, const juce::File& bundle)
    {
        juce::String error;
        auto plugin = Render::loadPlugin (bundle, 48000.0, 512, error);

        if (plugin == nullptr)
            return;

        // Read before any layout is requested, so these are the channel counts the plug-in chose
        // itself.
        c.expect (plugin->getTotalNumInputChannels() == 2 && plugin->getTotalNumOutputChannels() == 2,
                  "starts stereo in, stereo out (" + juce::String (plugin->getTotalNumInputChannels()) + " in, "
                      + juce::String (plugin->getTotalNumOutputChannels()) + " out)");

        auto input = Render::makeTestSignal (48000.0, 1.5);
        // Silences the left input, which leaves the impulse and the noise burst on the right
        // channel alone.
        input.clear (0, 0, input.getNumSamples());

        // Prepares by hand instead of calling Render::process, which would request a bus layout
        // and so hide the start layout under test.
        plugin->setRateAndBufferSizeDetails (48000.0, 512);
        plugin->prepareToPlay (48000.0, 512);
        const auto out = Render::runBlocks (*plugin, input, 512);
        plugin->releaseResources();

        // The burst ends at 0.6 s, so a window from 0.8 s measures the reverb tail and not the
        // burst itself. The limit of 0.001 is 60 dB below full scale.
        const auto left = rmsOf (out, 0, 48000.0, 0.8, 1.5), right = rmsOf (out, 1, 48000.0, 0.8, 1.5);
        c.expect (left > 1.0e-3f && right > 1.0e-3f,
                  "right input alone gives a wet tail on both outputs (RMS " + juce::String (left, 4) + ", "
                      + juce::String (right, 4) + ")");
    }

    // Ardour opening a session: it activates the plug-in, restores the saved state, writes back
    // the values it holds for each parameter, then plays. Every restored value must survive.
    void checkReloadOrder (Checker& c, const juce::File& bundle)
    {
        juce::String error;
        auto source = Render::loadPlugin (bundle, 48000.0, 512, error);
        auto reloaded = Render::loadPlugin (bundle, 48000.0, 512, error);

        if (source == nullptr || reloaded == nullptr)
            return;

        const std::pair<const char*, const char*> saved[] {
            { "Style", "Inferno" }, { "Immerse", "0.8" }, { "Hue", "0.2" }, { "Expanse", "0.9" },
            { "Mix", "0.3" }, { "Inferno Drive", "3.5" }
        };

        // Filled through the plug-in's own text conversion, so the check does not depend on how a
        // text such as "3.5" maps to 0..1. A missing parameter adds -1, which no restored value
        // can match.
        juce::Array<float> expected;

        for (auto& [name, text] : saved)
        {
            Render::setParameterText (*source, name, text);
            auto* p = Render::findParameter (*source, name);
            expected.add (p != nullptr ? p->getValueForText (text) : -1.0f);
        }

        // 2048 samples make four blocks of 512, which carry the new parameter values into the
        // processor before its state is taken.
        juce::AudioBuffer<float> silence (2, 2048);
        silence.clear();
        source->setRateAndBufferSizeDetails (48000.0, 512);
        source->prepareToPlay (48000.0, 512);
        Render::runBlocks (*source, silence, 512);
        source->releaseResources();

        juce::MemoryBlock state;
        source->getStateInformation (state);

        reloaded->setRateAndBufferSizeDetails (48000.0, 512);
        // Preparing before restoring is the order under test. Swapping these two calls would leave
        // the case unchecked.
        reloaded->prepareToPlay (48000.0, 512);
        reloaded->setStateInformation (state.getData(), (int) state.getSize());

        // Writes back what the parameter object currently shows. If restoring had updated the
        // processor but not these objects, this step would overwrite the restored values with old
        // ones, and the comparison below would show it.
        for (auto* p : reloaded->getParameters())
            p->setValue (p->getValue());

        Render::runBlocks (*reloaded, silence, 512);
        reloaded->releaseResources();

        juce::Array<float> seen;
        for (int i = 0; i < juce::jmin (6, reloaded->getParameters().size()); ++i)
            seen.add (reloaded->getParameters()[i]->getValue());

        // held comes from the processor through a further instance, seen from the host's parameter
        // objects. Printing both tells which side lost a value.
        const auto held = heldValues (*reloaded, bundle);
        c.expect (sameValues (expected, held) && sameValues (expected, seen),
                  "prepare, restore, host write-back, play keeps the state (saved " + describe (expected)
                      + "; held " + describe (held) + "; host sees " + describe (seen) + ")");
    }

    // The render options reach the plug-in and stay there: every value set after preparation
    // is the one the processor holds after the render.
    void checkRenderOptionsHold (Checker& c, const juce::File& bundle)
    {
        juce::String error;
        auto plugin = Render::loadPlugin (bundle, 48000.0, 512, error);

        if (plugin == nullptr)
            return;

        Render::Settings settings;
        const std::pair<const char*, const char*> options[] {
            { "Style", "Cathedral" }, { "Immerse", "0.9" }, { "Hue", "0.1" }, { "Expanse", "0.7" },
            { "Mix", "0.6" }, { "Inferno Drive", "2.5" }
        };

        for (auto& [name, text] : options)
            settings.parameters.set (name, text);

        // The audio is discarded. What matters is that process sets the values after prepareToPlay
        // and that they are still in the state once the render has ended.
        Render::process (*plugin, Render::makeTestSignal (48000.0, 0.5), settings);

        juce::Array<float> wanted;
        for (auto& [name, text] : options)
        {
            // Converted by the plug-in itself, so wanted and held are on the same normalised
            // scale.
            auto* p = Render::findParameter (*plugin, name);
            wanted.add (p != nullptr ? p->getValueForText (text) : -1.0f);
        }

        const auto held = heldValues (*plugin, bundle);
        c.expect (sameValues (wanted, held),
                  "render options hold through the render (wanted " + describe (wanted) + "; held " + describe (held) + ")");
    }

    // Expanse 0 and 1 must sound different, each with its own decay (5 s and 30 s): the fall
    // of the tail's level between two windows, once the early sound has gone, gives the decay.
    void checkExpanseDecay (Checker& c, const juce::File& bundle)
    {
        constexpr double rate = 48000.0;
        // Long enough to contain the later measuring window, which ends at 6.5 s. Both renders use
        // the same input, so a difference between them comes from the plug-in.
        const auto input = Render::makeTestSignal (rate, 6.5);
        juce::AudioBuffer<float> renders[2];

        for (int i = 0; i < 2; ++i)
        {
            juce::String error;
            auto plugin = Render::loadPlugin (bundle, rate, 512, error);

            if (plugin == nullptr)
                return;

            const auto expanse = i == 0 ? "0" : "1";
            const auto expectedDecay = i == 0 ? 5.0 : 30.0;
            Render::Settings settings;
            settings.parameters.set ("Style", "Canyon");
            settings.parameters.set ("Expanse", expanse);
            renders[i] = Render::process (*plugin, input, settings);

            // The windows are equally long and start 3 s apart, well after the burst has ended at
            // 0.6 s.
            const auto early = rmsOf (renders[i], 0, rate, 3.0, 3.5), late = rmsOf (renders[i], 0, rate, 6.0, 6.5);
            const auto fallDb = early > 0.0f && late > 0.0f ? juce::Decibels::gainToDecibels (early / late) : 0.0f;
            // Decay is the time for a 60 dB fall, extended from the fall measured over 3 s. A fall
            // of 36 dB gives 60 * 3 / 36 = 5 s, and 6 dB gives 30 s. A silent window or a level
            // that does not fall gives 0, which fails the check below.
            const auto decay = fallDb > 0.0f ? 60.0 * 3.0 / fallDb : 0.0;
            // The margins accept 3.75 to 6.75 s for Expanse 0 and 22.5 to 40.5 s for Expanse 1, so
            // the two ranges cannot overlap.
            c.expect (decay > expectedDecay * 0.75 && decay < expectedDecay * 1.35,
                      juce::String ("Expanse ") + expanse + " decays in about " + juce::String (expectedDecay, 0)
                          + " s (measured " + juce::String (decay, 1) + " s)");
        }

        // Exact comparison that stops at the first differing sample. It proves that the setting
        // has an effect, not that the effect is the right size.
        bool differ = false;
        for (int ch = 0; ch < 2 && ! differ; ++ch)
            for (int i = 0; i < input.getNumSamples() && ! differ; ++i)
                differ = renders[0].getSample (ch, i) != renders[1].getSample (ch, i);

        c.expect (differ, "Expanse 0 and Expanse 1 render differently");
    }

    // The rates Steinberg's validator prepares at, far outside any studio's: every style must
    // still give finite output.
    void checkOddRates (Checker& c, juce::AudioPluginInstance& plugin)
    {
        for (double rate : { 1234.5678, 12345.678, 123456.78, 1234567.8 })
        {
            // At 0.1 s the signal ends before the noise burst would start, so the input is a
            // single impulse. The lengths run from 123 samples at the lowest rate to 123456 at the
            // highest.
            const auto input = Render::makeTestSignal (rate, 0.1);
            bool finite = true;
            float loudest = 0.0f;

            for (int style = 0; style < 3; ++style)
            {
                Render::Settings settings;
                settings.sampleRate = rate;
                Render::applyStyleStart (settings, style);
                float peak = 0.0f;
                // The render stands to the left of && so that it still runs, and still reports its
                // peak, after an earlier style has failed.
                finite = allFinite (Render::process (plugin, input, settings), peak) && finite;
                loudest = juce::jmax (loudest, peak);
            }

            // A peak of 8 is about 18 dB above full scale, a bound against runaway feedback.
            // Unlike the style renders in checkModule, there is no lower limit here.
            c.expect (finite && loudest < 8.0f, "every style renders finite output at " + juce::String (rate, 4)
                                                     + " Hz (peak " + juce::String (loudest, 4) + ")");
        }
    }
}

int checkModule (const juce::File& bundle)
{
    Checker c;
    juce::String error;
    auto plugin = Render::loadPlugin (bundle, 48000.0, 512, error);
    c.expect (plugin != nullptr, "loads " + bundle.getFileName() + (error.isEmpty() ? "" : ": " + error));

    // The checks below dereference the plug-in, so the run ends here and returns the one failure
    // counted so far.
    if (plugin == nullptr)
        return 1;

    const auto& desc = plugin->getPluginDescription();
    c.expect (desc.name == "TARNOVA", "name is TARNOVA (" + desc.name + ")");
    c.expect (desc.manufacturerName == "VOSKAR AUDIO", "maker is VOSKAR AUDIO (" + desc.manufacturerName + ")");
    c.expect (desc.version == "1.7.0", "version is 1.7.0 (" + desc.version + ")");
    c.expect (desc.category.contains ("Reverb"), "category has Reverb (" + desc.category + ")");
    c.expect (! plugin->acceptsMidi() && ! plugin->producesMidi(), "no MIDI in or out");
    c.expect (plugin->getLatencySamples() == 0, "no latency");
    // Must come before anything sets a parameter or renders on this instance. The parameter texts
    // further down rely on the same untouched state.
    checkFreshValues (c, *plugin);
    checkStereoInput (c, bundle);

    const auto& params = plugin->getParameters();
    c.expect (params.size() >= 6, "at least six parameters (" + juce::String (params.size()) + ")");

    // Limited to the real parameter count, because a failed size check above does not stop the
    // run.
    for (int i = 0; i < juce::jmin (6, params.size()); ++i)
    {
        const auto& e = expectedParameters[i];
        auto* p = params[i];
        c.expect (p->getName (256) == e.name && p->getCurrentValueAsText() == e.freshText
                      && p->getLabel() == e.label,
                  juce::String ("parameter ") + juce::String (i + 1) + " is " + e.name + " = " + e.freshText + " "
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

    // The three styles share one instance. Render::process prepares it anew each time and sets
    // Style, Hue and Expanse, while the other parameters keep their values.
    for (int style = 0; style < 3; ++style)
    {
        Render::Settings settings;
        Render::applyStyleStart (settings, style);
        auto out = Render::process (*plugin, input, settings);
        float peak = 0.0f;
        const auto finite = allFinite (out, peak);
        // The lower limit catches a silent render, which would be finite too. Finiteness is tested
        // first because peak is incomplete otherwise.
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

        // Compares the texts a user would see. The limit covers both instances, so a shorter
        // parameter list in either one is not read past its end.
        for (int i = 0; i < juce::jmin (6, params.size(), second->getParameters().size()); ++i)
        {
            auto* a = params[i];
            auto* b = second->getParameters()[i];
            c.expect (a->getCurrentValueAsText() == b->getCurrentValueAsText(),
                      "restored " + a->getName (256) + " = " + a->getCurrentValueAsText()
                          + " (" + b->getCurrentValueAsText() + ")");
        }
    }

    // Changes style and sample rate on the shared instance, so it must stay after the round trip,
    // which still reads that instance's parameters through params.
    checkOddRates (c, *plugin);
    checkReloadOrder (c, bundle);
    checkRenderOptionsHold (c, bundle);
    checkExpanseDecay (c, bundle);
    // Results arrive through the callback and count into the same totals, so they are part of the
    // returned failure count.
    checkDamagedInput (bundle, [&c] (bool ok, const juce::String& what) { c.expect (ok, what); });

    std::cout << c.passed << " passed, " << c.failed << " failed" << std::endl;
    return c.failed;
}
