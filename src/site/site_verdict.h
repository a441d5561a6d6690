// SPDX-License-Identifier: Apache-2.0
#pragma once

// Why today's site gives no link for a share, one value for each reason both
// programs tell.

namespace kestrane {

enum class SiteVerdict {
    kNoAnswer,       // no page came: `fetch` says why
    kLoginRequired,  // the data was read; a direct link needs a signed-in user
    kFolderShare,    // the data was read; the first entry is a folder, or there are several
    kShareGone,      // cancelled, deleted or expired
    kShareBlocked,   // the content is blocked
    kCodeRequired,   // the share needs an extraction code and none was given
    kCodeWrong,      // the code was refused
    kCaptcha,        // the site wants a captcha
    kRateLimited,    // too many visits or tries
    kSignInPage,     // the site sent us to sign in, with no data
    kUnknownPage,    // a page of no kind we know: `title` says which
    // What the signed-in calls and the file servers answer (errorNumber says more).
    kCookiesStale,       // -6: the sign-in has expired
    kCookiesIncomplete,  // 9019: more of the browser's cookies are needed, or the site wants a check
    kIpBanned,           // 110: this address is banned
    kAccountRestricted,  // 8001, 9013
    kNoPermission,       // 118: usually a share key that is missing
    kSiteError,          // any other errno, or a sign expired twice
    kLinkRefused,        // 31326, 31362: the file server refused the link: a wrong agent or sign
    kLinkExpired,        // 31360
};

}  // namespace kestrane
