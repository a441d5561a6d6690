// SPDX-License-Identifier: Apache-2.0
// The signed-in calls' requests as the site expects them, and their answers
// read with suspicion: a sign or a link that could break an address or a
// header is no sign or link.

#include <gtest/gtest.h>

#include <string>

#include "site/signed_link.h"

namespace kestrane {
namespace {

// Builds the request every case starts from; the two file ids go in as decimal strings and come
// out in fid_list in this order.
SignedLinkRequest Request() {
    SignedLinkRequest r;
    r.share = {.origin = "https://pan.example", .host = "pan.example", .surl = "AbC-9"};
    r.shareId = "29384756";
    r.uk = "1100000000001";
    r.fsIds = {"1099511627776123", "42"};
    r.cookiesFor = [](std::string_view url) { return "BDUSS=x; for=" + std::string(url.substr(0, 19)); };
    return r;
}

TEST(SignedLinkTest, TheRequestsAreTheSitesOwnShape) {
    SignedLinkRequest request = Request();
    const PageRequest sign = MakeSignRequest(request);
    EXPECT_EQ(sign.url.Str(),
              "https://pan.example/share/tplconfig?surl=AbC-9&fields=sign,timestamp&channel=chunlei&web=1&app_id=250528&clienttype=0");
    EXPECT_EQ(sign.userAgent, kSignAgent);
    EXPECT_EQ(sign.cookie, "BDUSS=x; for=https://pan.example");
    // The sign request is a GET: it has no form body, and redirects are left to the caller, as
    // they are for the link request below.
    EXPECT_FALSE(sign.formBody);
    EXPECT_FALSE(sign.followRedirects);

    // The key is stored percent-encoded. One decode gives k+ey/0 and a quote; JSON escapes the
    // quote with a backslash; form encoding then turns the backslash into %5C, the quote into %22,
    // and + and / into %2B and %2F.
    request.shareKey = "k%2Bey%2F0%22";
    // The sign holds +, / and =, and each must be percent-encoded in the query (a%2Bb%2Fc%3D); the
    // expected query keys are in alphabetical order.
    const PageRequest link = MakeLinkRequest(request, {.errorNumber = 0, .sign = "a+b/c=", .timestamp = "1700000000"});
    EXPECT_EQ(link.url.Str(), "https://pan.example/api/sharedownload?app_id=250528&channel=chunlei&clienttype=12"
                              "&sign=a%2Bb%2Fc%3D&timestamp=1700000000&web=1");
    EXPECT_EQ(link.referer, "https://pan.example/disk/home");
    EXPECT_EQ(link.userAgent, kLinkBrowserAgent);
    // The key decoded once, and its quote escaped in the JSON.
    EXPECT_EQ(link.formBody, "encrypt=0&extra=%7B%22sekey%22%3A%22k%2Bey%2F0%5C%22%22%7D"
                             "&fid_list=%5B1099511627776123%2C42%5D&primaryid=29384756&uk=1100000000001&product=share&type=nolimit");
    EXPECT_FALSE(link.followRedirects);
}

// errno must be an integer that fits std::int64_t, given either as a number or as a numeric
// string. The sign and timestamp are kept only when both are usable, and a rejected sign still
// leaves errno 0.
TEST(SignedLinkTest, SignAnswersAreReadWithSuspicion) {
    const struct {
        std::string body;
        std::optional<std::int64_t> errorNumber;
        std::string sign, timestamp;
    } cases[] = {
        {R"({"errno":0,"data":{"sign":"s1gn","timestamp":1700000000}})", 0, "s1gn", "1700000000"},
        {R"({"errno":0,"data":{"sign":"s1gn","timestamp":"1700000000"}})", 0, "s1gn", "1700000000"},
        {R"({"errno":-6})", -6, "", ""},
        {R"({"errno":0,"data":{"sign":"a b","timestamp":1}})", 0, "", ""},
        {R"({"errno":0,"data":{"sign":"a\r\nX: y","timestamp":1}})", 0, "", ""},
        {R"({"errno":0,"data":{"sign":"s","timestamp":-1}})", 0, "", ""},
        {R"({"errno":0,"data":{"sign":"s","timestamp":"1&x=2"}})", 0, "", ""},
        {R"({"errno":0,"data":{"sign":")" + std::string(2000, 'a') + R"(","timestamp":1}})", 0, "", ""},
        {"not json", std::nullopt, "", ""},
        {R"({"errno":"-6"})", -6, "", ""},
        {R"({"errno":18446744073709551610})", std::nullopt, "", ""},
        {R"({"errno":"6x"})", std::nullopt, "", ""},
        {std::string(100000, '['), std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        // Only the first 80 characters label a failing case, so the 100000-byte nesting body does
        // not flood the output.
        SCOPED_TRACE(c.body.substr(0, 80));
        const SignAnswer a = ReadSignAnswer(c.body);
        EXPECT_EQ(a.errorNumber, c.errorNumber);
        EXPECT_EQ(a.sign, c.sign);
        EXPECT_EQ(a.timestamp, c.timestamp);
    }
}

// A link is kept only when its entry is a JSON object with an integer fs_id and is not a
// directory. Its dlink must also be http or https in any letter case, with a host and no space or
// line break.
TEST(SignedLinkTest, LinkAnswersKeepOnlyUsableLinks) {
    const std::string body = R"({"errno":0,"list":[)"
                             R"({"fs_id":1099511627776123,"dlink":"https:\/\/d.pcs.example\/file\/1?fid=1&expires=8h","server_filename":"a.txt","size":5,"md5":"0123456789abcdef0123456789abcdef"},)"
                             R"x({"fs_id":2,"dlink":"javascript:alert(1)","server_filename":"b"},)x"
                             R"({"fs_id":3,"dlink":"http://d.example/a b"},)"
                             R"({"fs_id":4,"dlink":"http://d.example/\r\nx"},)"
                             R"({"fs_id":"5x","dlink":"http://d.example/5"},)"
                             R"({"fs_id":6,"dlink":"http://d.example/6","isdir":1},)"
                             R"("not an object",)"
                             R"({"fs_id":8,"dlink":"http://"},)"
                             R"({"fs_id":7,"dlink":"HTTP://d.example/7"}]})";
    const LinkAnswer a = ReadLinkAnswer(body);
    EXPECT_EQ(a.errorNumber, 0);
    ASSERT_EQ(a.links.size(), 2u);
    EXPECT_EQ(a.links[0].fsId, "1099511627776123");
    // The escaped slashes of the JSON string come out as plain slashes, and the query is left
    // untouched.
    EXPECT_EQ(a.links[0].dlink, "https://d.pcs.example/file/1?fid=1&expires=8h");
    EXPECT_EQ(a.links[0].name, "a.txt");
    EXPECT_EQ(a.links[0].size, 5u);
    // fs_id 7 comes after the rejected fs_id 8 in the body, so survivors keep the order of the
    // list.
    EXPECT_EQ(a.links[1].fsId, "7");

    // A nonzero errno discards any list that came with it.
    EXPECT_EQ(ReadLinkAnswer(R"({"errno":9019,"list":[{"fs_id":1,"dlink":"http://x/"}]})").links.size(), 0u);
    EXPECT_EQ(ReadLinkAnswer(R"({"errno":9019})").errorNumber, 9019);
    // A top-level array is no answer, so errno stays empty.
    EXPECT_EQ(ReadLinkAnswer("[]").errorNumber, std::nullopt);
}

TEST(SignedLinkTest, EachErrnoHasItsVerdict) {
    const struct {
        std::int64_t errorNumber;
        SiteVerdict verdict;
    } cases[] = {
        {-6, SiteVerdict::kCookiesStale},    {9019, SiteVerdict::kCookiesIncomplete}, {-9, SiteVerdict::kShareGone},
        {116, SiteVerdict::kShareGone},      {-20, SiteVerdict::kCaptcha},            {110, SiteVerdict::kIpBanned},
        {8001, SiteVerdict::kAccountRestricted}, {9013, SiteVerdict::kAccountRestricted}, {118, SiteVerdict::kNoPermission},
        {2, SiteVerdict::kSiteError},        {112, SiteVerdict::kSiteError},          {121, SiteVerdict::kSiteError},
    };
    for (const auto& c : cases) EXPECT_EQ(VerdictOfLinkError(c.errorNumber), c.verdict) << c.errorNumber;
}

}  // namespace
}  // namespace kestrane
