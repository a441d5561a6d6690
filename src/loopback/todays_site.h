// SPDX-License-Identifier: Apache-2.0
#pragma once

// A stand-in for today's share site on loopback, built from what is publicly
// known of it: a browser is sent to sign in, the site's own client gets the
// share page with its data in a script; a share with an extraction code sends
// a visitor without its key to the code page, and the code is checked by a
// form POST whose answer carries the key. Each share id is one kind of page.

#include <cstdint>
#include <string>

#include "loopback/loopback_server.h"

namespace kestrane::loopback {

// The shares it serves, by id (the address is Url("/s/1" + id)):
//   mset, yundata, localsdata, bare  one file in each wrapper of the data
//   decoy      a single-quoted object first, then the data
//   obfuscated the file's MD5 as the site obfuscates it
//   folder     a folder and two files
//   expired    data with errno 117;  gone, blocked, busy: the site's pages in words
//   limited    HTTP 429;  signin: a sign-in page for every agent
//   code       needs the code kTodaysSiteCode;  captcha: the check wants a captcha
//   tired      the check says too many tries;  unknown: a page with a hostile title
// Anything else under /s/ is 404.
class TodaysSite {
public:
    explicit TodaysSite(std::string address = "127.0.0.1", std::uint16_t port = 0);

    std::string ShareUrl(const std::string& id) const { return m_server.Url("/s/1" + id); }
    std::uint16_t Port() const { return m_server.Port(); }
    LoopbackServer& Server() { return m_server; }

    // The file every one-file share holds.
    static constexpr const char* kFileName = "演示文件.txt";
    static constexpr std::uint64_t kFileSize = 1310720;
    static constexpr const char* kFileMd5 = "767dbc044c255a5f0ffb61acac8c6c59";
    static constexpr const char* kFsId = "1099511627776123";  // past 2^53
    static constexpr const char* kCode = "ab12";
    static constexpr const char* kRandsk = "k%2Bey%2F0";

private:
    Reply Answer(const ServedRequest& request);
    LoopbackServer m_server;
};

// `md5` (32 lower-case hex digits) obfuscated as the site does it: quarters
// put in the order 2, 1, 4, 3, each digit XORed with its index mod 16, and
// the 10th digit written as the letter 'g' + its value.
std::string ObfuscateMd5(const std::string& md5);

}  // namespace kestrane::loopback
