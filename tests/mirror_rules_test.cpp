// SPDX-License-Identifier: Apache-2.0
#include "cli/mirror_rules.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/output_format.h"
#include "cli/parse_result.h"

namespace kestrane {
namespace {

// Header names match whatever their case and whether or not a space follows the colon, but only
// Cookie, Authorization and Proxy-Authorization count; names that merely contain or extend one of
// them, and Referer, are not credentials.
TEST(MirrorRulesTest, CredentialHeadersAreKnownByName) {
    for (const char* h : {"Cookie: a=b", "cookie:a", "AUTHORIZATION: Basic x", "Proxy-Authorization: y"}) {
        EXPECT_TRUE(IsCredentialHeader(h)) << h;
    }
    for (const char* h : {"Referer: x", "Cookies: a", "X-Cookie: a", "Authorization-X: a"}) {
        EXPECT_FALSE(IsCredentialHeader(h)) << h;
    }
}

// A parse of `share` that gave the three mirrors.
ParseResult ParseWithMirrors(std::string share, std::string address1, std::string address2, std::string address3) {
    // Only the share and the three addresses are set; each test sets shareClass itself.
    ParseResult r;
    r.share = std::move(share);
    r.address1 = std::move(address1);
    r.address2 = std::move(address2);
    r.address3 = std::move(address3);
    return r;
}

// Mirrors 1 and 3 lie under example.com, the share's site, while mirror 2 is on example.net; the
// port on mirror 3 does not change its site.
TEST(MirrorRulesTest, CredentialsGoOnlyWithMirrorsOfTheSharesSite) {
    ParseResult r = ParseWithMirrors("http://pan.example.com/s/1", "http://d.example.com/file", "http://cdn.example.net/file",
                                     "http://x.pan.example.com:8080/file");
    r.shareClass = AddressClass::kLoopback;  // nothing to resolve here
    // Without a credential header every mirror is kept, whatever its site.
    const MirrorVerdict plain = JudgeMirrors(r, {"Referer: http://pan.example.com/"});
    EXPECT_EQ(plain.keep, (std::array<bool, 3>{true, true, true}));
    EXPECT_TRUE(plain.refusals.empty());
    const MirrorVerdict cookie = JudgeMirrors(r, {"Referer: x", "cookie: BDUSS=1"});
    EXPECT_EQ(cookie.keep, (std::array<bool, 3>{true, false, true}));
    ASSERT_EQ(cookie.refusals.size(), 1u);
    EXPECT_EQ(cookie.refusals[0],
              "mirror http://cdn.example.net/file left out: the cookie header goes only to the share's site, example.com");
    // The keep mask filters the aria2 download's URIs in order, so the dropped mirror 2 leaves
    // address1 followed by address3.
    const auto download = MakeAria2Download(r, Aria2Choices{true, cookie.keep});
    ASSERT_TRUE(download);
    EXPECT_EQ(download->uris, (std::vector<std::string>{r.address1, r.address3}));
}

// The mirrors of a public share that lead into this machine are not handed
// over, nor is a mirror whose redirect leads there (aria2 would follow it).
TEST(MirrorRulesTest, MirrorsNoMorePrivateThanTheShare) {
    ParseResult r = ParseWithMirrors("http://203.0.113.10/s/1", "http://203.0.113.10/file", "http://203.0.113.11/hop",
                                     "http://10.1.2.3/end");
    const struct {
        std::optional<AddressClass> share;
        std::array<bool, 3> keep;
    } cases[] = {
        {AddressClass::kPublic, {false, false, false}},  // 3 is private; 2 redirects to it, 1 to 2
        {std::nullopt, {false, false, false}},
        {AddressClass::kPrivate, {true, true, true}},
        {AddressClass::kLoopback, {true, true, true}},
    };
    // An unknown share class is judged like a public one, dropping all three, while a private or
    // loopback share keeps them all.
    for (const auto& c : cases) {
        r.shareClass = c.share;
        EXPECT_EQ(JudgeMirrors(r, {}).keep, c.keep) << (c.share ? AddressClassName(*c.share) : "none");
    }
    r.shareClass = AddressClass::kPublic;
    r.address3 = "http://[::ffff:127.0.0.1]:6800/jsonrpc";
    const MirrorVerdict v = JudgeMirrors(r, {});
    // The refusals run from the private end of the chain back: mirror 3 first, then mirror 2 that
    // redirects to it, then mirror 1.
    ASSERT_EQ(v.refusals.size(), 3u);
    EXPECT_EQ(v.refusals[0], "mirror http://[::ffff:127.0.0.1]:6800/jsonrpc left out: its host [::ffff:127.0.0.1] is a "
                             "loopback address, and the share page is on a public one");
    EXPECT_EQ(v.refusals[1], "mirror http://203.0.113.11/hop left out: it redirects to "
                             "http://[::ffff:127.0.0.1]:6800/jsonrpc, which is left out");
    // With no mirror kept, the aria2 output is a single comment line naming the share.
    EXPECT_EQ(FormatAria2(r, {}, Aria2Choices{true, v.keep}), "# no mirror allowed: " + r.share + "\n");
}

}  // namespace
}  // namespace kestrane
