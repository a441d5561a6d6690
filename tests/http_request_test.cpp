// SPDX-License-Identifier: Apache-2.0
#include "http/http_request.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <map>

#include <openssl/evp.h>

#include "automation/component_library.h"
#include "automation/dispatch.h"
#include "automation/http_request_component.h"
#include "text/ascii.h"
#include "text/code_page.h"
#include "net/network_limits.h"
#include "loopback/loopback_server.h"
#include "support/free_port.h"
#include "support/tls_server.h"
#include "support/scoped_creation_failure.h"

namespace kestrane {
namespace {

using loopback::HttpReply;
using loopback::LoopbackServer;
using loopback::PageServer;
using loopback::Redirect;
using loopback::Reply;
using loopback::ServedRequest;

// LastError is ANSI text; it is converted to UTF-8 so it compares with the literals, where an
// empty string follows a call that succeeded.
std::string LastErrorUtf8(const HttpRequest& r) { return AnsiToUtf8(r.LastError()); }

class HttpRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The unusual status 201, the reason "Created Fine" and the X-One header let tests tell
        // that status, status text and headers came from this reply.
        server.Set("/hello", HttpReply(201, "Created Fine", "hello body", {{"X-One", "1"}, {"Content-Type", "text/plain"}}));
        server.Set("/moved", Redirect("/hello"));
        // The same character is served as GBK bytes under a GBK charset here and as UTF-8 bytes
        // under utf-8 on the next route.
        server.Set("/gbk", HttpReply(200, "OK", "\xD6\xD0", {{"Content-Type", "text/plain; charset=GBK"}}));
        server.Set("/utf8", HttpReply(200, "OK", "\xE4\xB8\xAD", {{"Content-Type", "text/plain; charset=utf-8"}}));
        server.Set("/cookies", HttpReply(200, "OK", "", {{"Set-Cookie", "sid=xyz; path=/"}}));
    }
    Text Url(const std::string& path) const { return Text(server.Url(path)); }
    // Needs at least one recorded request, as back() on an empty list is undefined.
    ServedRequest LastSeen() { return server.Server().Requests().back(); }
    // What a GET of /hello sends when no caller's text is added to it.
    ServedRequest PlainHello() {
        // Nothing is added to this request, so its head is the baseline that later tests compare
        // heads and header lists against.
        HttpRequest r;
        r.Open(std::nullopt, Url("/hello"));
        r.Send();
        return LastSeen();
    }

    PageServer server;
};

TEST_F(HttpRequestTest, ReadsStatusHeadersAndBody) {
    HttpRequest r;
    ASSERT_TRUE(r.IsValid());
    Text url = Url("/hello");
    r.Open(std::nullopt, url);
    r.Send();
    EXPECT_EQ(LastErrorUtf8(r), "");
    EXPECT_EQ(r.Status(), 201);
    EXPECT_EQ(r.StatusText(), Text("Created Fine"));
    EXPECT_EQ(r.ResponseText(), Text("hello body"));
    EXPECT_EQ(r.ResponseBody().Str(), "hello body");
    // The name is matched in any letter case: x-one finds X-One.
    EXPECT_EQ(r.GetResponseHeader(Text("x-one")), Text("1"));
    const Text all = r.GetAllResponseHeaders();
    EXPECT_NE(all.Find("X-One: 1\r\n"), -1);
    // 10 is the byte length of "hello body".
    EXPECT_NE(all.Find("Content-Length: 10\r\n"), -1);

    EXPECT_EQ(r.GetResponseHeader(Text("X-Absent")), Text());
    // A missing header gives empty text and also marks the call as failed.
    EXPECT_EQ(LastErrorUtf8(r), "发现异常");

    Variant stream = r.ResponseStream();
    ASSERT_EQ(stream.GetKind(), Variant::Kind::kObject);
    // The stream's Read, called with no arguments, returns all ten body bytes.
    EXPECT_EQ(CallMember(stream.Object(), "Read", CallKind::kMethod).Array().elements.size(), 10u);

    const ServedRequest seen = LastSeen();
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.version, "HTTP/1.1");
    // With no agent set, the default agent string goes out on the wire.
    EXPECT_EQ(seen.Header("User-Agent"), kHttpRequestDefaultAgent);
}

