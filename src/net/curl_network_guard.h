// SPDX-License-Identifier: Apache-2.0
#pragma once

// Applies the current parse's NetworkPolicy to a libcurl transfer.
//
// Two libcurl hooks see every connection: CURLOPT_OPENSOCKETFUNCTION gets the
// address before the socket is made (a refused address never receives a
// packet), and CURLOPT_PREREQFUNCTION (libcurl 7.80+) gets the peer that
// each request really goes to, after name resolution, for every redirect hop
// and for a reused connection too, before the request is sent.
//
// Through a proxy the peer is the proxy: a connection whose peer is the
// address and port of a proxy the transfer may use is judged by the host of
// the hop's URL instead (an address as written, or the most private of the
// addresses its name resolves to here; a name that does not resolve here is
// taken for public), and the share page's class is the least private of its
// host's addresses. Every other connection of such a transfer went direct
// (no_proxy, or no proxy for the URL's scheme) and is judged by its peer, as
// without a proxy.

#include <curl/curl.h>

#include <optional>
#include <string>
#include <vector>

#include "net/curl_setup.h"
#include "net/network_policy.h"
#include "net/proxy_route.h"

namespace kestrane {

// Which request of a parse a transfer makes: the share page's fetch, whose
// first connection sets the share's class, or any later one, held to it.
enum class GuardedRequest { kLater, kSharePage };

class CurlNetworkGuard {
public:
    // Installs the hooks through `options` when `policy` is not null;
    // otherwise does nothing. A hook libcurl refuses is kept in `options`,
    // and the transfer must not run. `what` names the transfer in a refusal
    // ("the redirect probe").
    CurlNetworkGuard(CurlOptions& options, const NetworkPolicy* policy, GuardedRequest request,
                     const ProxyRoute& route, std::string what);
    // Takes the hooks off the handle again (handles are reused); a handle
    // that will not let go of them is reset whole.
    ~CurlNetworkGuard();
    CurlNetworkGuard(const CurlNetworkGuard&) = delete;
    CurlNetworkGuard& operator=(const CurlNetworkGuard&) = delete;

    // True when a connection of the transfer was refused; the reason, in
    // words for a person, is also noted in the policy.
    bool Refused() const { return !m_reason.empty(); }
    const std::string& Reason() const { return m_reason; }

private:
    static curl_socket_t OpenSocket(void* self, curlsocktype purpose, curl_sockaddr* address);
    static int BeforeRequest(void* self, char* peerIp, char* localIp, int peerPort, int localPort);
    bool Judge(AddressClass c, const std::string& address);
    bool IsProxy(const std::string& ip, long port) const;
    std::string CurrentUrl() const;

    CURL* m_handle;
    std::optional<NetworkPolicy> m_policy;
    bool m_setsShareClass;
    bool m_mayUseProxy;
    std::vector<ProxyEndpoint> m_proxies;
    std::string m_what;
    std::string m_reason;
};

// The host of `url` as libcurl's parser reads it (an IPv6 address in
// brackets); nothing when it cannot be parsed.
std::optional<std::string> UrlHost(const std::string& url);

}  // namespace kestrane
