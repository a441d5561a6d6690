// SPDX-License-Identifier: Apache-2.0
#include "cli/output_format.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <span>
#include <vector>

#include "text/terminal_text.h"
#include "resolve/http_address.h"
#include "text/ascii.h"

namespace kestrane {

namespace {

// Pairs a printed key with a pointer to the ParseResult string it reads, so plain, JSON and aria2
// output walk one list and print the fields in one order.
struct Field {
    const char* key;
    std::string ParseResult::*member;
};

// The order here is the output order. kDetailFields skips exactly three entries, so the three
// addresses must stay first.
constexpr Field kFields[] = {
    {"address1", &ParseResult::address1}, {"address2", &ParseResult::address2},
    {"address3", &ParseResult::address3}, {"name", &ParseResult::name},
    {"kind", &ParseResult::kind},         {"size", &ParseResult::size},
    {"md5", &ParseResult::md5},
};
// The file's own details: the fields after the three addresses.
constexpr std::span<const Field> kDetailFields = std::span(kFields).subspan(3);

}  // namespace

// A header's name is the text before its first ':', or the whole header when it has none, compared
// ignoring ASCII case. For example, own "User-Agent: A" with given "user-agent: B" gives only
// "user-agent: B". Own headers keep their order, and `given` is appended whole, duplicates
// included.
std::vector<std::string> DownloadHeaders(const Aria2Download& download, const std::vector<std::string>& given) {
    // With no ':' find returns npos, and substr(0, npos) keeps the whole header.
    const auto nameOf = [](const std::string& header) { return std::string_view(header).substr(0, header.find(':')); };
    std::vector<std::string> out;
    for (const std::string& own : download.headers) {
        const bool named = std::any_of(given.begin(), given.end(),
                                       [&](const std::string& g) { return EqualIgnoringAsciiCase(nameOf(g), nameOf(own)); });
        if (!named) out.push_back(own);
    }
    out.insert(out.end(), given.begin(), given.end());
    return out;
}

// An address that IsCompleteHttpAddress rejects yields the empty string, which callers read as
// "not usable".
std::string Aria2Uri(const std::string& address) {
    if (!IsCompleteHttpAddress(address)) return {};
    std::string out;
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : address) {
        const auto b = static_cast<unsigned char>(c);
        // Only ASCII controls and the space are encoded, as two upper-case hex digits: space 0x20
        // gives "%20", tab 0x09 gives "%09". A '%' already in the address is copied unchanged.
        if (IsAsciiControl(c) || c == ' ') {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

// Requires exactly 32 characters, each a hex digit in either case. MakeAria2Download lowers it
// afterwards.
bool IsMd5(const std::string& s) {
    if (s.size() != 32) return false;
    for (const char c : s) {
        if (HexDigitValue(c) < 0) return false;
    }
    return true;
}

}  // namespace

// In a batch a blank line goes before every parse but the first, so parses are separated rather
// than followed by one. Every value passes through TerminalSafe. The failure text and reason are
// not printed here.
std::string FormatPlain(const ParseResult& r, bool batch, std::size_t index) {
    std::string out;
    if (batch && index > 0) out += "\n";
    if (batch) out += "share: " + TerminalSafe(r.share) + "\n";
    for (const Field& f : kFields) out += std::string(f.key) + ": " + TerminalSafe(r.*f.member) + "\n";
    if (r.gid) out += "gid: " + TerminalSafe(*r.gid) + "\n";
    return out;
}

// ordered_json keeps insertion order, so keys come out as share, the kFields keys, then the
// optional ones. "reason" appears only when there is no link. Values are not passed through
// TerminalSafe; JSON escaping carries them.
std::string FormatJson(const ParseResult& r, bool batch) {
    nlohmann::ordered_json object;
    if (batch) object["share"] = r.share;
    for (const Field& f : kFields) object[f.key] = r.*f.member;
    if (r.gid) object["gid"] = *r.gid;
    if (!r.expires.empty()) object["expires"] = r.expires;
    if (!r.HasLink()) object["reason"] = r.reasonCode;
    if (r.errorNumber) object["errno"] = *r.errorNumber;
    if (!r.pageTitle.empty()) object["title"] = r.pageTitle;
    if (!r.files.empty()) {
        nlohmann::ordered_json files = nlohmann::ordered_json::array();
        for (const ShareEntrySummary& f : r.files) {
            nlohmann::ordered_json entry;
            entry["name"] = f.name;
            // An entry whose size is unknown gets an explicit null rather than no "size" key.
            entry["size"] = f.size ? nlohmann::ordered_json(*f.size) : nlohmann::ordered_json(nullptr);
            entry["isdir"] = f.isDir;
            files.push_back(std::move(entry));
        }
        object["files"] = std::move(files);
    }
    // Every text here comes out of the code-page module as valid UTF-8; replace rather than throw all the same.
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

namespace {

// Three bytes, so the trimming helpers below step over it as one unit.
constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";  // U+3000 in UTF-8

// The length of the blank (space, tab, U+3000 ideographic space) at `at`, or 0.
std::size_t BlankAt(std::string_view s, std::size_t at) {
    // A space or tab counts as one byte. Otherwise the three-byte U+3000 is matched; anything else
    // returns 0, which ends the trim loops.
    if (at >= s.size()) return 0;
    if (IsAsciiBlank(s[at])) return 1;
    return s.substr(at).starts_with(kIdeographicSpace) ? kIdeographicSpace.size() : 0;
}

// The length of the blank that ends `s`, or 0.
std::size_t BlankAtEnd(std::string_view s) {
    if (!s.empty() && IsAsciiBlank(s.back())) return 1;
    return s.ends_with(kIdeographicSpace) ? kIdeographicSpace.size() : 0;
}

void TrimBlankEnd(std::string& s) {
    // Removes one trailing blank per pass, ASCII or U+3000 in any mix, until none ends the string.
    for (std::size_t n; (n = BlankAtEnd(s)) > 0;) s.resize(s.size() - n);
}

// Drops blanks, dots and dashes from the start, blanks from the end.
void TrimNameEnds(std::string& s) {
    // The leading run may mix blanks, dots and dashes: " .-a.b " becomes "a.b". Dots and dashes
    // after the first other character stay.
    std::size_t start = 0;
    while (start < s.size()) {
        if (const std::size_t n = BlankAt(s, start); n > 0) {
            start += n;
        } else if (s[start] == '.' || s[start] == '-') {
            ++start;
        } else {
            break;
        }
    }
    s.erase(0, start);
    TrimBlankEnd(s);
}

// The longest prefix of `s` of at most `bytes` bytes that ends on a character boundary.
std::string CutOnBoundary(const std::string& s, std::size_t bytes) {
    // If the byte at `cut` is a UTF-8 continuation byte (10xxxxxx), a character straddles the
    // limit, so the cut steps back to its lead byte. "abc" + C3 A9 with bytes = 4: s[4] is A9, so
    // cut = 3 and the result is "abc".
    if (s.size() <= bytes) return s;
    std::size_t cut = bytes;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    return s.substr(0, cut);
}

}  // namespace

// Trimming runs once before the separators and controls become '_' and once after.
std::string SafeFileName(const std::string& name) {
    std::string trimmed = name;
    TrimNameEnds(trimmed);
    std::string out;
    out.reserve(trimmed.size());
    for (const char c : trimmed) {
        out += (c == '/' || c == '\\' || IsAsciiControl(c)) ? '_' : c;
    }
    TrimNameEnds(out);
    // The last dot counts as an extension only when it is not the first byte and the dot plus
    // suffix is at most 32 bytes. A 300-byte "….mp4" keeps ".mp4", and its stem is cut to at most
    // 249 - 4 = 245 bytes. Trailing blanks are then trimmed from the stem, so the result stays at
    // most 249 bytes.
    if (out.size() > kMaxSafeNameBytes) {
        constexpr std::size_t kMaxExtension = 32;  // with its dot
        const std::size_t dot = out.rfind('.');
        const bool hasExtension = dot != std::string::npos && dot > 0 && out.size() - dot <= kMaxExtension;
        const std::string extension = hasExtension ? out.substr(dot) : std::string();
        std::string stem = CutOnBoundary(hasExtension ? out.substr(0, dot) : out, kMaxSafeNameBytes - extension.size());
        TrimBlankEnd(stem);
        out = stem + extension;
    }
    // A name trimmed to nothing still gives aria2 a file name.
    return out.empty() ? std::string("download") : out;
}

std::optional<Aria2Download> MakeAria2Download(const ParseResult& r, const Aria2Choices& choices) {
    Aria2Download d;
    // An unusable address 1 means no download at all, even when address 2 or 3 would pass.
    if (Aria2Uri(r.address1).empty()) return std::nullopt;
    const std::string* addresses[] = {&r.address1, &r.address2, &r.address3};
    for (std::size_t i = 0; i < 3; ++i) {
        // Address 1 of a signed-in link is skipped even when `choices` allows it. Addresses that
        // Aria2Uri rejects are dropped silently, so `uris` can end up empty; FormatAria2 reports
        // that case.
        if (!choices.mirrors[i] || (i == 0 && r.signedIn)) continue;
        if (std::string uri = Aria2Uri(*addresses[i]); !uri.empty()) d.uris.push_back(std::move(uri));
    }
    // Only signed-in results carry a User-Agent header of their own; DownloadHeaders lets a user's
    // --header replace it.
    if (r.signedIn) d.headers.push_back("User-Agent: " + r.downloadAgent);
    if (!r.name.empty()) d.out = SafeFileName(r.name);
    if (choices.checksum && IsMd5(r.md5)) {
        d.checksum = "md5=" + AsciiLower(r.md5);
    }
    return d;
}

std::string FormatAria2(const ParseResult& r, const std::vector<std::string>& headers, const Aria2Choices& choices) {
    const auto d = MakeAria2Download(r, choices);
    if (!d) {
        // With no detail line, the failure shows as only the share on one comment line.
        std::string comment = "# no link: " + TerminalSafe(r.share) + "\n";
        // What the site told of the file, on a comment line of its own: every
        // value escaped, so a name cannot end the comment and add an entry.
        if (!r.name.empty()) {
            // The detail line needs a name; its fields are name, kind, size and md5 as key=value
            // pairs after the reason code.
            comment += "# " + r.reasonCode;
            for (const Field& f : kDetailFields) comment += std::string(" ") + f.key + "=" + TerminalSafe(r.*f.member);
            comment += "\n";
        }
        return comment;
    }
    if (d->uris.empty()) return "# no mirror allowed: " + TerminalSafe(r.share) + "\n";
    std::string out;
    // All mirrors share one line, separated by tabs. Aria2Uri has encoded spaces and controls, so
    // no URI holds a tab or line break.
    for (std::size_t i = 0; i < d->uris.size(); ++i) out += (i ? "\t" : "") + d->uris[i];
    out += "\n";
    // Option lines begin with a space, which makes aria2 attach them to the URI line above.
    if (!d->out.empty()) out += " out=" + d->out + "\n";
    if (!d->checksum.empty()) out += " checksum=" + d->checksum + "\n";
    for (const std::string& header : DownloadHeaders(*d, headers)) out += " header=" + header + "\n";
    return out;
}

}  // namespace kestrane
