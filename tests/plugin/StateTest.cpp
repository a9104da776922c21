/*
 * Checks how the processor saves its state, restores it from good and damaged blocks, and answers
 * a host's questions. The helpers build a block in three layers: param() makes an element,
 * stateText() wraps elements in a root and declaration, and blockWithText() adds the binary
 * header. Tests feed such blocks to restore() and read the parameters back through rawValue() or
 * allValues(), or save again and look at the text. Refusal tests first move parameters away from
 * what the block carries, so that even a partly applied block would show.
 */
#include "ProcessorTestSupport.h"

using namespace testing_support;

namespace
{
    // The layout test takes this list as the complete set of saved parameters, so a new parameter
    // has to be added here and the counts of 6 raised with it.
    const char* const allIds[] = { "style", "depth", "hue", "expanse", "mix", "infernoDrive" };

    juce::MemoryBlock stateOf (TARNOVAAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    // A block in JUCE's binary XML layout around any text, with the length field as given.
    juce::MemoryBlock blockWithText (const juce::String& text, juce::int64 lengthField = -1)
    {
        // MemoryOutputStream writes integers little-endian, so this constant lands as the bytes 56
        // 43 32 21, the order the layout test expects.
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        // A negative lengthField means the real UTF-8 byte count, which leaves out the zero byte
        // written after the text. Other values go in as given, whatever the text's size;
        // 0x80000000 keeps its bits through the cast and reads as a negative int.
        out.writeInt ((int) (lengthField >= 0 ? lengthField : (juce::int64) text.getNumBytesAsUTF8()));
        out << text;
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    juce::String stateText (const char* root, const juce::String& params)
    {
        // The declaration and the single space after it match what a saved state starts with, so
        // these texts differ from a real save only where a test wants them to.
        return juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <") + root + ">" + params + "</" + root + ">";
    }

    juce::String param (const char* id, const char* value)
    {
        // Nothing is escaped or checked here, which lets tests pass an empty value, "nan" or
        // "0.5abc" straight into the XML.
        return juce::String ("<PARAM id=\"") + id + "\" value=\"" + value + "\"/>";
    }

    void restore (TARNOVAAudioProcessor& p, const juce::MemoryBlock& block)
    {
        p.setStateInformation (block.getData(), (int) block.getSize());
    }

    void setDistinctValues (TARNOVAAudioProcessor& p)
    {
        // The mix of 0.6 and hue of 0.31 differ from a fresh instance's 1.0 and 0.45, so a restore
        // that did nothing can't look like one that worked.
        setParameter (p, ParamIDs::style, 2.0f);
        setParameter (p, ParamIDs::depth, 0.73f);
        setParameter (p, ParamIDs::hue, 0.31f);
        setParameter (p, ParamIDs::expanse, 0.82f);
        setParameter (p, ParamIDs::mix, 0.6f);
        setParameter (p, ParamIDs::infernoDrive, 3.5f);
    }

    std::vector<float> allValues (TARNOVAAudioProcessor& p)
    {
        // Values come out in the order of allIds, so two results can be compared element by
        // element, and exactly.
        std::vector<float> values;
        for (auto* id : allIds)
            values.push_back (rawValue (p, id));
        return values;
    }
}

TEST (State, BlockLayoutIsJucesBinaryXml)
{
    TARNOVAAudioProcessor p;
    const auto block = stateOf (p);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    const auto size = block.getSize();

    // This has to stop the test: size is unsigned, so size - 9 below would wrap round to a huge
    // number on a shorter block.
    ASSERT_GT (size, 9u);
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    // The 9 bytes outside the text are 4 of magic, 4 of length and the closing zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) (size - 9));
    EXPECT_EQ (bytes[size - 1], 0);

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), (int) size - 9);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Parameters"));
    EXPECT_FALSE (text.containsChar ('\n'));

    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumAttributes(), 0);
    ASSERT_EQ (xml->getNumChildElements(), 6);

    juce::StringArray ids;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_TRUE (child->hasTagName ("PARAM"));
        ids.add (child->getStringAttribute ("id"));
    }
    // The order of the children is not part of the format, so both lists are sorted before they
    // are compared.
    ids.sort (false);
    juce::StringArray expected (allIds, 6);
    expected.sort (false);
    EXPECT_EQ (ids, expected);
}

