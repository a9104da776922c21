// Arbitrary service replies through the reply parser, and arbitrary text through the link check.
#include "announcements/AnnouncementService.h"

#include <cstdio>
#include <cstdlib>

namespace
{
    [[noreturn]] void fail (const char* what, const juce::String& text)
    {
        std::fprintf (stderr, "fuzz check failed: %s: %s\n", what, text.toRawUTF8());
        std::abort();
    }

    // What an accepted link must never hold, whatever the check looks like inside.
    void checkLink (const juce::String& url)
    {
        if (! AnnouncementService::isSafeLink (url))
            return;

        const auto lower = url.toLowerCase();

        if (! lower.startsWith ("http://") && ! lower.startsWith ("https://"))
            fail ("accepted a link that is not http(s)", url);

        for (auto p = url.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            if (c <= 0x20 || c == 0x7f || c == '"' || c == '\'' || c == '`' || c == '$' || c == '\\'
                || juce::CharacterFunctions::isWhitespace (c))
                fail ("accepted a link with a space, quote or control character", url);
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The same decoding as a fetched reply (UTF-8, or UTF-16 with a byte-order mark).
    const auto text = juce::String::createStringFromData (data, (int) size);

    if (const auto list = AnnouncementService::parseReply (text))
    {
        if (AnnouncementService::nestsDeeperThan (text, AnnouncementService::maxJsonDepth))
            fail ("parsed a reply nested too deep", text);

        if (AnnouncementService::tripsJuceParser (text))
            fail ("parsed a reply JUCE's parser mishandles", text);

        for (const auto& a : *list)
            checkLink (a.linkUrl);
    }

    checkLink (text);
    return 0;
}
