// SPDX-License-Identifier: Apache-2.0
#include "site/code_check.h"

#include <algorithm>

#include "site/answer_object.h"

namespace kestrane {

namespace {

// RFC 6265 section 4.1.1: any printable ASCII but blank, DQUOTE, comma,
// semicolon and backslash.
bool IsCookieOctet(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x21 && b <= 0x7E && c != '"' && c != ',' && c != ';' && c != '\\';
}

// The answer's key is a few dozen bytes; anything much longer is not one.
constexpr std::size_t kMaxRandskBytes = 1024;
// The whole answer is a hundred bytes or so; a page-sized one is not read.
constexpr std::size_t kMaxAnswerBytes = 64u << 10;

}  // namespace

PageRequest MakeCodeCheckRequest(const ShareLocation& share, std::string_view code, std::string_view shareAddress,
                                 std::string_view userAgent, std::chrono::system_clock::time_point now) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    PageRequest request;
    // The id is letters, digits, "_" and "-", and the code four letters or
    // digits (LocateShare and IsExtractionCode see to that): neither needs escaping.
    request.url = Text(share.origin + "/share/verify?surl=" + share.surl + "&t=" + std::to_string(ms) +
                       "&channel=chunlei&web=1&app_id=250528&clienttype=0");
    request.userAgent = std::string(userAgent);
    request.referer = std::string(shareAddress);
    request.formBody = "pwd=" + std::string(code) + "&vcode=&vcode_str=";
    // The check answers in JSON where it is asked; it has no business sending
    // the code's answer, or us, anywhere else.
    request.followRedirects = false;
    return request;
}

CodeCheckAnswer ReadCodeCheckAnswer(std::string_view body) {
    CodeCheckAnswer answer;
    const std::optional<nlohmann::json> object = ReadAnswerObject(body, kMaxAnswerBytes);
    if (!object) return answer;
    if (const auto it = object->find("errno"); it != object->end() && it->is_number_integer()) {
        answer.errorNumber = it->get<std::int64_t>();
    }
    const auto randsk = object->find("randsk");
    if (answer.errorNumber != 0 || randsk == object->end() || !randsk->is_string()) return answer;
    const std::string& key = randsk->get_ref<const std::string&>();
    if (!key.empty() && key.size() <= kMaxRandskBytes && std::all_of(key.begin(), key.end(), IsCookieOctet)) {
        answer.randsk = key;
    }
    return answer;
}

}  // namespace kestrane
