/*
 * Builds the two requests to the announcement service and turns the list's reply text into
 * announcements. fetch and post both go through one helper that blocks in HttpRequest::perform;
 * fetch hands the text to parseReply, while post drops it. parseReply runs two scans over the raw
 * text before JUCE's parser sees it, and both scans share one character walker that tells strings
 * from structure. The link check stands apart and works on a single address. Nothing is kept
 * between calls.
 */
#include "AnnouncementService.h"

namespace AnnouncementService
{
    namespace
    {
        // JUCE's curl back end reads a time-out of 0 as "no limit", so the list's 30 seconds are
        // given explicitly.
        constexpr int listTimeoutMs = 30000;
        // Both time-outs are passed as Options::connectionTimeoutMs, which does not cap the length
        // of a whole exchange.
        constexpr int reportTimeoutMs = 5000;

        // Windows sends this on an empty POST; without it some servers answer 411.
       #if JUCE_WINDOWS
        constexpr const char* postHeaders = "";
       #else
        constexpr const char* postHeaders = "Content-Length: 0";
       #endif

        // An HttpRequest serves one exchange, so a caller that passes none gets a fresh local one.
        // A given one must stay alive until this returns, since another thread may cancel it
        // meanwhile.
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
        // The values follow the member order of HttpRequest::Options: post, connectionTimeoutMs,
        // maxRedirects, extraHeaders, maxReplyBytes.
        const auto reply = request (url, { false, listTimeoutMs, 5, {}, maxReplyBytes }, http);

        if (! reply.has_value())
            return std::nullopt;

        // perform returns the body whatever the HTTP status, so an HTML error page gets this far
        // and is turned down here because it is not the expected JSON.
        return parseReply (*reply);
    }

    void post (const juce::String& base, const Announcement& announcement, const juce::String& action, HttpRequest* http)
    {
        if (base.isEmpty())
            return;

        // The id is escaped so that it stays one parameter: "a&b" goes out as "a%26b". The action
        // is appended as given and has to consist of plain URL characters.
        const juce::URL url (base + "/api/analytics/announcement" + "?announcement_id="
                             + juce::URL::addEscapeChars (announcement.id, false) + "&action=" + action);
        request (url, { true, reportTimeoutMs, 5, postHeaders, maxReplyBytes }, http);
    }

    // A usable reply is a top-level object with an "announcements" array. An empty array gives an
    // empty list, which callers can tell apart from the nothing that an unusable reply gives.
    std::optional<std::vector<Announcement>> parseReply (const juce::String& replyText)
    {
        // JUCE's JSON parser recurses once per level; a hostile reply must not exhaust the stack.
        if (nestsDeeperThan (replyText, maxJsonDepth) || tripsJuceParser (replyText))
            return std::nullopt;

        // Text that does not parse gives a void var, which has no dynamic object and so ends at
        // the next check, as a top-level array does.
        const auto parsed = juce::JSON::parse (replyText);

        if (parsed.getDynamicObject() == nullptr)
            return std::nullopt;

        // A missing key and a value of another type both give null here. The pointer leads into
        // parsed, which has to outlive the loop below.
        const auto* list = parsed.getProperty ("announcements", {}).getArray();

        if (list == nullptr)
            return std::nullopt;

        std::vector<Announcement> result;

        for (const auto& element : *list)
        {
            // One odd element does not spoil the list: [1, {"id":"a"}] still yields one
            // announcement.
            if (element.getDynamicObject() == nullptr)
                continue;

            // The order matches the fields of Announcement. A missing property becomes an empty
            // string and a number becomes its text. link_url is kept as received, so isSafeLink
            // has to be asked before it is opened.
            result.push_back ({ element.getProperty ("id", {}).toString(),
                                element.getProperty ("type", {}).toString(),
                                element.getProperty ("title", {}).toString(),
                                element.getProperty ("message", {}).toString(),
                                element.getProperty ("link_text", {}).toString(),
                                element.getProperty ("link_url", {}).toString() });
        }

        return result;
    }

