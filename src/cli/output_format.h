// SPDX-License-Identifier: Apache-2.0
#pragma once

// The three output formats of kestrane-cli. Each writes one parse at a time.

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/parse_result.h"

namespace kestrane {

enum class OutputFormat { kPlain, kJson, kAria2 };

// `batch` is true when more than one address is parsed in the run: plain
// output then names each share and separates parses by a blank line, JSON
// becomes JSON Lines with a "share" key. `index` counts parses from 0.
// Plain values are made safe for a terminal (TerminalSafe), so each result is
// exactly its "key: value" lines; a "gid: " line follows when the result has a
// GID, and JSON gets a "gid" key.
std::string FormatPlain(const ParseResult& r, bool batch, std::size_t index);
std::string FormatJson(const ParseResult& r, bool batch);

// One download for aria2: its mirrors and its options.
struct Aria2Download {
    std::vector<std::string> uris;  // the usable download addresses, address 1 first
    std::string out;                // the file name made safe; empty when the page gave none
    std::string checksum;           // "md5=<lower-case hex>" when the MD5 is 32 hexadecimal digits
    // Headers this download needs of its own, before any --header: the
    // download agent's, for a signed-in link's file servers.
    std::vector<std::string> headers{};
};

// The header lines a download goes with: its own (Aria2Download::headers)
// that `given` (--header) does not name, then `given`: a user's header wins.
std::vector<std::string> DownloadHeaders(const Aria2Download& download, const std::vector<std::string>& given);

// `address` as aria2 takes it: an absolute http or https URL with the bytes
// that would break a line (white space, controls) percent-encoded; empty when
// it is no download address.
std::string Aria2Uri(const std::string& address);

// What goes into a parse's aria2 entry besides what the parse found.
struct Aria2Choices {
    bool checksum = true;                            // false: --no-checksum
    std::array<bool, 3> mirrors{true, true, true};   // address 1, 2, 3 may be handed over (JudgeMirrors)
};

// The download of a parse, or nothing when it has no usable address 1. Its
// URIs are the usable addresses that `choices` lets through, in order; none
// when it lets none through. A signed-in link's address 1 never goes: it
// needs the user's cookies, which no downloader gets; its file servers go
// with the download agent. Bytes that would break a line (white space,
// controls) are percent-encoded.
std::optional<Aria2Download> MakeAria2Download(const ParseResult& r, const Aria2Choices& choices = {});

// An aria2 input-file entry: the download's URIs as TAB-separated mirrors,
// then " out=" with the file name made safe, " checksum=md5=" when the MD5 is
// 32 hexadecimal digits (and `choices` keeps it), and one " header=" line for
// each of `headers`; "# no link: <share>" without a link, "# no mirror
// allowed: <share>" when `choices` lets no mirror through.
std::string FormatAria2(const ParseResult& r, const std::vector<std::string>& headers = {},
                        const Aria2Choices& choices = {});

// The longest name SafeFileName gives, in bytes: a file system's 255 less
// the ".aria2" that aria2 adds for the control file it keeps beside it.
inline constexpr std::size_t kMaxSafeNameBytes = 255 - 6;

// `name` (UTF-8) as a file name that stays inside the download folder and
// that aria2 takes as it is: path separators and control characters become
// "_"; no blank (space, tab, U+3000) at either end, and no "." or "-" at the
// start; at most kMaxSafeNameBytes bytes, cut on a character boundary and
// keeping an extension of up to 32 bytes; "download" when nothing is left.
std::string SafeFileName(const std::string& name);

}  // namespace kestrane
