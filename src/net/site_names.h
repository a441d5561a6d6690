// SPDX-License-Identifier: Apache-2.0
#pragma once

// What names a host and the site it belongs to: a host in one spelling, and
// its registrable domain by the Public Suffix List (libpsl). The newest list
// on the system is used: Debian's publicsuffix package when it is newer than
// the one built into libpsl.

#include <string>

namespace kestrane {

// `host` lower-cased, without brackets or a final dot; an IP address in its
// one canonical spelling ("[0:0::1]" gives "::1").
std::string CanonicalHost(std::string host);

// The registrable domain of `host` (lower case; "example.com" for
// "a.b.example.com", "bbc.co.uk" for "www.bbc.co.uk"); the host itself for an
// IP address or a name that has none (a public suffix, "localhost").
std::string SiteOf(const std::string& host);

// True when `a` and `b` are the same host (letter case, a final dot and the
// way an IP address is written aside) or share a registrable domain.
bool SameSite(const std::string& a, const std::string& b);

// True when `host` is a public suffix ("com", "co.uk", "github.io"), a name
// under which anyone may register their own; a name the list does not know
// counts as one when its last label is unknown too ("localhost", "internal"),
// as the list's implicit "*" rule has it. False for an IP address and for an
// empty name.
bool IsPublicSuffix(const std::string& host);

}  // namespace kestrane
