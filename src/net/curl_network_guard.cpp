// SPDX-License-Identifier: Apache-2.0
#include "net/curl_network_guard.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "net/curl_session.h"
#include "net/curl_string.h"
#include "text/utf8.h"

namespace kestrane {

namespace {

// A URL named in a refusal is cut to this many bytes.
constexpr std::size_t kMaxRefusedUrlBytes = 120;

std::string AddressText(const curl_sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = "?";
    unsigned port = 0;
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
    return std::string(text) + " port " + std::to_string(port);
}

// The class of the host of `url` as judged without seeing the peer: most
// private of its addresses; a name that does not resolve here counts as public.
AddressClass UrlHostClass(const std::string& url) {
    const std::optional<std::string> host = UrlHost(url);
    if (!host) return AddressClass::kLoopback;  // nothing to judge by: the strictest view
    return ClassifyHost(*host).value_or(AddressClass::kPublic);
}

}  // namespace

bool EnvironmentNamesProxy() {
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') return true;
    }
    return false;
}

std::optional<std::string> UrlHost(const std::string& url) {
    CurlUrl parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
    return UrlPart(parsed.get(), CURLUPART_HOST);
}

CurlNetworkGuard::CurlNetworkGuard(CurlOptions& options, const NetworkPolicy* policy, GuardedRequest request,
                                   ProxyRoute route, std::string what)
    : m_handle(options.Handle()),
      m_setsShareClass(request == GuardedRequest::kSharePage),
      m_mayUseProxy(route == ProxyRoute::kMayUseProxy),
      m_what(std::move(what)) {
    if (policy == nullptr || m_handle == nullptr) return;
    m_policy = *policy;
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

curl_socket_t CurlNetworkGuard::OpenSocket(void* self, curlsocktype, curl_sockaddr* address) {
    auto* guard = static_cast<CurlNetworkGuard*>(self);
    // The share address's first connection may go anywhere; a connection that
    // may be the proxy's is judged by its URL once made (BeforeRequest).
    const bool firstOfShare = guard->m_setsShareClass && !guard->m_policy->ShareClass();
    if (!firstOfShare && !guard->m_mayUseProxy &&
        !guard->Judge(ClassifyAddress(&address->addr), AddressText(address))) {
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
    if (guard->m_setsShareClass && !guard->m_policy->ShareClass()) {
        // Through a proxy the peer is the proxy: the share's own host decides,
        // whichever of the two is the less private.
        const AddressClass c = guard->m_mayUseProxy ? std::min(peerClass, UrlHostClass(url)) : peerClass;
        guard->m_policy->SetShareClass(c);
        return CURL_PREREQFUNC_OK;
    }
    if (guard->m_policy->Allowed() == AddressClass::kLoopback) return CURL_PREREQFUNC_OK;  // anything goes
    if (guard->m_mayUseProxy) {
        const std::optional<std::string> host = UrlHost(url);
        return guard->Judge(UrlHostClass(url), host.value_or("?")) ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
    }
    // The URL's host, when written as an address, must pass too (it is the peer).
    const std::optional<std::string> host = UrlHost(url);
    const AddressClass hostClass = host ? ClassifyIpText(*host).value_or(AddressClass::kPublic) : AddressClass::kPublic;
    return guard->Judge(std::max(peerClass, hostClass), peer + " port " + std::to_string(peerPort))
               ? CURL_PREREQFUNC_OK
               : CURL_PREREQFUNC_ABORT;
}

}  // namespace kestrane
