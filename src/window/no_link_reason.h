// SPDX-License-Identifier: Apache-2.0
#pragma once

// Why a parse gave no download link, found once and told three ways: a
// stable code for programs (kestrane-cli --json), English words for
// kestrane-cli's standard error, Chinese words for the window.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/page_fetch.h"
#include "site/todays_share.h"
#include "text/text.h"

namespace kestrane {

enum class NoLinkCause {
    // The share page's fetch.
    kNoLinkOnPage,     // a page of the old kind arrived, or nothing was fetched, and no link was found
    kNotFetchable,     // not an http or https address
    kCouldNotConnect,  // name lookup, connection or TLS set-up failed
    kTimedOut,         // a time limit struck
    kBrokeOff,         // the page broke off after some bytes
    kNoPageArrived,    // the exchange failed before any byte of the page
    kHttpStatus,       // the page answered with a status of 400 or more
    kEmptyPage,        // the page had no body
    kCutAtSizeCap,     // the page reached the size cap with no link before it
    kRefused,          // the page's redirect led to an address the share may not reach
    // What today's site says (SiteVerdict).
    kLoginRequired,
    kFolderShare,
    kShareGone,
    kShareBlocked,
    kCodeRequired,
    kCodeWrong,
    kCaptcha,
    kRateLimited,
    kSignInPage,
    kUnknownPage,
    // What the signed-in calls and the file servers answer.
    kCookiesStale,
    kCookiesIncomplete,
    kIpBanned,
    kAccountRestricted,
    kNoPermission,
    kSiteError,
    kLinkRefused,
    kLinkExpired,
};

struct NoLinkReason {
    NoLinkCause cause = NoLinkCause::kNoLinkOnPage;
    long httpStatus = 0;       // for kHttpStatus
    std::string httpReason;    // its reason phrase, as the server sent it
    std::string curlWords;     // libcurl's words for a failed exchange, may be empty
    std::size_t bytes = 0;     // for kBrokeOff: the bytes that arrived
    std::string title;         // for kUnknownPage: the page's title (UTF-8, unescaped), may be empty
    // The site's errno, or a file server's error_code, behind a signed-in
    // call's failure; nothing when none came.
    std::optional<std::int64_t> errorNumber;
};

// The reason a fetch gave no page, or kNoLinkOnPage when it gave one.
NoLinkReason ExplainNoLink(const PageFetchOutcome& fetch);
// The same for the last page fetch `recorder` saw; kNoLinkOnPage before any.
NoLinkReason ExplainNoLink(const PageFetchRecorder& recorder);
// The reason today's site gives; kNoAnswer is told by the fetch it holds.
NoLinkReason ExplainNoLink(const TodaysShare& share);
// The same for a verdict of the signed-in calls, with the errno behind it.
NoLinkReason ExplainNoLink(SiteVerdict verdict, std::optional<std::int64_t> errorNumber, const PageFetchOutcome& fetch);


// "no-link", "could-not-connect", "login-required", ...: the same word for
// the same cause in every version, for scripts to test.
std::string_view ReasonCode(const NoLinkReason& reason);

// "could not connect: <libcurl's words>", "the page answered HTTP 404 Not Found", ...
std::string DescribeInEnglish(const NoLinkReason& reason);

// The same reason in Chinese, as GBK text for the window ("无法连接服务器", "页面中没有下载链接", ...).
// Nothing that came from the server or libcurl appears in it but the status
// code and a page's title, with its control characters escaped.
Text DescribeInChinese(const NoLinkReason& reason);

}  // namespace kestrane
