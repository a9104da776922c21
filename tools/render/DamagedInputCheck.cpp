/*
 * Judges the plug-in from outside, by the state bytes it returns after a setState and by the
 * samples it plays. Forged state blocks are written with the layout of a real saved state, then
 * sent to the raw IComponent that componentOf digs out of JUCE's hosted instance. The state checks
 * depend on order: one instance keeps its state from block to block, so blocks that must change
 * nothing come before those that must be taken. The block checks play one signal through two
 * instances with different cuts and compare the results, then call process directly on a third.
 */
#include "DamagedInputCheck.h"
#include "RenderJob.h"

// Must stand before the include: with it the JUCE header brings in only the VST3 declarations, not
// the SDK's implementation sources, which would be defined a second time here.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

namespace
{
    using Expect = std::function<void (bool, const juce::String&)>;
    namespace Vst = Steinberg::Vst;

    constexpr int preparedSize = 512;

    // Returns null when the visitor is never called with a VST3 client. No reference is added, so
    // the pointer is good only while the plug-in instance lives.
    Vst::IComponent* componentOf (juce::AudioPluginInstance& plugin)
    {
        struct Visitor : juce::ExtensionsVisitor
        {
            void* component = nullptr;
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        };

        Visitor visitor;
        plugin.getExtensions (visitor);
        return static_cast<Vst::IComponent*> (visitor.component);
    }

    // The bytes are copied into the returned block before the stream that owns them goes away. The
    // call's result code is dropped, so callers judge by the bytes alone.
    juce::MemoryBlock getState (Vst::IComponent& component)
    {
        Steinberg::MemoryStream stream;
        component.getState (&stream);
        return { stream.getData(), (size_t) stream.getSize() };
    }

    // The stream works directly on the memory it is given and wants it writable, hence the copy of
    // the const block, which must outlive the stream. The result code is ignored; the checks read
    // the state back instead.
    void setState (Vst::IComponent& component, const juce::MemoryBlock& block)
    {
        juce::MemoryBlock copy (block);
        Steinberg::MemoryStream stream (copy.getData(), (Steinberg::TSize) copy.getSize());
        component.setState (&stream);
    }

    juce::MemoryBlock fromBase64 (const char* text)
    {
        juce::MemoryBlock block;
        block.fromBase64Encoding (text);
        return block;
    }

