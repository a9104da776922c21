/*
 * Tests the service functions directly, without the client's queue or a message loop. fetch and
 * post block until the exchange is over, so the server's log can be read as soon as they return.
 * The results separate two outcomes: an empty list is a valid answer, while no list means the
 * reply could not be had or used. The table of replies goes straight to parseReply, and the last
 * tests cover the nesting limit and the filter for links.
 */
#include "announcements/AnnouncementService.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

namespace
{
    // Body and status are captured by value, because the handler runs long after this call has
    // returned.
    TestHttpServer::Handler replyWith (juce::String body, int status = 200)
    {
        return [body, status] (const TestHttpServer::Request&) { return TestHttpServer::Reply { status, body }; };
    }

    // The fields are, in order, id, type, title, message, link text and link address; the reply
    // table below relies on the same order.
    const Announcement sample { "a1", "news", "Title", "Message", "More", "https://example.com/x" };
}

TEST (AnnouncementService, ListRequestIsAGetOfTheFixedPathAndQuery)
{
    TestHttpServer server (replyWith (R"({"announcements":[]})"));
    const auto list = AnnouncementService::fetch (server.getBase());

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "GET");
    EXPECT_EQ (requests[0].path, "/api/announcements");
    EXPECT_EQ (requests[0].query, "plugin=tarnova");
    // Has a value although it is empty: the service answered and had nothing to announce.
    ASSERT_TRUE (list.has_value());
    EXPECT_TRUE (list->empty());
}

TEST (AnnouncementService, ReportIsAnEmptyPostWithTheIdAsOneEscapedValue)
{
    TestHttpServer server (replyWith ("ignored"));
    auto tricky = sample;
    // Without escaping, this id would break up into a parameter announcement_id with the value "a"
    // and a second one named "b c" with the value "d".
    tricky.id = "a&b c=d";
    AnnouncementService::post (server.getBase(), tricky, "dismissed");

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "POST");
    EXPECT_EQ (requests[0].path, "/api/analytics/announcement");
    EXPECT_EQ (requests[0].body, "");
    // The length is stated even for an empty body, so the server need not guess whether one
    // follows.
    EXPECT_EQ (requests[0].headers["content-length"], "0");

    // Parsing the query back checks the meaning rather than one particular way of escaping; the
    // host is never contacted.
    juce::URL parsed ("http://x/?" + requests[0].query);
    ASSERT_EQ (parsed.getParameterNames(), juce::StringArray ({ "announcement_id", "action" }));
    EXPECT_EQ (parsed.getParameterValues()[0], "a&b c=d");
    EXPECT_EQ (parsed.getParameterValues()[1], "dismissed");
}

TEST (AnnouncementService, NoServiceMeansNoRequest)
{
    EXPECT_FALSE (AnnouncementService::fetch ({}).has_value());
    AnnouncementService::post ({}, sample, "shown");   // nothing to connect to, nothing happens
}

TEST (AnnouncementService, UnreachableServiceGivesNoList)
{
    int port = 0;
    {
        // The server lives only inside this block. Its port was just in use and is released at the
        // brace, so the fetch below finds nobody listening there.
        TestHttpServer gone (replyWith ("{}"));
        port = gone.getPort();
    }
    EXPECT_FALSE (AnnouncementService::fetch ("http://127.0.0.1:" + juce::String (port)).has_value());
}

TEST (AnnouncementService, ServerThatHangsUpGivesNoList)
{
    // Here the connection succeeds and the request is read, but no reply follows, unlike the
    // refused connection above.
    TestHttpServer server ([] (const TestHttpServer::Request&) { TestHttpServer::Reply r; r.closeWithoutReply = true; return r; });
    EXPECT_FALSE (AnnouncementService::fetch (server.getBase()).has_value());
}

TEST (AnnouncementService, ErrorStatusBodyIsStillRead)
{
    // The status does not decide the result: a 500 with a well-formed list gives the same records
    // as a 200.
    TestHttpServer server (replyWith (R"({"announcements":[{"id":"x"}]})", 500));
    const auto list = AnnouncementService::fetch (server.getBase());
    ASSERT_TRUE (list.has_value());
    ASSERT_EQ (list->size(), 1u);
    EXPECT_EQ ((*list)[0].id, "x");
}

TEST (AnnouncementService, OversizedReplyIsUnusable)
{
    // The message alone is as long as the limit, and the JSON around it pushes the reply over. The
    // text is otherwise valid, so its size is the only reason to refuse it.
    juce::String big (R"({"announcements":[{"id":"x","message":")");
    big << juce::String::repeatedString ("m", AnnouncementService::maxReplyBytes) << R"("}]})";
    TestHttpServer server (replyWith (big));
    EXPECT_FALSE (AnnouncementService::fetch (server.getBase()).has_value());
}

// One row of the reply table. The name becomes part of the test's name, so it must be unique and
// hold only letters, digits and underscores. The expected records are ignored when usable is
// false, and fields left out of a record are expected to be empty.
struct ReplyCase
{
    const char* name;
    const char* reply;
    bool usable;
    std::vector<Announcement> expected;
};

class AnnouncementReplies : public ::testing::TestWithParam<ReplyCase> {};

TEST_P (AnnouncementReplies, ParseAsTheServiceDescribes)
{
    const auto& c = GetParam();
    const auto list = AnnouncementService::parseReply (c.reply);
    // Stops the test on a mismatch, so the list is never dereferenced when there is none.
    ASSERT_EQ (list.has_value(), c.usable);

    if (! c.usable)
        return;

    ASSERT_EQ (list->size(), c.expected.size());

    for (size_t i = 0; i < c.expected.size(); ++i)
    {
        const auto& a = (*list)[i];
        const auto& e = c.expected[i];
        EXPECT_EQ (a.id, e.id);
        EXPECT_EQ (a.type, e.type);
        EXPECT_EQ (a.title, e.title);
        EXPECT_EQ (a.message, e.message);
        EXPECT_EQ (a.linkText, e.linkText);
        EXPECT_EQ (a.linkUrl, e.linkUrl);
    }
}

