// SPDX-License-Identifier: Apache-2.0
#pragma once

// aria2's RPC secret for --aria2-rpc: where kestrane-cli takes it from.

#include <string>
#include <variant>

#include "cli/cli_options.h"

namespace kestrane {

// The environment variable that may hold aria2's RPC secret.
inline constexpr const char* kAria2SecretVariable = "KESTRANE_ARIA2_SECRET";

// Longest secret file read: a secret is a short line.
inline constexpr std::size_t kMaxAria2SecretFileBytes = 4096;

// The secret to send with --aria2-rpc: --aria2-secret; or the first line of
// --aria2-secret-file, without its line end; or, when neither was given,
// `environmentSecret` (KESTRANE_ARIA2_SECRET; null when unset). Empty
// without --aria2-rpc or without any secret. A usage error when the file
// cannot be read or holds no secret.
std::variant<std::string, UsageError> Aria2SecretFor(const CliOptions& options, const char* environmentSecret);

}  // namespace kestrane
