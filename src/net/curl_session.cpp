// SPDX-License-Identifier: Apache-2.0
#include "net/curl_session.h"

#include <cstdlib>

namespace kestrane {

// Sets libcurl up once per process and gives out owned easy handles, grows header lists without
// losing them, and reads an HTTP status line; MakeCurlEasy depends on InitializeCurl, so a failed
// global setup yields a null handle instead of a half-initialised one.
bool InitializeCurl() {
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return initialised;
}

CurlEasy MakeCurlEasy() {
    if (!InitializeCurl()) return nullptr;
    return CurlEasy(curl_easy_init());
}

void AppendHeader(CurlSlist& list, const char* header) {
    // curl_slist_append returns the list's head, which here stays the same node, so the old
    // pointer is released rather than freed before the returned head is adopted; on failure it
    // returns null and `list` is left untouched.
    if (curl_slist* grown = curl_slist_append(list.get(), header)) {
        (void)list.release();
        list.reset(grown);
    }
}

std::optional<StatusLine> ParseStatusLine(std::string_view line) {
    if (!line.starts_with("HTTP/")) return std::nullopt;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    StatusLine status;
    const auto s1 = line.find(' ');
    if (s1 == std::string_view::npos) return status;
    const auto s2 = line.find(' ', s1 + 1);
    // "HTTP/1.1 400 Bad Request\r\n" is trimmed of its line end, then the text between the two
    // spaces, "400", becomes the code and the rest the reason; "HTTP/2 200" has no second space,
    // so the code is read to the end and the reason stays empty; a line with no space gives code
    // 0.
    status.code = std::strtol(std::string(line.substr(s1 + 1, s2 == std::string_view::npos ? s2 : s2 - s1 - 1)).c_str(),
                              nullptr, 10);
    if (s2 != std::string_view::npos) status.reason = std::string(line.substr(s2 + 1));
    return status;
}

}  // namespace kestrane
