// SPDX-License-Identifier: Apache-2.0
#pragma once

// Hands a download to a running aria2 over its JSON-RPC interface (HTTP POST).

#include <string>
#include <vector>

#include "cli/output_format.h"

namespace kestrane {

struct Aria2RpcEndpoint {
    std::string url;                   // e.g. http://127.0.0.1:6800/jsonrpc
    std::string secret;                // sent as "token:<secret>" when not empty
    std::vector<std::string> headers;  // "Name: value", passed on as the download's "header" option
};

struct Aria2RpcAnswer {
    std::string gid;    // the new download's GID on success
    std::string error;  // what went wrong, in words for a person; empty on success
};

// The aria2.addUri request for `download`: every mirror as URIs of one
// download, options "out", "checksum" and "header" when they have values.
std::string Aria2AddUriRequest(const Aria2RpcEndpoint& endpoint, const Aria2Download& download, const std::string& id);

// Calls aria2.addUri at `endpoint`. Never throws. Success is a 2xx answer
// whose "id" is `id` and whose "result" is a GID; everything else comes back
// as `error`: a client that could not be set up, an unreachable server, a
// time-out (NetworkLimits' aria2Connect and aria2Total), another HTTP status,
// an answer to another id, an answer that is not JSON-RPC, an error answer
// (aria2's words cut at aria2ErrorTextBytes, control characters escaped).
// Errors name the address without its user information. An address whose
// host is loopback (127/8, ::1, localhost) is reached without a proxy; any
// other through the proxy the environment names.
Aria2RpcAnswer Aria2AddUri(const Aria2RpcEndpoint& endpoint, const Aria2Download& download, const std::string& id);

// `url` without its user information ("http://admin:pw@h:6800/jsonrpc" is
// "http://h:6800/jsonrpc"), for messages; "the aria2 RPC address" when it cannot
// be read.
std::string Aria2DisplayUrl(const std::string& url);

}  // namespace kestrane
