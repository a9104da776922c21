#pragma once

#include "AnnouncementService.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <thread>

// Runs the requests to the announcement service on a thread of its own, one after another in
// the order they were asked for, so a slow or silent service never holds up the message thread.
// Every request has a hard deadline for the whole exchange, however slowly the reply trickles
// in. A fetch's result comes back on the message thread; a report's reply is ignored.
class AnnouncementClient
{
public:
    struct Deadlines
    {
        int listMs = 30000;
        int reportMs = 5000;
    };

    AnnouncementClient();
    explicit AnnouncementClient (Deadlines);

    // Aborts the request in progress, drops the queued ones and delivers nothing more.
    ~AnnouncementClient();

    struct Job;
    struct Core;

    // A fetch the caller may still call off. Cancelling it (or destroying this) drops it from
    // the queue or aborts it on the wire, and its callback never runs; a reply that was already
    // in is still handed over, as the caller would have had it a moment earlier.
    class PendingFetch
    {
    public:
        PendingFetch() = default;
        PendingFetch (std::shared_ptr<Core>, std::shared_ptr<Job>);
        PendingFetch (PendingFetch&&) noexcept = default;
        PendingFetch& operator= (PendingFetch&&) noexcept;
        ~PendingFetch();

        void cancel();

    private:
        std::shared_ptr<Core> core;
        std::shared_ptr<Job> job;
    };

    using ListCallback = std::function<void (std::optional<std::vector<Announcement>>)>;

    // Message thread. onDone runs later on the message thread with the new list, or with
    // nothing when the request failed or timed out; never once this client is gone.
    [[nodiscard]] PendingFetch fetch (const juce::String& base, ListCallback onDone);

    // Message thread. Queued behind whatever was asked for before.
    void post (const juce::String& base, const Announcement&, const juce::String& action);

private:
    void enqueue (std::shared_ptr<Job>);
    void startThreads();
    void runRequests();
    void watchDeadlines();

    Deadlines deadlines;
    std::shared_ptr<Core> core;
    std::thread worker, watchdog;

    JUCE_DECLARE_NON_COPYABLE (AnnouncementClient)
};
