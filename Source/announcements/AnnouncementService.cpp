#include "AnnouncementService.h"

namespace AnnouncementService
{
    namespace
    {
        // JUCE's curl back end reads a time-out of 0 as "no limit", so the list's 30 seconds are
        // given explicitly.
        constexpr int listTimeoutMs = 30000;
        constexpr int reportTimeoutMs = 5000;

        void addPlatformHeaders ([[maybe_unused]] juce::WebInputStream& stream)
        {
           #if ! JUCE_WINDOWS
            // Windows sends this on an empty POST; without it some servers answer 411.
            stream.withExtraHeaders ("Content-Length: 0");
           #endif
        }

        // Reads at most limit + 1 bytes, so a reply over the limit is recognised without
        // holding it all.
        std::optional<juce::String> readBounded (juce::InputStream& stream, int limit)
        {
            juce::MemoryOutputStream out;
            char chunk[8192];

            while (! stream.isExhausted())
            {
                const auto wanted = (int) juce::jmin ((juce::int64) sizeof (chunk), (juce::int64) limit + 1 - (juce::int64) out.getDataSize());
                const auto got = stream.read (chunk, wanted);

                if (got <= 0)
                    break;

                out.write (chunk, (size_t) got);

                if (out.getDataSize() > (size_t) limit)
                    return std::nullopt;
            }

            return out.toString();
        }
    }

    // Makes a stream reachable by its canceller for as long as it runs; the stream must outlive it.
    class ScopedRequest
    {
    public:
        ScopedRequest (Canceller* c, juce::WebInputStream& s) : canceller (c), stream (s)
        {
            if (canceller != nullptr)
            {
                const std::lock_guard<std::mutex> l (canceller->lock);
                canceller->stream = &stream;
            }
        }

        ~ScopedRequest()
        {
            if (canceller != nullptr)
            {
                const std::lock_guard<std::mutex> l (canceller->lock);
                canceller->stream = nullptr;
            }
        }

        bool wasCancelled() const { return canceller != nullptr && canceller->isCancelled(); }

        // A cancel that came before the stream was reachable still stops it here.
        bool connect() const { return ! wasCancelled() && stream.connect (nullptr) && ! wasCancelled(); }

    private:
        Canceller* canceller;
        juce::WebInputStream& stream;

        JUCE_DECLARE_NON_COPYABLE (ScopedRequest)
    };

    void Canceller::cancel()
    {
        const std::lock_guard<std::mutex> l (lock);
        cancelled = true;

        if (stream != nullptr)
            stream->cancel();
    }

    bool Canceller::isCancelled() const
    {
        const std::lock_guard<std::mutex> l (lock);
        return cancelled;
    }

    juce::String defaultBase()
    {
        const juce::String host (TARNOVA_SERVICE_HOST);
        return host.isEmpty() ? juce::String() : "https://" + host;
    }

    std::optional<std::vector<Announcement>> fetch (const juce::String& base, Canceller* canceller)
    {
        if (base.isEmpty())
            return std::nullopt;

        const juce::URL url (base + "/api/announcements" + "?plugin=tarnova");
        juce::WebInputStream stream (url, false);
        stream.withConnectionTimeout (listTimeoutMs).withNumRedirectsToFollow (5);

        const ScopedRequest request (canceller, stream);

        if (! request.connect())
            return std::nullopt;

        const auto reply = readBounded (stream, maxReplyBytes);

        if (! reply.has_value() || request.wasCancelled())
            return std::nullopt;

        return parseReply (*reply);
    }

    void post (const juce::String& base, const Announcement& announcement, const juce::String& action, Canceller* canceller)
    {
        if (base.isEmpty())
            return;

        const juce::URL url (base + "/api/analytics/announcement" + "?announcement_id="
                             + juce::URL::addEscapeChars (announcement.id, false) + "&action=" + action);
        juce::WebInputStream stream (url, false);
        stream.withConnectionTimeout (reportTimeoutMs).withNumRedirectsToFollow (5).withCustomRequestCommand ("POST");
        addPlatformHeaders (stream);

        const ScopedRequest request (canceller, stream);

        if (request.connect())
            readBounded (stream, maxReplyBytes);
    }

    std::optional<std::vector<Announcement>> parseReply (const juce::String& replyText)
    {
        // JUCE's JSON parser recurses once per level; a hostile reply must not exhaust the stack.
        if (nestsDeeperThan (replyText, maxJsonDepth))
            return std::nullopt;

        const auto parsed = juce::JSON::parse (replyText);

        if (parsed.getDynamicObject() == nullptr)
            return std::nullopt;

        const auto* list = parsed.getProperty ("announcements", {}).getArray();

        if (list == nullptr)
            return std::nullopt;

        std::vector<Announcement> result;

        for (const auto& element : *list)
        {
            if (element.getDynamicObject() == nullptr)
                continue;

            result.push_back ({ element.getProperty ("id", {}).toString(),
                                element.getProperty ("type", {}).toString(),
                                element.getProperty ("title", {}).toString(),
                                element.getProperty ("message", {}).toString(),
                                element.getProperty ("link_text", {}).toString(),
                                element.getProperty ("link_url", {}).toString() });
        }

        return result;
    }

    bool nestsDeeperThan (const juce::String& json, int maxDepth)
    {
        int depth = 0;
        bool inString = false, escaped = false;

        for (auto p = json.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            if (inString)
            {
                if (escaped)          escaped = false;
                else if (c == '\\')   escaped = true;
                else if (c == '"')    inString = false;
            }
            else if (c == '"')
            {
                inString = true;
            }
            else if (c == '[' || c == '{')
            {
                if (++depth > maxDepth)
                    return true;
            }
            else if (c == ']' || c == '}')
            {
                depth = juce::jmax (0, depth - 1);
            }
        }

        return false;
    }

    bool isSafeLink (const juce::String& url)
    {
        for (auto p = url.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            if (c <= 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || juce::CharacterFunctions::isWhitespace (c)
                || c == '"' || c == '\'' || c == '`' || c == '$' || c == '\\')
                return false;
        }

        const auto lower = url.toLowerCase();
        const auto schemeLength = lower.startsWith ("https://") ? 8 : lower.startsWith ("http://") ? 7 : 0;

        if (schemeLength == 0)
            return false;

        // The authority runs to the first '/', '?' or '#'; without user info it must name a host.
        const auto rest = url.substring (schemeLength);
        const auto end = rest.indexOfAnyOf ("/?#");
        auto authority = end < 0 ? rest : rest.substring (0, end);
        authority = authority.fromLastOccurrenceOf ("@", false, false);

        auto host = authority.startsWithChar ('[') ? authority.upToFirstOccurrenceOf ("]", true, false)
                                                   : authority.upToFirstOccurrenceOf (":", false, false);
        return host.isNotEmpty() && host != "[]";
    }
}
