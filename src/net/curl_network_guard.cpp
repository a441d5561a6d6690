// SPDX-License-Identifier: Apache-2.0
#include "net/curl_network_guard.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

#include "net/curl_session.h"
#include "net/curl_string.h"
#include "net/host_addresses.h"
#include "text/utf8.h"

namespace kestrane {

namespace {

// A URL named in a refusal is cut to this many bytes.
constexpr std::size_t kMaxRefusedUrlBytes = 120;

// The peer's address in inet_ntop's spelling and its port.
ProxyEndpoint PeerOf(const curl_sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = "";
    long port = 0;
    if (address->family == AF_INET) {
        sockaddr_in v4;
        std::memcpy(&v4, &address->addr, sizeof v4);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address->family == AF_INET6) {
        sockaddr_in6 v6;
        std::memcpy(&v6, &address->addr, sizeof v6);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    return {text, port};
}

std::string AddressText(const std::string& ip, long port) {
    return (ip.empty() ? std::string("?") : ip) + " port " + std::to_string(port);
}

// The class of the host of `url` as judged without seeing the peer, by
// `rule`; a name that does not resolve here counts as public.
AddressClass UrlHostClass(const std::string& url, HostClassRule rule) {
    const std::optional<std::string> host = UrlHost(url);
    if (!host) return AddressClass::kLoopback;  // nothing to judge by: the strictest view
    return ClassifyHost(*host, rule).value_or(AddressClass::kPublic);
}

}  // namespace

std::optional<std::string> UrlHost(const std::string& url) {
    CurlUrl parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
    return UrlPart(parsed.get(), CURLUPART_HOST);
}

CurlNetworkGuard::CurlNetworkGuard(CurlOptions& options, const NetworkPolicy* policy, GuardedRequest request,
                                   const ProxyRoute& route, std::string what)
    : m_handle(options.Handle()),
      m_setsShareClass(request == GuardedRequest::kSharePage),
      m_mayUseProxy(route.MayUseProxy()),
      m_what(std::move(what)) {
    if (policy == nullptr || m_handle == nullptr) return;
    m_policy = *policy;
    if (m_mayUseProxy) m_proxies = route.Endpoints();
    options.Set(CURLOPT_OPENSOCKETFUNCTION, &CurlNetworkGuard::OpenSocket)
        .Set(CURLOPT_OPENSOCKETDATA, static_cast<void*>(this))
        .Set(CURLOPT_PREREQFUNCTION, &CurlNetworkGuard::BeforeRequest)
        .Set(CURLOPT_PREREQDATA, static_cast<void*>(this));
}

CurlNetworkGuard::~CurlNetworkGuard() {
    if (!m_policy) return;
    CurlOptions cleared(m_handle);
    cleared.Set(CURLOPT_OPENSOCKETFUNCTION, nullptr)
        .Set(CURLOPT_OPENSOCKETDATA, nullptr)
        .Set(CURLOPT_PREREQFUNCTION, nullptr)
        .Set(CURLOPT_PREREQDATA, nullptr);
    // A hook left pointing at this guard would be called once it is gone.
    if (!cleared.Ok()) curl_easy_reset(m_handle);
}

std::string CurlNetworkGuard::CurrentUrl() const {
    char* url = nullptr;
    if (curl_easy_getinfo(m_handle, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || url == nullptr) return {};
    return url;
}

bool CurlNetworkGuard::Judge(AddressClass c, const std::string& address) {
    if (m_policy->Allows(c)) return true;
    if (m_reason.empty()) {
        const std::string url = CurrentUrl();
        m_reason = RefusalReason(m_what + (url.empty() ? "" : " to " + ShortenedUtf8(url, kMaxRefusedUrlBytes)), address, c, *m_policy);
        m_policy->NoteRefusal(m_reason);
    }
    return false;
}

bool CurlNetworkGuard::IsProxy(const std::string& ip, long port) const {
    if (!m_mayUseProxy) return false;
    const ProxyEndpoint peer{CanonicalIpText(ip), port};
    return !peer.ip.empty() && std::find(m_proxies.begin(), m_proxies.end(), peer) != m_proxies.end();
}

curl_socket_t CurlNetworkGuard::OpenSocket(void* self, curlsocktype, curl_sockaddr* address) {
    auto* guard = static_cast<CurlNetworkGuard*>(self);
    const ProxyEndpoint peer = PeerOf(address);
    const AddressClass c = ClassifyAddress(&address->addr);
    // The share address's first connection may go anywhere but to a
    // special-purpose address; the proxy's is judged by its URL once made
    // (BeforeRequest).
    const bool firstOfShare = guard->m_setsShareClass && !guard->m_policy->ShareClass();
    const bool mayPass = guard->IsProxy(peer.ip, peer.port) || (firstOfShare && c != AddressClass::kSpecialPurpose);
    if (!mayPass && !guard->Judge(c, AddressText(peer.ip, peer.port))) {
        return CURL_SOCKET_BAD;  // libcurl counts it a failed connection
    }
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

int CurlNetworkGuard::BeforeRequest(void* self, char* peerIp, char*, int peerPort, int) {
    auto* guard = static_cast<CurlNetworkGuard*>(self);
    const std::string peer = peerIp != nullptr ? peerIp : "";
    // A peer that is no IP address (a Unix socket) counts as loopback.
    const AddressClass peerClass = ClassifyIpText(peer).value_or(AddressClass::kLoopback);
    const std::string url = guard->CurrentUrl();
    const std::optional<std::string> host = UrlHost(url);
    const bool viaProxy = guard->IsProxy(peer, peerPort);
    if (guard->m_setsShareClass && !guard->m_policy->ShareClass()) {
        // Through a proxy the share is where its host's least private address
        // says: a name that also resolves to a private or loopback address
        // must not open the way there.
        const AddressClass c = viaProxy ? UrlHostClass(url, HostClassRule::kLeastPrivate) : peerClass;
        if (guard->m_policy->SetShareClass(c)) return CURL_PREREQFUNC_OK;
        // Special-purpose: no share's class, refused as any request would be.
        const std::string where = viaProxy ? host.value_or("?") : AddressText(peer, peerPort);
        return guard->Judge(c, where) ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
    }
    if (viaProxy) {
        return guard->Judge(UrlHostClass(url, HostClassRule::kMostPrivate), host.value_or("?")) ? CURL_PREREQFUNC_OK
                                                                                                 : CURL_PREREQFUNC_ABORT;
    }
    // The URL's host, when written as an address, must pass too (it is the peer).
    const AddressClass hostClass = host ? ClassifyIpText(*host).value_or(AddressClass::kPublic) : AddressClass::kPublic;
    return guard->Judge(std::max(peerClass, hostClass), AddressText(peer, peerPort)) ? CURL_PREREQFUNC_OK
                                                                                    : CURL_PREREQFUNC_ABORT;
}

}  // namespace kestrane
