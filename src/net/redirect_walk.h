// SPDX-License-Identifier: Apache-2.0
#pragma once

// Where a download address leads a download manager that follows redirects
// by itself: its chain, walked one hop at a time before the address is
// handed over, each hop under the parse's NetworkPolicy.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "net/network_policy.h"

namespace kestrane {

// The redirects followed from a download address before a walk gives up.
inline constexpr std::size_t kMaxWalkedRedirects = 5;

// The agent aria2 sends unless a header names another.
inline constexpr const char* kAria2Agent = "aria2/1.36.0";

enum class WalkEnd {
    kAnswered,     // an answer that is no redirect ends the chain
    kUnreachable,  // a hop gave no answer (it could not be reached, or timed out)
    kRefused,      // a hop's connection was refused by the private-network rule
    kNotHttp,      // a redirect to an address that is not http or https
    kTooLong,      // more than kMaxWalkedRedirects redirects
};

struct RedirectWalk {
    std::vector<std::string> chain;  // every address requested, the first one first
    WalkEnd end = WalkEnd::kAnswered;
    std::string reason;  // for kRefused, kNotHttp and kTooLong: in words for a person
};

// Walks download addresses under one policy, remembering each hop it has
// seen, so that the chains of a link and of its own mirrors cost one
// request a hop. One walker per parse, on one thread.
class RedirectWalker {
public:
    // `headers` ("Name: value") go with every request, as the download
    // manager would send them; the caller leaves credentials out. The
    // request is a GET whose answer is read up to its headers only.
    RedirectWalker(NetworkPolicy policy, std::vector<std::string> headers);

    // The chain of `url` (an absolute http or https address). Never throws.
    RedirectWalk Walk(const std::string& url);

private:
    struct Hop {
        bool answered = false;
        bool refused = false;
        std::string reason;    // for a refused hop
        std::string location;  // where a redirect leads, absolute; empty when it is no redirect
    };
    const Hop& Visit(const std::string& url);

    NetworkPolicy m_policy;
    std::vector<std::string> m_headers;
    std::map<std::string, Hop> m_seen;
};

}  // namespace kestrane