// Entries that are not objects are skipped without spoiling the rest, and values that are not
// strings are turned into text: id 17 becomes "17", a null title becomes empty and "- 5" becomes
// "-5". A wrong shape, such as an object where the array should be, gives no list at all. The
// number rows mark the limit from both sides: an integer of 18 digits passes and one of 19 does
// not, while 23 digits inside quotes are only text and pass.
INSTANTIATE_TEST_SUITE_P (Replies, AnnouncementReplies, ::testing::Values (
    ReplyCase { "empty_array", R"({"announcements":[]})", true, {} },
    ReplyCase { "no_objects", R"({"announcements":[1,"a",null]})", true, {} },
    ReplyCase { "mixed_array_one_record", R"({"announcements":[3,"s",null,{"id":"only"}]})", true, { { "only" } } },
    ReplyCase { "numeric_id_null_title", R"({"announcements":[{"id":17,"title":null,"message":"m"}]})", true, { { "17", "", "", "m" } } },
    ReplyCase { "all_fields_in_order", R"({"x":1,"announcements":[{"id":"a","type":"t","title":"T","message":"M","link_text":"L","link_url":"U","other":2},{"id":"b"}]})",
                true, { { "a", "t", "T", "M", "L", "U" }, { "b" } } },
    ReplyCase { "announcements_is_object", R"({"announcements":{"id":"a"}})", false, {} },
    ReplyCase { "key_missing", R"({"items":[]})", false, {} },
    ReplyCase { "top_level_array", R"([{"id":"a"}])", false, {} },
    ReplyCase { "empty_reply", "", false, {} },
    ReplyCase { "not_json", "<html>busy</html>", false, {} },
    // Numbers JUCE's parser cannot read without overflowing make the reply unusable.
    ReplyCase { "huge_exponent", R"({"announcements":[1e9999999999]})", false, {} },
    ReplyCase { "nineteen_digit_id", R"({"announcements":[{"id":1234567890123456789}]})", false, {} },
    ReplyCase { "long_integer_part", R"({"announcements":[-99999999999999999999.5]})", false, {} },
    ReplyCase { "minus_without_digit", R"({"announcements":[-x]})", false, {} },
    ReplyCase { "empty_key", R"({"announcements":[{"" : 1, "id":"a"}]})", false, {} },
    ReplyCase { "empty_key_without_colon", R"({"announcements":[{"id":"a", ""}]})", false, {} },
    ReplyCase { "empty_strings_in_an_array", R"({"announcements":["", "", {"id":"b"}]})", true, { { "b" } } },
    ReplyCase { "empty_value_and_spaced_minus", R"({"announcements":[{"id":"","title":- 5}]})", true, { { "", "", "-5" } } },
    ReplyCase { "bounded_numbers", R"({"n":[123456789012345678,1.5e-308,0.12345678901234567890123],"announcements":[{"id":"12345678901234567890123"}]})",
                true, { { "12345678901234567890123" } } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (AnnouncementService, DeepNestingIsRejectedBeforeParsing)
{
    // JUCE's parser recurses once per level, so 100000 levels could exhaust the stack if they got
    // that far.
    const auto deep = "{\"announcements\":[" + juce::String::repeatedString ("[", 100000) + "]}";
    EXPECT_FALSE (AnnouncementService::parseReply (deep).has_value());

    // 32 levels are fine, and brackets inside strings do not count.
    const auto ok = "{\"announcements\":[{\"id\":\"" + juce::String::repeatedString ("[", 100) + "\"}"
                    + juce::String::repeatedString (",[]", 3) + "]}";
    // The limit is inclusive: 32 open brackets are still allowed and the 33rd is one too many.
    EXPECT_FALSE (AnnouncementService::nestsDeeperThan (juce::String::repeatedString ("[", 32), 32));
    EXPECT_TRUE (AnnouncementService::nestsDeeperThan (juce::String::repeatedString ("[", 33), 32));
    // This text is only three levels deep: the object, its array, then a record or an empty array.
    // The three empty arrays are siblings and do not add up, and counting the 100 brackets in the
    // id would have led to a refusal.
    ASSERT_TRUE (AnnouncementService::parseReply (ok).has_value());
}

TEST (AnnouncementService, OnlyPlainWebAddressesAreSafeLinks)
{
    // The scheme may be in any case, and a port, a user name or a bracketed IPv6 host is accepted.
    // An ampersand has to pass as well, since ordinary queries need it.
    for (auto* good : { "https://example.com", "http://example.com/a?b=c&d=e#f", "HTTPS://Example.com:8443/path",
                        "https://user@example.com/", "https://[::1]:8080/x" })
        EXPECT_TRUE (AnnouncementService::isSafeLink (good)) << good;

    for (auto* bad : { "", "example.com", "file:///etc/passwd", "javascript:alert(1)", "ftp://example.com",
                       "https://", "https:///path", "https://:80/", "https://example.com/$(touch /tmp/x)",
                       "https://example.com/`id`", "https://example.com/\"; rm -rf ~", "https://example.com/a b",
                       "https://example.com/\\x", "https://example.com/'q'", "https://example.com/\t",
                       "https://example.com/\n", "/usr/bin/xterm", "C:\\Windows\\system32\\calc.exe" })
        EXPECT_FALSE (AnnouncementService::isSafeLink (bad)) << bad;
}
