/*
 * Runs a real processor and editor against a local HTTP server and follows one announcement from
 * the fetch through the banner and the mouse press to the report. The fixture points a fresh
 * processor at the server before each test, and the test itself decides when the editor opens and
 * closes. Progress depends on the JUCE message loop, so tests pump it while they wait instead of
 * sleeping. The server's request log is the main evidence: reports() reduces it to id and action
 * pairs, and it keeps growing when an editor is reopened within one test.
 */
#include "PluginEditor.h"
#include "editor/SyntheticMouse.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    template <typename Predicate>
    bool pumpUntil (Predicate done, int timeoutMs)
    {
        // Counts nominal 20 ms steps rather than clock time, so 5000 means up to 250 pumps, and a
        // slow condition stretches the wait.
        for (int waited = 0; waited < timeoutMs; waited += 20)
        {
            if (done())
                return true;

            pump (20);
        }

        // One last check, so that a condition met during the final pump still counts.
        return done();
    }

    AnnouncementBanner* findBanner (juce::Component& editor)
    {
        // Looks at direct children only; a banner nested deeper in the editor would not be found.
        for (auto* child : editor.getChildren())
            if (auto* banner = dynamic_cast<AnnouncementBanner*> (child))
                return banner;

        return nullptr;
    }

    juce::String threeRecords (const juce::String& firstLink)
    {
        // Built as an object rather than as text, so that JSON::toString escapes whatever link a
        // test supplies. The id holds a space and an ampersand, so each report also has to survive
        // query escaping.
        auto* first = new juce::DynamicObject();
        first->setProperty ("id", "first & one");
        first->setProperty ("title", "New in 1.7");
        first->setProperty ("message", "Three styles, one window.");
        first->setProperty ("link_text", "Read more");
        first->setProperty ("link_url", firstLink);

        // The var takes a counted reference to the raw object, which is what frees it later.
        juce::Array<juce::var> list { juce::var (first) };
        list.add (juce::JSON::parse (R"({"id":"second"})"));
        list.add (juce::JSON::parse (R"({"id":"third"})"));

        auto* root = new juce::DynamicObject();
        root->setProperty ("announcements", list);
        return juce::JSON::toString (juce::var (root), true);
    }

    // Puts a stand-in xdg-open first on PATH that records what it was asked to open, so the
    // test sees what the system would have opened without opening anything.
    struct OpenerStandIn
    {
        juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getNonexistentChildFile ("tarnova-opener", {}, false);
        // Initialised from dir, so it must stay declared after it.
        juce::File record = dir.getChildFile ("opened.txt");
        juce::String oldPath { std::getenv ("PATH") };

        OpenerStandIn()
        {
            dir.createDirectory();
            const auto script = dir.getChildFile ("xdg-open");
            // printf '%s' adds no newline, so the recorded text can be compared with the link
            // exactly. Only the first argument is recorded, so a link split into several arguments
            // would show up as cut short.
            script.replaceWithText ("#!/bin/sh\nprintf '%s' \"$1\" > '" + record.getFullPathName() + "'\n",
                                     false, false, "\n");   // a "\r" would end up in the #! line
            script.setExecutePermission (true);
            setenv ("PATH", (dir.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
        }

        ~OpenerStandIn()
        {
            // PATH belongs to the whole process, so it is put back before later tests run.
            setenv ("PATH", oldPath.toRawUTF8(), 1);
            dir.deleteRecursively();
        }

        // Sleeps without pumping messages, as the file is written by a separate process. If
        // nothing was opened, the wait runs its full length and the missing file reads as an empty
        // string, which a test can expect.
        juce::String opened (int waitMs) const
        {
            for (int waited = 0; waited < waitMs && ! record.existsAsFile(); waited += 20)
                juce::Thread::sleep (20);

            return record.loadFileAsString();
        }
    };

    struct ChainFixture : ::testing::Test
    {
        juce::String link { "https://example.com/news?a=1&b=2" };
        // The handler captures the fixture and reads link at request time, so a test may change
        // link until the fetch goes out. The server is declared after link but before the
        // processor and editor, so it is destroyed after both of its clients.
        TestHttpServer server { [this] (const TestHttpServer::Request& r)
        {
            TestHttpServer::Reply reply;
            if (r.method == "GET")
                reply.body = threeRecords (link);
            return reply;
        } };

        std::unique_ptr<TARNOVAAudioProcessor> processor = std::make_unique<TARNOVAAudioProcessor>();
        std::unique_ptr<TARNOVAAudioProcessorEditor> editor;

        void SetUp() override
        {
            processor->setAnnouncementServiceBase (server.getBase());
        }

        void TearDown() override
        {
            // Needed for tests that leave the editor open, and harmless for those that closed it.
            // A test that resets the processor must close the editor first, because closing goes
            // through the processor.
            closeEditor();
        }

        void openEditor() { editor = std::make_unique<TARNOVAAudioProcessorEditor> (*processor); }

        void closeEditor()
        {
            if (editor != nullptr)
            {
                // The processor is told while the editor still exists; after reset() the pointer
                // would be dangling.
                processor->editorBeingDeleted (editor.get());
                editor.reset();
            }
        }

        // Gives the POSTs in arrival order with their query values decoded, such as "first &
        // one|shown". The host in the URL is only there to make the query parseable; nothing
        // connects to it.
        juce::StringArray reports() const
        {
            juce::StringArray result;

            for (auto& r : server.getRequests())
                if (r.method == "POST")
                    result.add (juce::URL ("http://x/?" + r.query).getParameterValues().joinIntoString ("|"));

            return result;
        }

        // Waits for the banner and the "shown" report together, so that later counts start from a
        // known state. Exactly one report is expected, so this suits only the first opening in a
        // test. It returns null if no banner came, and the pointer must not be used once the
        // banner is removed.
        AnnouncementBanner* waitForBanner()
        {
            pumpUntil ([this] { return findBanner (*editor) != nullptr && reports().size() == 1; }, 5000);
            return findBanner (*editor);
        }
    };
}

TEST_F (ChainFixture, NoRequestWhenTheWindowClosesWithinASecond)
{
    openEditor();
    pump (300);
    closeEditor();
    // Together with the 300 ms above this passes the one-second mark at which an open window would
    // have sent its fetch.
    pump (1200);
    EXPECT_TRUE (server.getRequests().empty());
}

TEST_F (ChainFixture, FirstRecordIsShownAndReportedShown)
{
    openEditor();
    auto* banner = waitForBanner();
    ASSERT_NE (banner, nullptr);

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[0].method, "GET");
    EXPECT_EQ (requests[0].path, "/api/announcements");
    EXPECT_EQ (requests[0].query, "plugin=tarnova");
    EXPECT_EQ (requests[1].path, "/api/analytics/announcement");
    EXPECT_EQ (reports(), juce::StringArray ({ "first & one|shown" }));

    // All three records are kept, although only the first is shown.
    EXPECT_EQ (processor->announcements.size(), 3u);
    EXPECT_EQ (banner->getBounds(), juce::Rectangle<int> (10, 5, 393, 50));
    EXPECT_TRUE (banner->isVisible());
    // JUCE draws the last child on top, so no other child covers the banner.
    EXPECT_EQ (editor->getIndexOfChildComponent (banner), editor->getNumChildComponents() - 1);
}

