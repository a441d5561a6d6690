// SPDX-License-Identifier: Apache-2.0
#include "automation/http_request_component.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "text/ascii.h"
#include "automation/header_bytes.h"
#include "automation/http_transfer.h"
#include "text/code_page.h"
#include "net/curl_session.h"
#include "net/curl_string.h"
#include "net/network_limits.h"

namespace kestrane {

namespace {

using Args = std::vector<Variant>;

// What the options read before anything was written to them: the component's own defaults.
constexpr std::int32_t kUtf8CodePage = 65001;  // the code page the URL is read in
// These defaults are what Option reads until a value is written, and MakeInput uses the same
// values for the transfer.
constexpr std::int32_t kDefaultMaxAutomaticRedirects = 10;
constexpr std::int32_t kDefaultMaxResponseDrainSize = 1 << 20;  // 1 MiB

// Anything other than a string, such as an optional parameter left out, reads as empty text.
std::string Narrow(const Variant& v) { return v.GetKind() == Variant::Kind::kString ? Utf16ToUtf8(v.String()) : ""; }

// A text that would end or split a line of the request is refused.
void RefuseLineBreaks(const std::string& text, const char* what) {
    // Callers run this before they take the lock or change any field, so a refused value leaves
    // the component as it was.
    if (HasLineBreakOrNul(text)) RaiseComponentError(std::string(what) + " holds a line break or NUL");
}

// The scheme of `url` when libcurl's parser accepts it; nothing otherwise.
std::optional<std::string> SchemeOf(const std::string& url) {
    CurlUrl parsed(curl_url());
    // A URL handle that could not be made and a URL libcurl rejects both count as invalid.
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
    return UrlPart(parsed.get(), CURLUPART_SCHEME);
}

// The body stream that ResponseStream hands out: Size, and Read of up to n bytes.
class ResponseStreamObject : public ComponentObject {
public:
    // The stream keeps its own copy of the body and its own read position, so several streams from
    // one response read independently.
    explicit ResponseStreamObject(std::string data) : m_data(std::move(data)) {
        DeclareGet(std::string(http_stream_member::kSize), {}, [this](Args&) { return Size(); });
        DeclareMethod(std::string(http_stream_member::kRead), {{ParamKind::kInt, true}}, [this](Args& a) { return Read(a); });
    }

private:
    Variant Size() const { return Variant(static_cast<double>(m_data.size())); }
    Variant Read(const Args& a) {
        // An omitted or negative count reads the rest; a count past the end is cut to what
        // remains, and reading at the end gives an empty array.
        const std::size_t want = a[0].IsEmpty() || a[0].Int() < 0 ? m_data.size() : static_cast<std::size_t>(a[0].Int());
        const std::size_t n = std::min(want, m_data.size() - m_at);
        ByteArray out{std::vector<std::uint8_t>(m_data.begin() + static_cast<long>(m_at),
                                               m_data.begin() + static_cast<long>(m_at + n)), 0, false};
        m_at += n;
        return Variant(std::move(out));
    }

    std::string m_data;
    std::size_t m_at = 0;
};

// The switches a transfer takes from the component's options: on when the
// option reads as a number other than 0.
constexpr std::pair<bool TransferInput::*, int> kOptionSwitches[] = {
    {&TransferInput::followRedirects, kOptionEnableRedirects},
    {&TransferInput::http11, kOptionEnableHttp1_1},
    {&TransferInput::ignoreTlsErrors, kOptionSslErrorIgnoreFlags},
    {&TransferInput::headersOnly, kOptionReadHeadersOnly},
};

class HttpRequestComponent : public ComponentObject {
public:
    HttpRequestComponent();
    ~HttpRequestComponent() override { StopTransfer(); }

private:
    // The state is kNew until Open succeeds. Send moves kOpened or kDone to kSending, and Finish
    // leaves kDone on success or kOpened on failure, so a failed request can be sent again without
    // another Open.
    enum class State { kNew, kOpened, kSending, kDone };
    using Member = Variant (HttpRequestComponent::*)(Args&);