TEST (State, RoundTripThroughAnotherInstance)
{
    TARNOVAAudioProcessor source, target;
    setDistinctValues (source);
    const auto block = stateOf (source);

    restore (target, block);
    EXPECT_EQ (allValues (target), allValues (source));
    // Saving again must give the same bytes, not just equal values, so a restore leaves no trace
    // of its own in the state.
    EXPECT_EQ (stateOf (target), block);

    // The restored values reach the engine: the target sounds as the source does.
    juce::AudioBuffer<float> fromSource (2, 512), fromTarget (2, 512);
    fillNoise (fromSource, 3);
    // Both instances must hear identical noise, otherwise the exact comparison below would mean
    // nothing.
    fromTarget.makeCopyOf (fromSource);

    for (auto* p : { &source, &target })
        p->prepareToPlay (48000.0, 512);

    process (source, fromSource);
    process (target, fromTarget);

    // ASSERT ends the test at the first differing sample, where EXPECT could report up to 1024 of
    // them.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (fromTarget.getSample (ch, i), fromSource.getSample (ch, i)) << ch << ", " << i;
}

TEST (State, RootTagIsComparedIgnoringCase)
{
    struct Case { const char* root; bool taken; };
    const Case cases[] = { { "Parameters", true }, { "parameters", true }, { "PARAMETERS", true },
                           { "Params", false }, { "Settings", false } };

    for (const auto& c : cases)
    {
        // A new instance for each case keeps a value taken from an accepted root from showing up
        // in the next, refused one.
        TARNOVAAudioProcessor p;
        restore (p, blockWithText (stateText (c.root, param ("mix", "0.25") + param ("hue", "0.7"))));
        EXPECT_FLOAT_EQ (rawValue (p, ParamIDs::mix), c.taken ? 0.25f : 1.0f) << c.root;
        EXPECT_FLOAT_EQ (rawValue (p, ParamIDs::hue), c.taken ? 0.7f : 0.45f) << c.root;   // or the fresh value
    }
}

TEST (State, BrokenBlocksAreIgnored)
{
    TARNOVAAudioProcessor source;
    // The usable blocks here carry 0.2 while each target is set to 0.9, so a value that slips
    // through is visible.
    setParameter (source, ParamIDs::mix, 0.2f);
    const auto good = stateOf (source);

    std::vector<std::pair<const char*, juce::MemoryBlock>> broken;

    // Size 8 is the longest of these: a complete header with no text behind it.
    for (size_t size = 0; size <= 8; ++size)
        broken.emplace_back ("too short", juce::MemoryBlock (good.getData(), size));

    auto wrongMagic = good;
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    broken.emplace_back ("wrong first byte", wrongMagic);

    const auto text = stateText ("Parameters", param ("mix", "0.2"));
    // The text itself is valid; only the length field says there is none.
    broken.emplace_back ("length 0", blockWithText (text, 0));
    broken.emplace_back ("length with the top bit set", blockWithText (text, 0x80000000LL));
    broken.emplace_back ("not XML", blockWithText ("mix = 0.2"));
    broken.emplace_back ("unterminated XML", blockWithText ("<Parameters><PARAM id=\"mix\" value=\"0.2\""));
    broken.emplace_back ("wrong root", blockWithText (stateText ("Preset", param ("mix", "0.2"))));

    // Over 64 KiB, even though it is otherwise a valid state.
    broken.emplace_back ("oversized", blockWithText (stateText ("Parameters", param ("mix", "0.2")
                                                                   + "<!--" + juce::String::repeatedString ("x", 70000) + "-->")));

    // Sixteen nested elements inside the root make 17 levels, one more than the next test shows to
    // be accepted.
    juce::String deep;
    for (int i = 0; i < 16; ++i) deep << "<n>";
    for (int i = 0; i < 16; ++i) deep << "</n>";
    broken.emplace_back ("17 levels", blockWithText (stateText ("Parameters", param ("mix", "0.2") + deep)));

    // Well-formed, but deep enough to threaten the stack of a recursive parser.
    broken.emplace_back ("very deep", blockWithText (stateText ("Parameters", juce::String::repeatedString ("<n>", 9000)
                                                                   + juce::String::repeatedString ("</n>", 9000))));

    for (const auto& [what, block] : broken)
    {
        TARNOVAAudioProcessor p;
        setParameter (p, ParamIDs::mix, 0.9f);
        restore (p, block);
        EXPECT_FLOAT_EQ (rawValue (p, ParamIDs::mix), 0.9f) << what;
    }
}

TEST (State, NestingUpToSixteenLevelsIsAccepted)
{
    juce::String deep;
    // Fifteen elements plus the root make exactly 16 levels. The quoted ">" is legal in an
    // attribute value and must not be taken for the end of the tag, or the depth count would go
    // wrong.
    for (int i = 0; i < 15; ++i) deep << "<n a=\"x > y\">";
    for (int i = 0; i < 15; ++i) deep << "</n>";

    TARNOVAAudioProcessor p;
    restore (p, blockWithText (stateText ("Parameters", param ("mix", "0.2") + deep)));
    EXPECT_FLOAT_EQ (rawValue (p, ParamIDs::mix), 0.2f);
}

