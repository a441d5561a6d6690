// SPDX-License-Identifier: Apache-2.0
#pragma once

// Hands a download to a running aria2 over its JSON-RPC interface (HTTP POST).

#include <string>
#include <vector>

#include "cli/output_format.h"

namespace kestrane {

// Whether the environment's proxy (http_proxy, https_proxy, all_proxy,
// no_proxy) may carry a call to an aria2 on this machine.
enum class Aria2RpcProxy {
    kDirectOnThisMachine,  // an aria2 on this machine is reached directly, so no proxy sees the secret
    kFromEnvironment,      // every call as the environment says, for an aria2 that sits behind a proxy
};

struct Aria2RpcEndpoint {
    std::string url;                   // e.g. http://127.0.0.1:6800/jsonrpc
    std::string secret;                // sent as "token:<secret>" when not empty
    std::vector<std::string> headers;  // "Name: value", passed on as the download's "header" option
    Aria2RpcProxy proxy = Aria2RpcProxy::kDirectOnThisMachine;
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
// Errors name the address without its user information. Under
// kDirectOnThisMachine an address whose host is this machine
// (RpcHostIsThisMachine) is reached without a proxy; any other, and every
// address under kFromEnvironment, through the proxy the environment names.
Aria2RpcAnswer Aria2AddUri(const Aria2RpcEndpoint& endpoint, const Aria2Download& download, const std::string& id);

// True when `host` (a URL's host: a name, an IPv4 address or a bracketed IPv6
// one) is this machine: "localhost" or a name under ".localhost", or an
// address that is, or a name that resolves here (getaddrinfo) to any address
// that is, loopback (127/8, ::1, ::ffff:127.x) or unspecified (0.0.0.0, ::,
// ::ffff:0.0.0.0), where a connection lands on this machine too. False for a
// name that does not resolve here.
bool RpcHostIsThisMachine(const std::string& host);

// `url` without its user information ("http://admin:pw@h:6800/jsonrpc" is
// "http://h:6800/jsonrpc"), for messages; "the aria2 RPC address" when it cannot
// be read.
std::string Aria2DisplayUrl(const std::string& url);

}  // namespace kestrane
