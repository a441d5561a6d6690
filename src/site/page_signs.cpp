// SPDX-License-Identifier: Apache-2.0
#include "site/page_signs.h"

#include <algorithm>

#include "text/ascii.h"
#include "text/utf8.h"

namespace kestrane {

namespace {

struct SignWords {
    PageSign sign;
    std::string_view words;
};

// In the order of the enum: a page that says two things is read as the first.
constexpr SignWords kSignWords[] = {
    {PageSign::kShareGone, "你来晚了"},
    {PageSign::kShareGone, "分享的文件已经被取消了"},
    {PageSign::kShareGone, "已经被删除了"},
    {PageSign::kShareGone, "已经过期"},
    {PageSign::kShareBlocked, "此链接分享内容可能因为涉及侵权、色情、反动、低俗等信息，无法访问"},
    {PageSign::kRateLimited, "访问过于频繁"},
};

// Where the tag named `name` (lower case, after "<" or "</") opens at or
// after `from`: the name in any case, followed by white space, "/" or ">"
// so that <titles> is not <title>. npos when there is none.
std::size_t FindTag(std::string_view page, std::string_view name, std::size_t from) {
    for (std::size_t at = page.find('<', from); at != std::string_view::npos; at = page.find('<', at + 1)) {
        const std::size_t after = at + 1 + name.size();
        if (after < page.size() && StartsWithIgnoringAsciiCase(page.substr(at + 1), name) &&
            (IsAsciiSpace(page[after]) || page[after] == '/' || page[after] == '>')) {
            return at;
        }
    }
    return std::string_view::npos;
}

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

PageSign FindPageSign(std::string_view page) {
    for (const SignWords& row : kSignWords) {
        if (page.find(row.words) != std::string_view::npos) return row.sign;
    }
    return PageSign::kNone;
}

std::string PageTitle(std::string_view page) {
    page = page.substr(0, std::min(page.size(), kTitleSearchBytes));
    const std::size_t open = FindTag(page, "title", 0);
    if (open == std::string_view::npos) return {};
    const std::size_t start = page.find('>', open);
    if (start == std::string_view::npos) return {};
    const std::size_t close = FindTag(page, "/title", start + 1);
    if (close == std::string_view::npos) return {};
    const std::string_view raw = TrimAsciiSpace(page.substr(start + 1, close - start - 1));
    // Decoded character by character, so that the cut never splits one and a
    // stray byte counts as the one replacement character it becomes.
    std::string title;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < raw.size() && characters < kMaxTitleCharacters; ++characters) {
        const std::size_t from = i;
        bool valid = true;
        NextUtf8(raw, i, valid);
        if (valid) {
            title.append(raw.substr(from, i - from));
        } else {
            title.append(kReplacementCharacter);
        }
    }
    return title;
}

}  // namespace kestrane
