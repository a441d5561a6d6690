// SPDX-License-Identifier: Apache-2.0
#include "window/signed_in_links.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "resolve/share_link_resolver.h"
#include "site/download_hop.h"
#include "site/link_expiry.h"
#include "site/share_location.h"
#include "site/signed_link.h"

namespace kestrane {

namespace {

class LinkWalk {
public:
    LinkWalk(const SignedInRequest& request, std::string shareHost)
        : m_request(request), m_shareHost(std::move(shareHost)) {}

    CookiesFor Cookies() const {
        return [this](std::string_view url) { return m_request.cookies->HeaderFor(url, m_shareHost); };
    }

    // Fills the file's mirrors from its link's redirects. A file server that
    // answers an error for the link itself makes the link no usable one.
    void Follow(LinkedFile& file) {
        std::optional<std::int64_t> refusal;
        PageFetchOutcome refusedFetch;
        bool first = true;
        const auto hop = [&](const Text& url) {
            DownloadHop answer = HopOnce(url.View(), Cookies(), m_request.downloadAgent);
            if (first && answer.errorCode) {
                refusal = answer.errorCode;
                refusedFetch = answer.fetch;
            }
            first = false;
            return Text(answer.location);
        };
        const MirrorAddresses mirrors = FollowMirrorHops(Text(file.address1), hop);
        file.address2 = mirrors.address2.Str();
        file.address3 = mirrors.address3.Str();
        if (refusal) file.noLink = ExplainNoLink(VerdictOfFileServerError(*refusal), refusal, refusedFetch);
    }

private:
    const SignedInRequest& m_request;
    std::string m_shareHost;
};

}  // namespace

SignedInLinks LinkSignedIn(const TodaysShare& share, const SignedInRequest& request) {
    SignedInLinks out;
    const std::optional<ShareLocation> location = LocateShare(request.address);
    if (!share.data || !location || request.cookies == nullptr) return out;
    for (const ShareEntry& entry : share.data->files) {
        if (entry.isDir) {
            out.skippedFolders.push_back(entry.name);
        } else {
            out.files.push_back({.entry = entry});
        }
    }
    LinkWalk walk(request, location->host);
    SignedLinkRequest ask{.share = *location,
                          .shareId = share.data->shareId,
                          .uk = share.data->uk,
                          .shareKey = share.shareKey,
                          .cookiesFor = walk.Cookies()};
    const auto now = std::chrono::system_clock::now();
    for (std::size_t start = 0; start < out.files.size(); start += kMaxFilesPerLinkCall) {
        const std::size_t end = std::min(out.files.size(), start + kMaxFilesPerLinkCall);
        ask.fsIds.clear();
        for (std::size_t i = start; i < end; ++i) ask.fsIds.push_back(out.files[i].entry.fsId);
        const SignedLinks links = AskForLinks(ask);
        if (links.failure) {
            // What the site said of this call holds for the files after it:
            // asking again would get the same, or make the site angrier.
            const NoLinkReason reason = ExplainNoLink(*links.failure, links.errorNumber, links.fetch);
            for (std::size_t i = start; i < out.files.size(); ++i) out.files[i].noLink = reason;
            break;
        }
        std::map<std::string, const FileLink*> byId;
        for (const FileLink& link : links.links) byId.emplace(link.fsId, &link);
        for (std::size_t i = start; i < end; ++i) {
            LinkedFile& file = out.files[i];
            const auto found = byId.find(file.entry.fsId);
            if (found == byId.end()) {
                file.noLink = ExplainNoLink(SiteVerdict::kSiteError, std::nullopt, links.fetch);
                continue;
            }
            file.address1 = found->second->dlink;
            if (const auto expiry = LinkExpiry(file.address1, now)) file.expires = Iso8601Utc(*expiry);
            walk.Follow(file);
        }
    }
    return out;
}

}  // namespace kestrane
