// SPDX-License-Identifier: Apache-2.0
#include "window/no_link_reason.h"

#include <array>

#include "net/network_limits.h"
#include "text/code_page.h"
#include "text/terminal_text.h"

namespace kestrane {

namespace {

// An empty english or chinese field marks a cause whose words the Describe functions build from
// the reason's details, and each such cause has its own case there.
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
               "the share's details were read, but today's site gives a direct link only to a signed-in user: "
               "export your browser's cookies for the site and give them with --cookies FILE",
               "已读取文件信息，但如今的网盘只向已登录的用户提供下载链接（请把浏览器中网盘的 Cookie 导出到 ~/.config/kestrane/cookies.txt）"},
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
    CauseWords{NoLinkCause::kCookiesStale, "cookies-stale",
               "the site says you are not signed in: the cookies have expired; export them from your browser again",
               "网站认为您没有登录：Cookie 已过期，请重新从浏览器导出"},
    CauseWords{NoLinkCause::kCookiesIncomplete, "cookies-incomplete",
               "the site wants more of your cookies, or a check in the browser: export all of the site's cookies, "
               "not only BDUSS and STOKEN",
               "网站需要更多的 Cookie 或要求在浏览器中验证：请导出网盘的全部 Cookie"},
    CauseWords{NoLinkCause::kIpBanned, "ip-banned", "the site has banned this IP address for now",
               "网站暂时封禁了此 IP 地址"},
    CauseWords{NoLinkCause::kAccountRestricted, "account-restricted", "the site has restricted this account",
               "网站限制了此账号"},
    CauseWords{NoLinkCause::kNoPermission, "no-permission",
               "the site gives this account no permission for the share (is its extraction code missing?)",
               "没有此分享的权限（是否缺少提取码？）"},
    CauseWords{NoLinkCause::kSiteError, "site-error", "", ""},
    CauseWords{NoLinkCause::kLinkRefused, "link-refused",
               "the file server refused the link: a wrong agent (see --download-agent) or sign", "文件服务器拒绝了下载链接"},
    CauseWords{NoLinkCause::kLinkExpired, "link-expired", "the file server says the link has expired: parse the share again",
               "下载链接已过期，请重新解析"},
};
// Row i must hold the cause whose enum value is i, and the table must end at kLinkExpired, the
// enum's last value, so WordsOf can index by the cause without searching; a new cause needs its
// row at the same place.
constexpr bool RowsInEnumOrder() {
    for (std::size_t i = 0; i < kCauses.size(); ++i) {
        if (static_cast<std::size_t>(kCauses[i].cause) != i) return false;
    }
    return kCauses.size() == static_cast<std::size_t>(NoLinkCause::kLinkExpired) + 1;
}
static_assert(RowsInEnumOrder(), "one row a cause, in the enum's order");

// This direct index into kCauses holds for every cause because of the static_assert above.
const CauseWords& WordsOf(NoLinkCause cause) { return kCauses[static_cast<std::size_t>(cause)]; }

// libcurl's words follow a colon when any came, so "could not connect" with words W becomes "could
// not connect: W", and an empty curlWords leaves the phrase bare.
std::string WithCurlWords(const std::string& what, const NoLinkReason& r) {
    return r.curlWords.empty() ? what : what + ": " + r.curlWords;
}

// Each verdict maps to the cause of the same name. Both callers in this file send kNoAnswer to the
// fetch-based ExplainNoLink before reaching here, so the fallback below only keeps the function
// total.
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
        case SiteVerdict::kCookiesStale: return NoLinkCause::kCookiesStale;
        case SiteVerdict::kCookiesIncomplete: return NoLinkCause::kCookiesIncomplete;
        case SiteVerdict::kIpBanned: return NoLinkCause::kIpBanned;
        case SiteVerdict::kAccountRestricted: return NoLinkCause::kAccountRestricted;
        case SiteVerdict::kNoPermission: return NoLinkCause::kNoPermission;
        case SiteVerdict::kSiteError: return NoLinkCause::kSiteError;
        case SiteVerdict::kLinkRefused: return NoLinkCause::kLinkRefused;
        case SiteVerdict::kLinkExpired: return NoLinkCause::kLinkExpired;
    }
    return NoLinkCause::kNoLinkOnPage;
}

}  // namespace

// curlWords and bytes are copied whatever the failure, but only the causes that use them show
// them. kNone leaves the default kNoLinkOnPage, meaning a page did arrive.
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
            // A transfer failure splits on whether anything came: 0 bytes gives kNoPageArrived,
            // while 1200 bytes gives kBrokeOff, told as "the page broke off after 1200 bytes".
            r.cause = o.bytes > 0 ? NoLinkCause::kBrokeOff : NoLinkCause::kNoPageArrived;
            break;
        case PageFetchFailure::kHttpStatus:
            r.cause = NoLinkCause::kHttpStatus;
            // Status and reason phrase are kept only for this cause; for every other cause they
            // stay 0 and empty.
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
    // Before any fetch the default reason, kNoLinkOnPage, stands.
    return recorder.HasFetched() ? ExplainNoLink(recorder.Last()) : NoLinkReason{};
}

