#include "ProcessorTestSupport.h"

#include "support/AllocationCounter.h"

using namespace testing_support;
using PI = ProcessorInspector;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int mixRampSamples = 2400;   // 50 ms at 48 kHz

    // A prepared processor in a style, with Immerse, Hue and Expanse at values that suit it.
    struct PreparedProcessor
    {
        explicit PreparedProcessor (int style, int inputs = 2, int preparedBlockSize = blockSize)
        {
            const Settings settings[] = { { 0.4f, 0.45f, 0.35f }, { 0.25f, 0.52f, 0.4f }, { 0.0f, 0.4f, 0.35f } };
            const auto& s = settings[style];

            setParameter (p, ParamIDs::style, (float) style);
            setParameter (p, ParamIDs::depth, s.depth);
            setParameter (p, ParamIDs::hue, s.hue);
            setParameter (p, ParamIDs::expanse, s.expanse);
            p.setPlayConfigDetails (inputs, 2, rate, preparedBlockSize);
            p.prepareToPlay (rate, preparedBlockSize);
        }

        TARNOVAAudioProcessor p;
    };

    // Counts host notifications, which is how a parameter write shows up.
    struct ParameterWrites : juce::AudioProcessorListener
    {
        explicit ParameterWrites (TARNOVAAudioProcessor& proc) : p (proc) { p.addListener (this); }
        ~ParameterWrites() override { p.removeListener (this); }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++count; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        TARNOVAAudioProcessor& p;
        int count = 0;
    };

    const char* const styleNames[] = { "Canyon", "Cathedral", "Inferno" };
    constexpr int cathedral = 1;
}

TEST (BlockProcessing, MonoInputFeedsBothChannels)
{
    PreparedProcessor pp (0, 1);
    setParameter (pp.p, ParamIDs::mix, 0.0f);
    run (pp.p, 6, blockSize);   // let the mix ramp finish

    juce::AudioBuffer<float> buffer (2, blockSize), input (1, blockSize);
    fillNoise (input, 3);
    buffer.copyFrom (0, 0, input, 0, 0, blockSize);
    buffer.clear (1, 0, blockSize);
    process (pp.p, buffer);

    for (int i = 0; i < blockSize; ++i)
    {
        ASSERT_EQ (buffer.getSample (0, i), input.getSample (0, i)) << i;
        ASSERT_EQ (buffer.getSample (1, i), input.getSample (0, i)) << i;
    }
}

TEST (BlockProcessing, BypassCopiesAMonoInputToBothChannels)
{
    PreparedProcessor pp (0, 1);
    juce::AudioBuffer<float> buffer (2, blockSize);
    fillNoise (buffer, 4);
    juce::MidiBuffer midi;
    pp.p.processBlockBypassed (buffer, midi);

    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (buffer.getSample (1, i), buffer.getSample (0, i)) << i;

    PreparedProcessor stereo (0, 2);
    juce::AudioBuffer<float> input (2, blockSize);
    fillNoise (input, 5);
    buffer.makeCopyOf (input);
    stereo.p.processBlockBypassed (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i));
}

TEST (BlockProcessing, MixAtZeroGivesTheInputExactly)
{
    for (int style = 0; style < 3; ++style)
    {
        SCOPED_TRACE (styleNames[style]);
        PreparedProcessor pp (style);
        setParameter (pp.p, ParamIDs::mix, 0.0f);
        run (pp.p, 6, blockSize);

        juce::AudioBuffer<float> buffer (2, blockSize), input (2, blockSize);
        fillNoise (input, 11);
        buffer.makeCopyOf (input);
        process (pp.p, buffer);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << ch << ", " << i;
    }
}

TEST (BlockProcessing, MixGlidesFromWetToDryOver2400Samples)
{
    // Two identical instances hear the same input; one stays fully wet and serves as the
    // wet reference for the other, whose mix drops to 0.
    PreparedProcessor gliding (0), wetOnly (0);
    run (gliding.p, 4, blockSize);
    run (wetOnly.p, 4, blockSize);

    setParameter (gliding.p, ParamIDs::mix, 0.0f);

    int sample = 0;

    for (int b = 0; b < 6; ++b)
    {
        juce::AudioBuffer<float> input (2, blockSize), out (2, blockSize), wet (2, blockSize);
        fillNoise (input, 100 + b);
        out.makeCopyOf (input);
        wet.makeCopyOf (input);
        process (gliding.p, out);
        process (wetOnly.p, wet);

        for (int i = 0; i < blockSize; ++i, ++sample)
        {
            const float m = sample < mixRampSamples ? 1.0f - (float) (sample + 1) / (float) mixRampSamples : 0.0f;

            for (int ch = 0; ch < 2; ++ch)
            {
                const float expected = (1.0f - m) * input.getSample (ch, i) + m * wet.getSample (ch, i);
                ASSERT_NEAR (out.getSample (ch, i), expected, 2.0e-5f) << "sample " << sample << ", channel " << ch;
            }
        }
    }
}