TEST_F(HttpRequestTest, ResponseTextFollowsTheCharset) {
    HttpRequest r;
    // One object serves both paths because Open is called again for each one.
    for (const char* path : {"/gbk", "/utf8"}) {
        Text url = Url(path);
        r.Open(Text("GET"), url);
        r.Send();
        // GBK bytes and UTF-8 bytes both end as the same ANSI text; the charset each reply names
        // decides how its body is read.
        EXPECT_EQ(AnsiToUtf8(r.ResponseText()), "中") << path;
    }
}

TEST_F(HttpRequestTest, BodiesArriveIntact) {
    HttpRequest r;
    Text url = Url("/post");
    server.Set("/post", HttpReply(200, "OK", "ok"));
    r.Open(Text("POST"), url);
    r.SetRequestHeader(Text("X-Test"), Text("yes"));
    // The explicit length 7 keeps the embedded NULs and the 0xFF byte, which the body must carry
    // unchanged.
    const Bytes binary(std::string("\x00\x01\xFF" "abc\x00", 7));
    r.SendBytes(binary);
    EXPECT_EQ(LastSeen().body, binary.Str());
    EXPECT_EQ(LastSeen().Header("X-Test"), "yes");

    r.Open(Text("PUT"), url);
    r.Send(Text::FromUtf8("中文"));
    EXPECT_EQ(LastSeen().method, "PUT");
    EXPECT_EQ(LastSeen().body, "中文");  // string bodies go as UTF-8

    r.Open(Text("POST"), url);
    // An empty byte body goes out as an empty body and is not an error.
    r.SendBytes(Bytes());
    EXPECT_EQ(LastSeen().body, "");
    EXPECT_EQ(LastErrorUtf8(r), "");
}

TEST_F(HttpRequestTest, OptionSixSwitchesRedirectFollowing) {
    HttpRequest r;
    Text url = Url("/moved");
    r.Open(std::nullopt, url);
    r.Send();
    // The redirect to /hello is followed, so the status is the one /hello gives.
    EXPECT_EQ(r.Status(), 201);  // followed by default

    r.Open(std::nullopt, url);
    // A write returns the value read back after it, here 0.
    const Variant readBack = r.Option(kOptionEnableRedirects, 0);
    EXPECT_EQ(readBack, Variant(std::int32_t{0}));
    r.Send();
    // Left unfollowed, the 302 itself comes back, with its Location.
    EXPECT_EQ(r.Status(), 302);
    EXPECT_EQ(r.GetResponseHeader(Text("Location")), Text("/hello"));
}

TEST_F(HttpRequestTest, OptionWritesTheFirstValueAndAlwaysReadsBack) {
    HttpRequest r;
    Text url = Url("/hello");
    r.Open(std::nullopt, url);
    // Given only an id, Option reads: the URL comes back as UTF-16 text.
    EXPECT_EQ(r.Option(kOptionUrl), Variant(u"" + Utf8ToUtf16(url.Str())));
    EXPECT_EQ(r.Option(kOptionEnableRedirects), Variant(true));  // only reads
    // The first value present is written: with both a number and a text, 7 goes in and is read
    // back and the text is ignored; the next lines give text, bytes and then a Variant as the
    // first value.
    EXPECT_EQ(r.Option(9, 7, Text("ignored")), Variant(std::int32_t{7}));
    EXPECT_EQ(r.Option(9, std::nullopt, Text("text")), Variant(u"text"));
    EXPECT_EQ(r.Option(9, std::nullopt, std::nullopt, Bytes("ab", 2)).Array(), (ByteArray{{'a', 'b'}, 1, false}));
    EXPECT_EQ(r.Option(9, std::nullopt, std::nullopt, std::nullopt, Variant(2.5)), Variant(2.5));
    r.Option(kOptionUserAgentString, std::nullopt, Text("Agent/1"));
    r.Send();
    // The written agent replaces the default on the wire.
    EXPECT_EQ(LastSeen().Header("User-Agent"), "Agent/1");
    // A write the component refuses still ends with the read, whose outcome counts.
    EXPECT_EQ(r.Option(kOptionUrl, 1), Variant(Utf8ToUtf16(url.Str())));
    EXPECT_EQ(LastErrorUtf8(r), "");
    // An id the component does not know fails the read, giving an empty value and the failure
    // text.
    EXPECT_TRUE(r.Option(99).IsEmpty());
    EXPECT_EQ(LastErrorUtf8(r), "发现异常");
}

