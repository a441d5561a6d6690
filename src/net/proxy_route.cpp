// SPDX-License-Identifier: Apache-2.0
#include "net/proxy_route.h"

#include <cstdlib>

#include "net/curl_session.h"
#include "net/curl_string.h"
#include "net/host_addresses.h"
#include "text/ascii.h"

namespace kestrane {

namespace {

// libcurl's ports for a proxy named without one.
constexpr long kDefaultProxyPort = 1080;
constexpr long kDefaultHttpsProxyPort = 443;

// The variables libcurl reads a proxy from; it ignores HTTP_PROXY, which a
// CGI program's request could set.
constexpr const char* kProxyVariables[] = {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"};

}  // namespace

ProxyRoute ProxyRoute::FromEnvironment() {
    std::vector<std::string> proxies;
    for (const char* name : kProxyVariables) {
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') proxies.emplace_back(value);
    }
    return ProxyRoute(std::move(proxies));
}

ProxyRoute ProxyRoute::Named(const std::string& proxy) {
    return ProxyRoute(proxy.empty() ? std::vector<std::string>{} : std::vector<std::string>{proxy});
}

std::vector<ProxyEndpoint> ProxyRoute::Endpoints() const {
    std::vector<ProxyEndpoint> endpoints;
    for (const std::string& proxy : m_proxies) {
        // As libcurl reads it: without a scheme, an http proxy.
        const std::string url = proxy.find("://") == std::string::npos ? "http://" + proxy : proxy;
        CurlUrl parsed(curl_url());
        if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
            continue;
        }
        const std::optional<std::string> host = UrlPart(parsed.get(), CURLUPART_HOST);
        if (!host) continue;
        const std::optional<std::string> scheme = UrlPart(parsed.get(), CURLUPART_SCHEME);
        long port = scheme && EqualIgnoringAsciiCase(*scheme, "https") ? kDefaultHttpsProxyPort : kDefaultProxyPort;
        if (const std::optional<std::string> named = UrlPart(parsed.get(), CURLUPART_PORT)) port = std::atol(named->c_str());
        for (const std::string& ip : HostAddresses(*host)) endpoints.push_back({CanonicalIpText(ip), port});
    }
    return endpoints;
}

}  // namespace kestrane
