// SPDX-License-Identifier: Apache-2.0
#include "site/cookie_jar.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "text/ascii.h"

namespace kestrane {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using std::chrono::seconds;
using std::chrono::system_clock;

// HeaderFor is given a fixed "now", in the same seconds unit as a cookie's expires, so the expiry
// cases do not depend on the clock.
constexpr std::int64_t kNow = 1'700'000'000;
const system_clock::time_point kNowPoint{seconds(kNow)};

// A cookie "c=1" with the given scope.
JarCookie Scoped(std::string domain, bool hostOnly = false, std::string path = "/", bool secure = false,
                 std::int64_t expires = 0) {
    // The cookie is always named c with value 1, so HeaderFor returns either "c=1" or "". An
    // expires of 0 counts as no expiry: such cookies are still sent at kNowPoint, while -5 is not.
    return JarCookie{.domain = std::move(domain), .hostOnly = hostOnly, .path = std::move(path), .secure = secure,
                     .expires = expires, .name = "c", .value = "1"};
}

TEST(CookieJarTest, WhichCookieGoesWhere) {
    // A domain cookie goes to its domain and to any host below it at a dot boundary. Case and a
    // final dot in the URL host are ignored. Names that merely end or start with the same letters
    // do not match, and neither does user information before '@'.
    const JarCookie domain = Scoped("baidu.com");
    // A host-only cookie goes to its exact host only: not to hosts below it, and not to its
    // parent.
    const JarCookie hostOnly = Scoped("pan.baidu.com", true);
    // A secure cookie goes only over https.
    const JarCookie secure = Scoped("baidu.com", false, "/", true);
    // "/disk" matches itself and paths that go on with '/'. It does not match "/diskette",
    // "/share/list" or "/".
    const JarCookie disk = Scoped("baidu.com", false, "/disk");
    // Since this path ends in '/', the bare "/disk" is not below it.
    const JarCookie diskDir = Scoped("baidu.com", false, "/disk/");
    // An empty domain marks a cookie from a header line. It is sent only within the share host's
    // site. An IP share or a host with no site above it gets it on that host alone. With no share
    // host, or a share host that is a public suffix, nothing is sent. Bracketed IPs compare after
    // normalising, so [::1] matches [0:0::1].
    const JarCookie headerLine = Scoped("");
    // An IP cookie goes to its own address on any port. A domain cookie never matches an IP
    // address by its ending, as "0.0.1" shows.
    const JarCookie ip = Scoped("127.0.0.1", true);
    const struct {
        const char* what;
        JarCookie cookie;
        const char* url;
        const char* shareHost;
        // In the rows after the IP ones, a domain cookie on a public suffix of one or two labels
        // is never sent, not even to the suffix itself. A host-only cookie there is sent. Other
        // schemes and scheme-less URLs get nothing. An expiry at or before kNow drops the cookie.
        bool sent;
    } cases[] = {
        {"domain cookie, a host under it", domain, "http://pan.baidu.com/s/1x", "pan.baidu.com", true},
        {"domain cookie, deeper", domain, "https://d.pcs.baidu.com/file?fid=1", "pan.baidu.com", true},
        {"domain cookie, the domain itself", domain, "http://baidu.com/", "pan.baidu.com", true},
        {"domain cookie, case and final dot", domain, "http://PAN.Baidu.COM./", "pan.baidu.com", true},
        {"domain cookie, another site", domain, "http://baidupcs.com/", "pan.baidu.com", false},
        {"domain cookie, a name ending in it", domain, "http://evilbaidu.com/", "pan.baidu.com", false},
        {"domain cookie, a name ending in it 2", domain, "http://notbaidu.com/", "pan.baidu.com", false},
        {"domain cookie, a name starting with it", domain, "http://baidu.com.evil.net/", "pan.baidu.com", false},
        {"domain cookie, user information", domain, "http://baidu.com@evil.net/", "pan.baidu.com", false},
        {"host-only, its host", hostOnly, "https://pan.baidu.com/", "pan.baidu.com", true},
        {"host-only, under its host", hostOnly, "https://x.pan.baidu.com/", "pan.baidu.com", false},
        {"host-only, its parent", hostOnly, "https://baidu.com/", "pan.baidu.com", false},
        {"secure over http", secure, "http://pan.baidu.com/", "pan.baidu.com", false},
        {"secure over https", secure, "https://pan.baidu.com/", "pan.baidu.com", true},
        {"path, equal", disk, "http://pan.baidu.com/disk", "", true},
        {"path, below", disk, "http://pan.baidu.com/disk/home?x=1", "", true},
        {"path, a longer name", disk, "http://pan.baidu.com/diskette", "", false},
        {"path, another", disk, "http://pan.baidu.com/share/list", "", false},
        {"path, above", disk, "http://pan.baidu.com/", "", false},
        {"path with slash, below", diskDir, "http://pan.baidu.com/disk/home", "", true},
        {"path with slash, without it", diskDir, "http://pan.baidu.com/disk", "", false},
        {"header line, the share's host", headerLine, "https://pan.baidu.com/", "pan.baidu.com", true},
        {"header line, the share's site", headerLine, "http://d.pcs.baidu.com/file", "pan.baidu.com", true},
        {"header line, another site", headerLine, "http://x.baidupcs.com/file", "pan.baidu.com", false},
        {"header line, no share host", headerLine, "https://pan.baidu.com/", "", false},
        {"header line, an IP share", headerLine, "http://127.0.0.1:8080/s/1x", "127.0.0.1", true},
        {"header line, another IP", headerLine, "http://127.0.0.2/", "127.0.0.1", false},
        {"header line, the IP in brackets", Scoped(""), "http://[::1]/", "[0:0::1]", true},
        {"header line, a share without a site", headerLine, "http://localhost/", "localhost", true},
        {"header line, under such a share", headerLine, "http://a.localhost/", "localhost", false},
        {"header line, a share on a public suffix", headerLine, "http://bob.github.io/", "github.io", false},
        {"IP cookie, its address", ip, "http://127.0.0.1:9/", "", true},
        {"IP cookie, another address", ip, "http://127.0.0.2/", "", false},
        {"IP domain cookie, a name ending in it", Scoped("0.0.1"), "http://127.0.0.1/", "", false},
        {"public suffix", Scoped("com"), "http://baidu.com/", "baidu.com", false},
        {"public suffix, its own name", Scoped("com"), "http://com/", "", false},
        {"public suffix of two labels", Scoped("co.uk"), "http://bbc.co.uk/", "", false},
        {"public suffix, host-only on its own host", Scoped("github.io", true), "http://github.io/", "", true},
        {"not http", domain, "ftp://pan.baidu.com/", "pan.baidu.com", false},
        {"no URL", domain, "pan.baidu.com/", "pan.baidu.com", false},
        {"expired", Scoped("baidu.com", false, "/", false, kNow - 1), "http://pan.baidu.com/", "", false},
        {"expires now", Scoped("baidu.com", false, "/", false, kNow), "http://pan.baidu.com/", "", false},
        {"expires later", Scoped("baidu.com", false, "/", false, kNow + 3600), "http://pan.baidu.com/", "", true},
        {"expired long ago", Scoped("baidu.com", false, "/", false, -5), "http://pan.baidu.com/", "", false},
    };
    // Each case gets a fresh jar, so the size check also proves that Add accepted the cookie.
    for (const auto& c : cases) {
        CookieJar jar;
        jar.Add(c.cookie);
        ASSERT_EQ(jar.Size(), 1u) << c.what;
        EXPECT_EQ(jar.HeaderFor(c.url, c.shareHost, kNowPoint), c.sent ? "c=1" : "") << c.what;
    }
}

// Longer paths come first, and equal paths keep insertion order. For /disk/sub/x the order is b
// (/disk/sub), then c (/disk), then a and d (/) in the order added. The path "/share" does not
// match. For "/", only a and d go.
TEST(CookieJarTest, LongerPathsGoFirstThenFileOrder) {
    CookieJar jar;
    const auto add = [&](const char* name, const char* path) {
        jar.Add({.domain = "baidu.com", .hostOnly = false, .path = path, .secure = false, .expires = 0, .name = name,
                 .value = "v"});
    };
    add("a", "/");
    add("b", "/disk/sub");
    add("c", "/disk");
    add("d", "/");
    add("e", "/share");
    EXPECT_EQ(jar.HeaderFor("https://pan.baidu.com/disk/sub/x", "pan.baidu.com", kNowPoint), "b=v; c=v; a=v; d=v");
    EXPECT_EQ(jar.HeaderFor("https://pan.baidu.com/", "pan.baidu.com", kNowPoint), "a=v; d=v");
}

// Add lowercases the domain and drops a leading dot. The dot also makes the cookie a domain cookie
// even though hostOnly was true. The second BDUSS has the same domain, path and name, so it
// replaces the old value. The /disk one is a separate cookie.
TEST(CookieJarTest, AddKeepsOneSpellingAndOneCookieForEachScopeAndName) {
    CookieJar jar;
    jar.Add({.domain = ".Baidu.COM", .hostOnly = true, .path = "/", .secure = false, .expires = 0, .name = "BDUSS",
             .value = "old"});
    ASSERT_EQ(jar.Size(), 1u);
    EXPECT_EQ(jar.Cookies()[0].domain, "baidu.com");
    EXPECT_FALSE(jar.Cookies()[0].hostOnly) << "a leading dot makes a domain cookie";
    jar.Add({.domain = "baidu.com", .hostOnly = false, .path = "/", .secure = false, .expires = 0, .name = "BDUSS",
             .value = "new"});
    jar.Add({.domain = "baidu.com", .hostOnly = false, .path = "/disk", .secure = false, .expires = 0, .name = "BDUSS",
             .value = "disk"});
    ASSERT_EQ(jar.Size(), 2u);
    EXPECT_EQ(jar.HeaderFor("https://pan.baidu.com/disk", "", kNowPoint), "BDUSS=disk; BDUSS=new");
}

TEST(CookieJarTest, HostileCookiesNeverGoIn) {
    const auto cookie = [](std::string domain, std::string path, std::string name, std::string value) {
        return JarCookie{.domain = std::move(domain), .hostOnly = false, .path = std::move(path), .secure = false,
                         .expires = 0, .name = std::move(name), .value = std::move(value)};
    };
    // Each entry is refused for one reason. Reasons include control bytes (CR, LF, NUL, DEL)
    // anywhere and a semicolon in the value. A name that is empty or holds '=', ';' or a line
    // break is refused, and so is a value of kMaxJarCookieBytes. A path must start with '/'. A
    // domain with '/', a space, a control byte or an empty label is refused, and so is one made
    // only of dots.
    const JarCookie refused[] = {
        cookie("baidu.com", "/", "a", "1\r\nX-Injected: 1"),
        cookie("baidu.com", "/", "a", "1\0 2"s),
        cookie("baidu.com", "/", "a", "1\x7F"),
        cookie("baidu.com", "/", "a", "1; BDUSS=stolen"),
        cookie("baidu.com", "/", "a\nb", "1"),
        cookie("baidu.com", "/", "a=b", "1"),
        cookie("baidu.com", "/", "a;b", "1"),
        cookie("baidu.com", "/", "", "1"),
        cookie("baidu.com", "/", "a", std::string(kMaxJarCookieBytes, 'v')),
        cookie("baidu.com", "disk", "a", "1"),
        cookie("baidu.com", "/\r\n", "a", "1"),
        cookie("baidu.com/x", "/", "a", "1"),
        cookie("baidu com", "/", "a", "1"),
        cookie("baidu.com\r\n", "/", "a", "1"),
        cookie("..", "/", "a", "1"),
        cookie("..com", "/", "a", "1"),
        cookie("a..baidu.com", "/", "a", "1"),
        cookie(".", "/", "a", "1"),
    };
    for (const JarCookie& c : refused) {
        CookieJar jar;
        // Add drops a cookie that IsJarCookie refuses, without any error, so the jar stays empty.
        jar.Add(c);
        EXPECT_FALSE(IsJarCookie(c)) << c.domain << " " << c.path << " " << c.name;
        EXPECT_TRUE(jar.Empty()) << c.domain << " " << c.path << " " << c.name;
    }
    // One byte under the size cap is accepted. Accepted too are a bracketed IP with an empty
    // value, host labels with '_' and '-', and a space inside a value.
    EXPECT_TRUE(IsJarCookie(cookie("baidu.com", "/", "a", std::string(kMaxJarCookieBytes - 1, 'v'))));
    EXPECT_TRUE(IsJarCookie(cookie("[::1]", "/", "a", "")));
    EXPECT_TRUE(IsJarCookie(cookie("my_host-1.example", "/", "a", "x y")));

    CookieJar full;
    // Adding one past kMaxJarCookies drops the extra. TryAdd shows the rule behind it: a full jar
    // still replaces an existing name's value, but refuses a new name.
    for (std::size_t i = 0; i < kMaxJarCookies + 1; ++i) full.Add(cookie("baidu.com", "/", "n" + std::to_string(i), "1"));
    EXPECT_EQ(full.Size(), kMaxJarCookies);
    EXPECT_TRUE(full.TryAdd(cookie("baidu.com", "/", "n0", "2"))) << "a full jar still takes a new value";
    EXPECT_FALSE(full.TryAdd(cookie("baidu.com", "/", "other", "1")));
}

// These fields mirror JarCookie, so whole cookie lists can be compared with EXPECT_EQ. The
// operator== and operator<< below let gtest compare and print them.
struct ExpectedCookie {
    std::string domain;
    bool hostOnly;
    std::string path;
    bool secure;
    std::int64_t expires;
    std::string name, value;
};

std::vector<ExpectedCookie> Describe(const CookieJar& jar) {
    std::vector<ExpectedCookie> out;
    // The copy keeps the jar's stored order, which the expected lists follow.
    for (const JarCookie& c : jar.Cookies()) out.push_back({c.domain, c.hostOnly, c.path, c.secure, c.expires, c.name, c.value});
    return out;
}

bool operator==(const ExpectedCookie& a, const ExpectedCookie& b) {
    return a.domain == b.domain && a.hostOnly == b.hostOnly && a.path == b.path && a.secure == b.secure &&
           a.expires == b.expires && a.name == b.name && a.value == b.value;
}

std::ostream& operator<<(std::ostream& out, const ExpectedCookie& c) {
    return out << "{" << c.domain << (c.hostOnly ? " host-only " : " ") << c.path << (c.secure ? " secure " : " ")
               << c.expires << " " << c.name << "=" << c.value << "}";
}

// A file line is seven tab-separated fields: domain, subdomain flag, path, secure, expiry, name
// and value. A "#HttpOnly_" prefix still marks a cookie, while other '#' lines and blank lines are
// comments. A leading dot or TRUE makes a domain cookie. Expiry fractions are cut off, and values
// past the range become INT64_MAX. A BOM is skipped and CR LF or LF ends a line. A missing seventh
// field means an empty value. A later line replaces an earlier one. Each rejected line adds one to
// skippedLines.
TEST(CookieJarTest, ReadsNetscapeFiles) {
    const struct {
        const char* what;
        std::string text;
        std::vector<ExpectedCookie> cookies;
        std::size_t skipped;
    } cases[] = {
        {"an exporter's file with CR LF, comments and HttpOnly lines",
         "# Netscape HTTP Cookie File\r\n# https://curl.se/docs/http-cookies.html\r\n\r\n"
         ".baidu.com\tTRUE\t/\tFALSE\t1767225600\tBAIDUID\tAB12:FG=1\r\n"
         "#HttpOnly_.baidu.com\tTRUE\t/\tTRUE\t0\tBDUSS\tlong-token\r\n"
         "pan.baidu.com\tFALSE\t/disk\tfalse\t1767225600\tSTOKEN\ts\r\n",
         {{"baidu.com", false, "/", false, 1767225600, "BAIDUID", "AB12:FG=1"},
          {"baidu.com", false, "/", true, 0, "BDUSS", "long-token"},
          {"pan.baidu.com", true, "/disk", false, 1767225600, "STOKEN", "s"}},
         0},
        {"LF only, no final line end, a UTF-8 mark first",
         "\xEF\xBB\xBF.baidu.com\tTRUE\t/\tFALSE\t0\ta\t1\n.baidu.com\tTRUE\t/\tFALSE\t0\tb\t2",
         {{"baidu.com", false, "/", false, 0, "a", "1"}, {"baidu.com", false, "/", false, 0, "b", "2"}},
         0},
        {"six fields: an empty value", ".baidu.com\tTRUE\t/\tFALSE\t0\tempty\r\n",
         {{"baidu.com", false, "/", false, 0, "empty", ""}}, 0},
        {"seven fields, the last empty", ".baidu.com\tTRUE\t/\tFALSE\t0\tempty\t\n",
         {{"baidu.com", false, "/", false, 0, "empty", ""}}, 0},
        {"a leading dot with FALSE is still a domain cookie", ".baidu.com\tFALSE\t/\tFALSE\t0\ta\t1\n",
         {{"baidu.com", false, "/", false, 0, "a", "1"}}, 0},
        {"a name without a dot with TRUE", "baidu.com\tTRUE\t/\tFALSE\t0\ta\t1\n",
         {{"baidu.com", false, "/", false, 0, "a", "1"}}, 0},
        {"expiry with a fraction, and past the range", ".baidu.com\tTRUE\t/\tFALSE\t1767225600.5\ta\t1\n"
                                                       ".baidu.com\tTRUE\t/\tFALSE\t99999999999999999999999\tb\t2\n",
         {{"baidu.com", false, "/", false, 1767225600, "a", "1"},
          {"baidu.com", false, "/", false, INT64_MAX, "b", "2"}},
         0},
        {"a later line takes an earlier one's place",
         ".baidu.com\tTRUE\t/\tFALSE\t0\tBDUSS\told\n.baidu.com\tTRUE\t/\tFALSE\t0\tBDUSS\tnew\n",
         {{"baidu.com", false, "/", false, 0, "BDUSS", "new"}}, 0},
        {"a CR inside a value", ".baidu.com\tTRUE\t/\tFALSE\t0\ta\tx\ry\r\n.baidu.com\tTRUE\t/\tFALSE\t0\tb\t2\r\n",
         {{"baidu.com", false, "/", false, 0, "b", "2"}}, 1},
        {"two CRs at the end: one is the line end, one a value's",
         ".baidu.com\tTRUE\t/\tFALSE\t0\ta\t1\r\r\n", {}, 1},
        {"a LF inside a value cuts it: the rest is no line of its own",
         ".baidu.com\tTRUE\t/\tFALSE\t0\ta\tx\nSet-Cookie: y\n", {{"baidu.com", false, "/", false, 0, "a", "x"}}, 1},
        {"a NUL inside a value", ".baidu.com\tTRUE\t/\tFALSE\t0\ta\tx\0y\n"s, {}, 1},
        {"a TAB inside a value", ".baidu.com\tTRUE\t/\tFALSE\t0\ta\tx\ty\n", {}, 1},
        {"a semicolon inside a value", ".baidu.com\tTRUE\t/\tFALSE\t0\ta\tx; BDUSS=y\n", {}, 1},
        {"a name with = or nothing", ".baidu.com\tTRUE\t/\tFALSE\t0\ta=b\t1\n.baidu.com\tTRUE\t/\tFALSE\t0\t\t1\n", {}, 2},
        {"fields that are no flags, expiry or path",
         ".baidu.com\tYES\t/\tFALSE\t0\ta\t1\n.baidu.com\tTRUE\t/\tNO\t0\ta\t1\n"
         ".baidu.com\tTRUE\t/\tFALSE\tsoon\ta\t1\n.baidu.com\tTRUE\tdisk\tFALSE\t0\ta\t1\n",
         {}, 4},
        {"domains that are no host names",
         "baidu.com/x\tTRUE\t/\tFALSE\t0\ta\t1\n\tTRUE\t/\tFALSE\t0\ta\t1\n"
         "bai du.com\tTRUE\t/\tFALSE\t0\ta\t1\n..\tTRUE\t/\tFALSE\t0\ta\t1\n",
         {}, 4},
        {"IP addresses are domains", "127.0.0.1\tFALSE\t/\tFALSE\t0\ta\t1\n[0:0::1]\tFALSE\t/\tFALSE\t0\tb\t2\n",
         {{"127.0.0.1", true, "/", false, 0, "a", "1"}, {"::1", true, "/", false, 0, "b", "2"}}, 0},
        {"too few fields", ".baidu.com\tTRUE\t/\tFALSE\t0\n", {}, 1},
        {"blank lines and spaces are comments", "\n   \n\t\n# comment\n", {}, 0},
    };
    // Text read this way has no file, so othersCanRead is always false here. When nothing is
    // loaded there is no jar, and the problem says so.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CookieFileLoad load = ReadCookieText(c.text);
        EXPECT_EQ(load.skippedLines, c.skipped);
        EXPECT_FALSE(load.othersCanRead);
        if (c.cookies.empty()) {
            EXPECT_FALSE(load.jar);
            EXPECT_EQ(load.problem, "holds no cookies");
            continue;
        }
        ASSERT_TRUE(load.jar) << load.problem;
        EXPECT_EQ(load.problem, "");
        EXPECT_EQ(Describe(*load.jar), c.cookies);
        // Whatever was loaded, the header built from it has no line break or NUL.
        EXPECT_FALSE(HasLineBreakOrNul(load.jar->HeaderFor("https://pan.baidu.com/", "pan.baidu.com", kNowPoint)));
    }
}