TEST_F(HttpRequestTest, OpenCompletesTheUrlAndRecordsTheHost) {
    HttpRequest r;
    const Text bare(server.Url("/hello").substr(7));  // "127.0.0.1:port/hello"
    EXPECT_EQ(r.Open(std::nullopt, bare), Url("/hello"));
    // The host is kept without its port.
    EXPECT_EQ(r.Host(), Text("127.0.0.1"));
    r.Send();
    EXPECT_EQ(r.Status(), 201);

    // Empty text becomes only the prefix, which has no host.
    EXPECT_EQ(r.Open(std::nullopt, Text()), Text("http://"));
    EXPECT_EQ(r.Host(), Text());
    EXPECT_EQ(LastErrorUtf8(r), "发现异常");  // the component refuses "http://"

    // The scheme in any letter case: no prefix, and the host is the real one.
    EXPECT_EQ(r.Open(std::nullopt, Text("Http://Example.COM/x")), Text("Http://Example.COM/x"));
    // The host is lowercased even though the returned URL keeps its letters.
    EXPECT_EQ(r.Host(), Text("example.com"));
}

TEST_F(HttpRequestTest, ACopySharesTheInstance) {
    HttpRequest first;
    Text url = Url("/hello");
    first.Open(std::nullopt, url);
    {
        // The copy holds the same request object, not a new one.
        HttpRequest copy = first;
        EXPECT_EQ(copy.GetRequestObject(), first.GetRequestObject());
        EXPECT_EQ(copy.Host(), first.Host());
        copy.Send();
    }
    // The copy is destroyed at the closing brace, yet the shared object lives on with the response
    // its Send got.
    EXPECT_EQ(first.Status(), 201);  // the copy's send was the first's request
}

TEST_F(HttpRequestTest, AbortThroughACopyEndsAnAsynchronousRequest) {
    Reply hang;
    hang.hang = true;
    server.Set("/hang", hang);
    HttpRequest r;
    Text url = Url("/hang");
    // The third argument, true, opens the request asynchronously, so Send returns while the server
    // hangs.
    r.Open(std::nullopt, url, true);
    r.Send();
    // A zero wait reports not done, as the server never answers.
    EXPECT_FALSE(r.WaitForResponse(0));
    const auto started = std::chrono::steady_clock::now();
    // Abort through a temporary copy reaches the same object, so the wait below ends early and the
    // status is 0.
    HttpRequest(r).Abort();
    EXPECT_TRUE(r.WaitForResponse(5));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(r.Status(), 0);
}

TEST_F(HttpRequestTest, FailuresGiveEmptyValues) {
    std::string refused;
    {
        PageServer gone;
        // The server is destroyed at the end of this block, so nothing answers its URL when the
        // request is sent.
        refused = gone.Url("/");
    }
    HttpRequest r;
    Text url(refused);
    r.Open(std::nullopt, url);
    r.Send();
    EXPECT_EQ(LastErrorUtf8(r), "发现异常");
    // A failed Send leaves status 0, no status text and an empty body.
    EXPECT_EQ(r.Status(), 0);
    EXPECT_EQ(r.StatusText(), Text());
    EXPECT_TRUE(r.ResponseBody().IsEmpty());

    HttpRequest unopened;
    // Send with no Open before it fails with the same general failure text.
    unopened.Send();
    EXPECT_EQ(LastErrorUtf8(unopened), "发现异常");
}

TEST_F(HttpRequestTest, CreationFailureLeavesNoInstance) {
    // For this scope, creating the request component fails, so HttpRequest holds no object.
    test::ScopedCreationFailure failing(kHttpRequestProgId);
    HttpRequest r;
    EXPECT_FALSE(r.IsValid());
    Text url = Url("/hello");
    r.Open(std::nullopt, url);
    // From here on every call reports the no-object text, and no request reaches the server.
    EXPECT_EQ(LastErrorUtf8(r), "对象为空");
    r.Send();
    EXPECT_EQ(r.Status(), 0);
    EXPECT_EQ(LastErrorUtf8(r), "对象为空");
    EXPECT_TRUE(server.Server().Requests().empty());
}

