// SPDX-License-Identifier: Apache-2.0
#pragma once

// The share-page download: one HTTP GET with the program's browser identity,
// or a request of the share site's own shape (its client's agent, a cookie,
// a form) under the same bounds and the same private-network rule.

#include <cstddef>
#include <optional>
#include <string>

#include "net/curl_session.h"
#include "text/text.h"

namespace kestrane {

// Why a fetch gave no page, or a page that may not be the one asked for.
enum class PageFetchFailure {
    kNone,            // a non-empty body with a status below 400
    kNotHttpUrl,      // no request was sent: not an http or https url
    kCouldNotConnect, // name lookup, connection or TLS set-up failed
    kTimedOut,        // a time limit struck (see NetworkLimits)
    kTransferFailed,  // the exchange broke off for another reason
    kHttpStatus,      // the (last) response had a status of 400 or more
    kEmpty,           // the response had no body
    kCutAtSizeCap,    // the body reached NetworkLimits::pageMaxBytes
    kRefused,         // a redirect led to an address the parse's NetworkPolicy refuses
};

struct PageFetchOutcome {
    PageFetchFailure failure = PageFetchFailure::kNone;
    long httpStatus = 0;       // of the last response; 0 when none arrived
    std::string httpReason;    // its reason phrase
    std::string curlMessage;   // libcurl's words for a failed exchange; the refusal for kRefused
    std::size_t bytes = 0;     // body bytes kept
    std::string finalUrl;      // where the last response came from, after redirects; empty when none did
    // Where the last response's redirect points, made absolute; empty when it
    // is no redirect. Only a request that does not follow redirects ends on one.
    std::string redirectUrl;
};

// A request to the share site. Only `url` is required; the defaults make the
// share-page GET.
struct PageRequest {
    Text url{};
    std::string userAgent = kBrowserAgent;
    // Sent as the Cookie header to the request's own host and port only: a
    // redirect to another host or port goes without it.
    std::string cookie{};
    std::string referer{};  // empty: none
    // When set, the request is a POST of this application/x-www-form-urlencoded body.
    std::optional<std::string> formBody{};
    // False: a redirect is the answer, not followed.
    bool followRedirects = true;
    // The most body bytes kept, when below NetworkLimits::pageMaxBytes; 0:
    // that cap. A request that wants only a redirect's address or an error's
    // words need not read a whole file.
    std::size_t maxBytes = 0;
    // What the request is, in a refusal of the private-network rule
    // ("refused <what>: <address> is a loopback address, ...").
    std::string what = "the share page's redirect";
};

struct PageFetchResult {
    Bytes body;
    PageFetchOutcome outcome;
};

// One easy handle, reused fetch after fetch; one fetch at a time. Several
// fetchers on several threads run independently.
class PageFetcher {
public:
    PageFetcher();
    // The body of the response to a GET of `url` (any status) and what became
    // of the exchange. Everything from the first "#" is dropped; only http and
    // https urls are fetched. A read that fails part-way, runs into a time
    // limit or reaches the size cap keeps the bytes read so far. Under a
    // NetworkPolicy (CurrentNetworkPolicy) the first connection sets the
    // share's class, when none is set yet, and every later one (the page's
    // redirects) must keep to it.
    PageFetchResult Fetch(const Text& url);
    // The same for any request of the share site. A header value holding a
    // control byte is refused: nothing is sent (kTransferFailed).
    PageFetchResult Fetch(const PageRequest& request);

private:
    CurlEasy m_handle;
};

// This thread's own PageFetcher, made at the thread's first use: fetches on
// different threads never wait for each other.
PageFetcher& ThisThreadsPageFetcher();

// The share page's fetch with this thread's PageFetcher: the body and what
// became of the exchange. While a PageFetchRecorder lives on this thread, the
// outcome is recorded in it.
PageFetchResult FetchSharePage(const Text& url);

// The body FetchPageBytes' rules give, fetched with this thread's own
// PageFetcher (made at the thread's first fetch), or empty Bytes when nothing
// could be fetched. While a PageFetchRecorder lives on this thread, the
// outcome is recorded in it.
Bytes FetchPageBytes(const Text& url);

// Keeps the outcome of the FetchPageBytes calls made on its thread during its
// life, for a caller that needs to know why a parse found nothing. Recorders
// nest: the innermost one records.
class PageFetchRecorder {
public:
    PageFetchRecorder();
    ~PageFetchRecorder();
    PageFetchRecorder(const PageFetchRecorder&) = delete;
    PageFetchRecorder& operator=(const PageFetchRecorder&) = delete;

    // True once a fetch has been recorded.
    bool HasFetched() const { return m_fetched; }
    // The last recorded outcome (default-constructed before any).
    const PageFetchOutcome& Last() const { return m_last; }

private:
    friend PageFetchResult FetchSharePage(const Text& url);
    PageFetchRecorder* m_outer;
    bool m_fetched = false;
    PageFetchOutcome m_last;
};

}  // namespace kestrane
