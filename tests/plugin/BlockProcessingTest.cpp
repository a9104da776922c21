/*
 * Feeds whole blocks to the plugin processor and checks what a host relies on: channel routing
 * with and without bypass, untouched parameters across style changes, no allocation while
 * processing, recovery from non-finite input, and an activity flag that drops after the tail. Each
 * test builds its own prepared processor, so no processor state passes between tests. Most
 * comparisons are exact, sample by sample, with no tolerance.
 */
#include "ProcessorTestSupport.h"

#include "support/AllocationCounter.h"

using namespace testing_support;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    // A prepared processor in a style, with Immerse, Hue and Expanse at values that suit it.
    struct PreparedProcessor
    {
        // The parameters are set before prepareToPlay, so preparation already sees the chosen
        // style and its values.
        explicit PreparedProcessor (int style, int inputs = 2, int preparedBlockSize = blockSize)
        {
            const auto& s = Styles::get (style).hostPresets;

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
        // The listener is registered for this object's whole life, so the processor has to outlive
        // it; declare it after the processor.
        explicit ParameterWrites (TARNOVAAudioProcessor& proc) : p (proc) { p.addListener (this); }
        ~ParameterWrites() override { p.removeListener (this); }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++count; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        TARNOVAAudioProcessor& p;
        int count = 0;
    };

}

TEST (BlockProcessing, MonoInputFeedsBothChannels)
{
    PreparedProcessor pp (0, 1);
    setParameter (pp.p, ParamIDs::mix, 0.0f);
    // Six blocks are 3072 samples, or 64 ms at 48 kHz.
    run (pp.p, 6, blockSize);   // let the mix ramp finish

    juce::AudioBuffer<float> buffer (2, blockSize), input (1, blockSize);
    fillNoise (input, 3);
    buffer.copyFrom (0, 0, input, 0, 0, blockSize);
    // With the second channel silent, a match on the right below can only come from the mono input
    // being copied there.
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

    // The block is processed in place, so the two channels are compared with each other and not
    // with the original noise.
    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (buffer.getSample (1, i), buffer.getSample (0, i)) << i;

    // The stereo counterpart: with two inputs, bypass has to leave each channel exactly as it was,
    // so a separate copy of the input is kept for comparison.
    PreparedProcessor stereo (0, 2);
    juce::AudioBuffer<float> input (2, blockSize);
    fillNoise (input, 5);
    buffer.makeCopyOf (input);
    stereo.p.processBlockBypassed (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i));
}

TEST (BlockProcessing, StyleChangeWritesNoParameter)
{
    struct Case { int from, to; };
    const Case cases[] = { { 0, 1 }, { 1, 0 }, { 2, 1 }, { 1, 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (Styles::get (c.from).name) + " > " + Styles::get (c.to).name);
        PreparedProcessor pp (c.from);
        run (pp.p, 4, blockSize);

        const auto before = currentSettings (pp.p);
        // Attached only after the setup and the first blocks, so the parameter writes made by the
        // constructor are not counted.
        ParameterWrites writes (pp.p);

        setParameter (pp.p, ParamIDs::style, (float) c.to);
        run (pp.p, 4, blockSize);

        EXPECT_EQ (writes.count, 1);   // only the style change above
        expectSettings (pp.p, before);
    }
}

TEST (BlockProcessing, AllocatesNothingUpToThePreparedSizeIncludingStyleChanges)
{
    for (int style = 0; style < Styles::count; ++style)
    {
        SCOPED_TRACE (Styles::get (style).name);
        PreparedProcessor pp (style);
        // The buffers, the noise and the MIDI buffer are made up front, outside the counted
        // region.
        juce::AudioBuffer<float> full (2, blockSize), shorter (2, 100);
        fillNoise (full, 1);
        fillNoise (shorter, 2);
        juce::MidiBuffer midi;
        std::size_t allocations = 0;

        auto processCounted = [&] (juce::AudioBuffer<float>& buffer)
        {
            // The counter lives only inside this lambda, so whatever the setParameter calls
            // between blocks allocate does not count against processBlock.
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
        // The modulo wraps past the last style to 0, so every starting style goes through two
        // changes, one met by a full block and one by a short one.
        setParameter (pp.p, ParamIDs::style, (float) ((style + 1) % Styles::count));
        processCounted (full);
        setParameter (pp.p, ParamIDs::style, (float) ((style + 2) % Styles::count));
        processCounted (shorter);
        setParameter (pp.p, ParamIDs::hue, 0.1f);
        processCounted (full);

        EXPECT_EQ (allocations, 0u);
    }
}

TEST (BlockProcessing, NonFiniteInputIsTreatedAsSilence)
{
    const float poison[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() };

    for (int style = 0; style < Styles::count; ++style)
    {
        SCOPED_TRACE (Styles::get (style).name);
        PreparedProcessor poisoned (style), clean (style);

        // The bad samples arrive in block 2 only; the 17 blocks after it would reveal anything
        // they left behind in filters or feedback paths.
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

TEST (BlockProcessing, SignalActiveFallsWhenTheTailHasDecayed)
{
    PreparedProcessor pp (0);
    setParameter (pp.p, ParamIDs::expanse, 0.0f);   // 5 s
    run (pp.p, 4, blockSize);
    EXPECT_TRUE (pp.p.signalActive.load());

    // Multiplying before dividing gives 960000 / 512 = 1875 blocks, exactly 20 s, four times the 5
    // s noted above.
    run (pp.p, 20 * (int) rate / blockSize, blockSize, true);
    EXPECT_FALSE (pp.p.signalActive.load());
}