TEST_F(HttpRequestTest, CredentialsProxyTimeoutsAndPolicies) {
    HttpRequest r;
    Text url = Url("/hello");
    r.Open(std::nullopt, url);
    r.SetCredentials(Text("user"), Text("pass"));
    // An empty certificate name is accepted without error.
    r.SetClientCertificate(Text(""));
    EXPECT_EQ(LastErrorUtf8(r), "");
    r.SetAutoLogonPolicy(kAutoLogonNever);
    EXPECT_EQ(LastErrorUtf8(r), "");
    // 9 is not an accepted policy, so the call fails.
    r.SetAutoLogonPolicy(9);
    EXPECT_EQ(LastErrorUtf8(r), "发现异常");
    r.Send();
    // /hello sets no challenge, so the credentials change nothing and the request succeeds.
    EXPECT_EQ(r.Status(), 201);

    // Through a named proxy: the proxy sees the absolute URL.
    PageServer proxy;
    // The route is keyed by the absolute URL, the form in which a proxy is asked for a page.
    proxy.Set("http://example.invalid/via", HttpReply(200, "Proxied", "p"));
    Text viaProxy("http://example.invalid/via");
    r.Open(std::nullopt, viaProxy);
    r.SetProxy(std::nullopt, Text(proxy.Url("").substr(7)));
    r.Send();
    EXPECT_EQ(r.StatusText(), Text("Proxied"));

    Reply hang;
    hang.hang = true;
    server.Set("/slow", hang);
    Text slow = Url("/slow");
    r.Open(std::nullopt, slow);
    r.SetProxy(kProxyDirect, Text());  // direct again: proxy settings outlive Open
    // The arguments go resolve, connect, send, receive, the same order the timeouts test passes
    // them in by index; /slow never answers, so the receive value of 300 ends Send with a failure
    // well within 5 seconds.
    r.SetTimeouts(0, 2000, 2000, 300);
    const auto started = std::chrono::steady_clock::now();
    r.Send();
    EXPECT_EQ(LastErrorUtf8(r), "发现异常");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

// An Open the component refuses ends the earlier request too: nothing is sent
// again and no earlier response is reported.
TEST_F(HttpRequestTest, ARefusedOpenLeavesNothingBehind) {
    for (const char* badVerb : {"", "BAD VERB"}) {
        HttpRequest r;
        r.Open(std::nullopt, Url("/hello"));
        r.Send();
        ASSERT_EQ(r.Status(), 201);
        // Counted after the good request, so the check below shows that the refused Open sent
        // nothing more.
        const std::size_t sent = server.Server().Requests().size();
        if (*badVerb == '\0') {
            r.Open(std::nullopt, Text("http://"));
        } else {
            r.Open(Text(badVerb), Url("/hello"));
        }
        EXPECT_EQ(LastErrorUtf8(r), "发现异常") << badVerb;
        r.Send();
        EXPECT_EQ(LastErrorUtf8(r), "发现异常") << badVerb;
        // The refused Open also drops the earlier response: status 0, and no text or headers.
        EXPECT_EQ(r.Status(), 0) << badVerb;
        EXPECT_EQ(r.ResponseText(), Text()) << badVerb;
        EXPECT_EQ(r.GetAllResponseHeaders(), Text()) << badVerb;
        EXPECT_EQ(server.Server().Requests().size(), sent) << badVerb;
    }
}

// No CR, LF or NUL from a caller's text reaches the request: each such call
// is refused, and the request goes out without it.
TEST_F(HttpRequestTest, LineBreaksAndNulNeverReachTheRequest) {
    struct Case {
        const char* what;
        std::function<void(HttpRequest&)> call;
        bool lastCallRefused;  // false where a read-back follows the refused write
    } cases[] = {
        {"agent", [](HttpRequest& r) { r.Option(kOptionUserAgentString, std::nullopt, Text("A\r\nX-Evil: 1")); }, false},
        {"agent (NUL)",
         [](HttpRequest& r) {
             // This NUL case calls the component member directly with a UTF-16 string; the
             // explicit length 11 keeps the NUL and the text after it.
             CallMember(r.GetRequestObject(), http_member::kOption, CallKind::kPut,
                        {Variant(std::int32_t{kOptionUserAgentString}), Variant(std::u16string(u"A\0X-Evil: 1", 11))});
         },
         true},
        {"user name", [](HttpRequest& r) { r.SetCredentials(Text("u\r\nX-Evil: 1"), Text("p")); }, true},
        {"password", [](HttpRequest& r) { r.SetCredentials(Text("u"), Text("p\nX-Evil: 1")); }, true},
        {"proxy user name", [](HttpRequest& r) { r.SetCredentials(Text("u\rX-Evil: 1"), Text("p"), kCredentialsForProxy); }, true},
        {"header value", [](HttpRequest& r) { r.SetRequestHeader(Text("X-Test"), Text("a\r\nX-Evil: 1")); }, true},
        {"header value (NUL)",
         [](HttpRequest& r) {
             CallMember(r.GetRequestObject(), http_member::kSetRequestHeader, CallKind::kMethod,
                        {Variant(u"X-Test"), Variant(std::u16string(u"a\0X-Evil: 1", 11))});
         },
         true},
        {"header name (CR LF)", [](HttpRequest& r) { r.SetRequestHeader(Text("X-Test\r\nX-Evil"), Text("1")); }, true},
        {"header name (CR)", [](HttpRequest& r) { r.SetRequestHeader(Text("X-Test\rX-Evil"), Text("1")); }, true},
        {"header name (LF)", [](HttpRequest& r) { r.SetRequestHeader(Text("X-Test\nX-Evil"), Text("1")); }, true},
        {"header name (NUL)",
         [](HttpRequest& r) {
             CallMember(r.GetRequestObject(), http_member::kSetRequestHeader, CallKind::kMethod,
                        {Variant(std::u16string(u"X-Test\0X-Evil", 13)), Variant(u"1")});
         },
         true},
    };
    const ServedRequest plain = PlainHello();
    for (const Case& c : cases) {
        HttpRequest r;
        r.Open(std::nullopt, Url("/hello"));
        c.call(r);
        if (c.lastCallRefused) {
            EXPECT_EQ(LastErrorUtf8(r), "发现异常") << c.what;
        }
        r.Send();
        EXPECT_EQ(r.Status(), 201) << c.what;
        const ServedRequest seen = LastSeen();
        EXPECT_FALSE(seen.HasHeader("X-Evil")) << c.what;
        EXPECT_EQ(seen.head, plain.head) << c.what;  // no line added, none changed
    }
}

// SetRequestHeader adds a header, replaces the one set under the same name
// (any letter case), and deletes it for an empty value: the server sees the
// last word on each name.
TEST_F(HttpRequestTest, HeaderSequencesGiveTheHeadersOnTheWire) {
    using Headers = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* what;
        Headers calls;
        Headers onTheWire;
    } cases[] = {
        {"one header", {{"X-A", "1"}}, {{"X-A", "1"}}},
        {"empty, then a value", {{"X-A", ""}, {"X-A", "1"}}, {{"X-A", "1"}}},
        {"a value, then empty", {{"X-A", "1"}, {"X-A", ""}}, {}},
        {"empty alone", {{"X-A", ""}}, {}},
        {"a value, then another in other letters", {{"X-A", "1"}, {"x-a", "2"}}, {{"x-a", "2"}}},
        {"two names", {{"X-A", "1"}, {"X-B", "2"}}, {{"X-A", "1"}, {"X-B", "2"}}},
        {"one of two names deleted", {{"X-A", "1"}, {"X-B", "2"}, {"x-a", ""}}, {{"X-B", "2"}}},
    };
    const ServedRequest plain = PlainHello();
    for (const Case& c : cases) {
        HttpRequest r;
        r.Open(std::nullopt, Url("/hello"));
        for (const auto& [name, value] : c.calls) {
            // Every call, including the ones that delete, must succeed.
            r.SetRequestHeader(Text(name), Text(value));
            EXPECT_EQ(LastErrorUtf8(r), "") << c.what;
        }
        r.Send();
        Headers added = LastSeen().headers;
        // Drops the headers a plain GET already carries, leaving only those the calls added, in
        // wire order.
        std::erase_if(added, [&](const auto& h) { return plain.HasHeader(h.first); });
        EXPECT_EQ(added, c.onTheWire) << c.what;
    }
}

