/*
 * Carries out one HTTP exchange while letting another thread break it off. The build picks one of
 * two Impl versions: a curl multi handle on Linux and BSD when JUCE uses curl, or JUCE's web
 * stream elsewhere. Both share the same cancel state: perform registers its handle with begin,
 * blocks while the reply arrives, withdraws the handle with end and then asks once more whether it
 * was cancelled. HttpRequest itself only forwards to its Impl.
 */
#include "HttpRequest.h"

#include <mutex>

namespace
{
    // A cancel may come before, during or after the exchange; during it, it reaches the handle
    // the exchange waits on.
    template <typename Handle>
    class CancelState
    {
    public:
        bool isCancelled()
        {
            const std::lock_guard<std::mutex> l (lock);
            return cancelled;
        }

        // wake runs with the lock held, so end() has to wait for it and the handle cannot be
        // destroyed under it. For the same reason wake must not call back into this object, as the
        // mutex is not recursive.
        template <typename Wake>
        void cancel (Wake&& wake)
        {
            const std::lock_guard<std::mutex> l (lock);
            cancelled = true;

            if (running != nullptr)
                wake (running);
        }

        // False when cancelled already: the exchange must not start.
        bool begin (Handle* handle)
        {
            // Testing the flag and storing the handle under one lock leaves no gap: a cancel comes
            // either before, and begin returns false, or after, and finds the handle.
            const std::lock_guard<std::mutex> l (lock);
            running = cancelled ? nullptr : handle;
            return ! cancelled;
        }

        // Has to run before the handle is destroyed, as a later cancel would otherwise wake a dead
        // one.
        void end()
        {
            const std::lock_guard<std::mutex> l (lock);
            running = nullptr;
        }

    private:
        std::mutex lock;
        // Never set back to false, so a cancelled object stays cancelled.
        bool cancelled = false;
        // Not owned; null outside the exchange.
        Handle* running = nullptr;
    };
}

#if JUCE_USE_CURL && (JUCE_LINUX || JUCE_BSD)
 #include <curl/curl.h>

//==============================================================================
// The same request JUCE's curl stream would make (its options, user agent and headers), driven
// with curl_multi_poll so that cancel() can wake the wait at once.
struct HttpRequest::Impl
{
    CancelState<CURLM> state;

    // Filled by write() and never cleared, which is one reason perform may run only once.
    juce::MemoryBlock body;
    size_t limit = 0;

    // curl wants a plain function, so the Impl travels in the user pointer set with
    // CURLOPT_WRITEDATA. A body of exactly limit bytes is still accepted.
    static size_t write (char* data, size_t size, size_t count, void* user)
    {
        auto& self = *static_cast<Impl*> (user);
        const auto n = size * count;

        if (self.body.getSize() + n > self.limit)
            return 0;   // curl ends the transfer with an error

        self.body.append (data, n);
        return n;
    }

    // curl_multi_wakeup may be called from another thread while curl_multi_poll waits.
    void cancel() { state.cancel ([] (CURLM* multi) { curl_multi_wakeup (multi); }); }

