// SPDX-License-Identifier: Apache-2.0
#include "resolve/no_link_reason.h"

#include "text/ascii.h"
#include "net/network_limits.h"

namespace kestrane {

namespace {

// libcurl's words follow a colon only when there are any: empty words leave "timed out" as it
// stands.
std::string WithCurlWords(const std::string& what, const NoLinkReason& r) {
    return r.curlWords.empty() ? what : what + ": " + r.curlWords;
}

}  // namespace

NoLinkReason ExplainNoLink(const PageFetchRecorder& recorder) {
    NoLinkReason r;
    // With nothing fetched, the reason stays as it was default-constructed, with no curl words and
    // no byte count.
    if (!recorder.HasFetched()) return r;
    const PageFetchOutcome& o = recorder.Last();
    // The curl message and byte count are copied for every outcome, though only some descriptions
    // show them.
    r.curlWords = o.curlMessage;
    r.bytes = o.bytes;
    switch (o.failure) {
        // A fetch that succeeded keeps the default cause: the page came, but no link was found on
        // it.
        case PageFetchFailure::kNone: break;
        case PageFetchFailure::kNotHttpUrl: r.cause = NoLinkCause::kNotFetchable; break;
        case PageFetchFailure::kCouldNotConnect: r.cause = NoLinkCause::kCouldNotConnect; break;
        case PageFetchFailure::kTimedOut: r.cause = NoLinkCause::kTimedOut; break;
        case PageFetchFailure::kTransferFailed:
            // A failed transfer is split by what arrived: 5000 bytes received gives kBrokeOff,
            // "the page broke off after 5000 bytes"; none gives kNoPageArrived.
            r.cause = o.bytes > 0 ? NoLinkCause::kBrokeOff : NoLinkCause::kNoPageArrived;
            break;
        case PageFetchFailure::kHttpStatus:
            r.cause = NoLinkCause::kHttpStatus;
            // The status and its reason phrase are copied only for this cause; for any other they
            // keep their defaults.
            r.httpStatus = o.httpStatus;
            r.httpReason = o.httpReason;
            break;
        case PageFetchFailure::kEmpty: r.cause = NoLinkCause::kEmptyPage; break;
        case PageFetchFailure::kCutAtSizeCap: r.cause = NoLinkCause::kCutAtSizeCap; break;
        case PageFetchFailure::kRefused: r.cause = NoLinkCause::kRefused; break;
    }
    return r;
}

std::string DescribeInEnglish(const NoLinkReason& r) {
    switch (r.cause) {
        // kNoLinkOnPage leaves the switch for the final return, which also answers any value
        // outside the listed enumerators.
        case NoLinkCause::kNoLinkOnPage: break;
        case NoLinkCause::kNotFetchable: return "not an address that can be fetched";
        case NoLinkCause::kCouldNotConnect: return WithCurlWords("could not connect", r);
        case NoLinkCause::kTimedOut: return WithCurlWords("timed out", r);
        case NoLinkCause::kBrokeOff:
            return WithCurlWords("the page broke off after " + std::to_string(r.bytes) + " bytes", r);
        case NoLinkCause::kNoPageArrived: return WithCurlWords("no page arrived", r);
        case NoLinkCause::kHttpStatus: {
            std::string status = "the page answered HTTP " + std::to_string(r.httpStatus);
            // The server's phrase follows after a space when it sent one: 404 with "Not Found"
            // gives "the page answered HTTP 404 Not Found". No curl words are added here.
            if (!r.httpReason.empty()) status += " " + r.httpReason;
            return status;
        }
        case NoLinkCause::kEmptyPage: return "the page is empty";
        case NoLinkCause::kCutAtSizeCap:
            // The cap is read when the text is built, from the limits in force then, not stored
            // with the fetch outcome.
            return "the page was cut at the size cap of " + std::to_string(CurrentNetworkLimits().pageMaxBytes) +
                   " bytes, with no link before it";
        case NoLinkCause::kRefused: return "no page: its redirect was refused";
    }
    return "no link on the page";
}

Text DescribeInChinese(const NoLinkReason& r) {
    // The server's reason phrase and libcurl's words stay out: they are
    // English, and the phrase is whatever the server chose to send.
    switch (r.cause) {
        // As in the English text, this cause falls through to the final return, which also covers
        // any value outside the listed enumerators.
        case NoLinkCause::kNoLinkOnPage: break;
        case NoLinkCause::kNotFetchable: return Text::FromUtf8("不是 http 或 https 地址");
        case NoLinkCause::kCouldNotConnect: return Text::FromUtf8("无法连接服务器");
        case NoLinkCause::kTimedOut: return Text::FromUtf8("连接超时");
        case NoLinkCause::kBrokeOff:
            // The byte count is the one detail the Chinese text shares with the English.
            return Text::FromUtf8("页面传输中断（收到 " + std::to_string(r.bytes) + " 字节）");
        case NoLinkCause::kNoPageArrived: return Text::FromUtf8("没有收到页面");
        // Only the number is shown: 404 gives "服务器返回 HTTP 404".
        case NoLinkCause::kHttpStatus: return Text::FromUtf8("服务器返回 HTTP " + std::to_string(r.httpStatus));
        case NoLinkCause::kEmptyPage: return Text::FromUtf8("页面为空");
        case NoLinkCause::kCutAtSizeCap: return Text::FromUtf8("页面超过大小上限，之前没有下载链接");
        case NoLinkCause::kRefused: return Text::FromUtf8("页面跳转到了不允许访问的地址");
    }
    return Text::FromUtf8("页面中没有下载链接");
}

}  // namespace kestrane
