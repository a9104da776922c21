#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <optional>

// One blocking HTTP exchange that another thread can abort at any moment. On Linux it drives
// libcurl itself: JUCE's curl stream waits in select() for up to its whole connection time-out,
// and cancelling it cannot wake that wait, so an instance going away would hang for as long.
// Elsewhere it is JUCE's web stream, whose cancel() does return at once.
class HttpRequest
{
public:
    struct Options
    {
        bool post = false;              // an empty-bodied POST, else a GET
        int connectionTimeoutMs = 0;
        int maxRedirects = 5;
        juce::String extraHeaders;      // lines of "Name: value"
        int maxReplyBytes = 1 << 20;
    };

    HttpRequest();
    ~HttpRequest();

    // The reply body, whatever the status; nothing when the exchange failed, was aborted, or
    // the reply was longer than maxReplyBytes. Call once.
    std::optional<juce::String> perform (const juce::URL&, const Options&);

    // Any thread, also before perform; perform then returns nothing as soon as it can.
    void cancel();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE (HttpRequest)
};
