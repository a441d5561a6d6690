// SPDX-License-Identifier: Apache-2.0
#include "net/status_probe.h"

#include <string>

#include "net/curl_network_guard.h"
#include "net/curl_session.h"
#include "net/network_limits.h"
#include "net/transfer_cancel.h"
#include "text/ascii.h"

namespace kestrane {

namespace {

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    const std::size_t n = size * count;
    if (auto status = ParseStatusLine(std::string_view(data, n))) *static_cast<std::optional<std::string>*>(user) = status->reason;
    return n;
}

// Only the head matters; the body is not read.
std::size_t OnBody(char*, std::size_t, std::size_t, void*) { return 0; }

}  // namespace

bool IsPlainHostName(const Text& name) {
    if (name.IsEmpty()) return false;
    for (const char c : name.View()) {
        const bool ok = IsAsciiAlnum(c) || c == '-' || c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

bool IsSafeRequestTarget(const Text& path) {
    for (const char c : path.View()) {
        if (IsAsciiControl(c) || c == ' ') return false;
    }
    return true;
}

std::optional<Text> ProbeStatusText(const Text& serverName, const Text& objectPath) {
    if (!IsPlainHostName(serverName) || !IsSafeRequestTarget(objectPath)) return std::nullopt;
    CurlEasy easy = MakeCurlEasy();
    if (!easy) return std::nullopt;
    CURL* h = easy.get();
    const std::string url = "http://" + serverName.Str() + ":80/";
    const std::string target = objectPath.IsEmpty() ? std::string("/") : objectPath.Str();
    std::optional<std::string> reason;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_REQUEST_TARGET, target.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(h, CURLOPT_USERAGENT, kBrowserAgent);
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    const NetworkLimits limits = CurrentNetworkLimits();
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.probeConnect.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.probeTotal.count()));
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &reason);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
    const CurlNetworkGuard guard(h, CurrentNetworkPolicy(), false, false, "the status probe");
    PerformTransfer(h);  // a body cut short on purpose is no failure of the probe; a refused one gets no reason
    if (!reason) return std::nullopt;
    return Text(*reason);
}

}  // namespace kestrane
