// SPDX-License-Identifier: Apache-2.0
#include "net/site_names.h"

#include <gtest/gtest.h>

namespace kestrane {
namespace {

// Two hosts are one site when they share the label just before their longest public suffix. Letter
// case and a trailing dot do not matter, IP addresses must match whole, and an empty host is no
// site, not even its own.
TEST(SiteNamesTest, SitesFollowThePublicSuffixList) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"pan.example.com", "d.example.com", true},    {"PAN.Example.COM.", "pan.example.com", true},
        {"a.bbc.co.uk", "b.bbc.co.uk", true},          {"bbc.co.uk", "other.co.uk", false},
        {"alice.github.io", "bob.github.io", false},   {"d.pcs.baidu.com", "pan.baidu.com", true},
        {"pan.baidu.com", "x.baidupcs.com", false},    {"127.0.0.1", "127.0.0.1", true},
        {"127.0.0.1", "127.0.0.2", false},             {"10.0.0.1", "0.1", false},
        {"[::1]", "::1", true},                        {"[::1]", "[0:0::1]", true},
        {"localhost", "localhost", true},              {"localhost", "a.localhost", false},
        {"example.com", "example.com.evil.net", false}, {"", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(SameSite(c.a, c.b), c.same) << c.a << " / " << c.b;
    // The part one label past the suffix is kept; an address comes back whole.
    EXPECT_EQ(SiteOf("www.bbc.co.uk"), "bbc.co.uk");
    EXPECT_EQ(SiteOf("127.0.0.1"), "127.0.0.1");
    // A public suffix with nothing before it is its own site.
    EXPECT_EQ(SiteOf("github.io"), "github.io");
}

// A host's one spelling is lower case, with no trailing dot and no brackets, and IPv6 takes its
// shortest form with a mapped IPv4 tail kept dotted.
TEST(SiteNamesTest, OneSpellingOfAHost) {
    const struct {
        const char* host;
        const char* canonical;
    } cases[] = {
        {"PAN.Baidu.COM.", "pan.baidu.com"}, {"[0:0::1]", "::1"}, {"127.0.0.1", "127.0.0.1"},
        {"[::FFFF:127.0.0.1]", "::ffff:127.0.0.1"}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CanonicalHost(c.host), c.canonical) << c.host;
}

TEST(SiteNamesTest, PublicSuffixes) {
    // Matching ignores case and a trailing dot; addresses and the empty host are never suffixes.
    for (const char* host : {"com", "CO.UK", "github.io", "com."}) EXPECT_TRUE(IsPublicSuffix(host)) << host;
    for (const char* host : {"baidu.com", "pan.baidu.com", "bbc.co.uk", "127.0.0.1", "::1", ""}) {
        EXPECT_FALSE(IsPublicSuffix(host)) << host;
    }
}

}  // namespace
}  // namespace kestrane
