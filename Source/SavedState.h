#pragma once

#include <JuceHeader.h>

#include <optional>
#include <vector>

// Reads a saved state block (JUCE's binary XML form, as copyXmlToBinary writes it) without
// handing any of it to JUCE's XML or number parsers, which loop for ever or overflow on some
// damaged input. A block is taken only in the form the plug-in writes: the XML declaration, one
// "Parameters" root (any letter case), and PARAM children with one "id" and one finite plain
// number "value" each, no id twice. Well-formed extras (other elements, attributes, comments)
// are ignored; anything malformed or ambiguous refuses the whole block.
namespace SavedState
{
    struct Value
    {
        juce::String id;
        double value = 0.0;
    };

    constexpr int maxBlockBytes = 64 * 1024;
    constexpr int maxDepth = 16;

    std::optional<std::vector<Value>> read (const void* data, int sizeInBytes);
}
