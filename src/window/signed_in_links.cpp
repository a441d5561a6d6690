// SPDX-License-Identifier: Apache-2.0
#include "window/signed_in_links.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "net/network_policy.h"
#include "net/site_names.h"
#include "resolve/share_link_resolver.h"
#include "site/download_hop.h"
#include "site/link_expiry.h"
#include "site/share_location.h"
#include "site/signed_link.h"
#include "text/ascii.h"

namespace kestrane {

namespace {

// Fills a file's mirrors from its link's redirects, and says why the link is
// no usable one when a file server refuses it or it leads to none.
void FollowLink(LinkedFile& file, const CookiesFor& cookies, const std::string& agent) {
    std::optional<std::int64_t> refusal;
    PageFetchOutcome refusedFetch, firstFetch;
    bool first = true;
    const auto hop = [&](const Text& url) {
        DownloadHop answer = HopOnce(url.View(), cookies, agent);
        if (answer.errorCode && !refusal) {
            refusal = answer.errorCode;
            refusedFetch = answer.fetch;
        }
        if (first) firstFetch = answer.fetch;
        first = false;
        return Text(answer.location);
    };
    const MirrorAddresses mirrors = FollowMirrorHops(Text(file.address1), hop);
    file.address2 = mirrors.address2.Str();
    file.address3 = mirrors.address3.Str();
    if (refusal) {
        file.noLink = ExplainNoLink(VerdictOfFileServerError(*refusal), refusal, refusedFetch);
    } else if (file.address2.empty()) {
        // The link led to no file server: the hop failed (and says why), or
        // answered with something other than a redirect.
        file.noLink = firstFetch.failure != PageFetchFailure::kNone
                          ? ExplainNoLink(firstFetch)
                          : ExplainNoLink(SiteVerdict::kSiteError, std::nullopt, firstFetch);
    }
}

}  // namespace

std::string HeaderLineShareHost(const std::string& shareHost) {
    if (IsTheSitesOwnHost(shareHost)) return shareHost;
    const std::optional<AddressClass> c = ClassifyHost(shareHost, HostClassRule::kLeastPrivate);
    return c && *c != AddressClass::kPublic ? shareHost : std::string();
}

CookiesFor SignInCookiesFor(const CookieJar& cookies, const std::string& shareHost) {
    return [&cookies, host = HeaderLineShareHost(shareHost)](std::string_view url) { return cookies.HeaderFor(url, host); };
}

SignedInLinks LinkSignedIn(const TodaysShare& share, const SignedInRequest& request) {
    SignedInLinks out;
    std::optional<ShareLocation> location = LocateShare(request.address);
    if (!share.data || !location || request.cookies == nullptr) return out;
    for (const ShareEntry& entry : share.data->files) {
        if (entry.isDir) {
            out.skippedFolders.push_back(entry.name);
        } else if (out.files.size() < request.maxFiles) {
            out.files.push_back({.entry = entry});
        } else {
            ++out.filesNotAskedFor;
        }
    }
    // The site's own calls go over https even for an address written with
    // http: they carry the user's sign-in.
    if (IsTheSitesOwnHost(location->host) && location->origin.starts_with("http://")) {
        location->origin = "https://" + location->origin.substr(7);
    }
    const CookiesFor cookies = SignInCookiesFor(*request.cookies, location->host);
    SignedLinkRequest ask{.share = *location,
                          .shareId = share.data->shareId,
                          .uk = share.data->uk,
                          .shareKey = share.shareKey,
                          .cookiesFor = cookies};
    // A file the page gives no id for cannot be asked for; the others can.
    std::vector<LinkedFile*> asked;
    for (LinkedFile& file : out.files) {
        if (IsAsciiDigits(file.entry.fsId)) {
            asked.push_back(&file);
        } else {
            file.noLink = ExplainNoLink(SiteVerdict::kSiteError, std::nullopt, share.fetch);
        }
    }
    const auto now = std::chrono::system_clock::now();
    for (std::size_t start = 0; start < asked.size(); start += kMaxFilesPerLinkCall) {
        const std::size_t end = std::min(asked.size(), start + kMaxFilesPerLinkCall);
        ask.fsIds.clear();
        for (std::size_t i = start; i < end; ++i) ask.fsIds.push_back(asked[i]->entry.fsId);
        const SignedLinks links = AskForLinks(ask);
        if (links.failure) {
            // What the site said of this call holds for the files after it:
            // asking again would get the same, or make the site angrier.
            const NoLinkReason reason = ExplainNoLink(*links.failure, links.errorNumber, links.fetch);
            for (std::size_t i = start; i < asked.size(); ++i) asked[i]->noLink = reason;
            break;
        }
        std::map<std::string, const FileLink*> byId;
        for (const FileLink& link : links.links) byId.emplace(link.fsId, &link);
        for (std::size_t i = start; i < end; ++i) {
            LinkedFile& file = *asked[i];
            const auto found = byId.find(file.entry.fsId);
            if (found == byId.end()) {
                file.noLink = ExplainNoLink(SiteVerdict::kSiteError, std::nullopt, links.fetch);
                continue;
            }
            file.address1 = found->second->dlink;
            if (const auto expiry = LinkExpiry(file.address1, now)) file.expires = Iso8601Utc(*expiry);
            FollowLink(file, cookies, request.downloadAgent);
        }
    }
    return out;
}

}  // namespace kestrane
