// SPDX-License-Identifier: Apache-2.0
#pragma once

// The window program's own command-line options. Everything else on the
// command line belongs to Qt (-platform, -style, ...), which reads it later.

#include <optional>
#include <string>

namespace kestrane {

enum class StartRequest { kOpenWindow, kPrintVersion, kPrintHelp };

// --version prints the version, -h/--help the usage; both win over opening
// the window. Arguments after "--" are not looked at.
StartRequest ReadStartRequest(int argc, const char* const* argv);

// The value of --cookies FILE (or --cookies=FILE), the last one given;
// nothing when none is. Arguments after "--" are not looked at.
std::optional<std::string> CookiesFileOption(int argc, const char* const* argv);

// Where the window looks for the user's sign-in cookies when no --cookies is
// given: $XDG_CONFIG_HOME/kestrane/cookies.txt, or ~/.config/kestrane/cookies.txt
// when XDG_CONFIG_HOME is unset or not absolute; empty when neither it nor
// HOME is set.
std::string DefaultCookiesFile(const char* xdgConfigHome, const char* home);

// "kestrane <version>\n".
std::string VersionText();

// The usage text, ending in a newline.
std::string HelpText();

}  // namespace kestrane
