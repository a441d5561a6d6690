// SPDX-License-Identifier: Apache-2.0
#include "site/code_check.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrane {
namespace {

// The test pins each part of the built request. The time point becomes a millisecond count in the
// t parameter. The code goes into pwd with empty vcode fields. The referer and user agent pass
// through as given, and redirects are not followed.
TEST(CodeCheckTest, TheRequestIsTheSitesOwnForm) {
    const ShareLocation share{.origin = "https://pan.example", .surl = "AbC-x_yZ", .code = ""};
    // The time point is 1700000000123 ms after the epoch, and the URL shows that count as it
    // stands: t=1700000000123.
    const PageRequest r = MakeCodeCheckRequest(share, "ab12", "https://pan.example/s/1AbC-x_yZ", "netdisk;x",
                                               std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000123)));
    EXPECT_EQ(r.url.Str(),
              "https://pan.example/share/verify?surl=AbC-x_yZ&t=1700000000123&channel=chunlei&web=1&app_id=250528&clienttype=0");
    EXPECT_EQ(r.formBody, "pwd=ab12&vcode=&vcode_str=");
    EXPECT_EQ(r.referer, "https://pan.example/s/1AbC-x_yZ");
    EXPECT_EQ(r.userAgent, "netdisk;x");
    EXPECT_FALSE(r.followRedirects);
}

// The key goes back as a cookie: anything that could add a header or a
// second cookie is no key.
TEST(CodeCheckTest, ReadsTheAnswerAndKeepsOnlyASafeKey) {
    // A randsk comes back only when errno is the integer 0 and the key is a non-empty string with
    // no line break, semicolon or space, shorter than 2000 bytes. When errno is not a number, or
    // the body is not JSON, errorNumber is nullopt.
    const struct {
        std::string body;
        std::optional<std::int64_t> errorNumber;
        std::string randsk;
    } cases[] = {
        {R"({"errno":0,"err_msg":"","randsk":"k%2Bey%2F0"})", 0, "k%2Bey%2F0"},
        {R"({"errno":-9,"err_msg":""})", -9, ""},
        {R"({"errno":-62})", -62, ""},
        {R"({"errno":-9,"randsk":"k"})", -9, ""},
        {R"({"errno":0,"randsk":"a\r\nSet-Cookie: x=1"})", 0, ""},
        {R"({"errno":0,"randsk":"a; BDUSS=stolen"})", 0, ""},
        {R"({"errno":0,"randsk":"a b"})", 0, ""},
        {R"({"errno":0,"randsk":""})", 0, ""},
        {R"({"errno":0,"randsk":7})", 0, ""},
        {R"({"errno":"0","randsk":"k"})", std::nullopt, ""},
        {"{\"errno\":0,\"randsk\":\"" + std::string(2000, 'k') + "\"}", 0, ""},
        {"<html>not json</html>", std::nullopt, ""},
        {"", std::nullopt, ""},
        {std::string(100000, '['), std::nullopt, ""},
    };
    for (const auto& c : cases) {
        // Only the first 60 bytes go into the trace, so the 100000-byte case does not flood the
        // failure output.
        SCOPED_TRACE(c.body.substr(0, 60));
        const CodeCheckAnswer answer = ReadCodeCheckAnswer(c.body);
        EXPECT_EQ(answer.errorNumber, c.errorNumber);
        EXPECT_EQ(answer.randsk, c.randsk);
    }
}

}  // namespace
}  // namespace kestrane