    namespace
    {
        // Hands `visit` each character outside strings, with the pointer after it (which visit
        // may move on), and each string's closing quote with the string's length (-1 for other
        // characters); true as soon as visit returns true.
        template <typename Visit>
        bool anyOutsideStrings (const juce::String& json, Visit&& visit)
        {
            bool inString = false, escaped = false;
            int length = 0;

            for (auto p = json.getCharPointer(); ! p.isEmpty();)
            {
                const auto c = p.getAndAdvance();

                if (inString)
                {
                    // The escape test comes first so that \" does not end the string. Escapes
                    // count as written: a\"b has length 4. Only a length of 0 matters to the
                    // visitors here.
                    if (escaped)          { escaped = false; ++length; }
                    else if (c == '\\')  { escaped = true; ++length; }
                    else if (c == '"')    { inString = false; if (visit (c, p, length)) return true; }
                    else                  { ++length; }
                }
                else if (c == '"')
                {
                    inString = true;
                    length = 0;
                }
                else if (visit (c, p, -1))
                {
                    return true;
                }
            }

            return false;
        }
    }

    bool nestsDeeperThan (const juce::String& json, int maxDepth)
    {
        int depth = 0;

        return anyOutsideStrings (json, [&] (juce::juce_wchar c, juce::String::CharPointerType&, int)
        {
            if (c == '[' || c == '{')
                return ++depth > maxDepth;

            // Stopping at 0 keeps stray closing brackets from earning extra levels: after "]]]"
            // the count still starts from 0.
            if (c == ']' || c == '}')
                depth = juce::jmax (0, depth - 1);

            return false;
        });
    }

    bool tripsJuceParser (const juce::String& json)
    {
        // Any 18-digit number fits a signed 64-bit integer, whose maximum has 19 digits.
        constexpr int maxIntegerDigits = 18, maxExponentDigits = 3;
        // The brackets still open, innermost last. After a comma only an object expects a key, so
        // ["a",""] passes while {"a":1,"":2} is caught.
        std::vector<juce::juce_wchar> open;
        juce::juce_wchar previous = 0;

        return anyOutsideStrings (json, [&] (juce::juce_wchar c, juce::String::CharPointerType& p, int closedLength)
        {
            // Read before previous is overwritten. Opening quotes are not visited, so at a closing
            // quote this is the last non-blank character in front of the string.
            const auto before = previous;

            if (! juce::CharacterFunctions::isWhitespace (c))
                previous = c;

            if (c == '{' || c == '[')
                open.push_back (c);
            else if ((c == '}' || c == ']') && ! open.empty())
                open.pop_back();

            // An empty string where an object wants a key: JUCE makes an empty Identifier of it.
            if (closedLength == 0)
                return before == '{' || (before == ',' && ! open.empty() && open.back() == '{');

            if (c == '-')
            {
                // A copy, so that the walker still visits the digit after the sign and its length
                // is checked too.
                auto q = p;
                q.incrementToEndOfWhitespace();
                return ! q.isDigit();
            }

            if (closedLength >= 0 || ! juce::CharacterFunctions::isDigit (c))
                return false;

            // A number: its integer digits, a fraction, an exponent.
            int integerDigits = 1;
            // The count starts at 1 for the digit in c. Moving p also moves the walker, so the
            // rest of the number is not taken for a new one: 0.1234567890123456789 has one integer
            // digit and passes.
            for (; p.isDigit(); ++p) ++integerDigits;

            if (*p == '.')
                for (++p; p.isDigit(); ++p) {}

            int exponentDigits = 0;

            if (*p == 'e' || *p == 'E')
            {
                ++p;

                if (*p == '+' || *p == '-')
                    ++p;

                for (; p.isDigit(); ++p) ++exponentDigits;
            }

            // 12e+1000 has two integer digits but four exponent digits, so it is refused. Leading
            // zeros count as well.
            return integerDigits > maxIntegerDigits || exponentDigits > maxExponentDigits;
        });
    }

    bool isSafeLink (const juce::String& url)
    {
        for (auto p = url.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            // Refuses control characters, blanks including the Unicode ones, quotes, '$' and
            // backslash anywhere in the address. Other non-ASCII characters pass.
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

        // A bracketed IPv6 host contains colons, so it is cut at its bracket: "[::1]:8080" gives
        // "[::1]". Any other host ends at the port's colon, and ":8080" gives an empty one.
        auto host = authority.startsWithChar ('[') ? authority.upToFirstOccurrenceOf ("]", true, false)
                                                   : authority.upToFirstOccurrenceOf (":", false, false);
        return host.isNotEmpty() && host != "[]";
    }
}
