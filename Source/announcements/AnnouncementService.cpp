#include "AnnouncementService.h"

namespace AnnouncementService
{
    namespace
    {
        // JUCE's curl back end reads a time-out of 0 as "no limit", so the list's 30 seconds are
        // given explicitly.
        constexpr int listTimeoutMs = 30000;
        constexpr int reportTimeoutMs = 5000;

        // Windows sends this on an empty POST; without it some servers answer 411.
       #if JUCE_WINDOWS
        constexpr const char* postHeaders = "";
       #else
        constexpr const char* postHeaders = "Content-Length: 0";
       #endif

        std::optional<juce::String> request (const juce::URL& url, const HttpRequest::Options& options, HttpRequest* given)
        {
            HttpRequest local;
            return (given != nullptr ? *given : local).perform (url, options);
        }
    }

    juce::String defaultBase()
    {
        const juce::String host (TARNOVA_SERVICE_HOST);
        return host.isEmpty() ? juce::String() : "https://" + host;
    }

    std::optional<std::vector<Announcement>> fetch (const juce::String& base, HttpRequest* http)
    {
        if (base.isEmpty())
            return std::nullopt;

        const juce::URL url (base + "/api/announcements" + "?plugin=tarnova");
        const auto reply = request (url, { false, listTimeoutMs, 5, {}, maxReplyBytes }, http);

        if (! reply.has_value())
            return std::nullopt;

        return parseReply (*reply);
    }

    void post (const juce::String& base, const Announcement& announcement, const juce::String& action, HttpRequest* http)
    {
        if (base.isEmpty())
            return;

        const juce::URL url (base + "/api/analytics/announcement" + "?announcement_id="
                             + juce::URL::addEscapeChars (announcement.id, false) + "&action=" + action);
        request (url, { true, reportTimeoutMs, 5, postHeaders, maxReplyBytes }, http);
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
