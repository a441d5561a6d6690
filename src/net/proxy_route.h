// SPDX-License-Identifier: Apache-2.0
#pragma once

// The proxies a transfer may reach its servers through, and which of its
// connections are theirs.
//
// libcurl does not say, before a request, whether it goes through a proxy: a
// proxy named in the environment is skipped for a host in no_proxy, and an
// http address goes direct when only https_proxy is set. So a connection is
// the proxy's when its peer is the address and port of a proxy the transfer
// may use; any other connection goes straight to a server.

#include <string>
#include <vector>

namespace kestrane {

// One address and port a proxy listens on; `ip` in inet_ntop's spelling.
struct ProxyEndpoint {
    std::string ip;
    long port = 0;
    friend bool operator==(const ProxyEndpoint&, const ProxyEndpoint&) = default;
};

class ProxyRoute {
public:
    // No proxy: every connection goes straight to its server.
    static ProxyRoute Direct() { return ProxyRoute({}); }
    // The proxies libcurl may take from the environment for a transfer left
    // to its defaults (http_proxy, https_proxy, HTTPS_PROXY, all_proxy,
    // ALL_PROXY); direct when none is set.
    static ProxyRoute FromEnvironment();
    // The proxy a transfer names (CURLOPT_PROXY's text: "host:port",
    // "http://user:pw@host:port", ...); direct when it is empty.
    static ProxyRoute Named(const std::string& proxy);

    bool MayUseProxy() const { return !m_proxies.empty(); }
    // Where the proxies listen: each one's host as HostAddresses gives it,
    // with its port (libcurl's default, 1080, or 443 for an https proxy,
    // when the text names none). A proxy whose text cannot be read, or whose
    // name does not resolve here, has none.
    std::vector<ProxyEndpoint> Endpoints() const;

private:
    explicit ProxyRoute(std::vector<std::string> proxies) : m_proxies(std::move(proxies)) {}
    std::vector<std::string> m_proxies;
};

}  // namespace kestrane