TEST(CookieJarTest, ReadsOneCookieHeaderLine) {
    // A header-line cookie is stored with an empty domain, no host-only flag, path "/", not secure
    // and no expiry.
    const auto headerCookie = [](std::string name, std::string value) {
        return ExpectedCookie{"", false, "/", false, 0, std::move(name), std::move(value)};
    };
    // Only the first non-blank line is read, with or without a "Cookie:" name in any case. Each
    // later non-empty line counts as skipped, but blank ones do not. Pairs split at ';' and may
    // hold '=' in the value. Pairs with no name, no '=' or a control byte are skipped, while "b="
    // keeps an empty value. A CR or NUL spoils only the pair it is in.
    const struct {
        const char* what;
        std::string text;
        std::vector<ExpectedCookie> cookies;
        std::size_t skipped;
    } cases[] = {
        {"as a browser's tools copy it", "BDUSS=abc; STOKEN=def\n", {headerCookie("BDUSS", "abc"), headerCookie("STOKEN", "def")}, 0},
        {"with its header name, CR LF", "\r\nCookie: BDUSS=abc;STOKEN=d=ef==\r\n\r\n",
         {headerCookie("BDUSS", "abc"), headerCookie("STOKEN", "d=ef==")}, 0},
        {"pairs that are no cookies", "cookie:a=1; =2; flag; ; b=; c=x\x01y; d=3;",
         {headerCookie("a", "1"), headerCookie("b", ""), headerCookie("d", "3")}, 3},
        {"one line only", "a=1\nb=2\n\nc=3\n", {headerCookie("a", "1")}, 2},
        {"a CR in the middle of the line", "a=1\rb=2; c=3\n", {headerCookie("c", "3")}, 1},
        {"a NUL in the middle of the line", "a=1\0b=2; c=3"s, {headerCookie("c", "3")}, 1},
        {"no pair at all: no line of either form", "Cookie:\n", {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CookieFileLoad load = ReadCookieText(c.text);
        EXPECT_EQ(load.skippedLines, c.skipped);
        if (c.cookies.empty()) {
            EXPECT_FALSE(load.jar);
            EXPECT_EQ(load.problem, "holds no cookies");
            continue;
        }
        ASSERT_TRUE(load.jar) << load.problem;
        EXPECT_EQ(Describe(*load.jar), c.cookies);
        EXPECT_FALSE(HasLineBreakOrNul(load.jar->HeaderFor("https://pan.baidu.com/", "pan.baidu.com", kNowPoint)));
    }
    // Header-line cookies reach a download host within the share host's site, but not a host on
    // another site.
    const CookieFileLoad load = ReadCookieText("Cookie: BDUSS=abc; STOKEN=def\n");
    ASSERT_TRUE(load.jar);
    EXPECT_EQ(load.jar->HeaderFor("https://d.pcs.baidu.com/file", "pan.baidu.com", kNowPoint), "BDUSS=abc; STOKEN=def");
    EXPECT_EQ(load.jar->HeaderFor("https://x.baidupcs.com/file", "pan.baidu.com", kNowPoint), "");
}

TEST(CookieJarTest, AFileHoldsAtMostTheCapOfCookies) {
    std::string text;
    // This makes kMaxJarCookies + 2 distinct names, so the last two lines find the jar full.
    for (std::size_t i = 0; i < kMaxJarCookies + 2; ++i) text += ".baidu.com\tTRUE\t/\tFALSE\t0\tn" + std::to_string(i) + "\t1\n";
    const CookieFileLoad load = ReadCookieText(text);
    ASSERT_TRUE(load.jar);
    EXPECT_EQ(load.jar->Size(), kMaxJarCookies);
    // Lines past the cap count as skipped rather than failing the load.
    EXPECT_EQ(load.skippedLines, 2u);
}

void WriteFile(const std::string& path, const std::string& content, mode_t mode) {
    // Mode is set with chmod after writing, so the file gets exactly the mode given, whatever the
    // umask.
    std::ofstream(path, std::ios::binary) << content;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

const std::string kOneCookie = ".baidu.com\tTRUE\t/\tFALSE\t0\tBDUSS\tsecret-value\n";

TEST(CookieJarTest, LoadsAFileAndSaysWhoElseMayReadIt) {
    test::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const struct {
        mode_t mode;
        bool othersCanRead;
    } cases[] = {{0600, false}, {0400, false}, {0640, true}, {0604, true}, {0644, true}};
    for (const auto& c : cases) {
        const std::string path = dir.File("cookies-" + std::to_string(c.mode) + ".txt");
        WriteFile(path, kOneCookie, c.mode);
        const CookieFileLoad load = LoadCookieFile(path);
        ASSERT_TRUE(load.jar) << load.problem;
        // HeaderFor is called here without a time, and the cookie has no expiry, so it is sent.
        EXPECT_EQ(load.jar->HeaderFor("https://pan.baidu.com/", "pan.baidu.com"), "BDUSS=secret-value");
        EXPECT_EQ(load.othersCanRead, c.othersCanRead) << std::oct << c.mode;
    }
    const std::string comments = dir.File("comments.txt");
    // The cookie line has a tab inside its value and is skipped. The comment line is not counted.
    WriteFile(comments, "# Netscape HTTP Cookie File\n.baidu.com\tTRUE\t/\tFALSE\t0\tBDUSS\tx\ty\n", 0600);
    const CookieFileLoad none = LoadCookieFile(comments);
    EXPECT_FALSE(none.jar);
    EXPECT_EQ(none.problem, "holds no cookies");
    EXPECT_EQ(none.skippedLines, 1u);
}

// Only a regular file of at most 1 MiB is read, and nothing holds the load
// up: a FIFO without a writer would block a plain open for ever.
TEST(CookieJarTest, FilesThatCannotBeUsedSayWhy) {
    test::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = dir.File("huge.txt");
    WriteFile(huge, kOneCookie, 0600);
    // The file is one byte over the cap. The cap file below pads with a '#' comment line so that
    // it is exactly the cap, and it still loads.
    fs::resize_file(huge, kMaxSignInCookieFileBytes + 1);
    const std::string atTheCap = dir.File("cap.txt");
    WriteFile(atTheCap, kOneCookie + std::string(kMaxSignInCookieFileBytes - kOneCookie.size() - 1, '#') + "\n", 0600);
    ASSERT_EQ(fs::file_size(atTheCap), kMaxSignInCookieFileBytes);
    const std::string subdirectory = dir.File("dir");
    fs::create_directory(subdirectory);

    const struct {
        std::string path;
        std::string problem;
    } cases[] = {
        {fifo, "is not a regular file"},
        {subdirectory, "is not a regular file"},
        {"/dev/null", "is not a regular file"},
        {huge, "is over 1 MiB"},
        {dir.File("missing.txt"), std::string("cannot be opened: ") + std::strerror(ENOENT)},
        {atTheCap, ""},
    };
    for (const auto& c : cases) {
        // The load runs on its own thread with a 10-second limit, so a load that blocks shows up
        // as a failure instead of hanging the test.
        auto load = std::async(std::launch::async, [&] { return LoadCookieFile(c.path); });
        if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << c.path << ": the load waits";
            // A writer lets a blocked FIFO reader go.
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) ::close(writer);
        }
        const CookieFileLoad result = load.get();
        // The missing file's problem carries the system's text for ENOENT. The at-the-cap file has
        // no problem.
        EXPECT_EQ(result.problem, c.problem) << c.path;
        // There is a jar exactly when the problem is empty.
        EXPECT_EQ(result.jar.has_value(), c.problem.empty()) << c.path;
        // A problem message does not quote the file's contents, so the cookie value does not
        // appear in it.
        EXPECT_EQ(result.problem.find("secret-value"), std::string::npos);
    }
}

}  // namespace
}  // namespace kestrane
