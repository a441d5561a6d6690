// SPDX-License-Identifier: Apache-2.0
#pragma once

// Which of a parse's mirrors kestrane-cli may hand to aria2.
//
// The private-network rule: a mirror whose host is an address more private
// than the share page's own (public < private < loopback), or a name that
// resolves here to one, is left out; so is a mirror whose redirect, as the
// parse saw it, leads to a mirror left out for that reason. aria2 follows
// redirects by itself, so each mirror's own chain is walked to its end too
// (at most five redirects, each hop under the rule), and a mirror whose
// chain reaches a refused address, an address that is not http or https, or
// no end is left out.
//
// Credentials stay with the user's site: when a --header is a Cookie,
// Authorization or Proxy-Authorization header, only mirrors whose whole
// walked chain stays on the share address's host or its registrable domain
// (the Public Suffix List, through libpsl) go into the entry; an IP address
// is a domain of its own.

#include <array>
#include <string>
#include <vector>

#include "cli/parse_result.h"
#include "net/site_names.h"  // SiteOf, SameSite: the credential rule's sites

namespace kestrane {

struct MirrorVerdict {
    std::array<bool, 3> keep{true, true, true};  // address 1, 2, 3
    std::vector<std::string> refusals;           // one line for each mirror left out, in words for a person
};

// Judges the usable addresses of `r` for an aria2 entry sent with `headers`.
// Resolves names (getaddrinfo) and walks each mirror's redirects unless the
// share is on loopback and no credential goes with the entry; the walk sends
// the headers that are no credentials.
MirrorVerdict JudgeMirrors(const ParseResult& r, const std::vector<std::string>& headers);

// True for a "Name: value" header whose name is Cookie, Authorization or
// Proxy-Authorization, in any letter case.
bool IsCredentialHeader(const std::string& header);

}  // namespace kestrane