    // The plug-in's block around the given XML text, as the plug-in writes one.
    juce::MemoryBlock stateWithText (const juce::String& text)
    {
        juce::MemoryOutputStream out;
        // Both integers are written little-endian, and the length leaves out the closing zero
        // byte. For "junk" the length is 4 and the whole block 4 + 4 + 4 + 1 = 13 bytes.
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8());
        out << text;
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    // The children go in as they are, with no escaping or checking, so a caller can pass markup
    // that an XML writer would not produce, such as one attribute twice on an element.
    juce::String paramsText (const juce::String& children)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Parameters>" + children + "</Parameters>";
    }

    // The wrapper's trailer: the length of its private data in the 8 bytes before the magic.
    juce::MemoryBlock withTrailerLength (juce::MemoryBlock block, juce::uint64 length)
    {
        // The magic is 15 bytes and the length 8, so in a 100-byte block the length fills bytes 77
        // to 84. The block must hold at least these 23 bytes, or the subtraction wraps. It is
        // taken by value, so the caller's block stays unchanged.
        const auto at = block.getSize() - std::strlen ("JUCEPrivateData") - sizeof (length);
        length = juce::ByteOrder::swapIfBigEndian (length);
        block.copyFrom (&length, (int) at, sizeof (length));
        return block;
    }

    // A trailer whose private data is in bounds but claims 2^31 - 1 children.
    juce::MemoryBlock withHugeChildCount (const juce::MemoryBlock& pluginPart)
    {
        // This is the start of a serialised ValueTree: type name, property count, child count. It
        // takes 16 + 1 + 5 = 22 bytes and ends there, so none of the claimed children follow.
        juce::MemoryOutputStream privateData;
        privateData.writeString ("JUCEPrivateData");
        privateData.writeCompressedInt (0);
        privateData.writeCompressedInt (0x7fffffff);

        juce::MemoryOutputStream out;
        out.write (pluginPart.getData(), pluginPart.getSize());
        // Eight zero bytes separate the plug-in's part from the private data, and the length
        // written after the data does not count them. Here that length is 22, which is true, so
        // only the child count is wrong.
        out.writeInt64 (0);
        out.write (privateData.getData(), privateData.getDataSize());
        out.writeInt64 ((juce::int64) privateData.getDataSize());
        out << "JUCEPrivateData";
        return out.getMemoryBlock();
    }

    void checkStates (const juce::File& bundle, const Expect& expect)
    {
        juce::String error;
        auto plugin = Render::loadPlugin (bundle, 48000.0, preparedSize, error);
        auto other = Render::loadPlugin (bundle, 48000.0, preparedSize, error);

        // Both components are tested here because the code below dereferences them without another
        // check.
        if (plugin == nullptr || other == nullptr || componentOf (*plugin) == nullptr || componentOf (*other) == nullptr)
        {
            expect (false, "two instances for the state checks load: " + error);
            return;
        }

        auto& component = *componentOf (*plugin);
        const auto original = getState (component);

        // A genuine state of a different sound, from the other instance: its parameter changes
        // reach its processor with a block.
        Render::Settings settings;
        // These values have to give a state that differs from the untouched instance's, or the
        // later check that the state has changed could not pass.
        settings.parameters.set ("Mix", "0.3");
        settings.parameters.set ("Inferno Drive", "3.5");
        juce::AudioBuffer<float> silence (2, 64);
        silence.clear();
        Render::process (*other, silence, settings);
        const auto genuine = getState (*componentOf (*other));
        // Walks back from the end of the block: magic, length, private data, eight zero bytes. A
        // 400-byte state with 60 bytes of private data leaves 400 - 8 - 15 - 8 - 60 = 309 for the
        // plug-in.
        const auto pluginPartSize = genuine.getSize() - 8 - std::strlen ("JUCEPrivateData") - 8
                                    - (size_t) juce::ByteOrder::littleEndianInt64 (static_cast<const char*> (genuine.getData())
                                                                                   + genuine.getSize() - 15 - 8);
        // If the stored length were larger than the block, the unsigned subtraction above would
        // wrap to a huge number; the limit keeps the copy inside the block.
        const juce::MemoryBlock pluginPart (genuine.getData(), juce::jmin (pluginPartSize, genuine.getSize()));

        // The rows made from the genuine state differ from it only in the eight length bytes. The
        // length ~15 is 2^64 - 16, chosen so near the top that a 64-bit sum wraps: adding the 23
        // bytes of length and magic gives 7.
        const std::pair<const char*, juce::MemoryBlock> refused[] = {
            { "a processing instruction before text (JUCE's XML parser loops)",
              fromBase64 ("VkMyIR8AAAA8UGFyYW1ldGVycz48P3g/PmE8L1BhcmFtZXRlcnM+AA==") },
            { "a bare trailer claiming 16 MiB", fromBase64 ("AAAAAQAAAABKVUNFUHJpdmF0ZURhdGE=") },
            { "a genuine state whose trailer claims 16 MiB", withTrailerLength (genuine, 0x01000000) },
            { "a genuine state whose trailer claims 2^64 - 16 bytes", withTrailerLength (genuine, ~(juce::uint64) 15) },
            { "a genuine state whose trailer claims one byte more than the block",
              withTrailerLength (genuine, genuine.getSize()) },
            { "private data that claims 2^31 children", withHugeChildCount (stateWithText ("junk")) },
            { "a value given twice, the second NaN",
              stateWithText (paramsText ("<PARAM id=\"mix\" value=\"0.5\" value=\"nan\"/>")) },
            { "an id given twice", stateWithText (paramsText ("<PARAM id=\"mix\" value=\"0.5\"/><PARAM id=\"mix\" value=\"0.2\"/>")) },
            { "an exponent that overflows JUCE's number reader",
              stateWithText (paramsText ("<PARAM id=\"mix\" value=\"1e99999999999\"/>")) },
        };

        // The state is not reset between rows, so a block that is wrongly taken can make the rows
        // after it fail as well. Look at the first failure first.
        for (const auto& [what, block] : refused)
        {
            setState (component, block);
            const auto after = getState (component);
            expect (after == original, juce::String ("setState refuses ") + what + " and keeps the state as it was");
        }

        // Same forged trailer as in the list above, but behind a genuine plug-in part, so this
        // time the state has to change.
        setState (component, withHugeChildCount (pluginPart));
        expect (getState (component) != original, "setState takes a genuine state with unreadable private data, "
                                                  "ignoring the private data");

        setState (component, genuine);
        const auto taken = getState (component);
        expect (taken == genuine, "setState takes a genuine state from another instance");
        expect (! taken.toString().containsIgnoreCase ("nan"), "the saved state holds no NaN");
    }

    // Plays the input through the plug-in prepared for `preparedSize`, cut into the given blocks.
    juce::AudioBuffer<float> playInBlocks (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                           const std::vector<int>& sizes)
    {
        // The layout is set before the plug-in is prepared, as buses may not change while it is
        // active. Blocks in `sizes` may exceed the prepared maximum; that is what the caller wants
        // to test.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        plugin.setBusesLayout (layout);
        plugin.setRateAndBufferSizeDetails (48000.0, preparedSize);
        plugin.prepareToPlay (48000.0, preparedSize);

        juce::AudioBuffer<float> output (2, input.getNumSamples());
        juce::MidiBuffer midi;
        int start = 0;

        for (size_t i = 0; start < input.getNumSamples(); ++i)
        {
            // When the sizes run out the last one repeats, and the final block is cut to what is
            // left. `sizes` must not be empty and its last entry must be above zero, or the loop
            // would not advance.
            const auto n = juce::jmin (sizes[juce::jmin (i, sizes.size() - 1)], input.getNumSamples() - start);
            juce::AudioBuffer<float> block (2, n);

            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input, ch, start, n);

            plugin.processBlock (block, midi);

            for (int ch = 0; ch < 2; ++ch)
                output.copyFrom (ch, start, block, ch, 0, n);

            start += n;
        }

        plugin.releaseResources();
        return output;
    }

    // False on the first NaN or infinity, true for n = 0.
    bool allFinite (const float* x, int n)
    {
        for (int i = 0; i < n; ++i)
            if (! std::isfinite (x[i]))
                return false;

        return true;
    }

    void checkLongBlocks (const juce::File& bundle, const Expect& expect)
    {
        juce::String error;
        auto sliced = Render::loadPlugin (bundle, 48000.0, preparedSize, error);
        auto regular = Render::loadPlugin (bundle, 48000.0, preparedSize, error);
        auto raw = Render::loadPlugin (bundle, 48000.0, preparedSize, error);

        if (sliced == nullptr || regular == nullptr || raw == nullptr)
        {
            expect (false, "three instances for the block checks load: " + error);
            return;
        }

        const std::vector<int> longBlocks { 600, 4097, 8192 };
        const auto input = Render::makeTestSignal (48000.0, (600 + 4097 + 8192) / 48000.0);
        const auto a = playInBlocks (*sliced, input, longBlocks);

        // The same audio cut as the module is meant to slice it: the prepared size, then the rest.
        std::vector<int> slices;

        for (auto size : longBlocks)
        {
            // With `>` the remainder is never zero: 600 gives 512 and 88, 4097 gives eight of 512
            // and a 1, 8192 gives sixteen of 512.
            for (; size > preparedSize; size -= preparedSize)
                slices.push_back (preparedSize);

            slices.push_back (size);
        }

        const auto b = playInBlocks (*regular, input, slices);

        float difference = 0.0f;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                difference = juce::jmax (difference, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));

        // Finiteness needs its own test: a NaN compares false inside jmax, so it would leave the
        // difference at 0.
        const auto finite = allFinite (a.getReadPointer (0), a.getNumSamples()) && allFinite (a.getReadPointer (1), a.getNumSamples());
        expect (finite && difference == 0.0f,
                "blocks of 600, 4097 and 8192 samples, prepared for 512, are played in slices of 512 (largest difference "
                    + juce::String (difference) + ")");

        // Straight after loading, never prepared: the raw interface with 4096 samples.
        Steinberg::FUnknownPtr<Vst::IAudioProcessor> processor (componentOf (*raw));

        if (processor == nullptr)
        {
            expect (false, "the component is an IAudioProcessor");
            return;
        }

        constexpr int n = 4096;
        const int ins = raw->getTotalNumInputChannels(), outs = raw->getTotalNumOutputChannels();
        std::vector<std::vector<float>> inputs ((size_t) ins, std::vector<float> (n, 0.25f));
        std::vector<std::vector<float>> outputs ((size_t) outs, std::vector<float> (n, 9.0f));
        std::vector<float*> inPointers, outPointers;

        // The pointers lead into the vectors' own storage, so neither set may be resized before
        // process returns.
        for (auto& c : inputs)  inPointers.push_back (c.data());
        for (auto& c : outputs) outPointers.push_back (c.data());

        Vst::AudioBusBuffers inBus {}, outBus {};
        inBus.numChannels = ins;
        inBus.channelBuffers32 = inPointers.data();
        outBus.numChannels = outs;
        outBus.channelBuffers32 = outPointers.data();

        // Fields not set below stay null, so the call carries no parameter changes, events or
        // process context.
        Vst::ProcessData data {};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = n;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        processor->process (data);

        bool outputFinite = true;

        for (auto& c : outputs)
            outputFinite = outputFinite && allFinite (c.data(), n);

        expect (outputFinite, "process with 4096 samples before any preparation returns finite output");
    }
}

// The two groups load their own instances and share no state, so a failure to load in one does not
// stop the other.
void checkDamagedInput (const juce::File& bundle, const Expect& expect)
{
    checkStates (bundle, expect);
    checkLongBlocks (bundle, expect);
}
