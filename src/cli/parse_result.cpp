// SPDX-License-Identifier: Apache-2.0
#include "cli/parse_result.h"

#include "text/code_page.h"

namespace kestrane {

ParseResult ParseShare(MemoryWindow& window, const ShareInput& input) {
    const NetworkPolicy policy;
    const NetworkPolicyScope scope(policy);
    window.SetText(Control::编辑框_百度, Utf8ToAnsi(input.address));
    ShareParse parse =
        ParseShareOnWindow(window, {.given = input.address, .code = input.code, .clientAgent = input.clientAgent});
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
    r.shareClass = policy.ShareClass();
    r.refusals = policy.Refusals();
    if (parse.noLink) {
        r.failure = DescribeInEnglish(*parse.noLink);
        r.reasonCode = ReasonCode(*parse.noLink);
        if (parse.noLink->cause == NoLinkCause::kUnknownPage) r.pageTitle = parse.noLink->title;
    }
    return r;
}

}  // namespace kestrane
