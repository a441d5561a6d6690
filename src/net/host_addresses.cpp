// SPDX-License-Identifier: Apache-2.0
#include "net/host_addresses.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <string_view>

#include "text/ascii.h"

namespace kestrane {

namespace {

// Maps a host to the addresses it stands for: IP literals are normalised to inet_ntop's spelling,
// localhost names give both loopback addresses, and every other name goes to the resolver held
// here. The resolver is an atomic function pointer, so a ScopedNameResolver can swap it while
// other threads call HostAddresses.
std::atomic<NameResolver> g_resolver{&SystemNameResolver};

constexpr std::string_view kLocalhost = "localhost";

}  // namespace

std::string CanonicalIpText(std::string_view text) {
    // Brackets are removed before the zone, so "[fe80::1%eth0]" first becomes "fe80::1%eth0" and
    // then "fe80::1".
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
    if (const auto zone = text.find('%'); zone != std::string_view::npos) text = text.substr(0, zone);
    if (text.empty() || text.size() > INET6_ADDRSTRLEN) return {};
    const std::string s(text);
    unsigned char bytes[sizeof(in6_addr)];
    char out[INET6_ADDRSTRLEN];
    // IPv4 is tried first because an IPv4 string is not valid IPv6 text; inet_ntop then writes the
    // single canonical form.
    if (inet_pton(AF_INET, s.c_str(), bytes) == 1) return inet_ntop(AF_INET, bytes, out, sizeof out);
    if (inet_pton(AF_INET6, s.c_str(), bytes) == 1) return inet_ntop(AF_INET6, bytes, out, sizeof out);
    return {};
}

std::vector<std::string> SystemNameResolver(const std::string& name) {
    std::vector<std::string> addresses;
    // A name with an embedded NUL is rejected, because c_str would cut it short and a different
    // name would be resolved.
    if (name.empty() || name.find('\0') != std::string::npos) return addresses;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Requesting only stream sockets makes getaddrinfo return each address once rather than once
    // per socket type; entries of other families are skipped below.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0) return addresses;
    for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
        char text[INET6_ADDRSTRLEN] = "";
        const void* bytes = nullptr;
        if (a->ai_family == AF_INET) bytes = &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
        if (a->ai_family == AF_INET6) bytes = &reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_addr;
        if (bytes != nullptr && inet_ntop(a->ai_family, bytes, text, sizeof text) != nullptr) addresses.emplace_back(text);
    }
    freeaddrinfo(list);
    return addresses;
}

bool IsLocalhostName(const std::string& host) {
    std::string_view name = host;
    if (!name.empty() && name.back() == '.') name.remove_suffix(1);
    if (name.size() < kLocalhost.size()) return false;
    if (!EqualIgnoringAsciiCase(name.substr(name.size() - kLocalhost.size()), kLocalhost)) return false;
    // One final dot is dropped and the end is compared without regard to case, and the match must
    // be the whole name or follow a dot: "A.LocalHost." matches, "mylocalhost" does not.
    return name.size() == kLocalhost.size() || name[name.size() - kLocalhost.size() - 1] == '.';
}

std::vector<std::string> HostAddresses(const std::string& host) {
    // The literal check runs first, so an address written as text never reaches the resolver.
    if (std::string literal = CanonicalIpText(host); !literal.empty()) return {literal};
    // libcurl connects these to loopback itself, whatever a resolver would say.
    if (IsLocalhostName(host)) return {"127.0.0.1", "::1"};
    return g_resolver.load()(host);
}

// Each scope stores the resolver it replaced and puts it back when destroyed, so scopes must end
// in reverse order of creation to restore the outer one.
ScopedNameResolver::ScopedNameResolver(NameResolver resolver) : m_outer(g_resolver.exchange(resolver)) {}

ScopedNameResolver::~ScopedNameResolver() { g_resolver.store(m_outer); }

}  // namespace kestrane
