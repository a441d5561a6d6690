// SPDX-License-Identifier: Apache-2.0
// The sign-in cookie file reader on arbitrary bytes: every cookie it keeps
// is one the jar may hold, the jar stays within its cap, and no header it
// gives can carry a line break or a NUL into a request.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "site/cookie_jar.h"
#include "text/ascii.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrane;
    const CookieFileLoad load = ReadCookieText(std::string_view(reinterpret_cast<const char*>(data), size));
    if (load.jar.has_value() == !load.problem.empty()) __builtin_trap();
    if (!load.jar) return 0;
    if (load.jar->Empty() || load.jar->Size() > kMaxJarCookies) __builtin_trap();
    for (const JarCookie& c : load.jar->Cookies()) {
        if (!IsJarCookie(c) || c.domain.starts_with('.')) __builtin_trap();
    }
    for (const char* url : {"https://pan.baidu.com/disk/home?x=1", "http://d.pcs.baidu.com/file", "http://127.0.0.1:8080/",
                            "https://[::1]/"}) {
        for (const char* share : {"pan.baidu.com", "127.0.0.1", ""}) {
            if (HasLineBreakOrNul(load.jar->HeaderFor(url, share))) __builtin_trap();
        }
    }
    return 0;
}