// A failure the component reports keeps its own words beside the outcome,
// while LastError says only "发现异常".
TEST_F(HttpRequestTest, AComponentErrorKeepsItsDescription) {
    // Nothing is served on this port, so the first case fails while connecting.
    const std::string refused = "http://127.0.0.1:" + std::to_string(test::FreeLoopbackPort()) + "/";
    struct Case {
        const char* what;
        std::function<void(HttpRequest&)> call;
        std::string described;  // found in the description
    } cases[] = {
        {"refused connection", [&](HttpRequest& r) { r.Open(std::nullopt, Text(refused)); r.Send(); }, "connect"},
        {"invalid header", [&](HttpRequest& r) { r.Open(std::nullopt, Url("/hello")); r.SetRequestHeader(Text("X:"), Text("1")); },
         "invalid header"},
        {"missing response header",
         [&](HttpRequest& r) { r.Open(std::nullopt, Url("/hello")); r.Send(); r.GetResponseHeader(Text("X-Absent")); },
         "not found"},
        {"send before open", [](HttpRequest& r) { r.Send(); }, "Send before Open"},
    };
    for (const Case& c : cases) {
        HttpRequest r;
        c.call(r);
        EXPECT_EQ(LastErrorUtf8(r), "发现异常") << c.what;
        // The match ignores letter case and needs the expected words only somewhere in the
        // description.
        EXPECT_NE(AsciiLower(LastCallDescription()).find(AsciiLower(c.described)), std::string::npos)
            << c.what << ": " << LastCallDescription();
    }
    HttpRequest r;
    r.Open(std::nullopt, Url("/hello"));
    EXPECT_EQ(LastCallDescription(), "");  // a success clears it
}

