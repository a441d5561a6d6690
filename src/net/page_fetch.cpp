// SPDX-License-Identifier: Apache-2.0
#include "net/page_fetch.h"

#include <algorithm>
#include <optional>
#include <string>

#include "net/curl_network_guard.h"
#include "net/curl_setup.h"
#include "net/curl_string.h"
#include "net/network_limits.h"
#include "net/request_pace.h"
#include "net/transfer_cancel.h"
#include "text/ascii.h"

namespace kestrane {

namespace {

thread_local PageFetchRecorder* t_recorder = nullptr;

// A page's buffer starts this large when the response does not say its
// length, and doubles up to the largest room; past that it gets the cap's
// room at once.
constexpr std::size_t kFirstPageRoom = std::size_t{64} << 10;
constexpr std::size_t kLargestDoubledRoom = std::size_t{1} << 20;

struct Sink {
    Bytes* bytes;
    std::size_t cap;
    CURL* handle;
    bool capped = false;
};

// The room the buffer needs for `more` bytes beyond what it holds: never past
// the cap. The first room is the response's Content-Length when it gives one,
// so a page whose length is known is read into one buffer of its size; after
// that the room doubles. Left to itself the string would double past the cap
// too, to twice the cap for an endless page. Doubling all the way to the cap
// left each worker the halves it freed: once glibc frees a large mapped
// block it serves blocks up to that size from the thread's arena, which
// keeps them, and 64 endless pages on 16 jobs peaked at 777 MB against
// 516 MB with the cap's room taken at the first byte. A room as large as
// the cap is mapped on its own and only the pages that bytes reach count.
std::size_t RoomFor(const Sink& sink, std::size_t more) {
    const std::string& buffer = sink.bytes->Str();
    const std::size_t needed = buffer.size() + more;
    if (needed <= buffer.capacity()) return buffer.capacity();
    std::size_t room = std::max(needed, 2 * buffer.capacity());
    if (room > kLargestDoubledRoom) room = sink.cap;
    if (buffer.capacity() < kFirstPageRoom) {
        curl_off_t length = -1;
        room = std::max(needed, kFirstPageRoom);
        if (curl_easy_getinfo(sink.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0) {
            room = std::max(needed, static_cast<std::size_t>(std::min<curl_off_t>(length, static_cast<curl_off_t>(sink.cap))));
        }
    }
    return std::min(room, sink.cap);
}

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t n = size * count;
    const std::size_t room = sink->cap - sink->bytes->Size();
    const std::size_t kept = std::min(n, room);
    std::string& buffer = sink->bytes->Str();
    if (const std::size_t wanted = RoomFor(*sink, kept); wanted > buffer.capacity()) {
        // Not reserve() on the buffer: libstdc++ rounds a growth of less than
        // double up to double, which would pass the cap. An empty string's
        // reserve gives the room asked for.
        std::string grown;
        grown.reserve(wanted);
        grown.append(buffer);
        buffer.swap(grown);
    }
    sink->bytes->Append(data, kept);
    if (n >= room) sink->capped = true;
    return n > room ? 0 : n;  // 0 ends the transfer; what we have is kept
}

// Each status line seen (one per redirect hop) replaces the one before.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    const std::size_t n = size * count;
    if (auto status = ParseStatusLine(std::string_view(data, n))) {
        auto* outcome = static_cast<PageFetchOutcome*>(user);
        outcome->httpStatus = status->code;
        outcome->httpReason = status->reason;
    }
    return n;
}

// `url` without its fragment, normalised by curl's URL parser, and its host;
// empty when the url has no scheme or a scheme other than http and https.
struct PageUrl {
    std::string url, host;
};

PageUrl SplitPageUrl(const Text& url) {
    std::string raw = url.Str();
    if (const auto hash = raw.find('#'); hash != std::string::npos) raw.resize(hash);
    CurlUrl parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, raw.c_str(), 0) != CURLUE_OK) return {};
    const std::optional<std::string> scheme = UrlPart(parsed.get(), CURLUPART_SCHEME);
    if (scheme != "http" && scheme != "https") return {};
    return {UrlPart(parsed.get(), CURLUPART_URL).value_or(std::string()), UrlPart(parsed.get(), CURLUPART_HOST).value_or(std::string())};
}

PageFetchFailure Classify(CURLcode rc, const Sink& sink, const PageFetchOutcome& outcome, bool refused) {
    if (sink.capped) return PageFetchFailure::kCutAtSizeCap;
    if (refused) return PageFetchFailure::kRefused;
    switch (rc) {
        case CURLE_OK: break;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
            return PageFetchFailure::kCouldNotConnect;
        case CURLE_OPERATION_TIMEDOUT: return PageFetchFailure::kTimedOut;
        default: return PageFetchFailure::kTransferFailed;
    }
    if (outcome.httpStatus >= 400) return PageFetchFailure::kHttpStatus;
    if (outcome.bytes == 0) return PageFetchFailure::kEmpty;
    return PageFetchFailure::kNone;
}

}  // namespace

PageFetcher::PageFetcher() : m_handle(MakeCurlEasy()) {}

PageFetchResult PageFetcher::Fetch(const Text& url) {
    PageRequest request;
    request.url = url;
    return Fetch(request);
}