TEST_F (ChainFixture, LinkOpensThenReportsClickedThenRemovesTheBanner)
{
    OpenerStandIn opener;
    openEditor();
    auto* banner = waitForBanner();
    ASSERT_NE (banner, nullptr);

    synthetic_mouse::press (*banner, banner->getLinkArea().getCentre().toFloat());
    EXPECT_NE (findBanner (*editor), nullptr);   // never deleted inside its own click

    ASSERT_TRUE (pumpUntil ([&] { return findBanner (*editor) == nullptr && reports().size() == 2; }, 5000));
    EXPECT_EQ (reports(), juce::StringArray ({ "first & one|shown", "first & one|clicked" }));
    // The ampersand must arrive intact: a shell that parsed the address would have cut it at
    // "a=1".
    EXPECT_EQ (opener.opened (5000), link);
}

TEST_F (ChainFixture, HostileLinkIsNotOpenedButStillReported)
{
    const auto marker = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tarnova-link-ran");
    marker.deleteFile();
    // If a shell ever expanded this text, the marker file would appear. It is set before the
    // editor opens, because the server reads it when the fetch arrives.
    link = "https://example.com/$(touch " + marker.getFullPathName() + ")";

    OpenerStandIn opener;
    openEditor();
    auto* banner = waitForBanner();
    ASSERT_NE (banner, nullptr);

    synthetic_mouse::press (*banner, banner->getLinkArea().getCentre().toFloat());
    ASSERT_TRUE (pumpUntil ([&] { return findBanner (*editor) == nullptr && reports().size() == 2; }, 5000));

    EXPECT_EQ (reports(), juce::StringArray ({ "first & one|shown", "first & one|clicked" }));
    EXPECT_EQ (opener.opened (1000), juce::String());
    EXPECT_FALSE (marker.existsAsFile());
}