// Whatever SetTimeouts sets, a request ends: a step without a limit does not
// let a trickling server hold it.
TEST_F(HttpRequestTest, ARequestEndsWhateverTheTimeouts) {
    NetworkLimits limits;
    limits.requestTotal = std::chrono::seconds(1);
    // A one-second total for each request, far shorter than the trickling reply below.
    SetNetworkLimits(limits);
    Reply trickle = HttpReply(200, "OK", std::string(200, 't'));
    trickle.pace = std::chrono::milliseconds(100);  // 20 s and more for the whole reply
    server.Set("/trickle", trickle);
    // All zeros, limits longer than the total, and a -1 resolve value: each set still ends in
    // failure under the total limit.
    for (const std::array<std::int32_t, 4>& t : {std::array<std::int32_t, 4>{0, 0, 0, 0}, {0, 2000, 2000, 2000}, {-1, 500, 500, 0}}) {
        HttpRequest r;
        r.Open(std::nullopt, Url("/trickle"));
        // The kResolveTimeout to kReceiveTimeout indices put each array entry into its own
        // parameter slot.
        r.SetTimeouts(t[kResolveTimeout], t[kConnectTimeout], t[kSendTimeout], t[kReceiveTimeout]);
        r.Send();
        EXPECT_EQ(LastErrorUtf8(r), "发现异常") << t[0] << "," << t[1] << "," << t[2] << "," << t[3];
        EXPECT_EQ(r.Status(), 0);
    }
    // Restores the default limits so later tests are unaffected; it runs even when an expectation
    // fails, because EXPECT does not return.
    SetNetworkLimits(NetworkLimits());
}

// Header bytes that are not UTF-8 come back as they were sent; UTF-8 arrives
// as the ANSI text.
TEST_F(HttpRequestTest, ANonUtf8LocationKeepsItsBytes) {
    struct Case {
        std::string location;  // as sent
        std::string want;      // the bytes of the ANSI text
    } cases[] = {
        // GBK, stray bytes, a cut UTF-8 sequence.
        {"/\xD6\xD0\xCE\xC4/\xFF\x80z?\xE4\xB8", "/\xD6\xD0\xCE\xC4/\xFF\x80z?\xE4\xB8"},
        // GBK whose last pair (D0 A1, "小") is also a well-formed UTF-8 sequence.
        {"/\xD6\xD0\xCE\xC4\xD0\xA1", "/\xD6\xD0\xCE\xC4\xD0\xA1"},
        {"/\xE4\xB8\xAD", "/\xD6\xD0"},  // "/中"
        // "/💀": outside the BMP, a surrogate pair whose low half (DC80) must
        // not be taken for a kept byte 0x80; GBK has no such character.
        {"/\xF0\x9F\x92\x80", "/?"},
    };
    for (const Case& c : cases) {
        server.Set("/redirect", Redirect(c.location));
        HttpRequest r;
        r.Open(std::nullopt, Url("/redirect"));
        // Redirects are switched off so the Location header itself can be read.
        r.Option(kOptionEnableRedirects, 0);
        r.Send();
        EXPECT_EQ(r.GetResponseHeader(Text("Location")).Str(), c.want);
        // The full header text must carry the same bytes as the single-header lookup.
        EXPECT_NE(r.GetAllResponseHeaders().Find(Text("Location: " + c.want + "\r\n")), -1) << c.want;
    }
}