TEST (State, UnsafeOrAmbiguousBlocksAreRefusedWhole)
{
    // Most cases put this valid mix beside the faulty part. The instance holds 0.6 beforehand, so
    // a restore that skipped only the bad element would change mix to 0.4 and fail.
    const auto good = param ("mix", "0.4");
    // Needed for the cases that spell out their own root, so that they are not refused merely for
    // lacking a declaration.
    const auto declaration = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> ");

    const std::pair<const char*, juce::String> cases[] = {
        { "non-finite depth", stateText ("Parameters", param ("depth", "nan") + good) },
        { "non-finite hue", stateText ("Parameters", param ("hue", "inf") + good) },
        { "non-finite expanse", stateText ("Parameters", param ("expanse", "-inf") + good) },
        { "overflowing mix", stateText ("Parameters", param ("mix", "1e999")) },
        { "NaN drive", stateText ("Parameters", param ("infernoDrive", "NaN") + good) },
        { "NaN style", stateText ("Parameters", param ("style", "nan") + good) },
        { "huge exponent", stateText ("Parameters", param ("hue", "1e99999999999") + good) },
        { "not a plain number", stateText ("Parameters", param ("hue", "0x1p-1") + good) },
        { "number with a tail", stateText ("Parameters", param ("hue", "0.5abc") + good) },
        { "empty value", stateText ("Parameters", param ("hue", "") + good) },
        { "value twice", stateText ("Parameters", "<PARAM id=\"mix\" value=\"0.5\" value=\"nan\"/>") },
        { "id twice", stateText ("Parameters", param ("mix", "0.5") + param ("mix", "0.3")) },
        { "no id", stateText ("Parameters", "<PARAM value=\"0.3\"/>" + good) },
        { "processing instruction then text", stateText ("Parameters", good + "<?x?>a") },
        { "no declaration", "<Parameters>" + good + "</Parameters>" },
        { "two declarations", declaration + stateText ("Parameters", good) },
        { "doctype", declaration + "<!DOCTYPE Parameters><Parameters>" + good + "</Parameters>" },
        { "CDATA", stateText ("Parameters", good + "<![CDATA[x]]>") },
        { "mismatched end tag", declaration + "<Parameters>" + good + "</Params>" },
        { "two roots", stateText ("Parameters", good) + "<Parameters/>" },
        { "text after the root", stateText ("Parameters", good) + "junk" },
        { "bare ampersand", stateText ("Parameters", "<PARAM id=\"a&b\" value=\"1\"/>" + good) },
        { "unterminated comment", stateText ("Parameters", good + "<!-- x") },
    };

    for (const auto& [what, text] : cases)
    {
        TARNOVAAudioProcessor p;
        setDistinctValues (p);
        // The snapshot covers all six parameters, since a refused block may not touch even those
        // it never names.
        const auto before = allValues (p);
        restore (p, blockWithText (text));
        EXPECT_EQ (allValues (p), before) << what;
    }

    // The block that sent JUCE's XML parser into an endless loop, and one of its own kind with
    // a declaration.
    juce::MemoryBlock hang;
    hang.fromBase64Encoding ("VkMyIR8AAAA8UGFyYW1ldGVycz48P3g/PmE8L1BhcmFtZXRlcnM+AA==");
    TARNOVAAudioProcessor p;
    setDistinctValues (p);
    const auto before = allValues (p);
    restore (p, hang);
    EXPECT_EQ (allValues (p), before);
}

TEST (State, WellFormedExtrasAreIgnoredAndNotSavedAgain)
{
    // Single quotes, an explicit end tag and the exponent form 7.5e-1 are all valid input. The
    // style element without a value attribute is tolerated too, unlike an empty value, which gets
    // the whole block refused.
    const auto text = stateText ("Parameters",
                                 "<!-- note --><PARAM id=\"mix\" value=\"0.25\" extra=\"1\"/>"
                                 "<PARAM id=\"unknown\" value=\"3\"/><Other a=\"x &amp; y\"><PARAM id=\"hue\" value=\"0.9\"/></Other>"
                                 "<PARAM id='depth' value='7.5e-1'></PARAM><PARAM id=\"style\"/>");
    TARNOVAAudioProcessor p;
    restore (p, blockWithText (text));
    EXPECT_FLOAT_EQ (rawValue (p, ParamIDs::mix), 0.25f);
    EXPECT_FLOAT_EQ (rawValue (p, ParamIDs::depth), 0.75f);
    EXPECT_FLOAT_EQ (rawValue (p, ParamIDs::hue), 0.45f);   // as fresh: only the root's own PARAMs count

    // The next saved state is the plug-in's own form again.
    const auto saved = stateOf (p);
    const auto savedText = juce::String::fromUTF8 (static_cast<const char*> (saved.getData()) + 8, (int) saved.getSize() - 9);
    EXPECT_FALSE (savedText.contains ("unknown")) << savedText;
    EXPECT_FALSE (savedText.contains ("Other")) << savedText;
    EXPECT_FALSE (savedText.contains ("extra")) << savedText;

    // A second instance shows that the cleaned-up save still carries every value the first one
    // holds.
    TARNOVAAudioProcessor q;
    restore (q, saved);
    EXPECT_EQ (allValues (q), allValues (p)) << savedText;
}

