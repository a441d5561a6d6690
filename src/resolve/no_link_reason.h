// SPDX-License-Identifier: Apache-2.0
#pragma once

// Why a parse gave no download link, found once and told in two languages:
// kestrane-cli prints the English words, the window shows the Chinese ones.

#include <cstddef>
#include <string>
#include <string_view>

#include "net/page_fetch.h"
#include "text/text.h"

namespace kestrane {

enum class NoLinkCause {
    kNoLinkOnPage,     // a page arrived, or nothing was fetched, and no link was found
    kNotFetchable,     // not an http or https address
    kCouldNotConnect,  // name lookup, connection or TLS set-up failed
    kTimedOut,         // a time limit struck
    kBrokeOff,         // the page broke off after some bytes
    kNoPageArrived,    // the exchange failed before any byte of the page
    kHttpStatus,       // the page answered with a status of 400 or more
    kEmptyPage,        // the page had no body
    kCutAtSizeCap,     // the page reached the size cap with no link before it
    kRefused,          // the page's redirect led to an address the share may not reach
};

struct NoLinkReason {
    NoLinkCause cause = NoLinkCause::kNoLinkOnPage;
    long httpStatus = 0;       // for kHttpStatus
    std::string httpReason;    // its reason phrase, as the server sent it
    std::string curlWords;     // libcurl's words for a failed exchange, may be empty
    std::size_t bytes = 0;     // for kBrokeOff: the bytes that arrived
};

// The reason, from the outcome of the last page fetch `recorder` saw.
NoLinkReason ExplainNoLink(const PageFetchRecorder& recorder);

// "could not connect: <libcurl's words>", "the page answered HTTP 404 Not Found", ...
std::string DescribeInEnglish(const NoLinkReason& reason);

// The same reason in Chinese, as GBK text for the window ("无法连接服务器", "页面中没有下载链接", ...).
// Nothing that came from the server or libcurl appears in it but the status code.
Text DescribeInChinese(const NoLinkReason& reason);

}  // namespace kestrane
