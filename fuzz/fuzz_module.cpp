// Arbitrary bytes as a saved project hands them to the built VST3 module: through
// IComponent::setState, JUCE's VST3 wrapper first, then the plug-in. Whatever the bytes, the
// module must neither crash nor hang, and the state it saves next must be its own form again:
// the six parameters, each once, each a finite value in its range.
#include <juce_audio_utils/juce_audio_utils.h>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace
{
    namespace Vst = Steinberg::Vst;

    juce::ScopedJuceInitialiser_GUI* juceInit = nullptr;
    juce::AudioPluginInstance* plugin = nullptr;
    Vst::IComponent* component = nullptr;
    juce::MemoryBlock freshState;

    [[noreturn]] void fail (const char* what, const juce::String& detail = {})
    {
        std::fprintf (stderr, "fuzz check failed: %s %s\n", what, detail.toRawUTF8());
        std::abort();
    }

    juce::MemoryBlock getState()
    {
        Steinberg::MemoryStream stream;
        component->getState (&stream);
        return { stream.getData(), (size_t) stream.getSize() };
    }

    void setState (const void* data, size_t size)
    {
        juce::MemoryBlock copy (data, size);
        Steinberg::MemoryStream stream (copy.getData(), (Steinberg::TSize) copy.getSize());
        component->setState (&stream);
    }

    // The ranges of the six parameters, by id.
    const std::map<juce::String, juce::Range<double>> ranges {
        { "style", { 0.0, 2.0 } }, { "depth", { 0.0, 1.0 } }, { "hue", { 0.0, 1.0 } },
        { "expanse", { 0.0, 1.0 } }, { "mix", { 0.0, 1.0 } }, { "infernoDrive", { 1.0, 10.0 } },
    };

    void checkSavedState (const juce::MemoryBlock& block)
    {
        const auto* bytes = static_cast<const char*> (block.getData());

        if (block.getSize() < 9 || juce::ByteOrder::littleEndianInt (bytes) != 0x21324356)
            fail ("saved state is not a binary XML block");

        const auto length = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);

        if (length + 9 > block.getSize())
            fail ("saved state length beyond the block");

        const auto xml = juce::parseXML (juce::String::fromUTF8 (bytes + 8, (int) length));

        if (xml == nullptr || ! xml->hasTagName ("Parameters"))
            fail ("saved state is not a Parameters element");

        juce::StringArray seen;

        for (auto* child : xml->getChildIterator())
        {
            const auto id = child->getStringAttribute ("id");
            const auto range = ranges.find (id);
            const auto value = child->getDoubleAttribute ("value", std::nan (""));

            if (range == ranges.end() || seen.contains (id))
                fail ("saved state has an unknown or repeated id", id);

            if (child->getNumAttributes() != 2 || ! std::isfinite (value)
                || value < range->second.getStart() || value > range->second.getEnd())
                fail ("saved state has a bad value for", id + " = " + child->getStringAttribute ("value"));

            seen.add (id);
        }

        if (seen.size() != (int) ranges.size())
            fail ("saved state lacks parameters", seen.joinIntoString (","));
    }

    void shutdown()
    {
        delete plugin;
        plugin = nullptr;
        delete juceInit;
        juceInit = nullptr;
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juceInit = new juce::ScopedJuceInitialiser_GUI();

    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (TARNOVA_VST3_BUNDLE);
    juce::String error;
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, bundle.getFullPathName());

        if (! types.isEmpty())
            plugin = format.createInstanceFromDescription (*types[0], 48000.0, 512, error).release();
    }

    // Registered after the module's statics exist, so the instance goes before they do.
    std::atexit (shutdown);

    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            component = static_cast<Vst::IComponent*> (client.getIComponentPtr());
        }
    };

    if (plugin != nullptr)
    {
        Visitor visitor;
        plugin->getExtensions (visitor);
    }

    if (component == nullptr)
        fail ("cannot load the module", bundle.getFullPathName() + ": " + error);

    // A host activates a plug-in before it restores a project.
    plugin->prepareToPlay (48000.0, 512);
    freshState = getState();

    // TARNOVA_WRITE_STATE=<file> writes the state a fresh instance saves, with the wrapper's
    // trailer: the corpus seed.
    if (const char* path = std::getenv ("TARNOVA_WRITE_STATE"))
        std::exit (juce::File::getCurrentWorkingDirectory().getChildFile (path).replaceWithData (freshState.getData(), freshState.getSize()) ? 0 : 1);

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Each input starts from the same state, so a finding reproduces alone.
    setState (freshState.getData(), freshState.getSize());
    setState (data, size);

    const auto saved = getState();
    checkSavedState (saved);
    return 0;
}
