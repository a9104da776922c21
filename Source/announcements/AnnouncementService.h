#pragma once

#include "Announcement.h"
#include "HttpRequest.h"

#include <optional>
#include <vector>

// The requests to the maker's web service and the checks on what comes back. The requests block
// until they are over (AnnouncementClient runs them off the message thread); one given an
// HttpRequest can be aborted through it from another thread.
namespace AnnouncementService
{
    // "https://" and the host chosen at build time, or empty when the build names no service.
    juce::String defaultBase();

    // Replies are bounded: a longer or more deeply nested one is treated as unusable.
    constexpr int maxReplyBytes = 1 << 20;
    constexpr int maxJsonDepth = 32;

    // GET base + "/api/announcements?plugin=tarnova". Returns the new list, or nothing when the
    // request failed or the reply is unusable. An empty base makes no request.
    std::optional<std::vector<Announcement>> fetch (const juce::String& base, HttpRequest* = nullptr);

    // POST base + "/api/analytics/announcement?announcement_id=..&action=.." with an empty body;
    // the reply is read and ignored. An empty base makes no request.
    void post (const juce::String& base, const Announcement&, const juce::String& action, HttpRequest* = nullptr);

    // The list in a reply text, or nothing when the reply is not usable.
    std::optional<std::vector<Announcement>> parseReply (const juce::String& replyText);

    // True when the text nests arrays and objects deeper than maxDepth (strings are skipped).
    bool nestsDeeperThan (const juce::String& json, int maxDepth);

    // True for text JUCE's JSON parser mishandles: a number with more integer or exponent digits
    // than it reads without overflowing (19 or more, 4 or more), a '-' not before a digit, or an
    // empty key (it asserts on both).
    bool tripsJuceParser (const juce::String& json);

    // A link may be opened only when it is an absolute http(s) address with a host and holds
    // nothing a shell or the system's opener could read as more than one address.
    bool isSafeLink (const juce::String& url);
}
