// SPDX-License-Identifier: Apache-2.0
#pragma once

// The addresses a host name stands for, as the private-network rule sees
// them. Names are resolved with getaddrinfo; a test may put its own resolver
// in its place, to give a name records the machine's files cannot.

#include <string>
#include <string_view>
#include <vector>

namespace kestrane {

// The IP addresses `name` resolves to, as text ("203.0.113.10", "::1");
// empty when it does not resolve.
using NameResolver = std::vector<std::string> (*)(const std::string& name);

// getaddrinfo's answer: every address it gives, in its order.
std::vector<std::string> SystemNameResolver(const std::string& name);

// The addresses `host` stands for: an IP address written as text ("10.0.0.1",
// "[::1]") is itself; "localhost" and every name under it ("a.localhost",
// any case, a final dot or not) are 127.0.0.1 and ::1, as libcurl takes them
// without asking a resolver; any other name goes to the current resolver.
// Empty when the name does not resolve.
std::vector<std::string> HostAddresses(const std::string& host);

// `text` as an IP address in inet_ntop's one spelling, without brackets or
// a zone ("[0:0::1]" gives "::1"); empty when it is no IP address.
std::string CanonicalIpText(std::string_view text);

// True for "localhost" and the names under it.
bool IsLocalhostName(const std::string& host);

// Makes `resolver` the one HostAddresses asks, for the scope's life, on every
// thread; scopes nest. For tests.
class ScopedNameResolver {
public:
    explicit ScopedNameResolver(NameResolver resolver);
    ~ScopedNameResolver();
    ScopedNameResolver(const ScopedNameResolver&) = delete;
    ScopedNameResolver& operator=(const ScopedNameResolver&) = delete;

private:
    NameResolver m_outer;
};

}  // namespace kestrane
