// SPDX-License-Identifier: Apache-2.0
#pragma once

// The command line of kestrane-cli.

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/aria2_rpc.h"
#include "cli/output_format.h"

namespace kestrane {

inline constexpr std::size_t kDefaultJobs = 4;
inline constexpr std::size_t kMaxJobs = 64;
// Requests a second to one site on a public address, unless --rate says otherwise.
inline constexpr double kDefaultPublicRate = 2.0;
inline constexpr double kMaxRate = 1000.0;

struct CliOptions {
    OutputFormat format = OutputFormat::kPlain;
    bool help = false;
    bool version = false;
    bool readStdin = false;  // "-" was given
    std::size_t jobs = kDefaultJobs;
    std::vector<std::string> headers;  // --header, "Name: value"
    std::string aria2RpcUrl;           // --aria2-rpc; empty when not given
    std::string aria2Secret;           // --aria2-secret (Aria2SecretFor picks the secret to send)
    std::string aria2SecretFile;       // --aria2-secret-file
    Aria2RpcProxy aria2RpcProxy = Aria2RpcProxy::kDirectOnThisMachine;  // kFromEnvironment: --aria2-rpc-proxy
    bool checksum = true;              // false: --no-checksum
    std::string code;                  // --code: the extraction code of the one address; empty when not given
    std::string userAgent;             // --user-agent: the agent for today's site; empty: the site client's
    std::string cookiesFile;           // --cookies: the user's sign-in cookies; empty when not given
    std::string downloadAgent;         // --download-agent: the agent along a direct link; empty: the default
    std::optional<double> rate;        // --rate: requests a second to one site; nothing: the default for its class
    std::vector<std::string> addresses;
};

// A command line that cannot be carried out, and what to tell its writer.
struct UsageError {
    std::string message;
};

// The options (getopt_long rules: "--opt=value", "--opt value", "-j4",
// bundled short options, "--" ends the options, operands may come first),
// or what is wrong with them.
std::variant<CliOptions, UsageError> ParseCliOptions(const std::vector<std::string>& args);

// True with --aria2 or --aria2-rpc: each entry's mirrors are judged for aria2.
bool HandsOverToAria2(const CliOptions& options);

extern const char* const kCliUsage;
extern const char* const kCliHelp;

// Why a --header value cannot be sent (a CR or LF in it, no colon, no name
// before the colon), or empty when it can.
std::string HeaderProblem(const std::string& header);

}  // namespace kestrane
