// SPDX-License-Identifier: Apache-2.0
#include "site/share_location.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrane {
namespace {

// Origin is the scheme, host and port. surl is the id after "/s/1" or the surl query value. The
// code is taken from pwd only when it is four letters or digits, so "abc" and "ab%312" give none.
TEST(ShareLocationTest, OriginIdAndCodeOfAnAddress) {
    const struct {
        std::string address;
        bool located;
        std::string origin, surl, code;
    } cases[] = {
        {"https://pan.baidu.com/s/1AbC-x_yZ?pwd=ab12", true, "https://pan.baidu.com", "AbC-x_yZ", "ab12"},
        {"https://pan.baidu.com/s/1AbC-x_yZ", true, "https://pan.baidu.com", "AbC-x_yZ", ""},
        {"http://127.0.0.1:8080/s/1x?a=1&pwd=Z9z9", true, "http://127.0.0.1:8080", "x", "Z9z9"},
        {"https://pan.baidu.com/share/init?surl=AbC", true, "https://pan.baidu.com", "AbC", ""},
        {"https://pan.baidu.com/s/1AbC?pwd=abc", true, "https://pan.baidu.com", "AbC", ""},
        {"https://pan.baidu.com/s/1AbC?pwd=ab%312", true, "https://pan.baidu.com", "AbC", ""},
        {"https://pan.baidu.com/s/1A%2Fb", true, "https://pan.baidu.com", "", ""},
        {"https://pan.baidu.com/s/2AbC", true, "https://pan.baidu.com", "", ""},
        {"https://pan.baidu.com/share/init?surl=A%26b", true, "https://pan.baidu.com", "", ""},
        {"ftp://pan.baidu.com/s/1AbC", false, "", "", ""},
        {"pan.baidu.com/s/1AbC", false, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // An address still locates, with an empty surl, when the id holds a percent escape or the
        // path lacks the leading "1". Addresses without an http or https scheme are not located at
        // all.
        const auto share = LocateShare(c.address);
        ASSERT_EQ(share.has_value(), c.located);
        if (!share) continue;
        EXPECT_EQ(share->origin, c.origin);
        EXPECT_EQ(share->surl, c.surl);
        EXPECT_EQ(share->code, c.code);
    }
}

// The code-entry check needs the path /share/init exactly. The sign-in check accepts a passport
// host in any letter case, a /passport/ path on any host, or a /login path; an empty address is
// neither.
TEST(ShareLocationTest, TheSitesOwnPages) {
    EXPECT_TRUE(IsCodeEntryAddress("https://pan.baidu.com/share/init?surl=AbC"));
    EXPECT_FALSE(IsCodeEntryAddress("https://pan.baidu.com/share/initial"));
    EXPECT_FALSE(IsCodeEntryAddress("https://pan.baidu.com/s/1share/init"));
    EXPECT_TRUE(IsSignInAddress("https://passport.baidu.com/v2/?login&u=x"));
    EXPECT_TRUE(IsSignInAddress("https://PASSPORT.baidu.com/"));
    EXPECT_TRUE(IsSignInAddress("http://127.0.0.1:9/passport/login?tpl=netdisk"));
    EXPECT_TRUE(IsSignInAddress("https://pan.baidu.com/login"));
    EXPECT_FALSE(IsSignInAddress("https://pan.baidu.com/s/1AbC"));
    EXPECT_FALSE(IsSignInAddress(""));
}

// Exactly four ASCII letters or digits are accepted. Three or five characters, a dash, a space and
// non-ASCII characters are all rejected.
TEST(ShareLocationTest, AnExtractionCodeIsFourLettersOrDigits) {
    for (const char* code : {"ab12", "ABCD", "0000"}) EXPECT_TRUE(IsExtractionCode(code)) << code;
    for (const char* code : {"", "abc", "abcde", "ab-1", "ab 1", "码码"}) EXPECT_FALSE(IsExtractionCode(code)) << code;
}

}  // namespace
}  // namespace kestrane
