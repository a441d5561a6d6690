// SPDX-License-Identifier: Apache-2.0
#include "window/no_link_reason.h"

#include <array>

#include "net/network_limits.h"
#include "text/code_page.h"
#include "text/terminal_text.h"

namespace kestrane {

namespace {

struct CauseWords {
    NoLinkCause cause;
    std::string_view code;
    std::string_view english;  // empty where the words are made from the reason's details
    std::string_view chinese;  // UTF-8; likewise
};

// One row a cause: its code, and its words where they are fixed.
constexpr std::array kCauses{
    CauseWords{NoLinkCause::kNoLinkOnPage, "no-link", "no link on the page", "页面中没有下载链接"},
    CauseWords{NoLinkCause::kNotFetchable, "not-fetchable", "not an address that can be fetched", "不是 http 或 https 地址"},
    CauseWords{NoLinkCause::kCouldNotConnect, "could-not-connect", "", "无法连接服务器"},
    CauseWords{NoLinkCause::kTimedOut, "timed-out", "", "连接超时"},
    CauseWords{NoLinkCause::kBrokeOff, "broke-off", "", ""},
    CauseWords{NoLinkCause::kNoPageArrived, "no-page", "", "没有收到页面"},
    CauseWords{NoLinkCause::kHttpStatus, "http-status", "", ""},
    CauseWords{NoLinkCause::kEmptyPage, "empty-page", "the page is empty", "页面为空"},
    CauseWords{NoLinkCause::kCutAtSizeCap, "cut-at-size-cap", "", "页面超过大小上限，之前没有下载链接"},
    CauseWords{NoLinkCause::kRefused, "refused", "no page: its redirect was refused", "页面跳转到了不允许访问的地址"},
    CauseWords{NoLinkCause::kLoginRequired, "login-required",
               "the share's details were read, but today's site gives a direct link only to a signed-in user; "
               "Kestrane cannot sign in yet (a later version takes your sign-in cookies with --cookies)",
               "已读取文件信息，但如今的网盘只向已登录的用户提供下载链接"},
    CauseWords{NoLinkCause::kFolderShare, "folder-share",
               "the share holds a folder or several files; Kestrane reads the links of single files",
               "分享中有文件夹或多个文件，只显示第一个文件的信息"},
    CauseWords{NoLinkCause::kShareGone, "share-gone", "the share was cancelled, deleted or has expired",
               "分享已被取消、删除或已过期"},
    CauseWords{NoLinkCause::kShareBlocked, "share-blocked", "the site has blocked this share's content",
               "此分享的内容已被网站屏蔽"},
    CauseWords{NoLinkCause::kCodeRequired, "code-required",
               "the share needs an extraction code: give it with --code, as pwd= in the address, or as \"提取码: abcd\" beside it",
               "此分享需要提取码：请在地址后附上“提取码: abcd”"},
    CauseWords{NoLinkCause::kCodeWrong, "code-wrong", "the site refused the extraction code", "提取码错误"},
    CauseWords{NoLinkCause::kCaptcha, "captcha", "the site wants a captcha: open the share once in a browser, then try again",
               "网站要求输入验证码：请先在浏览器中打开一次此分享"},
    CauseWords{NoLinkCause::kRateLimited, "rate-limited", "the site says there were too many visits: wait a while before trying again",
               "访问过于频繁，请稍后再试"},
    CauseWords{NoLinkCause::kSignInPage, "sign-in-page", "the site answered with a sign-in page, which holds no share",
               "网站返回了登录页面，页面中没有分享信息"},
    CauseWords{NoLinkCause::kUnknownPage, "unknown-page", "no link on the page", "页面中没有下载链接"},
};
constexpr bool RowsInEnumOrder() {
    for (std::size_t i = 0; i < kCauses.size(); ++i) {
        if (static_cast<std::size_t>(kCauses[i].cause) != i) return false;
    }
    return kCauses.size() == static_cast<std::size_t>(NoLinkCause::kUnknownPage) + 1;
}
static_assert(RowsInEnumOrder(), "one row a cause, in the enum's order");

const CauseWords& WordsOf(NoLinkCause cause) { return kCauses[static_cast<std::size_t>(cause)]; }

std::string WithCurlWords(const std::string& what, const NoLinkReason& r) {
    return r.curlWords.empty() ? what : what + ": " + r.curlWords;
}

NoLinkCause CauseOf(SiteVerdict verdict) {
    switch (verdict) {
        case SiteVerdict::kNoAnswer: break;
        case SiteVerdict::kLoginRequired: return NoLinkCause::kLoginRequired;
        case SiteVerdict::kFolderShare: return NoLinkCause::kFolderShare;
        case SiteVerdict::kShareGone: return NoLinkCause::kShareGone;
        case SiteVerdict::kShareBlocked: return NoLinkCause::kShareBlocked;
        case SiteVerdict::kCodeRequired: return NoLinkCause::kCodeRequired;
        case SiteVerdict::kCodeWrong: return NoLinkCause::kCodeWrong;
        case SiteVerdict::kCaptcha: return NoLinkCause::kCaptcha;
        case SiteVerdict::kRateLimited: return NoLinkCause::kRateLimited;
        case SiteVerdict::kSignInPage: return NoLinkCause::kSignInPage;
        case SiteVerdict::kUnknownPage: return NoLinkCause::kUnknownPage;
    }
    return NoLinkCause::kNoLinkOnPage;
}

}  // namespace

NoLinkReason ExplainNoLink(const PageFetchOutcome& o) {
    NoLinkReason r;
    r.curlWords = o.curlMessage;
    r.bytes = o.bytes;
    switch (o.failure) {
        case PageFetchFailure::kNone: break;
        case PageFetchFailure::kNotHttpUrl: r.cause = NoLinkCause::kNotFetchable; break;
        case PageFetchFailure::kCouldNotConnect: r.cause = NoLinkCause::kCouldNotConnect; break;
        case PageFetchFailure::kTimedOut: r.cause = NoLinkCause::kTimedOut; break;
        case PageFetchFailure::kTransferFailed:
            r.cause = o.bytes > 0 ? NoLinkCause::kBrokeOff : NoLinkCause::kNoPageArrived;
            break;
        case PageFetchFailure::kHttpStatus:
            r.cause = NoLinkCause::kHttpStatus;
            r.httpStatus = o.httpStatus;
            r.httpReason = o.httpReason;
            break;
        case PageFetchFailure::kEmpty: r.cause = NoLinkCause::kEmptyPage; break;
        case PageFetchFailure::kCutAtSizeCap: r.cause = NoLinkCause::kCutAtSizeCap; break;
        case PageFetchFailure::kRefused: r.cause = NoLinkCause::kRefused; break;
    }
    return r;
}

NoLinkReason ExplainNoLink(const PageFetchRecorder& recorder) {
    return recorder.HasFetched() ? ExplainNoLink(recorder.Last()) : NoLinkReason{};
}

NoLinkReason ExplainNoLink(const TodaysShare& share) {
    if (share.verdict == SiteVerdict::kNoAnswer) return ExplainNoLink(share.fetch);
    NoLinkReason r;
    r.cause = CauseOf(share.verdict);
    r.title = share.title;
    return r;
}

std::string_view ReasonCode(const NoLinkReason& reason) { return WordsOf(reason.cause).code; }

std::string DescribeInEnglish(const NoLinkReason& r) {
    switch (r.cause) {
        case NoLinkCause::kCouldNotConnect: return WithCurlWords("could not connect", r);
        case NoLinkCause::kTimedOut: return WithCurlWords("timed out", r);
        case NoLinkCause::kBrokeOff:
            return WithCurlWords("the page broke off after " + std::to_string(r.bytes) + " bytes", r);
        case NoLinkCause::kNoPageArrived: return WithCurlWords("no page arrived", r);
        case NoLinkCause::kHttpStatus: {
            std::string status = "the page answered HTTP " + std::to_string(r.httpStatus);
            if (!r.httpReason.empty()) status += " " + r.httpReason;
            return status;
        }
        case NoLinkCause::kCutAtSizeCap:
            return "the page was cut at the size cap of " + std::to_string(CurrentNetworkLimits().pageMaxBytes) +
                   " bytes, with no link before it";
        case NoLinkCause::kUnknownPage:
            if (!r.title.empty()) return std::string(WordsOf(r.cause).english) + " titled \"" + r.title + "\"";
            break;
        default: break;
    }
    return std::string(WordsOf(r.cause).english);
}

Text DescribeInChinese(const NoLinkReason& r) {
    // The server's reason phrase and libcurl's words stay out: they are
    // English, and the phrase is whatever the server chose to send.
    switch (r.cause) {
        case NoLinkCause::kBrokeOff: return Text::FromUtf8("页面传输中断（收到 " + std::to_string(r.bytes) + " 字节）");
        case NoLinkCause::kHttpStatus: return Text::FromUtf8("服务器返回 HTTP " + std::to_string(r.httpStatus));
        case NoLinkCause::kUnknownPage:
            if (!r.title.empty()) {
                return Text::FromUtf8(std::string(WordsOf(r.cause).chinese) + "（页面标题“" + TerminalSafe(r.title) + "”）");
            }
            break;
        default: break;
    }
    return Text::FromUtf8(std::string(WordsOf(r.cause).chinese));
}

}  // namespace kestrane
