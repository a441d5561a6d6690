// SPDX-License-Identifier: Apache-2.0
#include "cli/aria2_rpc.h"

#include <nlohmann/json.hpp>

#include "text/terminal_text.h"
#include "net/curl_network_guard.h"
#include "net/curl_session.h"
#include "net/curl_setup.h"
#include "net/curl_string.h"
#include "net/network_limits.h"
#include "net/host_addresses.h"
#include "net/network_policy.h"
#include "text/ascii.h"
#include "text/utf8.h"

namespace kestrane {

namespace {

// aria2's answer, read up to NetworkLimits::aria2MaxReplyBytes.
struct Reply {
    // Bytes received so far. A cap of 0 refuses any answer that has a body.
    std::string text{};
    std::size_t cap = 0;
};

// This is libcurl's write callback. Returning fewer bytes than offered makes libcurl abort with a
// write error, so an answer over the cap fails the call instead of being cut. Example: cap 1000,
// 900 held, a 200-byte chunk gives 0.
std::size_t CollectAnswer(char* data, std::size_t size, std::size_t count, void* user) {
    auto* reply = static_cast<Reply*>(user);
    const std::size_t n = size * count;
    if (reply->text.size() + n > reply->cap) return 0;
    reply->text.append(data, n);
    return n;
}

// aria2's GIDs are 16 hexadecimal digits; allow any length up to 64.
bool IsGid(const std::string& s) {
    // Accepts only hex digits, at least one and at most 64.
    if (s.empty() || s.size() > 64) return false;
    for (const char c : s) {
        if (HexDigitValue(c) < 0) return false;
    }
    return true;
}

}  // namespace

std::string Aria2AddUriRequest(const Aria2RpcEndpoint& endpoint, const Aria2Download& download, const std::string& id) {
    // ordered_json keeps insertion order, so the request always reads jsonrpc, id, method, params.
    nlohmann::ordered_json options = nlohmann::ordered_json::object();
    if (!download.out.empty()) options["out"] = download.out;
    if (!download.checksum.empty()) options["checksum"] = download.checksum;
    if (std::vector<std::string> headers = DownloadHeaders(download, endpoint.headers); !headers.empty()) {
        options["header"] = headers;
    }
    nlohmann::ordered_json params = nlohmann::ordered_json::array();
    // When a secret is set, aria2 expects "token:<secret>" as the first parameter.
    if (!endpoint.secret.empty()) params.push_back("token:" + endpoint.secret);
    // All URIs go in one array, making them mirrors of one download.
    params.push_back(download.uris);
    params.push_back(options);
    nlohmann::ordered_json request;
    request["jsonrpc"] = "2.0";
    request["id"] = id;
    request["method"] = "aria2.addUri";
    request["params"] = params;
    // The replace handler puts U+FFFD in place of invalid UTF-8 instead of throwing, so bad bytes
    // in names or headers cannot make this function throw.
    return request.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string Aria2DisplayUrl(const std::string& url) {
    CurlUrl parsed(curl_url());
    // Clearing user, password and options strips the credentials from the address before it shows
    // up in any message.
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return "the aria2 RPC address";
    curl_url_set(parsed.get(), CURLUPART_USER, nullptr, 0);
    curl_url_set(parsed.get(), CURLUPART_PASSWORD, nullptr, 0);
    curl_url_set(parsed.get(), CURLUPART_OPTIONS, nullptr, 0);
    return UrlPart(parsed.get(), CURLUPART_URL).value_or("the aria2 RPC address");
}

namespace {

std::string Aria2ErrorText(const std::string& text) {
    return TerminalSafe(ShortenedUtf8(text, CurrentNetworkLimits().aria2ErrorTextBytes));
}

}  // namespace

bool RpcHostIsThisMachine(const std::string& host) {
    // Every address the name stands for, localhost's names included: libcurl
    // may connect to any of them. 0.0.0.0 and :: are loopback to the rule,
    // as the kernel connects them to this machine.
    bool thisMachine = false;
    // A name that resolves to nothing leaves the loop empty, and the answer is false.
    for (const std::string& address : HostAddresses(host)) {
        thisMachine = thisMachine || ClassifyIpText(address) == AddressClass::kLoopback;
    }
    return thisMachine;
}

Aria2RpcAnswer Aria2AddUri(const Aria2RpcEndpoint& endpoint, const Aria2Download& download, const std::string& id) {
    Aria2RpcAnswer answer;
    const std::string where = Aria2DisplayUrl(endpoint.url);
    CurlEasy easy = MakeCurlEasy();
    if (!easy) {
        answer.error = "the HTTP client could not start";
        return answer;
    }
    CURL* h = easy.get();
    const std::string body = Aria2AddUriRequest(endpoint, download, id);
    const NetworkLimits limits = CurrentNetworkLimits();
    Reply reply{.cap = limits.aria2MaxReplyBytes};
    char curlWords[CURL_ERROR_SIZE] = {};
    CurlSlist headers;
    AppendHeader(headers, "Content-Type: application/json");
    AppendHeader(headers, "Accept: application/json");
    // An aria2 on this machine is reached directly: a proxy would see the
    // secret. The host is judged by what it resolves to, not by its spelling:
    // $(hostname) is 127.0.1.1 on Debian, and 0.0.0.0 reaches this machine.
    const auto host = UrlHost(endpoint.url);
    // The proxy is bypassed only when the host is read from the URL and resolves to loopback.
    // Otherwise the environment's proxy settings apply.
    const bool direct = endpoint.proxy == Aria2RpcProxy::kDirectOnThisMachine && host && RpcHostIsThisMachine(*host);
    CurlOptions options(h);
    ApplyCurlSettings(options, {.proxy = direct ? CurlProxy::kNone : CurlProxy::kFromEnvironment,
                                .connect = limits.aria2Connect,
                                .total = limits.aria2Total,
                                .errorBuffer = curlWords});
    options.Set(CURLOPT_URL, endpoint.url.c_str())
        .Set(CURLOPT_POST, 1L)
        .Set(CURLOPT_POSTFIELDS, body.c_str())
        .Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()))
        .Set(CURLOPT_HTTPHEADER, headers.get())
        .Set(CURLOPT_WRITEFUNCTION, &CollectAnswer)
        .Set(CURLOPT_WRITEDATA, static_cast<void*>(&reply));
    if (!options.Ok()) {
        answer.error = "could not set up the call to aria2 at " + where + ": " + options.Failure();
        return answer;
    }
    // libcurl's detailed words are preferred when it wrote any. An answer over the cap arrives
    // here as a write error.
    if (const CURLcode rc = curl_easy_perform(h); rc != CURLE_OK) {
        answer.error = "could not reach aria2 at " + where + ": " +
                       (curlWords[0] != '\0' ? std::string(curlWords) : std::string(curl_easy_strerror(rc)));
        return answer;
    }
    long status = 0;
    // The status stays 0 if no HTTP status was received.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    const std::string http = "HTTP " + std::to_string(status);
    const bool success = status >= 200 && status <= 299;
    // Parsing without exceptions marks malformed text as discarded instead of throwing.
    const auto json = nlohmann::json::parse(reply.text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        answer.error = "aria2 at " + where + " gave no JSON-RPC answer (" + http + ")";
        return answer;
    }
    // The answer must be to this request; an error about a request aria2
    // could not read may carry a null id.
    const auto answerId = json.find("id");
    const bool sameId = answerId != json.end() && answerId->is_string() && answerId->get<std::string>() == id;
    // An error counts when it answers this id or carries a null id. An error for some other id
    // goes on to the status and id checks.
    if (const auto error = json.find("error"); error != json.end() && (sameId || (answerId != json.end() && answerId->is_null()))) {
        std::string message = "aria2 refused the download";
        if (error->is_object()) {
            const auto text = error->find("message");
            if (text != error->end() && text->is_string()) message += ": " + Aria2ErrorText(text->get<std::string>());
        }
        if (!success) message += " (" + http + ")";
        answer.error = message;
        return answer;
    }
    if (!success) {
        answer.error = "aria2 at " + where + " answered " + http;
        return answer;
    }
    if (!sameId) {
        answer.error = "aria2 at " + where + " answered another request (id " +
                       (answerId == json.end() ? std::string("missing") : Aria2ErrorText(answerId->dump())) + ", not " + id + ")";
        return answer;
    }
    const auto result = json.find("result");
    // Only a string of hex digits counts as a GID.
    if (result == json.end() || !result->is_string() || !IsGid(result->get<std::string>())) {
        answer.error = "aria2 at " + where + " answered without a GID";
        return answer;
    }
    answer.gid = result->get<std::string>();
    return answer;
}

}  // namespace kestrane
