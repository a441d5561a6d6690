// SPDX-License-Identifier: Apache-2.0
#include "cli/parse_result.h"

#include <optional>

#include "text/code_page.h"
#include "window/signed_in_links.h"

namespace kestrane {

// Recurses into moreFiles, so the total covers every extra file's strings as well. Non-string
// members such as errorNumber and shareClass add nothing.
std::size_t StringBytes(const ParseResult& r) {
    std::size_t bytes = 0;
    for (const std::string* field : {&r.share, &r.address1, &r.address2, &r.address3, &r.name, &r.kind, &r.size, &r.md5,
                                     &r.failure, &r.reasonCode, &r.pageTitle}) {
        bytes += field->size();
    }
    for (const ShareEntrySummary& file : r.files) bytes += file.name.size();
    for (const std::string& refusal : r.refusals) bytes += refusal.size();
    for (const std::string& folder : r.skippedFolders) bytes += folder.size();
    bytes += r.downloadAgent.size() + r.expires.size();
    for (const ParseResult& more : r.moreFiles) bytes += StringBytes(more);
    return bytes + (r.gid ? r.gid->size() : 0);
}

namespace {

// Moves the parse's strings out, leaving `parse` moved-from. Each entry of moreFiles is converted
// with the same input, so share and downloadAgent repeat in every one.
ParseResult ResultOf(ShareParse& parse, const ShareInput& input) {
    ParseResult r;
    r.share = input.address;
    r.address1 = std::move(parse.address1);
    r.address2 = std::move(parse.address2);
    r.address3 = std::move(parse.address3);
    r.name = std::move(parse.name);
    r.kind = std::move(parse.kind);
    r.size = std::move(parse.size);
    r.md5 = std::move(parse.md5);
    r.files = std::move(parse.files);
    if (parse.noLink) {
        r.failure = DescribeInEnglish(*parse.noLink);
        r.reasonCode = ReasonCode(*parse.noLink);
        r.errorNumber = parse.noLink->errorNumber;
        // The page title is kept only for an unknown page; other failures leave it empty.
        if (parse.noLink->cause == NoLinkCause::kUnknownPage) r.pageTitle = parse.noLink->title;
    }
    r.signedIn = parse.signedIn;
    // A result that is not signed in keeps downloadAgent empty.
    if (r.signedIn) r.downloadAgent = input.downloadAgent;
    r.expires = std::move(parse.expires);
    r.skippedFolders = std::move(parse.skippedFolders);
    r.filesNotAskedFor = parse.filesNotAskedFor;
    for (ShareParse& more : parse.moreFiles) r.moreFiles.push_back(ResultOf(more, input));
    return r;
}

}  // namespace

ParseResult ParseShare(MemoryWindow& window, const ShareInput& input) {
    const NetworkPolicy policy;
    // The policy and its scope live through the whole parse, so the share class and refusals read
    // afterwards cover every request it made.
    const NetworkPolicyScope scope(policy);
    std::optional<RequestPaceScope> pace;
    // Pacing applies only when a pace was given; `paced` tells the scope whether this share's site
    // is held to it.
    if (input.pace != nullptr) pace.emplace(*input.pace, input.paced);
    // The window control takes the address in the ANSI code page, converted from UTF-8 here.
    window.SetText(Control::编辑框_百度, Utf8ToAnsi(input.address));
    ShareParse parse = ParseShareOnWindow(window, {.given = input.address,
                                                   .code = input.code,
                                                   .clientAgent = input.clientAgent,
                                                   .cookies = input.cookies,
                                                   .downloadAgent = input.downloadAgent,
                                                   .linkedFiles = kMaxLinkedFilesPerShare});
    ParseResult r = ResultOf(parse, input);
    r.shareClass = policy.ShareClass();
    r.refusals = policy.Refusals();
    // Extra files get the share's class. Refusals stay on the top-level result.
    for (ParseResult& more : r.moreFiles) more.shareClass = r.shareClass;
    return r;
}

}  // namespace kestrane
