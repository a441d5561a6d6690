// SPDX-License-Identifier: Apache-2.0
#include "cli/parse_result.h"

#include "window/parse_command.h"
#include "text/code_page.h"
#include "net/page_fetch.h"
#include "resolve/http_address.h"
#include "resolve/no_link_reason.h"

namespace kestrane {

ParseResult ParseShare(MemoryWindow& window, const std::string& shareUtf8) {
    using enum Control;
    PageFetchRecorder recorder;
    const NetworkPolicy policy;
    const NetworkPolicyScope scope(policy);
    window.SetText(编辑框_百度, Utf8ToAnsi(shareUtf8));
    OnParseClicked(window);
    ParseResult r;
    r.share = shareUtf8;
    r.address1 = AnsiToUtf8(window.GetText(编辑框_下载地址));
    r.address2 = AnsiToUtf8(window.GetText(编辑框_下载地址2));
    r.address3 = AnsiToUtf8(window.GetText(编辑框_下载地址3));
    r.name = AnsiToUtf8(window.GetCaption(标签_文件名));
    r.kind = AnsiToUtf8(window.GetCaption(标签_拓展名));
    r.size = AnsiToUtf8(window.GetCaption(标签_大小));
    r.md5 = AnsiToUtf8(window.GetCaption(标签_MD5));
    r.shareClass = policy.ShareClass();
    r.refusals = policy.Refusals();
    // The mirror stage writes "http://" in front of an empty link: no link then.
    if (!IsCompleteHttpAddress(r.address1)) r.failure = DescribeInEnglish(ExplainNoLink(recorder));
    return r;
}

}  // namespace kestrane
