// SPDX-License-Identifier: Apache-2.0
#pragma once

// The private-network rule: where a parse's requests may go.
//
// Every address a request connects to is loopback, private or public, or
// special-purpose, which no request may reach. The share address the user
// gives may be any of the first three; its first connection sets the share's
// class. Every later request of the parse, whose address came from the page
// or from a server (the page's own redirects, the redirect probes, the status
// probe), may only connect to an address no more private than that class:
// public < private < loopback. A loopback share (the demo, the tests) may
// therefore reach anything but a special-purpose address, a public one only
// public addresses.
//
// A NetworkPolicy is one parse's value; whoever runs the parse holds it and
// makes it current on its thread with a NetworkPolicyScope. The fetches and
// probes (page_fetch, status_probe, the HTTP request component) read the
// current one and apply it to the connections they make (curl_network_guard).
// Nothing here knows libcurl.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sockaddr;

namespace kestrane {

// Ordered from the least private to the most. A special-purpose address
// (multicast, broadcast, ...) is beyond every share's class: no request,
// not even the share page's own, may connect to one.
enum class AddressClass : int { kPublic = 0, kPrivate = 1, kLoopback = 2, kSpecialPurpose = 3 };

// "public", "private", "loopback", "special-purpose".
const char* AddressClassName(AddressClass c);

// Loopback: 127/8, 0/8 and ::1, :: (Linux connects 0.0.0.0 and :: to the
// machine itself). Private: 10/8, 172.16/12, 192.168/16, 100.64/10,
// 169.254/16, fc00::/7, fe80::/10. Special-purpose: 224/4 and ff00::/8
// (multicast), 255.255.255.255, 198.18/15, 192.0.0/24, fec0::/10 and SIIT's
// ::ffff:0:a.b.c.d. Public: every other address. An IPv6 address that
// carries an IPv4 address is classed by it: IPv4-mapped (::ffff:a.b.c.d),
// IPv4-compatible (::a.b.c.d), NAT64 (64:ff9b::a.b.c.d) and 6to4
// (2002:AABB:CCDD::/48). An address of another family (a Unix socket) counts
// as loopback.
AddressClass ClassifyAddress(const sockaddr* address);

// The class of an IP address written as text ("10.0.0.1", "::1", "[::1]",
// "fe80::1%eth0"); nothing when `text` is not one.
std::optional<AddressClass> ClassifyIpText(std::string_view text);

// Which of a name's addresses decides its class: the most private (where a
// request may go: any of them) or the least private (what a share reached
// through a proxy is: the one address it may honestly claim).
enum class HostClassRule { kMostPrivate, kLeastPrivate };

// The class of `host` by `rule` among the addresses it stands for
// (HostAddresses: an address written as text is itself, "localhost" and the
// names under it are loopback, any other name is resolved). Nothing when the
// name does not resolve.
std::optional<AddressClass> ClassifyHost(const std::string& host, HostClassRule rule = HostClassRule::kMostPrivate);

// One parse's rule. A handle, not a value: copies share one state (a request made on
// another thread reports into the same parse), guarded by a mutex.
class NetworkPolicy {
public:
    NetworkPolicy();

    // The share's class once the share address's first connection is made.
    std::optional<AddressClass> ShareClass() const;
    // The most private class a later request may connect to: the share's
    // class, or public while no share connection was made.
    AddressClass Allowed() const;
    bool Allows(AddressClass c) const { return c <= Allowed(); }
    // Sets the share's class unless one is already set; true when this call
    // set it. A special-purpose class is no share's: it sets nothing.
    bool SetShareClass(AddressClass c);

    // A refused connection, in words for a person ("refused ...").
    void NoteRefusal(const std::string& reason);
    std::vector<std::string> Refusals() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// Makes `policy` the current one on this thread for the scope's life.
// Scopes nest: the innermost is current.
class NetworkPolicyScope {
public:
    explicit NetworkPolicyScope(const NetworkPolicy& policy);
    ~NetworkPolicyScope();
    NetworkPolicyScope(const NetworkPolicyScope&) = delete;
    NetworkPolicyScope& operator=(const NetworkPolicyScope&) = delete;

private:
    const NetworkPolicy* m_outer;
};

// The policy current on this thread, or null when no parse set one (a fetch
// or probe made outside a parse connects anywhere, as it always did).
const NetworkPolicy* CurrentNetworkPolicy();

// Why a connection to `address` (of class `c`) for `what` is refused under
// `policy`, in words for a person.
std::string RefusalReason(const std::string& what, const std::string& address, AddressClass c,
                          const NetworkPolicy& policy);

}  // namespace kestrane
