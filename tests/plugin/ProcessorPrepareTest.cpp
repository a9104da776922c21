/*
 * Checks what prepareToPlay and releaseResources do to parameters, audio and tails, in the
 * different orders a host may call them. Parameters must come through unchanged, whether they were
 * set by the constructor, the user or a restored state. Audio must pass through untouched while
 * there is no valid preparation, and stay finite at every tested rate once there is one. Each case
 * builds new processors, because earlier calls on an instance affect the outcome.
 */
#include "ProcessorTestSupport.h"

using namespace testing_support;

namespace
{
    // Runs one block of noise and compares the result with a copy of the input. The comparison is
    // exact, so even a rounding difference in one sample returns false.
    bool isPassThrough (TARNOVAAudioProcessor& p)
    {
        juce::AudioBuffer<float> buffer (2, 256), input (2, 256);
        fillNoise (input, 7);
        buffer.makeCopyOf (input);
        process (p, buffer);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                if (buffer.getSample (ch, i) != input.getSample (ch, i))
                    return false;

        return true;
    }
}

TEST (ProcessorPrepare, FreshInstanceThenFirstPreparation)
{
    TARNOVAAudioProcessor p;
    EXPECT_FALSE (p.signalActive.load());

    // Canyon's sound from the start, before any host could look; the defaults stay as listed.
    expectSettings (p, { 0.4f, 0.45f, 0.35f });
    // Compared without conversion: these three ranges run linearly from 0 to 1, so normalised and
    // real values coincide.
    EXPECT_FLOAT_EQ (parameter (p, ParamIDs::depth).getDefaultValue(), 0.4f);
    EXPECT_FLOAT_EQ (parameter (p, ParamIDs::hue).getDefaultValue(), 0.5f);
    EXPECT_FLOAT_EQ (parameter (p, ParamIDs::expanse).getDefaultValue(), 0.24f);

    p.prepareToPlay (48000.0, 512);
    // Had preparation reset the parameters to their defaults, hue would read 0.5 and expanse 0.24
    // here.
    expectSettings (p, { 0.4f, 0.45f, 0.35f });
}

// A write from preparation reaches a VST3 host as a late change report and lands on top of a
// restored state or the host's own settings: preparation must leave every parameter alone.
TEST (ProcessorPrepare, PreparationWritesNoParameter)
{
    // Counts parameter notifications only; the other callback is pure virtual and has to be
    // overridden, but other kinds of change do not count.
    struct Changes : juce::AudioProcessorListener
    {
        int count = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++count; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    };

    struct Case { int style; double rate; int block; };
    const Case cases[] = { { Styles::canyon, 48000.0, 512 }, { Styles::cathedral, 44100.0, 256 },
                           { Styles::inferno, 96000.0, 1024 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (Styles::get (c.style).name);
        TARNOVAAudioProcessor p;
        setParameter (p, ParamIDs::style, (float) c.style);
        setParameter (p, ParamIDs::depth, 0.8f);
        setParameter (p, ParamIDs::hue, 0.2f);
        setParameter (p, ParamIDs::expanse, 0.9f);

        Changes changes;
        // Attached after the writes above, which notify as well, so the count starts at zero for
        // the calls under test.
        p.addListener (&changes);

        for (int round = 0; round < 2; ++round)   // the first preparation and a later one
        {
            p.prepareToPlay (c.rate, c.block);
            // Audio runs too, so a write put off until the first block is also counted.
            run (p, 2, c.block);
            p.releaseResources();
        }

        // changes is destroyed before p, which was declared earlier, so it must be detached by
        // then.
        p.removeListener (&changes);

        EXPECT_EQ (changes.count, 0);
        // A write that bypasses notification would not raise the count, so the values are compared
        // as well.
        EXPECT_EQ ((int) rawValue (p, ParamIDs::style), c.style);
        expectSettings (p, { 0.8f, 0.2f, 0.9f });
    }
}

TEST (ProcessorPrepare, LaterPreparationsKeepTheUsersSettings)
{
    struct Case { const char* what; double rate; int block; };
    // Each case differs from the first preparation in at most one argument, so a failure points to
    // its cause.
    const Case cases[] = { { "same settings", 48000.0, 512 }, { "new sample rate", 96000.0, 512 },
                           { "new block size", 48000.0, 1024 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TARNOVAAudioProcessor p;
        p.prepareToPlay (48000.0, 512);

        // Written after the first preparation, so the second is the one that could overwrite them.
        setParameter (p, ParamIDs::depth, 0.8f);
        setParameter (p, ParamIDs::hue, 0.2f);
        setParameter (p, ParamIDs::expanse, 0.9f);

        p.releaseResources();
        p.prepareToPlay (c.rate, c.block);
        expectSettings (p, { 0.8f, 0.2f, 0.9f });
    }
}

TEST (ProcessorPrepare, RestoredStateSurvivesPreparationsBeforeAndAfter)
{
    TARNOVAAudioProcessor source;
    // All four values differ from those of a fresh instance, so a restore that did nothing would
    // fail.
    setParameter (source, ParamIDs::style, 1.0f);
    setParameter (source, ParamIDs::depth, 0.7f);
    setParameter (source, ParamIDs::hue, 0.1f);
    setParameter (source, ParamIDs::expanse, 0.6f);
    juce::MemoryBlock state;
    source.getStateInformation (state);

    // Hosts differ: some restore first, Ardour prepares first and restores after.
    for (bool prepareFirst : { false, true })
    {
        SCOPED_TRACE (prepareFirst ? "prepare, restore, prepare" : "restore, prepare");
        TARNOVAAudioProcessor reloaded;

        if (prepareFirst)
            reloaded.prepareToPlay (48000.0, 512);

        reloaded.setStateInformation (state.getData(), (int) state.getSize());
        reloaded.prepareToPlay (48000.0, 512);
        run (reloaded, 1, 512);

        EXPECT_EQ ((int) rawValue (reloaded, ParamIDs::style), 1);
        expectSettings (reloaded, { 0.7f, 0.1f, 0.6f });
    }
}

TEST (ProcessorPrepare, RejectedStateLeavesTheFreshValues)
{
    TARNOVAAudioProcessor p;
    const char junk[] = "definitely not a state block";
    p.setStateInformation (junk, (int) sizeof (junk));

    p.prepareToPlay (48000.0, 512);
    // The opening values must remain, not the defaults, which differ in hue and expanse.
    expectSettings (p, { 0.4f, 0.45f, 0.35f });
}

TEST (ProcessorPrepare, InvalidPreparationPassesAudioThroughUntilAValidOne)
{
    struct Case { double rate; int block; };
    // One argument is invalid in each case and the other valid, so each check is exercised by
    // itself.
    const Case invalid[] = { { 0.0, 512 }, { -48000.0, 512 }, { 48000.0, 0 }, { 48000.0, -1 } };

    for (const auto& c : invalid)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.block));

        TARNOVAAudioProcessor fresh;
        fresh.prepareToPlay (c.rate, c.block);
        EXPECT_TRUE (isPassThrough (fresh));

        TARNOVAAudioProcessor wasPrepared;
        wasPrepared.prepareToPlay (48000.0, 512);
        // An invalid call must also end the valid preparation before it, rather than leave the old
        // one running.
        wasPrepared.prepareToPlay (c.rate, c.block);
        EXPECT_TRUE (isPassThrough (wasPrepared));

        wasPrepared.prepareToPlay (48000.0, 512);
        // Shows that the processor recovers, and that isPassThrough can tell processed audio from
        // untouched.
        EXPECT_FALSE (isPassThrough (wasPrepared));
    }
}

