// SPDX-License-Identifier: Apache-2.0
#include "window/pasted_address.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "resolve/http_address.h"
#include "text/ascii.h"
#include "text/utf8.h"

namespace kestrane {

namespace {

std::size_t FindAddressStart(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (StartsWithIgnoringAsciiCase(text.substr(i), "http://") || StartsWithIgnoringAsciiCase(text.substr(i), "https://")) return i;
    }
    return std::string_view::npos;
}

// Characters that end an address written in running text.
bool EndsAddress(char32_t c) {
    if (c <= 0x20 || c == 0x7F) return true;
    if (c == '<' || c == '>' || c == '"' || c == '\'' || c == '`') return true;
    if (c >= 0x2000 && c <= 0x206F) return true;  // general punctuation: spaces, quotes, dashes
    if (c >= 0x3000 && c <= 0x303F) return true;  // CJK symbols and punctuation: 、。「」
    if (c >= 0xFF00 && c <= 0xFF65) return true;  // full-width forms: ，：（）
    return false;
}

std::string TrimTrailingPunctuation(std::string address) {
    constexpr std::array<std::pair<char, char>, 3> kPairs{{{'(', ')'}, {'[', ']'}, {'{', '}'}}};
    // Counted once and kept up to date as brackets go: counting the address
    // again for each one made a run of brackets cost its length squared.
    std::array<std::size_t, kPairs.size()> opens{}, closes{};
    for (const char c : address) {
        for (std::size_t k = 0; k < kPairs.size(); ++k) {
            opens[k] += c == kPairs[k].first;
            closes[k] += c == kPairs[k].second;
        }
    }
    while (!address.empty()) {
        const char last = address.back();
        if (std::string_view(".,;:!?").find(last) != std::string_view::npos) {
            address.pop_back();
            continue;
        }
        const auto pair = std::find_if(kPairs.begin(), kPairs.end(), [&](const auto& p) { return p.second == last; });
        if (pair == kPairs.end()) break;
        const auto k = static_cast<std::size_t>(pair - kPairs.begin());
        if (closes[k] <= opens[k]) break;  // "…/a_(b)" keeps its bracket
        address.pop_back();
        --closes[k];
    }
    return address;
}

// The labels an extraction code follows in pasted text, then a colon, an
// equals sign or blanks: "提取码: abcd", "提取码：abcd", "pwd: abcd", "code=abcd".
constexpr std::string_view kCodeLabels[] = {"提取码", "提取碼", "密码", "密碼", "pwd", "PWD", "code", "Code", "CODE"};

// Where each code beside a label in `text` starts: the four letters or digits
// after the label and its fillers, not followed by a fifth. Calls `found`
// with the code's offset, in the order of the labels.
template <typename Found>
void ForEachLabelledCode(std::string_view text, Found found) {
    for (const std::string_view label : kCodeLabels) {
        for (std::size_t at = text.find(label); at != std::string_view::npos; at = text.find(label, at + 1)) {
            // "pwd" inside a word ("…&pwd=…" of an address, "password") is no label.
            if (at > 0 && (IsAsciiAlnum(text[at - 1]) || text[at - 1] == '&' || text[at - 1] == '?')) continue;
            std::size_t i = at + label.size();
            bool filled = false;
            for (bool moved = true; moved;) {
                moved = false;
                for (const std::string_view filler : {" ", "\t", ":", "：", "　", "="}) {
                    if (text.substr(i).starts_with(filler)) {
                        i += filler.size();
                        moved = filled = true;
                    }
                }
            }
            // "提取码abcd" reads as a code; "codeabcd" is a word.
            if (!filled && IsAsciiAlpha(label.front())) continue;
            std::size_t n = 0;
            while (i + n < text.size() && IsAsciiAlnum(text[i + n])) ++n;
            if (n == 4) found(i);
        }
    }
}

// The first code beside a label in the text around the address; empty when none.
std::string FindExtractionCode(std::string_view around) {
    std::string code;
    ForEachLabelledCode(around, [&](std::size_t at) {
        if (code.empty()) code = std::string(around.substr(at, 4));
    });
    return code;
}

}  // namespace

PastedAddress ExtractShareAddress(const std::string& text) {
    PastedAddress out;
    if (!IsValidUtf8(text)) {
        out.problem = "not valid UTF-8";
        return out;
    }
    bool valid = true;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = NextUtf8(text, i, valid);
        if ((c < 0x20 && c != '\t') || (c >= 0x7F && c <= 0x9F)) {  // C0, DEL and C1
            out.problem = "holds a control character";
            return out;
        }
    }
    const std::string_view view(text);
    const std::size_t start = FindAddressStart(view);
    if (start == std::string_view::npos) {
        out.problem = "no http or https address in it";
        return out;
    }
    std::size_t end = start;
    for (std::size_t next = end; end < view.size(); end = next) {
        if (EndsAddress(NextUtf8(view, next, valid))) break;
    }
    out.address = TrimTrailingPunctuation(std::string(view.substr(start, end - start)));
    if (!IsCompleteHttpAddress(out.address)) {  // the scheme and nothing after it
        out.problem = "no http or https address in it";
        out.address.clear();
        return out;
    }
    out.extractionCode = FindExtractionCode(std::string(view.substr(0, start)) + " " + std::string(view.substr(end)));
    return out;
}

}  // namespace kestrane

namespace kestrane {

std::string HideExtractionCodes(std::string text) {
    // The address's own pwd= is no label (ForEachLabelledCode skips it).
    ForEachLabelledCode(text, [&](std::size_t at) { text.replace(at, 4, "****"); });
    return text;
}

}  // namespace kestrane
