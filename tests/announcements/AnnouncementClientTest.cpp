/*
 * Drives AnnouncementClient against local servers that answer late, slowly or not at all. Requests
 * pass through one queue in the order asked, and fetch results come back while the message loop
 * runs, so tests pump until an Outcome has counted a call. The handle returned by fetch must be
 * kept for as long as the result is wanted, because letting go of it cancels the fetch. The tests
 * also cover what happens when a cancel or the client's destruction meets a request at different
 * stages.
 */
#include "announcements/AnnouncementClient.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

namespace
{
    juce::uint32 now() { return juce::Time::getMillisecondCounter(); }

    template <typename Predicate>
    bool pumpUntil (Predicate done, int timeoutMs)
    {
        for (const auto end = now() + (juce::uint32) timeoutMs; now() < end && ! done();)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        return done();
    }

    const juce::String oneRecord { R"({"announcements":[{"id":"a1"}]})" };

    // Counts how often a fetch's callback ran and what it brought.
    struct Outcome
    {
        int calls = 0;
        bool gotList = false;

        // The callback holds a pointer to this Outcome, which must therefore stay in place until
        // the fetch has ended.
        AnnouncementClient::ListCallback callback()
        {
            return [this] (std::optional<std::vector<Announcement>> list)
            {
                ++calls;
                // An empty list still counts as a list; only a missing one gives false.
                gotList = list.has_value();
            };
        }
    };

    // Only the id is filled in, since a report carries just the id and the action.
    const Announcement record { "a1", {}, {}, {}, {}, {} };
}

TEST (AnnouncementClient, DeadlineEndsAReplyThatTricklesIn)
{
    // The reply would take a minute; the deadline is half a second.
    TestHttpServer server ([] (const TestHttpServer::Request&)
    {
        // 12000 padding bytes at 200 per second make 60 seconds. The body is valid JSON with a
        // list, so only the deadline can make the fetch fail.
        TestHttpServer::Reply reply { 200, R"({"pad":")" + juce::String::repeatedString ("x", 12000) + R"(","announcements":[]})" };
        reply.bytesPerSecond = 200;
        return reply;
    });

    AnnouncementClient client ({ 500, 500 });
    Outcome outcome;
    const auto start = now();
    auto pending = client.fetch (server.getBase(), outcome.callback());

    ASSERT_TRUE (pumpUntil ([&] { return outcome.calls > 0; }, 5000));
    // Well above the half-second deadline to allow for a busy machine, yet far below the full
    // minute.
    EXPECT_LT (now() - start, 2000u);
    EXPECT_FALSE (outcome.gotList);
}

TEST (AnnouncementClient, RequestsGoOutInTheOrderAskedAndTheListArrives)
{
    // The 50 ms delay keeps the first request busy while the others queue up behind it, so their
    // order is really tested.
    TestHttpServer server ([] (const TestHttpServer::Request&) { return TestHttpServer::Reply { 200, oneRecord, 50 }; });

    AnnouncementClient client;
    Outcome outcome;
    client.post (server.getBase(), record, "shown");
    auto pending = client.fetch (server.getBase(), outcome.callback());
    client.post (server.getBase(), record, "clicked");
    client.post (server.getBase(), record, "dismissed");

    ASSERT_TRUE (server.waitForRequests (4, 5000));
    ASSERT_TRUE (pumpUntil ([&] { return outcome.calls > 0; }, 5000));
    EXPECT_TRUE (outcome.gotList);

    juce::StringArray seen;
    // Keeps the text after the last "=", so "plugin=tarnova" becomes "GET tarnova" and a query
    // ending in "action=shown" becomes "POST shown".
    for (auto& r : server.getRequests())
        seen.add (r.method + " " + r.query.fromLastOccurrenceOf ("=", false, false));

    EXPECT_EQ (seen, juce::StringArray ({ "POST shown", "GET tarnova", "POST clicked", "POST dismissed" }));
}

TEST (AnnouncementClient, CancelledFetchNeverCallsBack)
{
    TestHttpServer server ([] (const TestHttpServer::Request&) { return TestHttpServer::Reply { 200, oneRecord, 300 }; });

    AnnouncementClient client;
    Outcome onWire, queued, dropped;
    auto first = client.fetch (server.getBase(), onWire.callback());
    auto second = client.fetch (server.getBase(), queued.callback());
    // Makes sure the first fetch has reached the server, which leaves the second waiting behind
    // it.
    ASSERT_TRUE (server.waitForRequests (1, 5000));

    first.cancel();   // on the wire
    second = {};      // still queued: let go without being asked

    // A later fetch still works, and only it calls back.
    auto third = client.fetch (server.getBase(), dropped.callback());
    // Despite its name, dropped belongs to the fetch that must succeed. As requests run in order,
    // its callback also shows that the turn of the other two has passed.
    ASSERT_TRUE (pumpUntil ([&] { return dropped.calls > 0; }, 5000));
    EXPECT_EQ (onWire.calls, 0);
    EXPECT_EQ (queued.calls, 0);
    EXPECT_TRUE (dropped.gotList);
}

TEST (AnnouncementClient, ReplyAlreadyInIsStillHandedOver)
{
    TestHttpServer server ([] (const TestHttpServer::Request&) { return TestHttpServer::Reply { 200, oneRecord, 100 }; });

    AnnouncementClient client;
    Outcome outcome;
    auto pending = client.fetch (server.getBase(), outcome.callback());

    // The reply arrives while the message thread is busy elsewhere; the cancel comes after it.
    ASSERT_TRUE (server.waitForRequests (1, 5000));
    // 500 ms is ample for a reply delayed by 100 ms. No messages are pumped meanwhile, so the
    // result is in but not yet delivered when cancel() comes.
    juce::Thread::sleep (500);
    pending.cancel();

    ASSERT_TRUE (pumpUntil ([&] { return outcome.calls > 0; }, 2000));
    EXPECT_TRUE (outcome.gotList);
}

TEST (AnnouncementClient, GoingAwayMidRequestReturnsPromptlyAndDeliversNothing)
{
    // Two minutes, so the request cannot finish by itself during the test.
    TestHttpServer server ([] (const TestHttpServer::Request&) { return TestHttpServer::Reply { 200, oneRecord, 120000 }; });
    SilentTcpListener silent;

    struct Case { const char* name; juce::String base; };
    for (const auto& c : { Case { "hangs", server.getBase() },
                           Case { "never does TLS", "https://127.0.0.1:" + juce::String (silent.getPort()) } })
    {
        Outcome outcome;
        auto client = std::make_unique<AnnouncementClient>();
        auto pending = client->fetch (c.base, outcome.callback());
        client->post (c.base, record, "shown");
        // Long enough for the fetch to be under way, with the report queued behind it, when the
        // client is destroyed.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (500);

        const auto before = now();
        client.reset();
        EXPECT_LT (now() - before, 1500u) << c.name;

        pending.cancel();   // after the client: harmless
        // Gives a callback that was wrongly left in the message queue the chance to show itself.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        EXPECT_EQ (outcome.calls, 0) << c.name;
    }
}

TEST (AnnouncementClient, NoServiceCallsBackWithNothing)
{
    AnnouncementClient client;
    Outcome outcome;
    // Even without a service the caller gets its one callback, with no list, so it need not treat
    // this case separately.
    auto pending = client.fetch ({}, outcome.callback());
    client.post ({}, record, "shown");

    ASSERT_TRUE (pumpUntil ([&] { return outcome.calls > 0; }, 1000));
    EXPECT_FALSE (outcome.gotList);
}