TEST (State, LengthBeyondTheBlockIsReadToItsEnd)
{
    const auto text = stateText ("Parameters", param ("mix", "0.35"));
    TARNOVAAudioProcessor p;
    // The field claims 500 bytes more than the text has, yet the value is still taken; a length of
    // 0 or one with the top bit set is refused instead.
    restore (p, blockWithText (text, text.getNumBytesAsUTF8() + 500));
    EXPECT_FLOAT_EQ (rawValue (p, ParamIDs::mix), 0.35f);
}

TEST (State, OutOfRangeValuesAreSavedAgainAsTheParametersHoldThem)
{
    // Each case moves a fresh instance's parameter to where it already is, so JUCE itself never
    // writes the tree again.
    const std::tuple<const char*, const char*, double> cases[] = {
        { "mix", "2.0", 1.0 }, { "style", "-4", 0.0 }, { "infernoDrive", "0.5", 1.0 }, { "hue", "0.503", 0.5 } };

    // Limits and steps both apply: mix 2.0 comes down to 1.0, style -4 and drive 0.5 go up to 0
    // and 1, and hue 0.503 snaps to 0.5.
    for (const auto& [id, text, expected] : cases)
    {
        TARNOVAAudioProcessor p;
        restore (p, blockWithText (stateText ("Parameters", param (id, text))));
        const auto saved = stateOf (p);
        const auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (saved.getData()) + 8,
                                                                 (int) saved.getSize() - 9));
        ASSERT_NE (xml, nullptr);
        // The saved text is read here because rawValue() could already be corrected while the tree
        // still held the number from the block.
        auto* child = xml->getChildByAttribute ("id", id);
        ASSERT_NE (child, nullptr) << id;
        EXPECT_NEAR (child->getDoubleAttribute ("value"), expected, 1.0e-6) << id << " = " << text;
    }
}

TEST (State, StyleOutOfRangeStaysAnIndex)
{
    TARNOVAAudioProcessor p;
    restore (p, blockWithText (stateText ("Parameters", param ("style", "7"))));
    p.prepareToPlay (48000.0, 512);
    // Index 7 is limited to 2, the last style. The noise run below then shows that the engine can
    // work with the restored value.
    EXPECT_EQ (rawValue (p, ParamIDs::style), 2.0f);

    juce::AudioBuffer<float> buffer (2, 512);
    fillNoise (buffer, 9);
    process (p, buffer);
    EXPECT_TRUE (allFinite (buffer));
}

TEST (HostAnswers, TailLengthFollowsExpanse)
{
    // The expected tail is 5 + 25 * expanse seconds, so 0.24 gives 5 + 6 = 11. Going from 0.24
    // down to 0 and up again on one instance shows that the answer follows each change, without
    // prepareToPlay having been called.
    const std::pair<float, double> cases[] = { { 0.24f, 11.0 }, { 0.0f, 5.0 }, { 0.5f, 17.5 }, { 1.0f, 30.0 } };

    TARNOVAAudioProcessor p;

    for (const auto& [expanse, seconds] : cases)
    {
        setParameter (p, ParamIDs::expanse, expanse);
        EXPECT_NEAR (p.getTailLengthSeconds(), seconds, 1.0e-5) << expanse;
    }
}

TEST (HostAnswers, NameProgramsMidiAndLayouts)
{
    TARNOVAAudioProcessor p;
    EXPECT_EQ (p.getName(), juce::String ("TARNOVA"));
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getProgramName (0), juce::String());
    // An index past the single program gives an empty name, and selecting program 3 below leaves
    // the current one at 0.
    EXPECT_EQ (p.getProgramName (5), juce::String());
    p.setCurrentProgram (3);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_EQ (p.getLatencySamples(), 0);

    using Set = juce::AudioChannelSet;
    struct Case { Set in, out; bool supported; };
    // Mono or stereo may go in, but only stereo may come out; a disabled input is refused as well.
    const Case layouts[] = { { Set::mono(), Set::stereo(), true }, { Set::stereo(), Set::stereo(), true },
                             { Set::mono(), Set::mono(), false }, { Set::stereo(), Set::mono(), false },
                             { Set::disabled(), Set::stereo(), false }, { Set::create5point1(), Set::stereo(), false },
                             { Set::stereo(), Set::create5point1(), false } };

    for (const auto& c : layouts)
    {
        // The layout is built anew for each case because add() appends, and a reused one would
        // gather extra buses.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.supported)
            << c.in.getDescription() << " > " << c.out.getDescription();
    }
}