// Credentials answer a server's challenge, Basic or Digest.
TEST(HttpRequestCredentialsTest, BasicAndDigestChallengesAreAnswered) {
    const std::string realm = "kestrane", nonce = "n0nce-42";
    // Lowercase hex MD5 of a string, used to compute the Digest answer the client must send.
    const auto md5 = [](const std::string& s) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        EVP_Digest(s.data(), s.size(), digest, &n, EVP_md5(), nullptr);
        std::string hex;
        // Two hex digits for each digest byte, the high half first.
        for (unsigned int i = 0; i < n; ++i) hex += "0123456789abcdef"[digest[i] >> 4], hex += "0123456789abcdef"[digest[i] & 15];
        return hex;
    };
    // The parameters of a Digest Authorization header.
    const auto params = [](const std::string& header) {
        std::map<std::string, std::string> out;
        // Parsing starts after the first space, past the scheme word.
        std::size_t at = header.find(' ');
        while (at != std::string::npos && at < header.size()) {
            const std::size_t eq = header.find('=', at);
            if (eq == std::string::npos) break;
            std::string key = header.substr(at, eq - at);
            // Each key is cut from the end of the previous value, so its leading spaces and commas
            // are stripped.
            key.erase(0, key.find_first_not_of(" ,"));
            std::string value;
            std::size_t next;
            // A quoted value runs to the next quote; an unquoted one runs to the next comma or to
            // the end.
            if (header[eq + 1] == '"') {
                const std::size_t close = header.find('"', eq + 2);
                value = header.substr(eq + 2, close - eq - 2);
                next = close + 1;
            } else {
                next = header.find(',', eq);
                value = header.substr(eq + 1, next == std::string::npos ? std::string::npos : next - eq - 1);
            }
            out[key] = value;
            at = next;
        }
        return out;
    };
    LoopbackServer basic([](const ServedRequest& req) {
        // Only one exact Authorization value is accepted; anything else gets the Basic challenge.
        if (req.Header("Authorization") == "Basic YWxpY2U6czNjcmV0") return HttpReply(200, "OK", "basic welcome");
        return HttpReply(401, "Unauthorized", "", {{"WWW-Authenticate", "Basic realm=\"kestrane\""}});
    });
    LoopbackServer digest([&](const ServedRequest& req) {
        const std::string auth = req.Header("Authorization");
        if (auth.starts_with("Digest ")) {
            auto p = params(auth);
            const std::string ha1 = md5(p["username"] + ":" + realm + ":s3cret");
            const std::string ha2 = md5(req.method + ":" + p["uri"]);
            // The server recomputes the response from the client's own parameters and the known
            // password: MD5 of HA1, nonce, nc, cnonce, qop and HA2 joined by colons, where HA1
            // hashes user, realm and password and HA2 hashes method and URI.
            const std::string want = md5(ha1 + ":" + nonce + ":" + p["nc"] + ":" + p["cnonce"] + ":" + p["qop"] + ":" + ha2);
            if (p["username"] == "alice" && p["nonce"] == nonce && p["response"] == want) return HttpReply(200, "OK", "digest welcome");
        }
        return HttpReply(401, "Unauthorized", "",
                         {{"WWW-Authenticate", "Digest realm=\"" + realm + "\", nonce=\"" + nonce + "\", qop=\"auth\", algorithm=MD5"}});
    });
    struct Case {
        LoopbackServer* server;
        const char* password;
        int status;
        const char* body;
    } cases[] = {
        {&basic, "s3cret", 200, "basic welcome"},
        {&basic, "wrong", 401, ""},
        {&digest, "s3cret", 200, "digest welcome"},
        {&digest, "wrong", 401, ""},
    };
    for (const Case& c : cases) {
        HttpRequest r;
        r.Open(std::nullopt, Text(c.server->Url("/private")));
        r.SetCredentials(Text("alice"), Text(c.password));
        r.Send();
        // In both schemes a wrong password is rejected with 401 and an empty body.
        EXPECT_EQ(r.Status(), c.status) << c.server->Url() << " " << c.password;
        EXPECT_EQ(r.ResponseText(), Text(c.body)) << c.server->Url() << " " << c.password;
    }
}

