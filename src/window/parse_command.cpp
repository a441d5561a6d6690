// SPDX-License-Identifier: Apache-2.0
#include "window/parse_command.h"

#include <optional>

#include "net/network_policy.h"
#include "resolve/share_link_resolver.h"

namespace kestrane {

void OnParseClicked(WindowSurface& window) { RunParseCommand(window); }

std::optional<ResolvedShare> RunParseCommand(WindowSurface& window) {
    using enum Control;
    // The private-network rule for this parse: the share address's first
    // connection sets the class every later request must keep to. A caller
    // that wants to read the policy afterwards makes its own current first.
    const NetworkPolicy own;
    std::optional<NetworkPolicyScope> scope;
    if (CurrentNetworkPolicy() == nullptr) scope.emplace(own);
    window.SetCaption(标签_大小, {});
    window.SetCaption(标签_MD5, {});
    window.SetCaption(标签_拓展名, {});
    window.SetCaption(标签_文件名, {});
    window.SetText(编辑框_下载地址, {});
    window.SetText(编辑框_下载地址3, {});
    window.SetText(编辑框_下载地址2, {});
    window.SetCaption(按钮1, Text::FromUtf8("解析中..."));
    std::optional<ResolvedShare> resolved;
    if (window.GetChecked(单选框_百度网盘) == 1) {
        const Text shareAddress = window.GetText(编辑框_百度);
        resolved = ResolveSharePage(shareAddress, window);
        window.SetText(编辑框_下载地址, resolved->address1);
    }
    window.SetCaption(按钮1, Text::FromUtf8("解析"));
    window.SetText(编辑框_百度, {});
    return resolved;
}

}  // namespace kestrane
