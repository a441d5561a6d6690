// SPDX-License-Identifier: Apache-2.0
#include "net/network_policy.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace kestrane {

namespace {

thread_local const NetworkPolicy* t_current = nullptr;

AddressClass ClassifyIpv4(std::uint32_t a) {  // host byte order
    const auto in = [a](std::uint32_t net, int bits) { return (a >> (32 - bits)) == (net >> (32 - bits)); };
    if (in(0x7F000000u, 8)) return AddressClass::kLoopback;               // 127/8
    if (in(0x0A000000u, 8) || in(0xAC100000u, 12) || in(0xC0A80000u, 16) ||  // 10/8, 172.16/12, 192.168/16
        in(0x64400000u, 10) || in(0xA9FE0000u, 16) || in(0x00000000u, 8)) {  // 100.64/10, 169.254/16, 0/8
        return AddressClass::kPrivate;
    }
    return AddressClass::kPublic;
}

AddressClass ClassifyIpv6(const unsigned char* b) {
    static const unsigned char kZero[16] = {};
    const bool firstTenZero = std::memcmp(b, kZero, 10) == 0;
    if (firstTenZero && b[10] == 0xFF && b[11] == 0xFF) {  // ::ffff:a.b.c.d
        return ClassifyIpv4(std::uint32_t{b[12]} << 24 | std::uint32_t{b[13]} << 16 | std::uint32_t{b[14]} << 8 | b[15]);
    }
    if (std::memcmp(b, kZero, 15) == 0) {
        if (b[15] == 1) return AddressClass::kLoopback;  // ::1
        return AddressClass::kPrivate;                   // ::, and ::0.0.0.x below
    }
    if (firstTenZero && b[10] == 0 && b[11] == 0) {  // ::a.b.c.d (IPv4-compatible)
        return ClassifyIpv4(std::uint32_t{b[12]} << 24 | std::uint32_t{b[13]} << 16 | std::uint32_t{b[14]} << 8 | b[15]);
    }
    if ((b[0] & 0xFE) == 0xFC) return AddressClass::kPrivate;                  // fc00::/7
    if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return AddressClass::kPrivate;  // fe80::/10
    return AddressClass::kPublic;
}

}  // namespace

const char* AddressClassName(AddressClass c) {
    switch (c) {
        case AddressClass::kPublic: return "public";
        case AddressClass::kPrivate: return "private";
        case AddressClass::kLoopback: return "loopback";
    }
    return "?";
}

AddressClass ClassifyAddress(const sockaddr* address) {
    if (address == nullptr) return AddressClass::kLoopback;
    if (address->sa_family == AF_INET) {
        sockaddr_in v4;
        std::memcpy(&v4, address, sizeof v4);
        return ClassifyIpv4(ntohl(v4.sin_addr.s_addr));
    }
    if (address->sa_family == AF_INET6) {
        sockaddr_in6 v6;
        std::memcpy(&v6, address, sizeof v6);
        return ClassifyIpv6(v6.sin6_addr.s6_addr);
    }
    return AddressClass::kLoopback;
}

std::optional<AddressClass> ClassifyIpText(std::string_view text) {
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
    if (const auto zone = text.find('%'); zone != std::string_view::npos) text = text.substr(0, zone);
    if (text.empty() || text.size() > 64) return std::nullopt;
    const std::string s(text);
    in_addr v4{};
    if (inet_pton(AF_INET, s.c_str(), &v4) == 1) return ClassifyIpv4(ntohl(v4.s_addr));
    in6_addr v6{};
    if (inet_pton(AF_INET6, s.c_str(), &v6) == 1) return ClassifyIpv6(v6.s6_addr);
    return std::nullopt;
}

std::optional<AddressClass> ClassifyHost(const std::string& host) {
    if (const auto literal = ClassifyIpText(host)) return literal;
    if (host.empty() || host.find('\0') != std::string::npos) return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || list == nullptr) return std::nullopt;
    AddressClass most = AddressClass::kPublic;
    for (const addrinfo* a = list; a != nullptr; a = a->ai_next) most = std::max(most, ClassifyAddress(a->ai_addr));
    freeaddrinfo(list);
    return most;
}

struct NetworkPolicy::State {
    mutable std::mutex mutex;
    std::optional<AddressClass> shareClass;
    std::vector<std::string> refusals;
};

NetworkPolicy::NetworkPolicy() : m_state(std::make_shared<State>()) {}

std::optional<AddressClass> NetworkPolicy::ShareClass() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->shareClass;
}

AddressClass NetworkPolicy::Allowed() const { return ShareClass().value_or(AddressClass::kPublic); }

bool NetworkPolicy::SetShareClass(AddressClass c) {
    std::lock_guard lock(m_state->mutex);
    if (m_state->shareClass) return false;
    m_state->shareClass = c;
    return true;
}

void NetworkPolicy::NoteRefusal(const std::string& reason) {
    std::lock_guard lock(m_state->mutex);
    // A probe that tries several addresses of one host says it once.
    if (std::find(m_state->refusals.begin(), m_state->refusals.end(), reason) == m_state->refusals.end()) {
        m_state->refusals.push_back(reason);
    }
}

std::vector<std::string> NetworkPolicy::Refusals() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->refusals;
}

NetworkPolicyScope::NetworkPolicyScope(const NetworkPolicy& policy) : m_outer(t_current) { t_current = &policy; }

NetworkPolicyScope::~NetworkPolicyScope() { t_current = m_outer; }

const NetworkPolicy* CurrentNetworkPolicy() { return t_current; }

std::string RefusalReason(const std::string& what, const std::string& address, AddressClass c,
                          const NetworkPolicy& policy) {
    const std::optional<AddressClass> share = policy.ShareClass();
    return "refused " + what + ": " + address + " is a " + AddressClassName(c) + " address, and the share page " +
           (share ? std::string("is on a ") + AddressClassName(*share) + " one" : std::string("was never reached"));
}

}  // namespace kestrane
