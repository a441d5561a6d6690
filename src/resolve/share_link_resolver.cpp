// SPDX-License-Identifier: Apache-2.0
#include "resolve/share_link_resolver.h"

#include "http/mirror_probes.h"
#include "net/page_fetch.h"
#include "pattern/byte_pattern.h"
#include "resolve/file_details_stage.h"

namespace kestrane {

// Each match overwrites `assignment`, so the last assignment on the page wins; when there is no
// match it stays empty.
Text FindDirectLink(const Text& page) {
    static const BytePattern pattern(kDlinkPattern);
    Text assignment;
    pattern.ForEachMatch(page.View(), [&](const PatternMatch& m) { assignment = Text(m.Group(0)); });
    // The whole match is the opening, the link and the closing; Mid counts from 1.
    const int opening = static_cast<int>(kDlinkOpening.size());
    const int closing = static_cast<int>(kDlinkClosing.size());
    // For example, the opening is 10 bytes and the closing 4, so for ;;_dlink="abc";if (17 bytes)
    // Mid starts at byte 11 and takes 17 - 10 - 4 = 3 bytes, giving abc.
    return assignment.Mid(opening + 1, assignment.Length() - opening - closing);
}

Text RunMirrorStage(const Text& address1, WindowSurface& window) {
    using enum Control;
    const RedirectProbe first = GetRedirectTarget(address1);
    window.SetText(编辑框_下载地址2, first.location);
    // Address 2 is read back from the window, so the Bad Request check and the second redirect use
    // what the window holds.
    if (!IsBadRequestHost(window.GetText(编辑框_下载地址2))) {
        window.SetText(编辑框_下载地址3, GetRedirectTarget(window.GetText(编辑框_下载地址2)).location);
    }
    return first.requestedUrl;
}

MirrorAddresses FollowMirrorHops(const Text& address1, const std::function<Text(const Text&)>& hop) {
    MirrorAddresses mirrors;
    mirrors.address2 = hop(address1);
    // An empty address 2 ends the hops here: address 3 stays empty and `hop` is called once.
    if (!mirrors.address2.IsEmpty() && !IsBadRequestHost(mirrors.address2)) mirrors.address3 = hop(mirrors.address2);
    return mirrors;
}

ResolvedShare ResolveSharePage(const Text& shareAddress, WindowSurface& window) {
    PageFetchResult fetched = FetchSharePage(shareAddress);
    ResolvedShare share;
    share.page = std::move(fetched.body).ToText();
    share.fetch = std::move(fetched.outcome);
    // The mirror stage runs before the file details stage. Neither looks at the fetch outcome; the
    // caller gets it in `share.fetch`.
    share.address1 = RunMirrorStage(FindDirectLink(share.page), window);
    RunFileDetailsStage(share.page, window);
    return share;
}

Text ResolveShareLink(const Text& shareAddress, WindowSurface& window) {
    return ResolveSharePage(shareAddress, window).address1;
}

}  // namespace kestrane