    // Declares member `name` with the body `member` of this class.
    void Method(std::string_view name, std::vector<Param> params, Member member) {
        // The body captures this, so it is valid only while the component lives; Invoke runs it on
        // the same object.
        DeclareMethod(std::string(name), std::move(params), [this, member](Args& a) { return (this->*member)(a); });
    }
    void Get(std::string_view name, std::vector<Param> params, Member member) {
        DeclareGet(std::string(name), std::move(params), [this, member](Args& a) { return (this->*member)(a); });
    }
    void Put(std::string_view name, std::vector<Param> params, Member member) {
        DeclarePut(std::string(name), std::move(params), [this, member](Args& a) { return (this->*member)(a); });
    }

    Variant Open(Args& a);
    Variant SetRequestHeader(Args& a);
    Variant Send(Args& a);
    Variant WaitForResponse(Args& a);
    Variant Abort(Args& a);
    Variant Status(Args& a);
    Variant StatusText(Args& a);
    Variant ResponseText(Args& a);
    Variant ResponseBody(Args& a);
    Variant ResponseStream(Args& a);
    Variant GetResponseHeader(Args& a);
    Variant GetAllResponseHeaders(Args& a);
    Variant ReadOption(Args& a);
    Variant WriteOption(Args& a);
    Variant SetProxy(Args& a);
    Variant SetCredentials(Args& a);
    Variant SetTimeouts(Args& a);
    Variant SetClientCertificate(Args& a);
    Variant SetAutoLogonPolicy(Args& a);

    // This raises the shared abort flag that RunTransfer is given, waits for the worker to end,
    // then lowers the flag so the next transfer does not start aborted. The destructor calls it so
    // no worker runs on a destroyed component.
    void StopTransfer() {
        m_abort = true;
        if (m_worker.joinable()) m_worker.join();
        m_abort = false;
    }
    // Forgets the request and its response; the next Send needs an Open.
    void ForgetRequest();
    // The response of the last send; raises when there is none yet.
    const HttpResponse& Answer() {
        std::unique_lock lock(m_mutex);
        // This raises unless the last transfer ended well: before any Send, while sending, after a
        // failure and after Abort. A kDone state is only ever set together with a response.
        if (m_state != State::kDone || !m_response) RaiseComponentError("no response is available yet");
        return *m_response;
    }
    Variant OptionValue(int index) const;
    TransferInput MakeInput(std::optional<std::string> body) const;
    void Finish(TransferOutcome outcome);