PageFetchResult PageFetcher::Fetch(const PageRequest& request) {
    PageFetchResult result;
    PageFetchOutcome& outcome = result.outcome;
    const Text& url = request.url;
    const PageUrl page = url.IsEmpty() ? PageUrl{} : SplitPageUrl(url);
    const std::string& target = page.url;
    if (target.empty()) {
        outcome.failure = PageFetchFailure::kNotHttpUrl;
        return result;
    }
    if (!TakeRequestTurn(page.host)) {
        outcome.failure = PageFetchFailure::kTransferFailed;
        outcome.curlMessage = kNotAskedWords;
        return result;
    }
    CURL* h = m_handle.get();
    if (h == nullptr) {
        outcome.failure = PageFetchFailure::kTransferFailed;
        outcome.curlMessage = "the HTTP client could not start";
        return result;
    }
    curl_easy_reset(h);

    const NetworkLimits limits = CurrentNetworkLimits();
    const std::size_t cap = request.maxBytes != 0 ? std::min(request.maxBytes, limits.pageMaxBytes) : limits.pageMaxBytes;
    Sink sink{&result.body, cap, h};
    char curlWords[CURL_ERROR_SIZE] = {};
    for (const std::string* value : {&request.userAgent, &request.cookie, &request.referer}) {
        if (HasControlByte(*value)) {
            outcome.failure = PageFetchFailure::kTransferFailed;
            outcome.curlMessage = "a header value holds a control character";
            return result;
        }
    }
    CurlSlist headers;
    AppendHeader(headers, "Accept: */*");
    AppendHeader(headers, "Cache-Control: no-cache");
    AppendHeader(headers, "Pragma: no-cache");
    // A Cookie header of our own: libcurl leaves it out of a redirect to
    // another host or port, where the cookie engine's cookies would need a
    // jar to be kept out (the tests hold libcurl to that).
    if (!request.cookie.empty()) AppendHeader(headers, ("Cookie: " + request.cookie).c_str());
    if (!request.referer.empty()) AppendHeader(headers, ("Referer: " + request.referer).c_str());

    CurlOptions options(h);
    // The proxy comes from the environment (http_proxy, https_proxy, no_proxy),
    // which is how this system preconfigures one.
    ApplyCurlSettings(options, {.connect = limits.pageConnect,
                                .total = limits.pageTotal,
                                .stall = limits.pageStall,
                                .errorBuffer = curlWords});
    options.Set(CURLOPT_URL, target.c_str())
        .Set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0))
        .Set(CURLOPT_USERAGENT, request.userAgent.c_str())
        .Set(CURLOPT_HTTPHEADER, headers.get())
        .Set(CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L)
        .Set(CURLOPT_MAXREDIRS, limits.pageMaxRedirects)
        .Set(CURLOPT_FORBID_REUSE, 1L)
        .Set(CURLOPT_FRESH_CONNECT, 1L)
        .Set(CURLOPT_WRITEFUNCTION, &WriteBody)
        .Set(CURLOPT_WRITEDATA, static_cast<void*>(&sink))
        .Set(CURLOPT_HEADERFUNCTION, &OnHeader)
        .Set(CURLOPT_HEADERDATA, static_cast<void*>(&outcome));
    if (request.formBody) {
        options.Set(CURLOPT_POSTFIELDSIZE, static_cast<long>(request.formBody->size()))
            .Set(CURLOPT_POSTFIELDS, request.formBody->c_str());
    } else {
        options.Set(CURLOPT_HTTPGET, 1L);
    }
    CurlNetworkGuard guard(options, CurrentNetworkPolicy(), GuardedRequest::kSharePage, ProxyRoute::FromEnvironment(),
                           request.what);
    if (!options.Ok()) {
        curl_easy_reset(h);
        outcome.failure = PageFetchFailure::kTransferFailed;
        outcome.curlMessage = options.Failure();
        return result;
    }
    const CURLcode rc = PerformTransfer(h);  // whatever the outcome, the bytes read so far are the page
    if (outcome.httpStatus != 0) {
        const char* last = nullptr;
        if (curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &last) == CURLE_OK && last != nullptr) outcome.finalUrl = last;
        const char* next = nullptr;
        if (curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &next) == CURLE_OK && next != nullptr) outcome.redirectUrl = next;
    }
    // Nothing that dies with this call (the headers, the error buffer, the
    // sink) may stay set on the handle.
    curl_easy_reset(h);

    outcome.bytes = result.body.Size();
    outcome.failure = Classify(rc, sink, outcome, guard.Refused());
    if (guard.Refused()) {
        outcome.curlMessage = guard.Reason();
    } else if (rc != CURLE_OK) {
        outcome.curlMessage = curlWords[0] != '\0' ? curlWords : curl_easy_strerror(rc);
    }
    return result;
}

PageFetcher& ThisThreadsPageFetcher() {
    thread_local PageFetcher fetcher;
    return fetcher;
}

PageFetchResult FetchSharePage(const Text& url) {
    PageFetchResult result = ThisThreadsPageFetcher().Fetch(url);
    if (PageFetchRecorder* recorder = t_recorder) {
        recorder->m_fetched = true;
        recorder->m_last = result.outcome;
    }
    return result;
}

Bytes FetchPageBytes(const Text& url) { return FetchSharePage(url).body; }

PageFetchRecorder::PageFetchRecorder() : m_outer(t_recorder) { t_recorder = this; }

PageFetchRecorder::~PageFetchRecorder() { t_recorder = m_outer; }

}  // namespace kestrane
