/*
 * Runs announcement requests one at a time on a worker thread, while a second thread, the
 * watchdog, aborts a request that is late, abandoned or caught by shutdown. fetch() and post() put
 * a Job in the queue of the shared Core; the worker takes it out, makes it current and performs
 * it. A fetch's result then returns through the message queue to its callback. Both threads sleep
 * on one condition variable, so each change to the shared state must be made under Core::lock and
 * followed by notify_all.
 */
#include "AnnouncementClient.h"

#include <algorithm>
#include <chrono>
#include <utility>

using Clock = std::chrono::steady_clock;

// Shared by the queue, the worker, the watchdog and a fetch's handle, so it lives until the last
// of them lets go.
struct AnnouncementClient::Job
{
    bool isList = false;
    juce::String base;
    Announcement announcement;
    juce::String action;
    ListCallback onDone;

    HttpRequest http;   // the watchdog aborts it through this

    // Guarded by Core::lock.
    Clock::time_point deadline;
    bool abandoned = false;
    // Set once the watchdog has taken on the abort, so that each request is cancelled once.
    bool cancelSent = false;
};

// What the two threads, the pending fetches and the messages still in the queue share. It may
// outlive the client; once the client has gone it only answers "nothing to do".
struct AnnouncementClient::Core
{
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::shared_ptr<Job>> queue;
    // The request being performed, or null between requests. A job here is no longer in the queue.
    std::shared_ptr<Job> current;
    bool exiting = false;
    bool threadsStarted = false;

    // Held while a result is handed over, so none is handed over once the client has gone.
    std::mutex deliveryLock;
    bool delivering = true;
};

namespace
{
    void deliver (std::shared_ptr<AnnouncementClient::Core> core, std::shared_ptr<AnnouncementClient::Job> job,
                  std::optional<std::vector<Announcement>> list)
    {
        // The lambda holds the Core and the Job by shared pointer, so both still exist if the
        // message runs after the client is destroyed.
        juce::MessageManager::callAsync ([core, job, list]() mutable
        {
            const std::lock_guard<std::mutex> delivery (core->deliveryLock);

            if (! core->delivering)
                return;

            // Taking the callback out of the job means it can run once at most, and what it
            // captured is released as soon as it returns.
            if (auto onDone = std::exchange (job->onDone, nullptr))
                onDone (std::move (list));
        });
    }
}

//==============================================================================
AnnouncementClient::PendingFetch::PendingFetch (std::shared_ptr<Core> c, std::shared_ptr<Job> j)
    : core (std::move (c)), job (std::move (j))
{
}

AnnouncementClient::PendingFetch& AnnouncementClient::PendingFetch::operator= (PendingFetch&& other) noexcept
{
    // Without this test, assigning a handle to itself would cancel its own fetch.
    if (this != &other)
    {
        // A handle stands for one fetch, so the one it held is called off before the other is
        // taken over. The moved-from handle is left null and its destructor does nothing.
        cancel();
        core = std::move (other.core);
        job = std::move (other.job);
    }

    return *this;
}

AnnouncementClient::PendingFetch::~PendingFetch()
{
    cancel();
}

void AnnouncementClient::PendingFetch::cancel()
{
    // True for a handle that was moved from or already cancelled, so repeated calls are harmless.
    if (core == nullptr || job == nullptr)
        return;

    {
        // Only flagged here: the watchdog aborts a request on the wire, since the network layer
        // may take its time to let go (a name lookup in progress), and this is the message thread.
        const std::lock_guard<std::mutex> l (core->lock);
        job->abandoned = true;
        // Removes a job that is still waiting. If it is already current the erase finds nothing,
        // and the flag together with the wake-up leaves the abort to the watchdog.
        core->queue.erase (std::remove (core->queue.begin(), core->queue.end(), job), core->queue.end());
        core->wake.notify_all();
    }

    core.reset();
    job.reset();
}

//==============================================================================
AnnouncementClient::AnnouncementClient() : AnnouncementClient (Deadlines {}) {}

AnnouncementClient::AnnouncementClient (Deadlines d)
    : deadlines (d), core (std::make_shared<Core>())
{
}

AnnouncementClient::~AnnouncementClient()
{
    {
        const std::lock_guard<std::mutex> l (core->lock);
        core->exiting = true;
        core->queue.clear();
        core->wake.notify_all();
    }

    {
        const std::lock_guard<std::mutex> delivery (core->deliveryLock);
        // Taking deliveryLock waits for a callback that is running; messages still queued after
        // this find the flag false and do nothing.
        core->delivering = false;
    }

    // Joined with both locks released, since the threads need Core::lock to finish. The watchdog
    // must still be running here, as it aborts the request the worker may be waiting on.
    if (worker.joinable())
        worker.join();

    if (watchdog.joinable())
        watchdog.join();
}

