// SPDX-License-Identifier: Apache-2.0
#include "window/share_parse.h"

#include <utility>

#include "net/network_policy.h"
#include "resolve/byte_size_text.h"
#include "resolve/file_details_stage.h"
#include "resolve/share_link_resolver.h"
#include "resolve/http_address.h"
#include "site/share_location.h"
#include "text/code_page.h"
#include "window/parse_command.h"
#include "window/pasted_address.h"
#include "window/signed_in_links.h"

namespace kestrane {

namespace {

// The page of the old kind holds some of what the details stage reads, or
// the opening of a link: a page without a link, not a page of no known kind.
bool LooksLikeTheOldPage(const Text& page, const ShareParse& shown) {
    return !shown.name.empty() || !shown.md5.empty() || page.View().find(kDlinkOpening) != std::string_view::npos;
}

// The entry whose details are shown: the first file, else the first entry.
const ShareEntry& ShownEntry(const ShareData& data) {
    for (const ShareEntry& entry : data.files) {
        if (!entry.isDir) return entry;
    }
    return data.files.front();
}

FileDetails DetailsOf(const ShareEntry& entry) {
    return DetailsOfFile(Utf8ToAnsi(entry.name), static_cast<double>(entry.size.value_or(0)), Text(entry.md5));
}

void KeepDetails(const ShareEntry& entry, const FileDetails& details, ShareParse& parse) {
    parse.name = entry.name;
    parse.kind = AnsiToUtf8(details.kindLabel);
    parse.size = AnsiToUtf8(FormatByteSize(details.size));
    parse.md5 = entry.md5;
}

void ShowDetails(const ShareEntry& entry, WindowSurface& window, ShareParse& parse) {
    const FileDetails details = DetailsOf(entry);
    ShowFileDetails(details, window);
    KeepDetails(entry, details, parse);
}

// A file without a link keeps the addresses the command left ("http://" and
// nothing), as the window shows them.
void KeepLinks(LinkedFile& file, ShareParse& parse) {
    if (file.address1.empty() && !file.noLink) file.noLink = ExplainNoLink(SiteVerdict::kSiteError, std::nullopt, {});
    parse.noLink = std::move(file.noLink);
    if (file.address1.empty()) return;
    parse.address1 = std::move(file.address1);
    parse.address2 = std::move(file.address2);
    parse.address3 = std::move(file.address3);
    parse.expires = std::move(file.expires);
    parse.signedIn = true;
}

// The links of a signed-in parse: the first file's in the window, as the
// command writes addresses; every further file's beside it.
void ShowSignedInLinks(const TodaysShare& share, const ShareParseRequest& request, const std::string& address,
                       WindowSurface& window, ShareParse& parse) {
    using enum Control;
    SignedInLinks links = LinkSignedIn(share, {.address = address,
                                               .cookies = request.cookies,
                                               .downloadAgent = request.downloadAgent,
                                               .maxFiles = request.linkedFiles});
    parse.skippedFolders = std::move(links.skippedFolders);
    parse.filesNotAskedFor = links.filesNotAskedFor;
    if (links.files.empty()) return;  // folders only: the share's own reason stands
    parse.files.clear();
    LinkedFile& first = links.files.front();
    if (!first.address1.empty()) {
        window.SetText(编辑框_下载地址, Utf8ToAnsi(first.address1));
        window.SetText(编辑框_下载地址2, Utf8ToAnsi(first.address2));
        window.SetText(编辑框_下载地址3, Utf8ToAnsi(first.address3));
    }
    const ShareParse noLinks = parse;  // the command's addresses, for a file without a link
    KeepLinks(first, parse);
    for (std::size_t i = 1; i < links.files.size(); ++i) {
        LinkedFile& file = links.files[i];
        ShareParse more;
        more.address1 = noLinks.address1;
        more.address2 = noLinks.address2;
        more.address3 = noLinks.address3;
        KeepDetails(file.entry, DetailsOf(file.entry), more);
        KeepLinks(file, more);
        parse.moreFiles.push_back(std::move(more));
    }
}

ShareParse ReadBack(WindowSurface& window) {
    using enum Control;
    ShareParse parse;
    parse.address1 = AnsiToUtf8(window.GetText(编辑框_下载地址));
    parse.address2 = AnsiToUtf8(window.GetText(编辑框_下载地址2));
    parse.address3 = AnsiToUtf8(window.GetText(编辑框_下载地址3));
    parse.name = AnsiToUtf8(window.GetCaption(标签_文件名));
    parse.kind = AnsiToUtf8(window.GetCaption(标签_拓展名));
    parse.size = AnsiToUtf8(window.GetCaption(标签_大小));
    parse.md5 = AnsiToUtf8(window.GetCaption(标签_MD5));
    return parse;
}

}  // namespace

std::string ExtractionCodeFor(const std::string& givenCode, const PastedAddress& pasted) {
    if (!givenCode.empty()) return givenCode;
    if (const auto share = LocateShare(pasted.address); share && !share->code.empty()) return share->code;
    return pasted.extractionCode;
}

std::string ExtractionCodeFor(const ShareParseRequest& request) {
    return ExtractionCodeFor(request.code, ExtractShareAddress(request.given));
}

ShareParse ParseShareOnWindow(WindowSurface& window, const ShareParseRequest& request) {
    // One rule for every request of this parse, today's site's included.
    const NetworkPolicy own;
    std::optional<NetworkPolicyScope> scope;
    if (CurrentNetworkPolicy() == nullptr) scope.emplace(own);

    const std::optional<ResolvedShare> resolved = RunParseCommand(window);
    ShareParse parse = ReadBack(window);
    if (IsCompleteHttpAddress(parse.address1)) return parse;

    const PastedAddress pasted = ExtractShareAddress(request.given);
    if (!resolved || !pasted.problem.empty()) {
        parse.noLink = resolved ? ExplainNoLink(resolved->fetch) : NoLinkReason{};
        return parse;
    }
    // The command fetched the box's text; when that was the address itself,
    // its answer is the first page of today's reading too.
    std::optional<FirstPage> first;
    if (request.given == pasted.address) first.emplace(FirstPage{resolved->page.View(), resolved->fetch});
    const bool signedIn = request.cookies != nullptr && !request.cookies->Empty();
    CookiesFor cookies;
    if (signedIn) {
        if (const auto location = LocateShare(pasted.address)) cookies = SignInCookiesFor(*request.cookies, location->host);
    }
    const TodaysShare share = ReadTodaysShare({.address = pasted.address,
                                               .code = ExtractionCodeFor(request),
                                               .clientAgent = request.clientAgent,
                                               .cookiesFor = cookies},
                                              first);
    parse.noLink = ExplainNoLink(share);
    if (parse.noLink->cause == NoLinkCause::kUnknownPage && first && LooksLikeTheOldPage(resolved->page, parse)) {
        parse.noLink->cause = NoLinkCause::kNoLinkOnPage;
    }
    if (share.data && !share.data->files.empty()) {
        ShowDetails(ShownEntry(*share.data), window, parse);
        if (share.verdict == SiteVerdict::kFolderShare) {
            for (const ShareEntry& entry : share.data->files) parse.files.push_back({entry.name, entry.size, entry.isDir});
        }
        if (signedIn && (share.verdict == SiteVerdict::kLoginRequired || share.verdict == SiteVerdict::kFolderShare)) {
            ShowSignedInLinks(share, request, pasted.address, window, parse);
        }
    }
    return parse;
}

}  // namespace kestrane
