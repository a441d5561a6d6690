// SPDX-License-Identifier: Apache-2.0
#pragma once

// A stand-in for today's share site on loopback, built from what is publicly
// known of it: a browser is sent to sign in, the site's own client gets the
// share page with its data in a script; a share with an extraction code sends
// a visitor without its key to the code page, and the code is checked by a
// form POST whose answer carries the key. Each share id is one kind of page.
//
// A signed-in user (the cookies kBduss, kStoken, kBaiduid) gets further: a
// sign for a share (/share/tplconfig), the direct links of its files for that
// sign (/api/sharedownload), and behind each link two redirect hops to a file
// server of its own on a second address (/file/… here, then /pcs/… and
// /node/… there), which serves the file.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "loopback/loopback_server.h"

namespace kestrane::loopback {

// The shares it serves, by id (the address is Url("/s/1" + id)):
//   mset, yundata, localsdata, bare  one file in each wrapper of the data
//   decoy      a single-quoted object first, then the data
//   obfuscated the file's MD5 as the site obfuscates it
//   folder     a folder and two files, each with an fs_id of its own
//   many       a folder "dir", then 200 files f000.bin … f199.bin
//   expired    data with errno 117;  gone, blocked, busy: the site's pages in words
//   limited    HTTP 429;  signin: a sign-in page for every agent
//   code       needs the code kCode;  captcha: the check wants a captcha
//   tired      the check says too many tries;  unknown: a page with a hostile title
// and, each a one-file page like mset, shares whose signed-in calls go wrong:
//   errno<N>       the link call answers errno N (N may be negative)
//   tplerrno<N>    the sign call answers errno N
//   signexpired    the first sign issued for it has expired (errno 112), later ones work
//   signexpired2   every sign issued for it has expired
//   expiredlink    its direct link answers 403, error 31360 (an fs_id of its own)
//   signerror      its direct link answers 403, error 31362 (an fs_id of its own)
// Anything else under /s/ is 404.
class TodaysSite {
public:
    // The site listens on `address`:`port` (0: any free port), its file server
    // on `fileAddress`, any free port.
    explicit TodaysSite(std::string address = "127.0.0.1", std::uint16_t port = 0, std::string fileAddress = "127.0.0.2");

    std::string ShareUrl(const std::string& id) const { return m_server.Url("/s/1" + id); }
    std::uint16_t Port() const { return m_server.Port(); }
    LoopbackServer& Server() { return m_server; }
    LoopbackServer& FileServer() { return m_fileServer; }
    // "http://fileAddress:port" followed by `path`.
    std::string FileUrl(const std::string& path) const { return m_fileServer.Url(path); }

    // The User-Agent the direct link and the file server accept from now on
    // (kDownloadAgent until changed). Safe to call while requests are served.
    void SetDownloadAgent(std::string agent);
    // Where the direct links point from now on ("http://host:port"); empty:
    // the site itself, which answers them. Safe to call while requests are served.
    void SetDirectLinkOrigin(std::string origin);
    // Every Cookie header value the file server has received, in order of
    // arrival. A client that keeps the site's cookies to the site leaves it empty.
    std::vector<std::string> CookiesAtFileServer() const;

    // A signed-in user's cookies for the site's host (kBduss, kStoken,
    // kBaiduid), as a Netscape cookie file holds them.
    std::string SignedInCookieFile() const;

    // The fs_ids of the entries of share `id`, in the order of its page; empty
    // for a share that lists no files.
    static std::vector<std::string> FsIds(const std::string& id);

    // The file every one-file share holds. The file server serves kFileSize
    // bytes whose MD5 is kFileMd5 for every fs_id.
    static constexpr const char* kFileName = "演示文件.txt";
    static constexpr std::uint64_t kFileSize = 1310720;
    static constexpr const char* kFileMd5 = "88a3afcb88285f69f062e797dd317c8f";
    static constexpr const char* kFsId = "1099511627776123";  // past 2^53
    static constexpr const char* kCode = "ab12";
    static constexpr const char* kRandsk = "k%2Bey%2F0";

    // What every share's data names it by.
    static constexpr const char* kShareId = "29384756";
    static constexpr const char* kShareUk = "1100000000001";
    // The three cookies of a signed-in user (values of BDUSS, STOKEN, BAIDUID).
    static constexpr const char* kBduss = "bduss-0123";
    static constexpr const char* kStoken = "stoken-4567";
    static constexpr const char* kBaiduid = "baiduid-89AB:FG=1";
    // The agent the sign call wants, and the one the direct link and the file
    // server want by default.
    static constexpr const char* kClientSignAgent = "netdisk;pan.baidu.com";
    static constexpr const char* kDownloadAgent = "LogStatistic";

private:
    Reply Answer(const ServedRequest& request);
    Reply AnswerSign(const ServedRequest& request);
    Reply AnswerLink(const ServedRequest& request);
    Reply AnswerDirectLink(const ServedRequest& request);
    Reply AnswerFileServer(const ServedRequest& request);
    bool IsDownloadAgent(const ServedRequest& request) const;
    std::string DirectLinkOrigin() const;

    mutable std::mutex m_mutex;
    std::map<std::string, unsigned> m_signsIssued;  // by share id: how many signs were issued for it
    std::string m_downloadAgent = kDownloadAgent;
    std::string m_directLinkOrigin;
    std::vector<std::string> m_cookiesAtFileServer;
    // Last, so that the state above is there before the first request and
    // outlives the last; the file server first, as the site's answers name it.
    LoopbackServer m_fileServer;
    LoopbackServer m_server;
};

// `md5` (32 lower-case hex digits) obfuscated as the site does it: quarters
// put in the order 2, 1, 4, 3, each digit XORed with its index mod 16, and
// the 10th digit written as the letter 'g' + its value.
std::string ObfuscateMd5(const std::string& md5);

}  // namespace kestrane::loopback
