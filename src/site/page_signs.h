// SPDX-License-Identifier: Apache-2.0
#pragma once

// What a share page without data says in words: the share is gone, blocked,
// or the site wants fewer visits; and the page's title, for a page of no
// known kind.

#include <string>
#include <string_view>

namespace kestrane {

enum class PageSign {
    kNone,
    kShareGone,     // "你来晚了", "分享的文件已经被取消了", "…已经被删除了", "…已经过期"
    kShareBlocked,  // "此链接分享内容可能因为涉及侵权、色情、反动、低俗等信息，无法访问"
    kRateLimited,   // "访问过于频繁"
};

// The first sign the page's text (UTF-8) holds, in the order of the enum;
// kNone when it holds none.
PageSign FindPageSign(std::string_view page);

// The text of the page's first <title> element (any letter case, with
// attributes), white space at both ends trimmed, cut to at most
// kMaxTitleCharacters characters on a character boundary; bytes that are
// not UTF-8 become U+FFFD. Control characters are kept: whoever shows the
// title escapes them. Empty when there is no closed title element within
// the page's first kTitleSearchBytes.
std::string PageTitle(std::string_view page);

inline constexpr std::size_t kMaxTitleCharacters = 80;
inline constexpr std::size_t kTitleSearchBytes = 1u << 20;

}  // namespace kestrane