TEST_F (ChainFixture, DismissReportsThenRemovesAndShowsNoOtherRecord)
{
    openEditor();
    auto* banner = waitForBanner();
    ASSERT_NE (banner, nullptr);

    synthetic_mouse::press (*banner, banner->getDismissArea().getCentre().toFloat());
    ASSERT_TRUE (pumpUntil ([&] { return findBanner (*editor) == nullptr && reports().size() == 2; }, 5000));
    // Leaves time for a second record to appear, which would be the failure.
    pump (300);

    EXPECT_EQ (reports(), juce::StringArray ({ "first & one|shown", "first & one|dismissed" }));
    EXPECT_EQ (findBanner (*editor), nullptr);
}

TEST_F (ChainFixture, ReportStillSentAfterTheWindowCloses)
{
    openEditor();
    auto* banner = waitForBanner();
    ASSERT_NE (banner, nullptr);

    synthetic_mouse::press (*banner, banner->getDismissArea().getCentre().toFloat());
    // No messages are pumped between press and close, so the report has to be carried on by
    // something that outlives the editor.
    closeEditor();

    // Checks the reports alone, since there is no editor left to search for a banner.
    EXPECT_TRUE (pumpUntil ([&] { return reports().size() == 2; }, 5000));
    EXPECT_EQ (reports(), juce::StringArray ({ "first & one|shown", "first & one|dismissed" }));
}

TEST_F (ChainFixture, NoReportAfterThePluginInstanceIsGone)
{
    openEditor();
    auto* banner = waitForBanner();
    ASSERT_NE (banner, nullptr);

    synthetic_mouse::press (*banner, banner->getDismissArea().getCentre().toFloat());
    closeEditor();
    // Unlike the previous test, the processor goes too, before the loop has run again, and the
    // pending report goes with it.
    processor.reset();
    pump (1000);

    EXPECT_EQ (reports(), juce::StringArray ({ "first & one|shown" }));
}

TEST_F (ChainFixture, EmptyListShowsNothingAndReportsNothing)
{
    server.setHandler ([] (const TestHttpServer::Request&) { return TestHttpServer::Reply { 200, R"({"announcements":[]})" }; });
    openEditor();
    // Nothing visible marks the end of an empty fetch, so the test waits for the request and then
    // gives the reply time to take effect.
    ASSERT_TRUE (pumpUntil ([&] { return server.getRequests().size() == 1; }, 5000));
    pump (300);

    EXPECT_EQ (findBanner (*editor), nullptr);
    EXPECT_TRUE (reports().isEmpty());
}

TEST_F (ChainFixture, FailedFetchShowsTheRecordOfAnEarlierOne)
{
    openEditor();
    ASSERT_NE (waitForBanner(), nullptr);
    // Only the editor goes; the same processor still holds the records of the first fetch.
    closeEditor();

    server.setHandler ([] (const TestHttpServer::Request& r)
    {
        TestHttpServer::Reply reply;
        reply.closeWithoutReply = r.method == "GET";
        return reply;
    });

    openEditor();
    // Two reports, because the log still holds the one from the first opening.
    ASSERT_TRUE (pumpUntil ([&] { return findBanner (*editor) != nullptr && reports().size() == 2; }, 5000));
    EXPECT_EQ (reports(), juce::StringArray ({ "first & one|shown", "first & one|shown" }));
}