TEST (ProcessorPrepare, ReleaseDropsTheTailsAndKeepsTheSettings)
{
    TARNOVAAudioProcessor p, ringing;

    // Both get the same style, preparation and noise seeds, so the release below is the only
    // difference between them.
    for (auto* q : { &p, &ringing })
    {
        setParameter (*q, ParamIDs::style, 2.0f);
        q->prepareToPlay (48000.0, 512);
        run (*q, 8, 512);
    }

    p.releaseResources();

    // Silence in gives (all but) silence out at once, while the tail of an instance that was
    // not released still rings; the host's values are untouched.
    juce::AudioBuffer<float> silence (2, 512), tail (2, 512);
    // A new AudioBuffer is not initialised, hence the clearing. Processing is in place, so each
    // buffer then holds its processor's output.
    silence.clear();
    tail.clear();
    process (p, silence);
    process (ringing, tail);
    // Without this floor the ratio below would say little. For a tail of 0.01 the released
    // instance must stay under 0.0005.
    EXPECT_GT (rms (tail), 1.0e-5f);
    EXPECT_LT (rms (silence), 0.05f * rms (tail));
    EXPECT_EQ ((int) rawValue (p, ParamIDs::style), 2);
    expectSettings (p, { 0.4f, 0.45f, 0.35f });

    // Release may also come before any preparation; audio must still pass through afterwards.
    TARNOVAAudioProcessor neverPrepared;
    neverPrepared.releaseResources();
    EXPECT_TRUE (isPassThrough (neverPrepared));
}

TEST (ProcessorPrepare, EveryRateFromOneKilohertzToOnePointTwoMegahertzRunsCleanly)
{
    // Fractional rates stand among the usual ones, so nothing may count on a whole number of
    // samples per second.
    const double rates[] = { 1000.0, 1234.5678, 2000.0, 4000.0, 8000.0, 12345.678, 22050.0, 44100.0,
                             123456.78, 192000.0, 384000.0, 768000.0, 1000000.0, 1234567.8 };

    for (double rate : rates)
    {
        for (int style = 0; style < Styles::count; ++style)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + Styles::get (style).name);
            TARNOVAAudioProcessor p;
            setParameter (p, ParamIDs::style, (float) style);
            p.setPlayConfigDetails (2, 2, rate, 512);
            p.prepareToPlay (rate, 512);

            juce::AudioBuffer<float> buffer (2, 512);
            // Gathered over all blocks, so a failure is reported once for each rate and style.
            bool finite = true;

            // Both ends of every setting, and a change of style on the way.
            for (int b = 0; b < 8; ++b)
            {
                // Even blocks set depth and hue to 0 and expanse to 1, odd blocks the reverse; the
                // drive goes to its minimum and maximum along with depth.
                const float end = (float) (b % 2);
                setParameter (p, ParamIDs::depth, end);
                setParameter (p, ParamIDs::hue, end);
                setParameter (p, ParamIDs::expanse, 1.0f - end);
                setParameter (p, ParamIDs::infernoDrive, b % 2 == 0 ? 1.0f : 10.0f);

                // The next style, with 2 wrapping to 0, so at each rate every style is both left
                // and entered.
                if (b == 4)
                    setParameter (p, ParamIDs::style, (float) ((style + 1) % 3));

                fillNoise (buffer, b);
                process (p, buffer);
                finite = finite && allFinite (buffer);
            }

            EXPECT_TRUE (finite);
        }
    }
}
