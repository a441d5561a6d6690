// SPDX-License-Identifier: Apache-2.0
#include "site/todays_share.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "loopback/loopback_server.h"

namespace kestrane {
namespace {

using loopback::HttpReply;
using loopback::LoopbackServer;
using loopback::PageServer;
using loopback::Redirect;
using loopback::Reply;
using loopback::ServedRequest;

// A page that holds the data: errno 0 and one file, a.txt, that is not a folder.
constexpr const char* kData = R"(<script>locals.mset({"errno":0,"file_list":[{"fs_id":1,"server_filename":"a.txt","isdir":0}]});</script>)";

// A share behind a code whose check answers with `check`; the page opens for
// the cookie `key`.
class CodeShare {
public:
    // m_server is declared last, so it is built after m_check and m_key, which Answer reads
    // through `this`, and destroyed before them.
    CodeShare(std::function<Reply(const ServedRequest&)> check, std::string key)
        : m_check(std::move(check)), m_key(std::move(key)),
          m_server([this](const ServedRequest& r) { return Answer(r); }) {}

    std::string Url(const std::string& path) const { return m_server.Url(path); }
    std::vector<ServedRequest> Requests() const { return m_server.Requests(); }

private:
    // Routing: /share/verify goes to the case's check, /share/init gives the code page, and any
    // other path is the share page.
    Reply Answer(const ServedRequest& r) {
        if (r.target.starts_with("/share/verify")) return m_check(r);
        if (r.target.starts_with("/share/init")) return HttpReply(200, "OK", "<title>请输入提取码</title>");
        // The share page opens only when the Cookie header is exactly "BDCLND=" followed by the
        // key; anything else, such as a key carrying extra lines, is sent to the code page.
        if (r.Header("Cookie") == "BDCLND=" + m_key) return HttpReply(200, "OK", kData);
        // Without the right cookie, the redirect to /share/init gives the code page.
        return Redirect(m_server.Url("/share/init?surl=x"));
    }

    std::function<Reply(const ServedRequest&)> m_check;
    std::string m_key;
    LoopbackServer m_server;
};

TEST(ReadTodaysShareTest, TheCodeChecksAnswerIsTakenAtItsWord) {
    PageServer elsewhere("127.0.0.2");
    elsewhere.SetPage("/verify", R"({"errno":0,"randsk":"k"})");
    const struct {
        const char* name;
        std::function<Reply(const ServedRequest&)> check;
        SiteVerdict verdict;
    } cases[] = {
        {"the key opens the page", [](const ServedRequest&) { return HttpReply(200, "OK", R"({"errno":0,"randsk":"k"})"); },
         SiteVerdict::kLoginRequired},
        {"a key the page does not take", [](const ServedRequest&) { return HttpReply(200, "OK", R"({"errno":0,"randsk":"other"})"); },
         SiteVerdict::kCodeWrong},
        {"a key that would add a header", [](const ServedRequest&) {
             // A randsk with CR LF gives kUnknownPage, and the loop below checks that no request
             // carried a Cookie header holding a newline.
             return HttpReply(200, "OK", R"({"errno":0,"randsk":"k\r\nX-Evil: 1"})");
         }, SiteVerdict::kUnknownPage},
        {"a redirect is not followed", [&](const ServedRequest&) { return Redirect(elsewhere.Url("/verify"), 307); },
         SiteVerdict::kUnknownPage},
        {"an answer of no kind", [](const ServedRequest&) { return HttpReply(200, "OK", "<html></html>"); }, SiteVerdict::kUnknownPage},
        {"HTTP 429", [](const ServedRequest&) { return HttpReply(429, "Too Many Requests", ""); }, SiteVerdict::kRateLimited},
        {"too many tries", [](const ServedRequest&) { return HttpReply(200, "OK", R"({"errno":-64})"); }, SiteVerdict::kRateLimited},
        {"a captcha", [](const ServedRequest&) { return HttpReply(200, "OK", R"({"errno":-20})"); }, SiteVerdict::kCaptcha},
        {"a wrong code", [](const ServedRequest&) { return HttpReply(200, "OK", R"({"errno":-12})"); }, SiteVerdict::kCodeWrong},
    };
    // A fresh CodeShare per case, so each case's request log holds only its own requests.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CodeShare share(c.check, "k");
        // No first page is given, so the read fetches the share itself and then sends the code
        // "ab12".
        const TodaysShare read = ReadTodaysShare({.address = share.Url("/s/1x"), .code = "ab12"}, std::nullopt);
        EXPECT_EQ(read.verdict, c.verdict);
        for (const ServedRequest& r : share.Requests()) EXPECT_EQ(r.Header("Cookie").find('\n'), std::string::npos);
    }
    // The redirect target got no request in any case.
    EXPECT_TRUE(elsewhere.Server().Requests().empty());
}

// The page the parse already fetched is read first: nothing is asked again
// when it holds the data; without a code, the code page is the answer.
TEST(ReadTodaysShareTest, TheFirstPageIsReadBeforeAnythingIsAsked) {
    // The first page is served here only so that any request the read makes would show up.
    PageServer server;
    server.SetPage("/s/1x", kData);
    // A fetch that answered 200 and ended on the share page itself.
    PageFetchOutcome fetched;
    fetched.httpStatus = 200;
    fetched.finalUrl = server.Url("/s/1x");
    // The data is read from the given page: the verdict is kLoginRequired with the file list
    // filled in.
    const TodaysShare withData = ReadTodaysShare({.address = server.Url("/s/1x")}, FirstPage{kData, fetched});
    EXPECT_EQ(withData.verdict, SiteVerdict::kLoginRequired);
    ASSERT_TRUE(withData.data);
    EXPECT_EQ(withData.data->files.at(0).name, "a.txt");
    // No request was made: the page handed in was enough.
    EXPECT_TRUE(server.Server().Requests().empty());

    // A first fetch that ended on /share/init, with no code given, is answered kCodeRequired
    // without asking again.
    fetched.finalUrl = server.Url("/share/init?surl=x");
    EXPECT_EQ(ReadTodaysShare({.address = server.Url("/s/1x")}, FirstPage{"<html></html>", fetched}).verdict,
              SiteVerdict::kCodeRequired);
    EXPECT_TRUE(server.Server().Requests().empty());

    // A first fetch that got no answer is told as it was, and not repeated.
    PageFetchOutcome failed;
    // A timed-out first fetch gives kNoAnswer and hands back that failure in `fetch`.
    failed.failure = PageFetchFailure::kTimedOut;
    const TodaysShare none = ReadTodaysShare({.address = server.Url("/s/1x")}, FirstPage{"", failed});
    EXPECT_EQ(none.verdict, SiteVerdict::kNoAnswer);
    EXPECT_EQ(none.fetch.failure, PageFetchFailure::kTimedOut);
    EXPECT_TRUE(server.Server().Requests().empty());
}

}  // namespace
}  // namespace kestrane
