// A window against services that are slow in every way a network can be: the message thread
// must stay free, and closing the window or the plug-in instance must not wait for the service.
#include "PluginEditor.h"
#include "editor/SyntheticMouse.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <iostream>

namespace
{
    enum class Kind { hangs, trickles, neverTls, healthy };

    struct SlowCase
    {
        const char* name;
        Kind kind;
    };

    const juce::String oneRecord { R"({"announcements":[{"id":"a1","title":"Hello","link_text":"More","link_url":"https://example.com/"}]})" };

    juce::uint32 now() { return juce::Time::getMillisecondCounter(); }

    // Pumps the message loop for a while; gives the longest time one pass of it took.
    juce::uint32 longestStallWhilePumping (int totalMs)
    {
        juce::uint32 longest = 0;

        for (const auto end = now() + (juce::uint32) totalMs; now() < end;)
        {
            const auto before = now();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
            const auto took = now() - before;
            longest = juce::jmax (longest, took > 5 ? took - 5 : 0u);
        }

        return longest;
    }

    AnnouncementBanner* findBanner (juce::Component& editor)
    {
        for (auto* child : editor.getChildren())
            if (auto* banner = dynamic_cast<AnnouncementBanner*> (child))
                return banner;

        return nullptr;
    }

    juce::uint32 timeToClose (std::unique_ptr<TARNOVAAudioProcessorEditor>& editor, TARNOVAAudioProcessor& processor)
    {
        const auto before = now();
        processor.editorBeingDeleted (editor.get());
        editor.reset();
        return now() - before;
    }

    // One service of the given kind, and the address the plug-in is pointed at.
    struct SlowService
    {
        explicit SlowService (Kind k) : kind (k) {}

        Kind kind;
        TestHttpServer http { [this] (const TestHttpServer::Request&)
        {
            TestHttpServer::Reply reply { 200, oneRecord };
            reply.delayMs = kind == Kind::hangs ? 120000 : 0;

            if (kind == Kind::trickles)
            {
                // A valid list that takes over a minute and a half to arrive.
                reply.body = R"({"pad":")" + juce::String::repeatedString ("x", 20000) + R"(",)" + oneRecord.substring (1);
                reply.bytesPerSecond = 200;
            }

            return reply;
        } };
        SilentTcpListener silent;

        juce::String base() const
        {
            return kind == Kind::neverTls ? "https://127.0.0.1:" + juce::String (silent.getPort()) : http.getBase();
        }

        bool requestArrived() const
        {
            return kind == Kind::neverTls ? silent.getNumConnections() > 0 : ! http.getRequests().empty();
        }
    };

    class SlowServices : public ::testing::TestWithParam<SlowCase> {};
}

TEST_P (SlowServices, WindowStaysResponsiveAndClosesAtOnce)
{
    SlowService service (GetParam().kind);
    auto processor = std::make_unique<TARNOVAAudioProcessor>();
    processor->setAnnouncementServiceBase (service.base());
    auto editor = std::make_unique<TARNOVAAudioProcessorEditor> (*processor);

    // The request goes out a second after opening; watch the thread through it and beyond.
    const auto stall = longestStallWhilePumping (2500);
    EXPECT_TRUE (service.requestArrived());
    EXPECT_LT (stall, 50u) << "the message thread waited for the service";

    const auto closeMs = timeToClose (editor, *processor);
    EXPECT_LT (closeMs, 100u);

    // A report still on the wire when the instance goes: it is aborted, not waited for.
    processor->postAnnouncementEvent ({ "a1", {}, {}, {}, {}, {} }, "dismissed");
    longestStallWhilePumping (300);

    const auto before = now();
    processor.reset();
    const auto unloadMs = now() - before;
    EXPECT_LT (unloadMs, 100u);

    std::cout << "[ measured ] " << GetParam().name << ": longest stall " << stall << " ms, close "
              << closeMs << " ms, instance gone " << unloadMs << " ms" << std::endl;
}

INSTANTIATE_TEST_SUITE_P (Kinds, SlowServices, ::testing::Values (
    SlowCase { "Hangs", Kind::hangs },
    SlowCase { "Trickles", Kind::trickles },
    SlowCase { "NeverDoesTls", Kind::neverTls },
    SlowCase { "Healthy", Kind::healthy }),
    [] (const auto& info) { return std::string (info.param.name); });

// The list comes back healthy, every report hangs: the banner still appears and goes at once,
// and the service still hears "shown" before "dismissed".
TEST (SlowReports, ClickNeverWaitsForTheReport)
{
    TestHttpServer server ([] (const TestHttpServer::Request& r)
    {
        TestHttpServer::Reply reply { 200, oneRecord };
        reply.delayMs = r.method == "POST" ? 120000 : 0;
        return reply;
    });

    auto processor = std::make_unique<TARNOVAAudioProcessor>();
    processor->setAnnouncementServiceBase (server.getBase());
    auto editor = std::make_unique<TARNOVAAudioProcessorEditor> (*processor);

    // The banner is in place within the opening second and a bit, "shown" report or not.
    const auto stallUntilShown = longestStallWhilePumping (1500);
    auto* banner = findBanner (*editor);
    ASSERT_NE (banner, nullptr);
    EXPECT_FALSE (banner->getBounds().isEmpty());

    const auto before = now();
    synthetic_mouse::press (*banner, banner->getDismissArea().getCentre().toFloat());
    const auto clickMs = now() - before;
    const auto stallAfterClick = longestStallWhilePumping (500);
    EXPECT_EQ (findBanner (*editor), nullptr);

    EXPECT_LT (stallUntilShown, 50u);
    EXPECT_LT (clickMs, 50u);
    EXPECT_LT (stallAfterClick, 50u);

    // The hanging "shown" report holds the queue; "dismissed" follows once its deadline ends it.
    ASSERT_TRUE (server.waitForRequests (3, 8000));
    const auto requests = server.getRequests();
    EXPECT_TRUE (requests[1].query.endsWith ("action=shown"));
    EXPECT_TRUE (requests[2].query.endsWith ("action=dismissed"));

    const auto closeMs = timeToClose (editor, *processor);
    EXPECT_LT (closeMs, 100u);
    std::cout << "[ measured ] hanging report: longest stall until shown " << stallUntilShown << " ms, click "
              << clickMs << " ms, longest stall after the click " << stallAfterClick << " ms, close " << closeMs
              << " ms" << std::endl;
}
