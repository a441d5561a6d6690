// SPDX-License-Identifier: Apache-2.0
#include "net/curl_setup.h"

#include <curl/options.h>

#include <algorithm>

namespace kestrane {

// Applies options to an easy handle through a checked setter and gives every client the same
// baseline. Option numbers tell the kind of value an option takes, names come from libcurl's own
// option table, and only the first refusal is kept. ApplyCurlSettings sets protocols, NOSIGNAL,
// TLS checks, proxy, time limits and the error buffer in a fixed order through one CurlOptions.
CurlOptions::OptionKind CurlOptions::KindOf(CURLoption option) {
    const int number = option;
    // libcurl numbers each option as its type base plus an index, and the bases rise from long
    // through object pointer, function pointer and curl_off_t to blob, so testing from the highest
    // base down finds the range; CURLOPT_URL, object base plus 2, lands on kPointer, and blobs are
    // passed as pointers too.
    if (number >= CURLOPTTYPE_BLOB) return OptionKind::kPointer;
    if (number >= CURLOPTTYPE_OFF_T) return OptionKind::kOffset;
    if (number >= CURLOPTTYPE_FUNCTIONPOINT) return OptionKind::kFunction;
    if (number >= CURLOPTTYPE_OBJECTPOINT) return OptionKind::kPointer;
    return OptionKind::kLong;
}

void CurlOptions::Check(CURLoption option, CURLcode rc) {
    if (rc != CURLE_OK) Refuse(option, curl_easy_strerror(rc));
}

void CurlOptions::Refuse(CURLoption option, const std::string& why) {
    // Only the first refusal is recorded; Set returns early once m_failure holds, so later options
    // never reach the handle.
    if (!m_failure) m_failure = "could not set " + CurlOptionName(option) + ": " + why;
}

CurlOptions& CurlOptions::SetMillis(CURLoption option, Millis value) {
    if (value.count() < 0) {
        Refuse(option, "a negative time");
        return *this;
    }
    // The value must be non-negative here; for example 30 000 ms is passed as 30000L.
    return Set(option, static_cast<long>(value.count()));
}

std::string CurlOptionName(CURLoption option) {
    // libcurl's own table: the names stay right as options are added.
    if (const curl_easyoption* known = curl_easy_option_by_id(option); known != nullptr && known->name != nullptr) {
        return std::string("CURLOPT_") + known->name;
    }
    return "curl option " + std::to_string(static_cast<int>(option));
}

void ApplyCurlSettings(CurlOptions& options, const CurlSettings& settings) {
    options.Set(CURLOPT_PROTOCOLS_STR, settings.protocols);
    options.Set(CURLOPT_REDIR_PROTOCOLS_STR, settings.redirectProtocols);
    options.Set(CURLOPT_NOSIGNAL, 1L);
    const long verify = settings.tls == CurlTls::kVerify ? 1L : 0L;
    options.Set(CURLOPT_SSL_VERIFYPEER, verify);
    // VERIFYHOST takes 2 to require the certificate's name to match the host; verify is 0 or 1, so
    // this yields 0 or 2.
    options.Set(CURLOPT_SSL_VERIFYHOST, verify * 2L);  // 2: the name must match; 1 is no longer taken
    switch (settings.proxy) {
        case CurlProxy::kFromEnvironment: break;  // libcurl reads it when no proxy is set
        // An empty proxy string makes libcurl use no proxy even when proxy variables are set in
        // the environment.
        case CurlProxy::kNone: options.Set(CURLOPT_PROXY, ""); break;
        case CurlProxy::kNamed:
            options.Set(CURLOPT_PROXY, settings.proxyServer);
            if (settings.noProxy != nullptr && *settings.noProxy != '\0') options.Set(CURLOPT_NOPROXY, settings.noProxy);
            break;
    }
    if (settings.connect) options.SetMillis(CURLOPT_CONNECTTIMEOUT_MS, *settings.connect);
    if (settings.total) options.SetMillis(CURLOPT_TIMEOUT_MS, *settings.total);
    if (settings.stall) {
        // With a limit of 1 byte per second, libcurl ends the transfer once it receives nothing
        // for LOW_SPEED_TIME seconds.
        options.Set(CURLOPT_LOW_SPEED_LIMIT, 1L);
        // No byte for the stall time: curl counts it in whole seconds, at least one.
        if (settings.stall->count() < 0) {
            options.SetMillis(CURLOPT_LOW_SPEED_TIME, *settings.stall);  // refused, as a negative time
        } else {
            // Milliseconds are truncated to whole seconds: 30 000 ms gives 30, while 500 ms gives
            // 0, which is raised to 1 so the check stays on.
            options.Set(CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(settings.stall->count() / 1000)));
        }
    }
    if (settings.errorBuffer != nullptr) {
        // The buffer is cleared first, so it reads empty unless libcurl writes a message into it
        // during this transfer.
        settings.errorBuffer[0] = '\0';
        options.Set(CURLOPT_ERRORBUFFER, settings.errorBuffer);
    }
}

}  // namespace kestrane