    mutable std::mutex m_mutex;
    std::condition_variable m_done;
    State m_state = State::kNew;
    bool m_async = false;
    // The request as Open, SetRequestHeader, SetProxy, SetCredentials and
    // SetClientCertificate leave it; each Send copies it and adds the rest.
    TransferInput m_request;
    // Option values are kept as written, of any kind; they are converted only when MakeInput
    // builds a transfer.
    std::map<int, Variant> m_options;
    HttpAutoLogonPolicy m_autoLogonPolicy = kAutoLogonOnlyIfBypassProxy;
    std::optional<std::array<long, kTimeoutSlots>> m_timeouts;  // set by SetTimeouts; the defaults until then
    std::optional<HttpResponse> m_response;
    std::string m_lastError;
    std::atomic<bool> m_abort{false};
    std::thread m_worker;
};

HttpRequestComponent::HttpRequestComponent() {
    const Param str{ParamKind::kString, false};
    const Param optStr{ParamKind::kString, true};
    const Param integer{ParamKind::kInt, false};
    // `any` is optional, so Open's Async, Send's body and WaitForResponse's time-out may each be
    // left out.
    const Param any{ParamKind::kAny, true};
    using namespace http_member;
    Method(kOpen, {str, str, any}, &HttpRequestComponent::Open);
    Method(kSetRequestHeader, {str, str}, &HttpRequestComponent::SetRequestHeader);
    Method(kSend, {any}, &HttpRequestComponent::Send);
    Method(kWaitForResponse, {any}, &HttpRequestComponent::WaitForResponse);
    Method(kAbort, {}, &HttpRequestComponent::Abort);
    Get(kStatus, {}, &HttpRequestComponent::Status);
    Get(kStatusText, {}, &HttpRequestComponent::StatusText);
    Get(kResponseText, {}, &HttpRequestComponent::ResponseText);
    Get(kResponseBody, {}, &HttpRequestComponent::ResponseBody);
    Get(kResponseStream, {}, &HttpRequestComponent::ResponseStream);
    Method(kGetResponseHeader, {str}, &HttpRequestComponent::GetResponseHeader);
    Method(kGetAllResponseHeaders, {}, &HttpRequestComponent::GetAllResponseHeaders);
    Get(kOption, {integer}, &HttpRequestComponent::ReadOption);
    // Option is declared both readable and writable; the write takes the index and then a value
    // that must be given.
    Put(kOption, {integer, {ParamKind::kAny, false}}, &HttpRequestComponent::WriteOption);
    Method(kSetProxy, {integer, optStr, optStr}, &HttpRequestComponent::SetProxy);
    Method(kSetCredentials, {str, str, integer}, &HttpRequestComponent::SetCredentials);
    Method(kSetTimeouts, {integer, integer, integer, integer}, &HttpRequestComponent::SetTimeouts);
    Method(kSetClientCertificate, {str}, &HttpRequestComponent::SetClientCertificate);
    Method(kSetAutoLogonPolicy, {integer}, &HttpRequestComponent::SetAutoLogonPolicy);
}

// Proxy, client certificate, options, timeouts and the logon policy survive; only what belongs to
// one request is cleared.
void HttpRequestComponent::ForgetRequest() {
    m_request.method.clear();
    m_request.url.clear();
    m_request.headers.clear();
    m_request.user.clear();
    m_request.password.clear();
    m_response.reset();
    m_state = State::kNew;
}

Variant HttpRequestComponent::Open(Args& a) {
    const std::string method = Narrow(a[0]);
    const std::string url = Narrow(a[1]);
    // The worker is stopped before the mutex is taken: its Finish locks the same mutex, so joining
    // while holding it would never end.
    StopTransfer();
    std::lock_guard lock(m_mutex);
    // Whatever is refused below, the earlier request is over.
    ForgetRequest();
    // Async defaults to false when left out; 1, "1" or True count as true.
    const auto async = a[2].IsEmpty() ? ConvertedValue{Variant(false), CallOutcome::kSuccess} : ConvertVariant(a[2], ParamKind::kBool);
    if (!async.value) throw ComponentError{async.why, "Async is not a Boolean"};
    // The five-character view keeps NUL among the refused bytes; a plain C string would end before
    // it.
    if (method.empty() || method.find_first_of(std::string_view(" \r\n\t\0", 5)) != std::string::npos) RaiseComponentError("bad verb");
    const auto scheme = SchemeOf(url);
    if (!scheme) RaiseComponentError("the URL is invalid");
    // Any other scheme libcurl understands, such as ftp, is refused here.
    if (*scheme != "http" && *scheme != "https") RaiseComponentError("the URL does not use a recognized protocol");
    m_request.method = method;
    m_request.url = url;
    m_async = async.value->Bool();
    m_state = State::kOpened;
    return {};
}

Variant HttpRequestComponent::SetRequestHeader(Args& a) {
    const std::string name = Narrow(a[0]), value = Narrow(a[1]);
    // The header is checked before the lock, so a refused header leaves the request as it was.
    if (name.empty() || HasLineBreakOrNul(name) || HasLineBreakOrNul(value) || name.find(':') != std::string::npos) {
        RaiseComponentError("invalid header");
    }
    std::lock_guard lock(m_mutex);
    // Headers may be set again after a response, for a repeat Send, but not during a send or
    // before Open.
    if (m_state != State::kOpened && m_state != State::kDone) RaiseComponentError("SetRequestHeader before Open");
    // The component adds a header, replaces the one already set under that
    // name (in any letter case), and deletes it when the value is NULL. A
    // caller's empty text and NULL are one value, so an empty value deletes:
    // ("X-A", "") then ("X-A", "1") sends one X-A header, "1".
    const std::string prefix = name + ":";
    // The colon in the prefix keeps a name such as X-A from removing X-AB.
    std::erase_if(m_request.headers, [&](const std::string& h) { return StartsWithIgnoringAsciiCase(h, prefix); });
    if (!value.empty()) m_request.headers.push_back(name + ": " + value);
    return {};
}

void HttpRequestComponent::Finish(TransferOutcome outcome) {
    std::lock_guard lock(m_mutex);
    // On failure the response stays empty, because Send reset it, so Answer keeps raising until a
    // send succeeds.
    m_state = outcome.ok ? State::kDone : State::kOpened;
    if (outcome.ok) m_response = std::move(outcome.response);
    m_lastError = std::move(outcome.error);
    // This wakes every WaitForResponse waiting on this component.
    m_done.notify_all();
}

Variant HttpRequestComponent::Send(Args& a) {
    const Variant& body = a[0];
    std::optional<std::string> payload;
    // Byte arrays are sent as they are and any other value as its UTF-8 text, so 5 sends "5" and
    // True sends "True". An empty value means no body, and an object is refused as a type
    // mismatch.
    switch (body.GetKind()) {
        case Variant::Kind::kEmpty: break;
        case Variant::Kind::kByteArray:
            payload.emplace(body.Array().elements.begin(), body.Array().elements.end());
            break;
        case Variant::Kind::kObject:
            throw ComponentError{CallOutcome::kTypeMismatch, "a body cannot be an object"};
        default: {
            const ConvertedValue text = ConvertVariant(body, ParamKind::kString);
            if (!text.value) throw ComponentError{text.why, "the body cannot be sent"};
            payload = Utf16ToUtf8(text.value->String());
        }
    }
    TransferInput input;
    {
        std::lock_guard lock(m_mutex);
        if (m_state == State::kNew) RaiseComponentError("Send before Open");
        if (m_state == State::kSending) RaiseComponentError("a request is already being sent");
        // The request is copied under the lock, so later SetRequestHeader or Option writes do not
        // change a transfer already under way.
        input = MakeInput(std::move(payload));
        m_state = State::kSending;
        m_response.reset();
    }
    // An async worker may still be returning after its Finish set the state, so it must be joined
    // before m_worker is assigned again.
    if (m_worker.joinable()) m_worker.join();
    if (m_async) {
        // The worker owns its copy of the input and reports through Finish; an async failure is
        // kept in m_lastError and is not raised to the caller.
        m_worker = std::thread([this, input = std::move(input)] { Finish(RunTransfer(input, m_abort)); });
        return {};
    }
    TransferOutcome outcome = RunTransfer(input, m_abort);
    const bool ok = outcome.ok;
    // The outcome's fields are read before the outcome is moved into Finish, which takes its error
    // text.
    const std::string error = outcome.error;
    Finish(std::move(outcome));
    // A synchronous failure is raised with the transfer's error text, which becomes the call's
    // description.
    if (!ok) RaiseComponentError(error);
    return {};
}

Variant HttpRequestComponent::WaitForResponse(Args& a) {
    // A time-out left out means -1, which waits with no limit.
    const ConvertedValue seconds = a[0].IsEmpty() ? ConvertedValue{Variant(std::int32_t{-1}), CallOutcome::kSuccess}
                                                  : ConvertVariant(a[0], ParamKind::kInt);
    if (!seconds.value) throw ComponentError{seconds.why, "bad time-out"};
    std::unique_lock lock(m_mutex);
    const auto finished = [this] { return m_state != State::kSending; };
    if (seconds.value->Int() < 0) {
        // When nothing is being sent, as before any Send, the wait returns true at once.
        m_done.wait(lock, finished);
        return Variant(true);
    }
    // This is true when the transfer ended within the time and false when it is still running; 0
    // seconds only polls.
    return Variant(m_done.wait_for(lock, std::chrono::seconds(seconds.value->Int()), finished));
}

Variant HttpRequestComponent::Abort(Args&) {
    StopTransfer();
    std::lock_guard lock(m_mutex);
    // A request that was opened stays opened, so it can be sent again; one never opened stays
    // kNew.
    if (m_state != State::kNew) m_state = State::kOpened;
    m_response.reset();
    return {};
}

Variant HttpRequestComponent::Status(Args&) { return Variant(static_cast<std::int32_t>(Answer().status)); }

Variant HttpRequestComponent::StatusText(Args&) { return Variant(DecodeKeepingBytes(Answer().statusText)); }

Variant HttpRequestComponent::ResponseText(Args&) {
    const HttpResponse& r = Answer();
    std::string charset;
    // Every Content-Type line is checked, and the last one with a charset wins; with none, the
    // charset stays empty for DecodeCharset.
    for (const std::string& line : r.headerLines) {
        const std::string lower = AsciiLower(line);
        if (!lower.starts_with("content-type:")) continue;
        constexpr std::string_view kCharset = "charset=";
        // Positions found in the lowered copy index the original line, so the charset keeps its
        // letter case: charset=GBK; gives GBK.
        if (const auto at = lower.find(kCharset); at != std::string::npos) {
            const std::size_t value = at + kCharset.size();
            charset = line.substr(value);
            charset = charset.substr(0, charset.find_first_of("; \""));
            // A quoted name: its first byte is the quote, the name runs to the next one.
            const std::size_t quoted = value + 1;
            // For example, with charset="gbk" the cut above stops at the quote and leaves empty
            // text, so the name is read from just after that quote up to the next one, giving gbk.
            if (charset.empty() && line.size() > quoted) charset = line.substr(quoted, line.find('"', quoted) - quoted);
        }
    }
    return Variant(DecodeCharset(r.body, charset));
}

Variant HttpRequestComponent::ResponseBody(Args&) {
    const HttpResponse& r = Answer();
    return Variant(ByteArray{std::vector<std::uint8_t>(r.body.begin(), r.body.end()), 0, false});
}

Variant HttpRequestComponent::ResponseStream(Args&) {
    // The stream gets its own copy of the body, so reading it leaves the component's response
    // unchanged.
    return Variant(ObjectRef(std::make_shared<ResponseStreamObject>(Answer().body)));
}

Variant HttpRequestComponent::GetResponseHeader(Args& a) {
    // The colon makes the match whole-name: Location matches a Location: line, not
    // Location-Extra:.
    const std::string prefix = Narrow(a[0]) + ":";
    for (const std::string& line : Answer().headerLines) {
        if (!StartsWithIgnoringAsciiCase(line, prefix)) continue;
        // The first matching line wins; blanks after the colon are dropped, and DecodeKeepingBytes
        // keeps any non-UTF-8 bytes of the value.
        return Variant(DecodeKeepingBytes(TrimLeadingAsciiBlanks(std::string_view(line).substr(prefix.size()))));
    }
    RaiseComponentError("the requested header was not found");
}

Variant HttpRequestComponent::GetAllResponseHeaders(Args&) {
    std::string all;
    // Each line ends with CR LF, the last one too.
    for (const std::string& line : Answer().headerLines) all += line + "\r\n";
    return Variant(DecodeKeepingBytes(all));
}

Variant HttpRequestComponent::OptionValue(int index) const {
    // A written value always wins over the default, returned as written in its own kind.
    if (const auto it = m_options.find(index); it != m_options.end()) return it->second;
    switch (index) {
        case kOptionUserAgentString: return Variant(Utf8ToUtf16(kHttpRequestDefaultAgent));
        // The URL reads back as the final URL after redirects when a response has one, and as the
        // opened URL otherwise.
        case kOptionUrl: return Variant(Utf8ToUtf16(m_response && !m_response->finalUrl.empty() ? m_response->finalUrl : m_request.url));
        case kOptionUrlCodePage: return Variant(kUtf8CodePage);
        case kOptionEnableRedirects: return Variant(true);
        case kOptionMaxAutomaticRedirects: return Variant(kDefaultMaxAutomaticRedirects);
        case kOptionMaxResponseDrainSize: return Variant(kDefaultMaxResponseDrainSize);
        case kOptionEnableHttp1_1: return Variant(true);
        // Any other known option reads 0 until it is written.
        default: return Variant(std::int32_t{0});
    }
}

Variant HttpRequestComponent::ReadOption(Args& a) {
    const int index = a[0].Int();
    // An index that IsKnownOption rejects raises before the lock is taken.
    if (!IsKnownOption(index)) RaiseComponentError("the parameter is incorrect");
    std::lock_guard lock(m_mutex);
    return OptionValue(index);
}

Variant HttpRequestComponent::WriteOption(Args& a) {
    const int index = a[0].Int();
    // The URL option can be read but not written.
    if (!IsKnownOption(index) || index == kOptionUrl) RaiseComponentError("the parameter is incorrect");
    if (index == kOptionUserAgentString) {
        const ConvertedValue agent = ConvertVariant(a[1], ParamKind::kString);
        if (!agent.value) throw ComponentError{agent.why, "the agent is not a text"};
        // The agent is checked when it is written rather than at Send.
        RefuseLineBreaks(Utf16ToUtf8(agent.value->String()), "the agent");
    }
    std::lock_guard lock(m_mutex);
    m_options[index] = a[1];
    return {};
}

Variant HttpRequestComponent::SetProxy(Args& a) {
    const int setting = a[0].Int();
    if (setting < kProxyPreconfigured || setting > kProxyNamed) RaiseComponentError("the parameter is incorrect");
    std::string bypass = Narrow(a[2]);
    // The bypass list is stored with commas, so "a;b" becomes "a,b".
    std::replace(bypass.begin(), bypass.end(), ';', ',');
    std::lock_guard lock(m_mutex);
    m_request.proxySetting = static_cast<HttpProxySetting>(setting);
    m_request.proxyServer = Narrow(a[1]);
    m_request.bypassList = bypass;
    return {};
}

Variant HttpRequestComponent::SetCredentials(Args& a) {
    const std::string user = Narrow(a[0]), password = Narrow(a[1]);
    RefuseLineBreaks(user, "the user name");
    RefuseLineBreaks(password, "the password");
    std::lock_guard lock(m_mutex);
    if (m_state == State::kNew) RaiseComponentError("SetCredentials before Open");
    // Before Open, the state check raises first; only after it is the credentials target checked.
    if (a[2].Int() != kCredentialsForServer && a[2].Int() != kCredentialsForProxy) RaiseComponentError("the parameter is incorrect");
    m_request.user = user;
    m_request.password = password;
    m_request.credentialsForProxy = a[2].Int() == kCredentialsForProxy;
    return {};
}

Variant HttpRequestComponent::SetTimeouts(Args& a) {
    std::lock_guard lock(m_mutex);
    // The values are stored as given, zero and negative ones included; MakeInput decides what they
    // mean.
    m_timeouts = std::array<long, kTimeoutSlots>{a[kResolveTimeout].Int(), a[kConnectTimeout].Int(), a[kSendTimeout].Int(),
                                                 a[kReceiveTimeout].Int()};
    return {};
}

Variant HttpRequestComponent::SetClientCertificate(Args& a) {
    std::lock_guard lock(m_mutex);
    m_request.clientCertificate = Narrow(a[0]);
    return {};
}

Variant HttpRequestComponent::SetAutoLogonPolicy(Args& a) {
    if (a[0].Int() < kAutoLogonAlways || a[0].Int() > kAutoLogonNever) RaiseComponentError("the parameter is incorrect");
    std::lock_guard lock(m_mutex);
    m_autoLogonPolicy = static_cast<HttpAutoLogonPolicy>(a[0].Int());
    return {};
}

TransferInput HttpRequestComponent::MakeInput(std::optional<std::string> body) const {
    TransferInput in = m_request;
    in.body = std::move(body);
    const auto asText = [&](int option) {
        const ConvertedValue v = ConvertVariant(OptionValue(option), ParamKind::kString);
        return v.value ? Utf16ToUtf8(v.value->String()) : std::string();
    };
    const auto asInt = [&](int option) {
        const ConvertedValue v = ConvertVariant(OptionValue(option), ParamKind::kInt);
        return v.value ? v.value->Int() : 0;
    };
    in.agent = asText(kOptionUserAgentString);
    in.maxRedirects = asInt(kOptionMaxAutomaticRedirects);
    // For example, writing 0 to the redirect option turns redirects off, and an option text that
    // is not a number reads 0 and turns its switch off.
    for (const auto& [field, option] : kOptionSwitches) in.*field = asInt(option) != 0;
    // When no policy is current, the input keeps the policy it was copied with.
    if (const NetworkPolicy* policy = CurrentNetworkPolicy()) in.policy = *policy;
    const NetworkLimits limits = CurrentNetworkLimits();
    in.maxBytes = limits.requestMaxBytes;
    std::array<long, kTimeoutSlots> t{};
    if (m_timeouts) {
        t = *m_timeouts;
    } else {
        t[kResolveTimeout] = static_cast<long>(limits.requestResolve.count());
        t[kConnectTimeout] = static_cast<long>(limits.requestConnect.count());
        t[kSendTimeout] = static_cast<long>(limits.requestSend.count());
        t[kReceiveTimeout] = static_cast<long>(limits.requestReceive.count());
    }
    const auto limit = [](long ms) { return ms > 0 ? ms : 0L; };
    // The connect time covers name resolution too: resolve 5000 and connect 60000 give 65000. A
    // connect value of 0 or less means no connect limit, whatever resolve says.
    in.connectMs = t[kConnectTimeout] > 0 ? limit(t[kResolveTimeout]) + t[kConnectTimeout] : 0;
    in.sendMs = limit(t[kSendTimeout]);
    in.receiveMs = limit(t[kReceiveTimeout]);
    // However the four are set, the request as a whole ends: a step without
    // a limit must not let a trickling server hold it for ever.
    long sum = 0;
    for (const long ms : t) sum += limit(ms);
    const bool allLimited = std::all_of(t.begin(), t.end(), [](long ms) { return ms > 0; });
    const long defaultTotal = static_cast<long>(limits.requestTotal.count());
    // Without SetTimeouts, the configured total applies. With all four positive, the total is
    // their sum: 5000, 60000, 30000 and 30000 give 125000. If any is 0 or negative, the total is
    // the sum of the positive ones, raised to the configured total when smaller.
    in.totalMs = !m_timeouts ? defaultTotal : allLimited ? sum : std::max(defaultTotal, sum);
    return in;
}

}  // namespace

// Each call builds a fresh component with its own request, options and worker.
std::shared_ptr<ComponentObject> MakeHttpRequestComponent() { return std::make_shared<HttpRequestComponent>(); }

}  // namespace kestrane