AnnouncementClient::PendingFetch AnnouncementClient::fetch (const juce::String& base, ListCallback onDone)
{
    auto job = std::make_shared<Job>();
    job->isList = true;
    job->base = base;
    job->onDone = std::move (onDone);

    enqueue (job);
    // The handle shares the job with the queue, which is how a later cancel finds it.
    return { core, job };
}

void AnnouncementClient::post (const juce::String& base, const Announcement& announcement, const juce::String& action)
{
    auto job = std::make_shared<Job>();
    // isList stays false, which selects the report deadline and means that no result is delivered.
    job->base = base;
    job->announcement = announcement;
    job->action = action;

    enqueue (std::move (job));
}

void AnnouncementClient::enqueue (std::shared_ptr<Job> job)
{
    // A build that names no service makes no request and needs no thread.
    if (job->base.isEmpty())
    {
        // Even here the callback comes later through the message queue, not from inside fetch(),
        // so the caller has its handle first.
        if (job->isList)
            deliver (core, std::move (job), std::nullopt);

        return;
    }

    const std::lock_guard<std::mutex> l (core->lock);

    if (core->exiting)
        return;

    core->queue.push_back (std::move (job));
    startThreads();
    core->wake.notify_all();
}

void AnnouncementClient::startThreads()
{
    // Called with Core::lock held, which guards the flag. The new threads block on that lock until
    // enqueue() returns.
    if (core->threadsStarted)
        return;

    core->threadsStarted = true;
    worker = std::thread ([this] { runRequests(); });
    watchdog = std::thread ([this] { watchDeadlines(); });
}

void AnnouncementClient::runRequests()
{
    std::unique_lock<std::mutex> l (core->lock);

    for (;;)
    {
        // The predicate is checked before sleeping, so a job queued before this thread got the
        // lock is not missed.
        core->wake.wait (l, [this] { return core->exiting || ! core->queue.empty(); });

        if (core->exiting)
            return;

        auto job = std::move (core->queue.front());
        core->queue.pop_front();

        // The time starts when the job leaves the queue, so waiting behind other requests does not
        // use it up.
        job->deadline = Clock::now() + std::chrono::milliseconds (job->isList ? deadlines.listMs : deadlines.reportMs);
        core->current = job;
        // Wakes the watchdog to take up the new deadline.
        core->wake.notify_all();
        // The request runs without the lock, so callers can queue or cancel meanwhile and the
        // watchdog can act.
        l.unlock();

        std::optional<std::vector<Announcement>> list;

        if (job->isList)
            list = AnnouncementService::fetch (job->base, &job->http);
        else
            AnnouncementService::post (job->base, job->announcement, job->action, &job->http);

        l.lock();
        core->current.reset();
        core->wake.notify_all();

        // Read under the lock after the request has ended: a fetch abandoned meanwhile, or cut off
        // by shutdown, is dropped. One that was aborted for lateness still reports to its
        // callback.
        if (job->isList && ! job->abandoned && ! core->exiting)
        {
            l.unlock();
            deliver (core, std::move (job), std::move (list));
            l.lock();
        }
    }
}

void AnnouncementClient::watchDeadlines()
{
    std::unique_lock<std::mutex> l (core->lock);

    for (;;)
    {
        // A copy of the pointer keeps the job alive while its request is cancelled without the
        // lock.
        auto job = core->current;

        if (job != nullptr && ! job->cancelSent
            && (core->exiting || job->abandoned || Clock::now() >= job->deadline))
        {
            // Set before unlocking. Without it a passed deadline would hold on each turn and the
            // loop would cancel again and again.
            job->cancelSent = true;
            l.unlock();
            job->http.cancel();
            l.lock();
            // The state may have changed while the lock was free, so all of it is read again
            // before waiting or leaving.
            continue;
        }

        // Comes after the abort above, so at shutdown a current request is cancelled before this
        // thread ends.
        if (core->exiting)
            return;

        // Sleeps until the deadline if a request is running, otherwise until notified. An early
        // wake-up does no harm, as the loop tests everything again.
        if (job != nullptr && ! job->cancelSent)
            core->wake.wait_until (l, job->deadline);
        else
            core->wake.wait (l);
    }
}