TEST (BlockProcessing, StyleChangeDropsTheTailsAndWritesNoParameter)
{
    // Noise in the first style, then silence; after a change the reverb and the grain layer
    // must start from silence, while an unchanged style still rings.
    struct Case { int from, via, to; };
    const Case cases[] = { { 0, 1, 1 }, { 1, 0, 1 }, { 2, 2, 1 }, { 1, 2, 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (styleNames[c.from]) + " > " + styleNames[c.via] + " > " + styleNames[c.to]);
        PreparedProcessor pp (c.from), control (c.from);
        run (pp.p, 40, blockSize);
        run (control.p, 40, blockSize);

        const auto before = currentSettings (pp.p);
        ParameterWrites writes (pp.p);

        setParameter (pp.p, ParamIDs::style, (float) c.via);
        run (pp.p, 1, blockSize, true);
        setParameter (pp.p, ParamIDs::style, (float) c.to);
        EXPECT_EQ (writes.count, 2);   // only the two style changes above

        juce::AudioBuffer<float> changed (2, blockSize), unchanged (2, blockSize);
        changed.clear();
        unchanged.clear();
        run (control.p, 1, blockSize, true);
        process (pp.p, changed);
        process (control.p, unchanged);

        EXPECT_EQ (PI::currentStyle (pp.p), c.to);
        EXPECT_GT (rms (unchanged), 1.0e-3f);
        EXPECT_LT (rms (changed), 0.02f * rms (unchanged));   // filters after the reverb may still ring a little
        EXPECT_EQ (writes.count, 2);
        expectSettings (pp.p, before);
    }
}

TEST (BlockProcessing, DecayIsHandedOverWhenExpanseMoves)
{
    PreparedProcessor pp (0);
    EXPECT_EQ (PI::lastDecaySeconds (pp.p), -1.0f);

    const std::pair<float, float> steps[] = { { 0.35f, 13.75f }, { 0.24f, 11.0f }, { 0.25f, 11.25f }, { 0.25f, 11.25f } };

    for (const auto& [expanse, decay] : steps)
    {
        setParameter (pp.p, ParamIDs::expanse, expanse);
        run (pp.p, 1, blockSize);
        EXPECT_NEAR (PI::lastDecaySeconds (pp.p), decay, 1.0e-5f) << "expanse " << expanse;
    }
}

TEST (BlockProcessing, HueReachesTheEqualiserOrTheDriveTone)
{
    PreparedProcessor pp (0);
    run (pp.p, 1, blockSize);
    EXPECT_TRUE (PI::hueEqInitialised (pp.p));
    EXPECT_FLOAT_EQ (PI::lastHue (pp.p), 0.45f);

    setParameter (pp.p, ParamIDs::hue, 0.46f);   // one step
    run (pp.p, 1, blockSize);
    EXPECT_FLOAT_EQ (PI::lastHue (pp.p), 0.46f);
    EXPECT_EQ (PI::lastInfernoHue (pp.p), -1.0f);

    // In the Inferno style the hue is the drive stage's tone, and the equaliser is left alone.
    setParameter (pp.p, ParamIDs::style, 2.0f);
    setParameter (pp.p, ParamIDs::hue, 0.8f);
    run (pp.p, 1, blockSize);
    EXPECT_FLOAT_EQ (PI::lastHue (pp.p), 0.46f);
    EXPECT_FLOAT_EQ (PI::lastInfernoHue (pp.p), 0.8f);
    EXPECT_FLOAT_EQ (PI::infernoStage (pp.p).getTone(), 0.8f);

    setParameter (pp.p, ParamIDs::hue, 0.79f);
    run (pp.p, 1, blockSize);
    EXPECT_FLOAT_EQ (PI::infernoStage (pp.p).getTone(), 0.79f);
}