NoLinkReason ExplainNoLink(const TodaysShare& share) {
    // With no verdict, the share's own fetch decides. Otherwise the fetch's words, bytes and
    // status are dropped, and only the title travels, which only kUnknownPage's words use.
    if (share.verdict == SiteVerdict::kNoAnswer) return ExplainNoLink(share.fetch);
    NoLinkReason r;
    r.cause = CauseOf(share.verdict);
    r.title = share.title;
    return r;
}

NoLinkReason ExplainNoLink(SiteVerdict verdict, std::optional<std::int64_t> errorNumber, const PageFetchOutcome& fetch) {
    // This makes the same split as above, but the verdict path keeps the site's errno instead of a
    // title; on kNoAnswer the errno is dropped.
    if (verdict == SiteVerdict::kNoAnswer) return ExplainNoLink(fetch);
    NoLinkReason r;
    r.cause = CauseOf(verdict);
    r.errorNumber = errorNumber;
    return r;
}

// The code comes straight from the cause's table row.
std::string_view ReasonCode(const NoLinkReason& reason) { return WordsOf(reason.cause).code; }

// Each cause whose English field is empty returns from its own case here, so only causes with
// fixed words fall through to the table.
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
            // The reason phrase follows the number when the server sent one, e.g. 404 with "Not
            // Found"; libcurl's words are not added for this cause.
            return status;
        }
        case NoLinkCause::kCutAtSizeCap:
            // The cap is read from the limits in force when the words are made; the reason does
            // not store it.
            return "the page was cut at the size cap of " + std::to_string(CurrentNetworkLimits().pageMaxBytes) +
                   " bytes, with no link before it";
        case NoLinkCause::kUnknownPage:
            // With a title such as "Error" this gives: no link on the page titled "Error". Without
            // a title it falls through to the plain table words.
            if (!r.title.empty()) return std::string(WordsOf(r.cause).english) + " titled \"" + r.title + "\"";
            break;
        case NoLinkCause::kSiteError:
            // An errno of -9 gives "the site answered with error -9"; with no errno, a fixed
            // sentence is used.
            return r.errorNumber ? "the site answered with error " + std::to_string(*r.errorNumber)
                                 : std::string("the site answered in a way Kestrane does not know");
        default: break;
    }
    std::string words(WordsOf(r.cause).english);
    // A cause with fixed words still shows an errno when the signed-in calls gave one:
    // kNoPermission with errno 2 ends in " (error 2)".
    if (r.errorNumber) words += " (error " + std::to_string(*r.errorNumber) + ")";
    return words;
}

// Unlike the English, the causes that show libcurl's words there fall back here to the table's
// fixed Chinese, and the size-cap message carries no number.
Text DescribeInChinese(const NoLinkReason& r) {
    // The server's reason phrase and libcurl's words stay out: they are
    // English, and the phrase is whatever the server chose to send.
    switch (r.cause) {
        // The byte count is the only detail of a broken transfer shown; the whole string is built
        // in UTF-8 and converted once.
        case NoLinkCause::kBrokeOff: return Text::FromUtf8("页面传输中断（收到 " + std::to_string(r.bytes) + " 字节）");
        // Only the numeric status appears, e.g. 服务器返回 HTTP 404.
        case NoLinkCause::kHttpStatus: return Text::FromUtf8("服务器返回 HTTP " + std::to_string(r.httpStatus));
        case NoLinkCause::kUnknownPage:
            if (!r.title.empty()) {
                // TerminalSafe escapes the title's control characters before it joins the text,
                // which stays UTF-8 until the whole string is converted.
                return Text::FromUtf8(std::string(WordsOf(r.cause).chinese) + "（页面标题“" + TerminalSafe(r.title) + "”）");
            }
            break;
        case NoLinkCause::kSiteError:
            return Text::FromUtf8(r.errorNumber ? "网站返回错误 " + std::to_string(*r.errorNumber)
                                                : std::string("网站的回答无法识别"));
        default: break;
    }
    std::string words(WordsOf(r.cause).chinese);
    // The errno is appended in full-width brackets, so kNoPermission with errno 2 gives
    // 没有此分享的权限（是否缺少提取码？）（错误 2）.
    if (r.errorNumber) words += "（错误 " + std::to_string(*r.errorNumber) + "）";
    return Text::FromUtf8(words);
}

}  // namespace kestrane
