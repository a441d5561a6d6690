// SPDX-License-Identifier: Apache-2.0
#include "app/start_options.h"

#include <string_view>

#include "kestrane/version.h"

namespace kestrane {

// A help flag returns at once, while a version flag is only remembered and the scan goes on, so
// help wins wherever it stands: "-V --help" gives kPrintHelp, "-V foo" gives kPrintVersion.
StartRequest ReadStartRequest(int argc, const char* const* argv) {
    StartRequest request = StartRequest::kOpenWindow;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Anything after "--" is not read, so "-- --help" still opens the window.
        if (arg == "--") break;
        if (arg == "-h" || arg == "--help") return StartRequest::kPrintHelp;
        if (arg == "-V" || arg == "--version") request = StartRequest::kPrintVersion;
    }
    return request;
}

// Each match overwrites `file`, so the last --cookies given wins.
std::optional<std::string> CookiesFileOption(int argc, const char* const* argv) {
    constexpr std::string_view kOption = "--cookies";
    std::optional<std::string> file;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") break;
        // A bare "--cookies" as the final argument has no value and is skipped; "--cookies=x"
        // gives "x", "--cookies=" an empty name, and "--cookiesx" matches neither branch.
        if (arg == kOption && i + 1 < argc) {
            // The pre-increment consumes the value, so it is not read again as an option.
            file = argv[++i];
        } else if (arg.starts_with(kOption) && arg.size() > kOption.size() && arg[kOption.size()] == '=') {
            file = std::string(arg.substr(kOption.size() + 1));
        }
    }
    return file;
}

// A relative XDG_CONFIG_HOME is ignored: with it null and HOME "/home/u" the result is
// "/home/u/.config/kestrane/cookies.txt"; with neither usable it is empty, which main takes as no
// file to look for.
std::string DefaultCookiesFile(const char* xdgConfigHome, const char* home) {
    constexpr std::string_view kInConfig = "/kestrane/cookies.txt";
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') return std::string(xdgConfigHome) + std::string(kInConfig);
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config" + std::string(kInConfig);
    return {};
}

std::string VersionText() { return std::string("kestrane ") + kVersion + "\n"; }

std::string HelpText() {
    return "Usage: kestrane [--cookies FILE] [Qt options]\n"
           "       kestrane -V | --version | -h | --help\n"
           "\n"
           "Opens the Kestrane window: paste a Baidu Netdisk share address into the\n"
           "box next to 百度网盘_单文件地址 and press 解析; press a download address\n"
           "to copy it. For scripts, use kestrane-cli.\n"
           "\n"
           "Today's site gives a direct link only to a signed-in user: export the\n"
           "site's cookies from your browser into\n"
           "$XDG_CONFIG_HOME/kestrane/cookies.txt (~/.config/kestrane/cookies.txt),\n"
           "readable by you alone, and the window uses them.\n"
           "\n"
           "  --cookies FILE take the sign-in cookies from FILE instead\n"
           "  -h, --help     show this text and exit\n"
           "  -V, --version  show the version and exit\n"
           "\n"
           "Other options go to Qt, for example -platform wayland.\n";
}

}  // namespace kestrane