    std::optional<juce::String> perform (const juce::URL& url, const Options& options)
    {
        struct Handles
        {
            CURLM* multi = curl_multi_init();
            CURL* easy = curl_easy_init();
            curl_slist* headers = nullptr;
            bool added = false;

            // Runs on every return from perform. The easy handle leaves the multi handle before
            // either is freed, and the header list goes last because curl uses it without copying
            // it.
            ~Handles()
            {
                if (added)
                    curl_multi_remove_handle (multi, easy);

                curl_easy_cleanup (easy);
                curl_multi_cleanup (multi);
                curl_slist_free_all (headers);
            }
        } h;

        if (h.multi == nullptr || h.easy == nullptr)
            return std::nullopt;

        limit = (size_t) options.maxReplyBytes;

        for (auto& line : juce::StringArray::fromLines (options.extraHeaders))
            if (line.trim().isNotEmpty())
                h.headers = curl_slist_append (h.headers, line.trim().toRawUTF8());

        // Passing true keeps the query parameters in the address.
        const auto address = url.toString (true);
        const auto userAgent = juce::String ("curl/") + curl_version_info (CURLVERSION_NOW)->version;
        // Rounds up to whole seconds: 5000 gives 5 and 5001 gives 6. 0 stays 0, which skips the
        // time-outs below.
        const auto timeoutSeconds = ((long) options.connectionTimeoutMs + 999) / 1000;

        auto ok = curl_easy_setopt (h.easy, CURLOPT_URL, address.toRawUTF8()) == CURLE_OK
               && curl_easy_setopt (h.easy, CURLOPT_WRITEDATA, this) == CURLE_OK
               && curl_easy_setopt (h.easy, CURLOPT_WRITEFUNCTION, &Impl::write) == CURLE_OK
               && curl_easy_setopt (h.easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
               && curl_easy_setopt (h.easy, CURLOPT_MAXREDIRS, (long) options.maxRedirects) == CURLE_OK
               && curl_easy_setopt (h.easy, CURLOPT_USERAGENT, userAgent.toRawUTF8()) == CURLE_OK
               && curl_easy_setopt (h.easy, CURLOPT_FOLLOWLOCATION, options.maxRedirects > 0 ? 1L : 0L) == CURLE_OK
               && curl_easy_setopt (h.easy, CURLOPT_HTTPHEADER, h.headers) == CURLE_OK;

       #if CURL_AT_LEAST_VERSION (7, 87, 0)
        // An aborted name lookup is left to finish on its own instead of being waited for.
        if (ok)
            ok = curl_easy_setopt (h.easy, CURLOPT_QUICK_EXIT, 1L) == CURLE_OK;
       #endif

        // Changes only the verb; curl still sends no body, so a Content-Length header has to come
        // from extraHeaders.
        if (ok && options.post)
            ok = curl_easy_setopt (h.easy, CURLOPT_CUSTOMREQUEST, "POST") == CURLE_OK;

        // Besides the connection, this ends a transfer that stays under 100 bytes a second for
        // that long. A faster one may take longer in total.
        if (ok && timeoutSeconds > 0)
            ok = curl_easy_setopt (h.easy, CURLOPT_CONNECTTIMEOUT, timeoutSeconds) == CURLE_OK
              && curl_easy_setopt (h.easy, CURLOPT_LOW_SPEED_LIMIT, 100L) == CURLE_OK
              && curl_easy_setopt (h.easy, CURLOPT_LOW_SPEED_TIME, timeoutSeconds) == CURLE_OK;

        if (! ok || curl_multi_add_handle (h.multi, h.easy) != CURLM_OK)
            return std::nullopt;

        h.added = true;

        if (! state.begin (h.multi))
            return std::nullopt;

        // No return may come between begin and end: h is destroyed on leaving, and a cancel must
        // not find its multi handle by then.
        const auto done = transfer (h.multi, h.easy);
        state.end();

        // A cancel can arrive just after the last byte; the complete reply is then dropped as
        // well.
        if (! done || state.isCancelled())
            return std::nullopt;

        return juce::String::createStringFromData (body.getData(), (int) body.getSize());
    }

    bool transfer (CURLM* multi, CURL* easy)
    {
        for (int stillRunning = 1; stillRunning > 0;)
        {
            if (state.isCancelled() || curl_multi_perform (multi, &stillRunning) != CURLM_OK)
                return false;

            // Waits for network activity, a wakeup or one second. A wakeup sent between the
            // isCancelled test and this call is not lost, since curl makes the next poll return at
            // once.
            if (stillRunning > 0 && curl_multi_poll (multi, nullptr, 0, 1000, nullptr) != CURLM_OK)
                return false;
        }

        int left = 0;

        // No running transfer means only that it ended; whether it worked is in curl's message. An
        // HTTP error status still counts as CURLE_OK.
        while (auto* message = curl_multi_info_read (multi, &left))
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                return message->data.result == CURLE_OK;

        return false;
    }
};

#else

//==============================================================================
struct HttpRequest::Impl
{
    CancelState<juce::WebInputStream> state;

    void cancel() { state.cancel ([] (juce::WebInputStream* stream) { stream->cancel(); }); }

    std::optional<juce::String> perform (const juce::URL& url, const Options& options)
    {
        // False leaves the parameters in the address; the POST verb is set separately below.
        juce::WebInputStream stream (url, false);
        stream.withConnectionTimeout (options.connectionTimeoutMs).withNumRedirectsToFollow (options.maxRedirects);

        if (options.post)
            stream.withCustomRequestCommand ("POST");

        if (options.extraHeaders.isNotEmpty())
            stream.withExtraHeaders (options.extraHeaders);

        // Registered before connect, which may already block and must be open to a cancel.
        if (! state.begin (&stream))
            return std::nullopt;

        auto reply = stream.connect (nullptr) ? readBounded (stream, options.maxReplyBytes) : std::nullopt;
        state.end();

        // A cancelled stream can look like one that simply ended, so whatever was read up to then
        // is discarded.
        return state.isCancelled() ? std::nullopt : reply;
    }

    // Reads at most limit + 1 bytes, so a reply over the limit is recognised without holding it all.
    static std::optional<juce::String> readBounded (juce::InputStream& stream, int limit)
    {
        juce::MemoryOutputStream out;
        char chunk[8192];

        while (! stream.isExhausted())
        {
            // With a limit of 1048576 and as many bytes held, this asks for one more; receiving it
            // proves the reply too long. The 64-bit sum keeps limit + 1 from overflowing.
            const auto wanted = (int) juce::jmin ((juce::int64) sizeof (chunk), (juce::int64) limit + 1 - (juce::int64) out.getDataSize());
            const auto got = stream.read (chunk, wanted);

            // Ends the loop when the stream has nothing more to give but does not report itself
            // exhausted.
            if (got <= 0)
                break;

            out.write (chunk, (size_t) got);

            if (out.getDataSize() > (size_t) limit)
                return std::nullopt;
        }

        return out.toString();
    }
};

#endif

//==============================================================================
HttpRequest::HttpRequest() : impl (std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
HttpRequest::~HttpRequest() = default;

std::optional<juce::String> HttpRequest::perform (const juce::URL& url, const Options& options)
{
    return impl->perform (url, options);
}

void HttpRequest::cancel()
{
    impl->cancel();
}