// A client certificate is presented to a TLS server that requires one; a
// certificate its CA never signed, or none, gets no answer.
TEST(HttpRequestTlsTest, AClientCertificateIsPresented) {
    test::ClientAuthTlsServer server;
    ASSERT_TRUE(server.IsRunning());
    struct Case {
        std::string certificate;
        int status;
    } cases[] = {{server.ClientCertificate(), 200}, {"", 0}, {server.StrangerCertificate(), 0}};
    // Status 0 means no response arrived, which is what both the missing and the stranger
    // certificate must give.
    for (const Case& c : cases) {
        HttpRequest r;
        r.Open(std::nullopt, Text(server.Url("/")));
        r.Option(kOptionSslErrorIgnoreFlags, 0x3300);  // the throwaway CA is nobody's
        r.SetClientCertificate(Text(c.certificate));
        r.Send();
        EXPECT_EQ(r.Status(), c.status) << c.certificate;
        if (c.status == 200) {
            EXPECT_NE(r.ResponseText().Find("s_server"), -1);
        }
    }
}

// Open's own test of a scheme: the four letters in any case, and nothing more.
TEST(BeginsWithHttpLettersTest, Table) {
    struct Case {
        const char* url;
        bool want;
    } cases[] = {
        {"http://d.example/", true},
        {"HTTPS://d.example/", true},
        {"Http://x", true},
        // Looser than a test of an address: these count as having their scheme too.
        {"http", true},
        {"httpbin.example/x", true},
        {"HTTP:x", true},
        {"http://", true},
        {"", false},
        {"htt", false},
        {"d.example/x", false},
        {"ftp://d.example/", false},
        {" http://x", false},
        {"\xA3\xE8ttp://x", false},  // a full-width "h" is no "h"
    };
    for (const Case& c : cases) EXPECT_EQ(BeginsWithHttpLetters(Text(c.url)), c.want) << c.url;
}

// The rows show the rules: the host is lowercased, scheme and port are dropped, the host follows
// the last "@" before any "/", "?" or "#", a bracketed IPv6 address keeps its brackets, and
// double-byte characters are read whole.
TEST(HostOfUrlTest, Table) {
    struct Case {
        const char* url;
        const char* want;
    } cases[] = {
        {"https://MiXed.Example.COM:8443/a/b", "mixed.example.com"},
        {"http://host.example", "host.example"},
        {"http://host.example/", "host.example"},
        {"host.example:8080/path", "host.example"},
        // User information is not the host: the host follows the last "@".
        {"http://user:pw@host/", "host"},
        {"http://[::1]:8080/x", "[::1]"},
        {"http://[FE80::2]/", "[fe80::2]"},
        {"http://u@[::1]", "[::1]"},
        {"http://a.example:pw@b.example/", "b.example"},
        {"http://a@b@c.example:81/x", "c.example"},
        {"http://evil.example#@good.example/", "evil.example"},
        {"http://evil.example?@good.example/", "evil.example"},
        {"http://host.example?q=/", "host.example"},
        // The scheme in any letter case.
        {"Http://Host/path", "host"},
        {"HTTPS://Host:1/path", "host"},
        {"http://\xB0\x40x/", "\xB0\x40x"},  // 0x40 ("@") as the second byte of a double-byte character
        // The scheme's length cuts into a double-byte character: the host ends by its own reading.
        {"httptu\xEB\xEB\xEB/\n/xtp://c.d/e", "\xEB\xEB"},
        {"https://", ""},
        {"", ""},
        {"http://H\xD6\x41/x", "h\xD6\x41"},  // the second byte of a double-byte character stays
    };
    // Compared as Text, so the ANSI bytes must match exactly.
    for (const Case& c : cases) EXPECT_EQ(HostOfUrl(Text(c.url)), Text(c.want)) << c.url;
}

}  // namespace
}  // namespace kestrane
