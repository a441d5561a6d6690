// SPDX-License-Identifier: Apache-2.0
#pragma once

// Setting up a libcurl easy handle, in one place for every client: what they
// all share (protocols, TLS, proxy, time limits, NOSIGNAL, the error buffer)
// and a setter that checks each option, so that an option libcurl refuses
// fails the request with the option's name instead of leaving the handle
// half set up.

#include <curl/curl.h>

#include <concepts>
#include <optional>
#include <string>
#include <type_traits>

#include "net/network_limits.h"

namespace kestrane {

// Sets options on one handle and keeps the first one libcurl refused. After a
// refusal the later options are not set: the handle must not be performed.
class CurlOptions {
public:
    explicit CurlOptions(CURL* handle) : m_handle(handle) {}
    CurlOptions(const CurlOptions&) = delete;
    CurlOptions& operator=(const CurlOptions&) = delete;

    // curl_easy_setopt(`option`, `value`), checked. `value` must be of the
    // option's kind (long, curl_off_t, a pointer or a function pointer): a
    // value of another kind is refused here, before libcurl reads it.
    template <typename T>
        requires std::same_as<T, long> || std::same_as<T, curl_off_t> || std::is_pointer_v<T> ||
                 std::is_null_pointer_v<T>
    CurlOptions& Set(CURLoption option, T value) {
        if (m_failure) return *this;
        const OptionKind kind = KindOf(option);
        bool fits = false;
        if constexpr (std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>) {
            fits = kind == OptionKind::kFunction;
        } else if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>) {
            fits = kind == OptionKind::kPointer || (std::is_null_pointer_v<T> && kind == OptionKind::kFunction);
        } else {
            fits = (kind == OptionKind::kLong && std::same_as<T, long>) ||
                   (kind == OptionKind::kOffset && std::same_as<T, curl_off_t>);
        }
        if (!fits) {
            Refuse(option, "a value of the wrong kind");
            return *this;
        }
        Check(option, curl_easy_setopt(m_handle, option, value));
        return *this;
    }

    // A time option in milliseconds. A negative time is refused here:
    // libcurl would read it as unsigned, about 49 days.
    CurlOptions& SetMillis(CURLoption option, Millis value);

    CURL* Handle() const { return m_handle; }
    // True while every option has been taken.
    bool Ok() const { return !m_failure; }
    // Why the set-up failed, naming the option ("could not set
    // CURLOPT_PROTOCOLS_STR: Unsupported protocol"); empty while Ok().
    std::string Failure() const { return m_failure.value_or(std::string()); }

private:
    // libcurl numbers its options by the kind of value they take.
    enum class OptionKind { kLong, kPointer, kFunction, kOffset };
    static OptionKind KindOf(CURLoption option);
    void Check(CURLoption option, CURLcode rc);
    void Refuse(CURLoption option, const std::string& why);

    CURL* m_handle;
    std::optional<std::string> m_failure;
};

// "CURLOPT_URL" for CURLOPT_URL; the option's number for one libcurl does not know.
std::string CurlOptionName(CURLoption option);

enum class CurlProxy {
    kFromEnvironment,  // http_proxy, https_proxy, no_proxy: how this system preconfigures one
    kNone,             // straight to the server, whatever the environment says
    kNamed,            // CurlSettings::proxyServer (none when it is empty), bypassing noProxy
};

enum class CurlTls { kVerify, kDoNotVerify };

// What every client chooses for itself among the options they all share.
// Pointers are borrowed: they must outlive the transfer.
struct CurlSettings {
    const char* protocols = "http,https";          // for the first request
    const char* redirectProtocols = "http,https";  // for every redirect followed
    CurlTls tls = CurlTls::kVerify;
    CurlProxy proxy = CurlProxy::kFromEnvironment;
    const char* proxyServer = "";                  // kNamed only
    const char* noProxy = "";                      // kNamed only; empty: none
    std::optional<Millis> connect{};               // connection and TLS set-up; none: libcurl's own
    std::optional<Millis> total{};                 // the whole transfer; none: no limit
    std::optional<Millis> stall{};                 // no byte for this long (whole seconds, at least 1) ends it
    char* errorBuffer = nullptr;                   // CURL_ERROR_SIZE bytes for libcurl's words, or none
};

// Sets the shared options of `settings` and NOSIGNAL (the clients run on
// threads of their own) through `options`; a refusal is kept there.
void ApplyCurlSettings(CurlOptions& options, const CurlSettings& settings);

}  // namespace kestrane