TEST (BlockProcessing, AllocatesNothingUpToThePreparedSizeIncludingStyleChanges)
{
    for (int style = 0; style < 3; ++style)
    {
        SCOPED_TRACE (styleNames[style]);
        PreparedProcessor pp (style);
        juce::AudioBuffer<float> full (2, blockSize), shorter (2, 100);
        fillNoise (full, 1);
        fillNoise (shorter, 2);
        juce::MidiBuffer midi;
        std::size_t allocations = 0;

        auto processCounted = [&] (juce::AudioBuffer<float>& buffer)
        {
            ScopedAllocationCounter counter;
            pp.p.processBlock (buffer, midi);
            allocations += counter.count();
        };

        processCounted (full);   // the first block also sets up the equaliser
        processCounted (shorter);
        setParameter (pp.p, ParamIDs::hue, 0.9f);
        setParameter (pp.p, ParamIDs::expanse, 0.7f);
        setParameter (pp.p, ParamIDs::mix, 0.3f);
        processCounted (full);
        setParameter (pp.p, ParamIDs::style, (float) ((style + 1) % 3));
        processCounted (full);
        setParameter (pp.p, ParamIDs::style, (float) ((style + 2) % 3));
        processCounted (shorter);
        setParameter (pp.p, ParamIDs::hue, 0.1f);
        processCounted (full);

        EXPECT_EQ (allocations, 0u);
    }
}

TEST (BlockProcessing, LongerBlockThanPreparedIsProcessedAsIfAnnounced)
{
    constexpr int longBlock = 8 * blockSize;

    for (int style = 0; style < 3; ++style)
    {
        SCOPED_TRACE (styleNames[style]);
        // The reference is what the host would have had by announcing the long block.
        PreparedProcessor grown (style);
        PreparedProcessor announced (style, 2, longBlock);
        auto& reference = announced.p;

        for (int round = 0; round < 2; ++round)
        {
            juce::AudioBuffer<float> input (2, longBlock);
            fillNoise (input, 21 + round);
            juce::AudioBuffer<float> a (input), b (input);
            process (grown.p, a);
            process (reference, b);

            EXPECT_EQ (PI::dryBuffer (grown.p).getNumSamples(), longBlock);
            EXPECT_EQ (PI::layerBuffer (grown.p).getNumSamples(), style == cathedral ? longBlock : blockSize);
            EXPECT_GT (rms (a), 1.0e-4f);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < longBlock; ++i)
                    ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i))
                        << "round " << round << ", channel " << ch << ", sample " << i;
        }

        // Back to the prepared size: the grown buffers keep their length.
        run (grown.p, 1, blockSize);
        EXPECT_EQ (PI::dryBuffer (grown.p).getNumSamples(), longBlock);
    }
}

TEST (BlockProcessing, NonFiniteInputIsTreatedAsSilence)
{
    const float poison[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() };

    for (int style = 0; style < 3; ++style)
    {
        SCOPED_TRACE (styleNames[style]);
        PreparedProcessor poisoned (style), clean (style);

        for (int b = 0; b < 20; ++b)
        {
            juce::AudioBuffer<float> a (2, blockSize), c (2, blockSize);
            fillNoise (c, 50 + b);

            if (b == 2)
                for (int k = 0; k < 3; ++k)
                    c.setSample (k % 2, 10 + 50 * k, 0.0f);

            a.makeCopyOf (c);

            if (b == 2)
                for (int k = 0; k < 3; ++k)
                    a.setSample (k % 2, 10 + 50 * k, poison[k]);

            process (poisoned.p, a);
            process (clean.p, c);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_EQ (a.getSample (ch, i), c.getSample (ch, i)) << "block " << b;
        }
    }
}

TEST (BlockProcessing, SignalActiveFollowsTheRmsOfTheFirstOutputChannel)
{
    PreparedProcessor pp (0);
    setParameter (pp.p, ParamIDs::mix, 0.0f);   // output = input, so the level is known
    run (pp.p, 6, blockSize);

    // Two samples of +a and -a have an RMS of exactly a in single precision.
    struct Case { float left, right; bool active; };
    const Case cases[] = { { 0.001f, 0.0f, false }, { std::nextafter (0.001f, 1.0f), 0.0f, true },
                           { 0.0009f, 0.0f, false }, { 0.0f, 0.5f, false }, { 0.5f, 0.0f, true } };

    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> buffer (2, 2);
        buffer.setSample (0, 0, c.left);
        buffer.setSample (0, 1, -c.left);
        buffer.setSample (1, 0, c.right);
        buffer.setSample (1, 1, -c.right);

        process (pp.p, buffer);
        EXPECT_EQ (pp.p.signalActive.load(), c.active) << c.left << ", " << c.right;
    }

    juce::AudioBuffer<float> empty (2, 0);
    process (pp.p, empty);   // an empty block leaves the flag alone
    EXPECT_TRUE (pp.p.signalActive.load());
}

TEST (BlockProcessing, SignalActiveFallsWhenTheTailHasDecayed)
{
    PreparedProcessor pp (0);
    setParameter (pp.p, ParamIDs::expanse, 0.0f);   // 5 s
    run (pp.p, 4, blockSize);
    EXPECT_TRUE (pp.p.signalActive.load());

    run (pp.p, 20 * (int) rate / blockSize, blockSize, true);
    EXPECT_FALSE (pp.p.signalActive.load());
}
