// SPDX-License-Identifier: Apache-2.0
#include "automation/http_transfer.h"

#include <chrono>

#include "text/ascii.h"
#include "net/curl_network_guard.h"
#include "net/curl_session.h"
#include "net/curl_setup.h"
#include "net/transfer_cancel.h"

namespace kestrane {

namespace {

using Clock = std::chrono::steady_clock;

// What the callbacks of one transfer share.
struct TransferState {
    // OnProgress reads this handle to ask libcurl how far the transfer has got.
    CURL* handle = nullptr;
    const TransferInput* in = nullptr;
    const std::atomic<bool>* abort = nullptr;
    HttpResponse* response = nullptr;
    // The moment a stall is measured from: it is reset while still connecting and whenever a byte
    // count moves.
    Clock::time_point lastActivity = Clock::now();
    // Byte counts at the previous progress call; any change between calls counts as activity.
    curl_off_t lastDown = 0, lastUp = 0;
    bool timedOut = false;
    // Marks that OnHeader ended the transfer on purpose, so RunTransfer can tell that write error
    // apart from a real failure.
    bool stoppedAfterHeaders = false;
    // Reset by each status line, so it only reflects the response whose headers are arriving now.
    bool locationSeen = false;
};

// A non-zero return makes libcurl abort the transfer. For example, with receiveMs 5000, once the
// transfer has started and no byte has moved for over 5 s, timedOut is set and 1 is returned.
int OnProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
    auto* s = static_cast<TransferState*>(user);
    if (s->abort->load()) return 1;
    const auto now = Clock::now();
    curl_off_t pretransfer = 0;
    // 0 means the transfer has not started, and also results if the query fails; both cases count
    // as activity.
    curl_easy_getinfo(s->handle, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
    if (pretransfer == 0 || dlnow != s->lastDown || ulnow != s->lastUp) {
        // Still connecting (the connect time-out rules), or bytes moved.
        s->lastActivity = now;
        s->lastDown = dlnow;
        s->lastUp = ulnow;
        return 0;
    }
    // Example: ultotal 100 and ulnow 40 means the upload is unfinished, so sendMs applies; once
    // ulnow reaches 100, receiveMs applies.
    const bool sending = ultotal > 0 && ulnow < ultotal;
    const long limit = sending ? s->in->sendMs : s->in->receiveMs;
    if (limit > 0 && now - s->lastActivity > std::chrono::milliseconds(limit)) {
        s->timedOut = true;
        return 1;
    }
    return 0;
}

// True when the header block that just ended is the final response's: not
// an interim 1xx, not a redirect that will be followed, not a challenge that
// will be answered with the credentials.
bool IsFinalHeaderBlock(const TransferState& s) {
    const long status = s.response->status;
    if (status < 200) return false;
    // A 3xx counts as interim only when redirects are followed and a Location header came; a 3xx
    // without one is final.
    if (s.in->followRedirects && status >= 300 && status < 400 && s.locationSeen) return false;
    const bool credentials = !s.in->user.empty() || !s.in->password.empty();
    // A 401 or 407 is final when no credentials were given, since nothing will answer the
    // challenge.
    return !(credentials && (status == 401 || status == 407));
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* s = static_cast<TransferState*>(user);
    HttpResponse& r = *s->response;
    const std::size_t n = size * count;
    // Copied because libcurl's data is not NUL-terminated and still holds its CR LF.
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // A status line discards the earlier block's headers, so only the last response's headers
    // remain.
    if (auto status = ParseStatusLine(line)) {
        // A new response begins (after a redirect, a challenge or a 100 Continue).
        r.headerLines.clear();
        r.status = status->code;
        r.statusText = std::move(status->reason);
        s->locationSeen = false;
    } else if (!line.empty()) {
        if (StartsWithIgnoringAsciiCase(line, "location:")) s->locationSeen = true;
        r.headerLines.push_back(std::move(line));
    } else if (s->in->headersOnly && IsFinalHeaderBlock(*s)) {
        s->stoppedAfterHeaders = true;
        // Returning fewer bytes than given makes libcurl fail with CURLE_WRITE_ERROR, which
        // RunTransfer accepts as success when stoppedAfterHeaders is set.
        return 0;  // ends the transfer before any body byte is read
    }
    return n;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* s = static_cast<TransferState*>(user);
    const std::size_t n = size * count;
    // Example: maxBytes 1000, 900 bytes held and a 200-byte chunk gives 1100, so 0 is returned and
    // the transfer fails with a write error.
    if (s->response->body.size() + n > s->in->maxBytes) return 0;
    s->response->body.append(data, n);
    return n;
}

void SetMethodAndBody(CurlOptions& options, const TransferInput& in) {
    // GET is set through CURLOPT_HTTPGET and HEAD through CURLOPT_NOBODY; any other verb is sent
    // as given.
    if (in.method == "GET") {
        options.Set(CURLOPT_HTTPGET, 1L);
    } else if (in.method == "HEAD") {
        options.Set(CURLOPT_NOBODY, 1L);
    } else {
        options.Set(CURLOPT_CUSTOMREQUEST, in.method.c_str());
    }
    if (in.body) {
        // The size is given explicitly, so a body holding NUL bytes is sent whole.
        options.Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(in.body->size()))
            .Set(CURLOPT_POSTFIELDS, in.body->data());
        // CURLOPT_POSTFIELDS turns the request into a POST, so any other verb, GET and HEAD
        // included, is restored here.
        if (in.method != "POST") options.Set(CURLOPT_CUSTOMREQUEST, in.method.c_str());
    }
}

void SetCredentials(CurlOptions& options, const TransferInput& in) {
    if (in.user.empty() && in.password.empty()) return;
    if (in.credentialsForProxy) {
        // Proxy credentials set no CURLOPT_PROXYAUTH, so libcurl's default scheme applies; server
        // credentials accept any scheme the challenge offers.
        options.Set(CURLOPT_PROXYUSERNAME, in.user.c_str()).Set(CURLOPT_PROXYPASSWORD, in.password.c_str());
    } else {
        options.Set(CURLOPT_USERNAME, in.user.c_str())
            .Set(CURLOPT_PASSWORD, in.password.c_str())
            .Set(CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
    }
}

CurlProxy ProxyOf(HttpProxySetting setting) {
    switch (setting) {
        case kProxyPreconfigured: break;
        case kProxyNamed: return CurlProxy::kNamed;
        case kProxyDirect: return CurlProxy::kNone;
    }
    // kProxyPreconfigured, and any value outside the enum, take the environment's proxy.
    return CurlProxy::kFromEnvironment;
}

std::optional<Millis> LimitOf(long ms) {
    if (ms <= 0) return std::nullopt;  // none: the component's 0 means no limit
    return Millis(ms);
}

}  // namespace

TransferOutcome RunTransfer(const TransferInput& in, const std::atomic<bool>& abort) {
    TransferOutcome out;
    CurlEasy easy = MakeCurlEasy();
    if (!easy) {
        out.error = "the HTTP client could not start";
        return out;
    }
    CURL* h = easy.get();
    // The list must outlive PerformTransfer, since libcurl keeps a pointer to it.
    CurlSlist headers;
    bool hasContentType = false;
    for (const std::string& header : in.headers) {
        AppendHeader(headers, header.c_str());
        if (StartsWithIgnoringAsciiCase(header, "content-type:")) hasContentType = true;
    }
    // The default content type is added only when a body is sent and no caller header already
    // names one.
    if (in.body && !hasContentType) AppendHeader(headers, "Content-Type: text/plain; Charset=UTF-8");

    CurlOptions options(h);
    ApplyCurlSettings(options, {.tls = in.ignoreTlsErrors ? CurlTls::kDoNotVerify : CurlTls::kVerify,
                                .proxy = ProxyOf(in.proxySetting),
                                .proxyServer = in.proxyServer.c_str(),
                                .noProxy = in.bypassList.c_str(),
                                .connect = LimitOf(in.connectMs),
                                .total = LimitOf(in.totalMs)});
    options.Set(CURLOPT_URL, in.url.c_str());
    // A proxy's answer to CONNECT is not the server's response: keep it out
    // of the header callback, which would take its blank line for the end
    // of the final headers.
    options.Set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    SetMethodAndBody(options, in);
    options.Set(CURLOPT_HTTPHEADER, headers.get())
        .Set(CURLOPT_USERAGENT, in.agent.c_str())
        .Set(CURLOPT_HTTP_VERSION, static_cast<long>(in.http11 ? CURL_HTTP_VERSION_1_1 : CURL_HTTP_VERSION_1_0))
        .Set(CURLOPT_FOLLOWLOCATION, in.followRedirects ? 1L : 0L)
        .Set(CURLOPT_MAXREDIRS, in.maxRedirects);
    SetCredentials(options, in);
    if (!in.clientCertificate.empty()) options.Set(CURLOPT_SSLCERT, in.clientCertificate.c_str());

    // The callbacks point into this stack object, which lives until PerformTransfer returns.
    TransferState state;
    state.handle = h;
    state.in = &in;
    state.abort = &abort;
    state.response = &out.response;
    options.Set(CURLOPT_NOPROGRESS, 0L)
        .Set(CURLOPT_XFERINFOFUNCTION, &OnProgress)
        .Set(CURLOPT_XFERINFODATA, static_cast<void*>(&state))
        .Set(CURLOPT_HEADERFUNCTION, &OnHeader)
        .Set(CURLOPT_HEADERDATA, static_cast<void*>(&state))
        .Set(CURLOPT_WRITEFUNCTION, &OnBody)
        .Set(CURLOPT_WRITEDATA, static_cast<void*>(&state));

    // The same choice as ProxyOf, restated for the guard's view of where connections go.
    const ProxyRoute route = in.proxySetting == kProxyNamed          ? ProxyRoute::Named(in.proxyServer)
                             : in.proxySetting == kProxyPreconfigured ? ProxyRoute::FromEnvironment()
                                                                      : ProxyRoute::Direct();
    const CurlNetworkGuard guard(options, in.policy ? &*in.policy : nullptr, GuardedRequest::kLater, route, "a request");
    // Checked after every option and the guard are set.
    if (!options.Ok()) {
        out.error = options.Failure();
        return out;
    }
    const CURLcode rc = PerformTransfer(h);
    // A refusal by the guard is reported first; next come success, an abort, a stall time-out and
    // finally libcurl's own message, for example after the body limit was passed.
    if (guard.Refused()) {
        out.error = guard.Reason();
    } else if (rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && state.stoppedAfterHeaders)) {
        out.ok = true;
        char* effective = nullptr;
        if (curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
            out.response.finalUrl = effective;
        }
    } else if (abort.load()) {
        out.error = "the request was aborted";
    } else if (state.timedOut) {
        out.error = "the operation timed out";
    } else {
        out.error = curl_easy_strerror(rc);
    }
    return out;
}

}  // namespace kestrane
