// SPDX-License-Identifier: Apache-2.0
#include "net/redirect_walk.h"

#include <utility>

#include "net/curl_network_guard.h"
#include "net/curl_session.h"
#include "net/curl_setup.h"
#include "net/network_limits.h"
#include "net/transfer_cancel.h"
#include "text/ascii.h"

namespace kestrane {

namespace {

// The headers are all a hop needs: the body of an answer is never read.
std::size_t StopAtBody(char*, std::size_t, std::size_t, void*) { return 0; }

bool IsHttpUrl(const std::string& url) {
    return StartsWithIgnoringAsciiCase(url, "http://") || StartsWithIgnoringAsciiCase(url, "https://");
}

// When any caller header starts with "user-agent:" in any case, that header is the agent sent and
// kAria2Agent is not set.
bool NamesAgent(const std::vector<std::string>& headers) {
    for (const std::string& h : headers) {
        if (StartsWithIgnoringAsciiCase(h, "user-agent:")) return true;
    }
    return false;
}

}  // namespace

RedirectWalker::RedirectWalker(NetworkPolicy policy, std::vector<std::string> headers)
    : m_policy(std::move(policy)), m_headers(std::move(headers)) {}

// The map entry is made before any request, so a handle that cannot be made or options that fail
// leave a default Hop cached (answered false), which Walk reports as kUnreachable. A std::map
// reference stays valid as later hops are inserted.
const RedirectWalker::Hop& RedirectWalker::Visit(const std::string& url) {
    if (const auto seen = m_seen.find(url); seen != m_seen.end()) return seen->second;
    Hop& hop = m_seen[url];
    CurlEasy easy = MakeCurlEasy();
    if (!easy) return hop;
    CURL* h = easy.get();
    const NetworkLimits limits = CurrentNetworkLimits();
    CurlSlist headers;
    for (const std::string& header : m_headers) AppendHeader(headers, header.c_str());
    CurlOptions options(h);
    ApplyCurlSettings(options, {.connect = limits.probeConnect, .total = limits.probeTotal});
    options.Set(CURLOPT_URL, url.c_str())
        .Set(CURLOPT_HTTPGET, 1L)
        .Set(CURLOPT_FOLLOWLOCATION, 0L)
        .Set(CURLOPT_HTTPHEADER, headers.get())
        .Set(CURLOPT_WRITEFUNCTION, &StopAtBody);
    if (!NamesAgent(m_headers)) options.Set(CURLOPT_USERAGENT, kAria2Agent);
    const CurlNetworkGuard guard(options, &m_policy, GuardedRequest::kLater, ProxyRoute::FromEnvironment(),
                                 "the walk of a mirror's redirects");
    if (!options.Ok()) return hop;
    // The result is ignored because StopAtBody returning 0 makes every transfer with a body end in
    // a write error, while the status and redirect address are still readable afterwards.
    PerformTransfer(h);  // the body cut short on purpose is no failure
    if (guard.Refused()) {
        hop.refused = true;
        hop.reason = guard.Reason();
        return hop;
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // Any status counts as an answer, a 404 or 500 included; only a hop with no response at all is
    // unreachable.
    hop.answered = status != 0;
    const char* location = nullptr;
    // A Location is taken only from a 3xx answer, so a 200 carrying one still ends the chain as
    // kAnswered.
    if (status >= 300 && status < 400 && curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location) == CURLE_OK &&
        location != nullptr) {
        hop.location = location;
    }
    return hop;
}

// Repeated addresses, as in A to B to A, send no new request since Visit answers from m_seen, and
// such a loop ends as kTooLong.
RedirectWalk RedirectWalker::Walk(const std::string& start) {
    RedirectWalk walk;
    std::string url = start;
    for (std::size_t redirects = 0;; ++redirects) {
        walk.chain.push_back(url);
        const Hop hop = Visit(url);
        if (hop.refused) {
            walk.end = WalkEnd::kRefused;
            walk.reason = hop.reason;
            return walk;
        }
        if (!hop.answered) {
            walk.end = WalkEnd::kUnreachable;
            return walk;
        }
        if (hop.location.empty()) {
            walk.end = WalkEnd::kAnswered;
            return walk;
        }
        if (!IsHttpUrl(hop.location)) {
            walk.end = WalkEnd::kNotHttp;
            walk.reason = url + " redirects to " + hop.location + ", which is no http or https address";
            return walk;
        }
        // `redirects` counts the redirects already followed. With the limit of 5, the chain holds
        // at most 6 addresses: the sixth one's redirect to an http address ends the walk here.
        if (redirects == kMaxWalkedRedirects) {
            walk.end = WalkEnd::kTooLong;
            walk.reason = "it redirects more than " + std::to_string(kMaxWalkedRedirects) + " times";
            return walk;
        }
        url = hop.location;
    }
}

}  // namespace kestrane
