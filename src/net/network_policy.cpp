// SPDX-License-Identifier: Apache-2.0
#include "net/network_policy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "net/host_addresses.h"

namespace kestrane {

namespace {

// Sorts addresses into the four classes and keeps one parse's policy: its share class is set once,
// its refusals are stored without duplicates, and both sit in shared state behind a mutex. Each
// thread points at its current policy through NetworkPolicyScope. Hosts are classed through
// HostAddresses, and RefusalReason reads the share class to explain a refusal.
thread_local const NetworkPolicy* t_current = nullptr;

std::uint32_t Ipv4At(const unsigned char* b) {
    return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

AddressClass ClassifyIpv4(std::uint32_t a) {  // host byte order
    const auto in = [a](std::uint32_t net, int bits) { return (a >> (32 - bits)) == (net >> (32 - bits)); };
    if (in(0xE0000000u, 4) || a == 0xFFFFFFFFu ||        // multicast, the broadcast address
        in(0xC6120000u, 15) || in(0xC0000000u, 24)) {     // 198.18/15, 192.0.0/24
        return AddressClass::kSpecialPurpose;
    }
    if (in(0x7F000000u, 8) || in(0x00000000u, 8)) return AddressClass::kLoopback;  // 127/8, 0/8
    if (in(0x0A000000u, 8) || in(0xAC100000u, 12) || in(0xC0A80000u, 16) ||  // 10/8, 172.16/12, 192.168/16
        in(0x64400000u, 10) || in(0xA9FE0000u, 16)) {                         // 100.64/10, 169.254/16
        return AddressClass::kPrivate;
    }
    return AddressClass::kPublic;
}

AddressClass ClassifyIpv6(const unsigned char* b) {
    static const unsigned char kZero[16] = {};
    static const unsigned char kNat64[12] = {0x00, 0x64, 0xFF, 0x9B};  // 64:ff9b::/96
    // An IPv4-mapped address (ten zero bytes, then ff ff) is classed by its last four bytes, just
    // like the IPv4 address itself.
    if (std::memcmp(b, kZero, 10) == 0 && b[10] == 0xFF && b[11] == 0xFF) return ClassifyIpv4(Ipv4At(b + 12));
    // ::a.b.c.d, with :: and ::1 among them (0.0.0.0 and 0.0.0.1: loopback).
    if (std::memcmp(b, kZero, 12) == 0) return ClassifyIpv4(Ipv4At(b + 12));
    // ::ffff:0:a.b.c.d: SIIT translates it to IPv4 somewhere past our sight.
    if (std::memcmp(b, kZero, 8) == 0 && b[8] == 0xFF && b[9] == 0xFF && b[10] == 0 && b[11] == 0) {
        return AddressClass::kSpecialPurpose;
    }
    // kNat64's bytes past the four given are zero, so all twelve bytes must match 64:ff9b::/96
    // before the last four are classed.
    if (std::memcmp(b, kNat64, sizeof kNat64) == 0) return ClassifyIpv4(Ipv4At(b + 12));
    // The IPv4 address of a 6to4 prefix is held in bytes 2 to 5, right after 2002.
    if (b[0] == 0x20 && b[1] == 0x02) return ClassifyIpv4(Ipv4At(b + 2));  // 2002::/16, 6to4
    if (b[0] == 0xFF) return AddressClass::kSpecialPurpose;                 // ff00::/8, multicast
    // fec0::/10 has its second byte's top bits set to 11 and fe80::/10 to 10, so the two tests
    // cannot overlap.
    if (b[0] == 0xFE && (b[1] & 0xC0) == 0xC0) return AddressClass::kSpecialPurpose;  // fec0::/10, site-local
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
        case AddressClass::kSpecialPurpose: return "special-purpose";
    }
    return "?";
}

AddressClass ClassifyAddress(const sockaddr* address) {
    // A null address, like any family other than IPv4 or IPv6, is treated as loopback.
    if (address == nullptr) return AddressClass::kLoopback;
    if (address->sa_family == AF_INET) {
        sockaddr_in v4;
        // Copying avoids reading through a misaligned pointer; for the family it names, `address`
        // must point to at least a full sockaddr_in or sockaddr_in6.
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
    // The same bracket and zone stripping as CanonicalIpText; empty text and text longer than 64
    // characters are not addresses.
    if (text.empty() || text.size() > 64) return std::nullopt;
    const std::string s(text);
    in_addr v4{};
    if (inet_pton(AF_INET, s.c_str(), &v4) == 1) return ClassifyIpv4(ntohl(v4.s_addr));
    in6_addr v6{};
    if (inet_pton(AF_INET6, s.c_str(), &v6) == 1) return ClassifyIpv6(v6.s6_addr);
    return std::nullopt;
}

std::optional<AddressClass> ClassifyHost(const std::string& host, HostClassRule rule) {
    // A literal is classed directly and never resolved.
    if (const auto literal = ClassifyIpText(host)) return literal;
    std::optional<AddressClass> picked;
    for (const std::string& address : HostAddresses(host)) {
        // An address the resolver returns that cannot be parsed counts as special-purpose, so with
        // kMostPrivate it decides the class.
        const AddressClass c = ClassifyIpText(address).value_or(AddressClass::kSpecialPurpose);
        if (!picked) picked = c;
        picked = rule == HostClassRule::kMostPrivate ? std::max(*picked, c) : std::min(*picked, c);
    }
    return picked;
}

struct NetworkPolicy::State {
    // Mutable so that the const readers can still lock it; every copy of a NetworkPolicy reaches
    // this one State through the shared_ptr.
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
    // A special-purpose class is rejected before locking; after that the first caller's class
    // stays fixed, and every later call returns false.
    if (c == AddressClass::kSpecialPurpose) return false;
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

// Stores a pointer to `policy`, so the policy must outlive the scope; the destructor puts the
// outer policy back.
NetworkPolicyScope::NetworkPolicyScope(const NetworkPolicy& policy) : m_outer(t_current) { t_current = &policy; }

NetworkPolicyScope::~NetworkPolicyScope() { t_current = m_outer; }

const NetworkPolicy* CurrentNetworkPolicy() { return t_current; }

std::string RefusalReason(const std::string& what, const std::string& address, AddressClass c,
                          const NetworkPolicy& policy) {
    if (c == AddressClass::kSpecialPurpose) {
        return "refused " + what + ": " + address + " is a special-purpose address, which no request may reach";
    }
    const std::optional<AddressClass> share = policy.ShareClass();
    return "refused " + what + ": " + address + " is a " + AddressClassName(c) + " address, and the share page " +
           (share ? std::string("is on a ") + AddressClassName(*share) + " one" : std::string("was never reached"));
}

}  // namespace kestrane
