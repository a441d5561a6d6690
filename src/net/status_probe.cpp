// SPDX-License-Identifier: Apache-2.0
#include "net/status_probe.h"

#include <string>

#include "net/curl_network_guard.h"
#include "net/curl_session.h"
#include "net/curl_setup.h"
#include "net/network_limits.h"
#include "net/transfer_cancel.h"
#include "text/ascii.h"

namespace kestrane {

namespace {

// curl calls this once per header line, the status line included; each line that parses as a
// status line overwrites the reason, so after an interim response the last one stands. Returning
// the full count lets the transfer go on.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    const std::size_t n = size * count;
    if (auto status = ParseStatusLine(std::string_view(data, n))) *static_cast<std::optional<std::string>*>(user) = status->reason;
    return n;
}

// Only the head matters; the body is not read.
std::size_t OnBody(char*, std::size_t, std::size_t, void*) { return 0; }

}  // namespace

// Any byte outside the set rejects the name, so a port, brackets, an IPv6 literal, a user part or
// a slash never reach the URL built below; an empty name is refused too.
bool IsPlainHostName(const Text& name) {
    if (name.IsEmpty()) return false;
    for (const char c : name.View()) {
        const bool ok = IsAsciiAlnum(c) || c == '-' || c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

// An empty path passes and becomes "/" below.
bool IsSafeRequestTarget(const Text& path) {
    for (const char c : path.View()) {
        if (IsAsciiControl(c) || c == ' ') return false;
    }
    return true;
}

StatusProbeResult ProbeStatus(const Text& serverName, const Text& objectPath) {
    StatusProbeResult result;
    // A refused name or path returns with neither status text nor failure: nothing was sent, and
    // nothing went wrong in setting up.
    if (!IsPlainHostName(serverName) || !IsSafeRequestTarget(objectPath)) return result;
    CurlEasy easy = MakeCurlEasy();
    if (!easy) {
        result.failure = "the HTTP client could not start";
        return result;
    }
    CURL* h = easy.get();
    // The URL gives only host and port; the path goes out through CURLOPT_REQUEST_TARGET, so it is
    // written into the request line exactly as checked above.
    const std::string url = "http://" + serverName.Str() + ":80/";
    const std::string target = objectPath.IsEmpty() ? std::string("/") : objectPath.Str();
    std::optional<std::string> reason;
    const NetworkLimits limits = CurrentNetworkLimits();
    CurlOptions options(h);
    ApplyCurlSettings(options, {.protocols = "http",
                                .proxy = CurlProxy::kNone,
                                .connect = limits.probeConnect,
                                .total = limits.probeTotal});
    options.Set(CURLOPT_URL, url.c_str())
        .Set(CURLOPT_REQUEST_TARGET, target.c_str())
        .Set(CURLOPT_HTTPGET, 1L)
        .Set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1))
        .Set(CURLOPT_USERAGENT, kBrowserAgent)
        .Set(CURLOPT_HEADERFUNCTION, &OnHeader)
        .Set(CURLOPT_HEADERDATA, static_cast<void*>(&reason))
        .Set(CURLOPT_WRITEFUNCTION, &OnBody);
    // The guard lives until return, so it spans the transfer; options.Ok() is checked only after
    // it is built.
    const CurlNetworkGuard guard(options, CurrentNetworkPolicy(), GuardedRequest::kLater, ProxyRoute::Direct(), "the status probe");
    if (!options.Ok()) {
        result.failure = options.Failure();
        return result;
    }
    PerformTransfer(h);  // a body cut short on purpose is no failure of the probe; a refused one gets no reason
    if (reason) result.statusText = Text(*reason);
    return result;
}

std::optional<Text> ProbeStatusText(const Text& serverName, const Text& objectPath) {
    return ProbeStatus(serverName, objectPath).statusText;
}

}  // namespace kestrane
