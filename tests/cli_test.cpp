// SPDX-License-Identifier: Apache-2.0
// kestrane-cli end to end: the real binary against a loopback share page.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kestrane/version.h"
#include "loopback/loopback_server.h"
#include "support/cli_runner.h"

namespace kestrane {
namespace {

using loopback::HttpReply;
using loopback::PageServer;
using loopback::Reply;

using RunResult = test::CliRun;

using test::RunCli;

TEST(CliTest, PrintsTheSevenOutputsPlainAndAsJson) {
    PageServer server;
    // The page body hides a _dlink="..." assignment between filler text, and the quoted address
    // inside it is what the CLI must report as address1.
    server.SetPage("/s/1", R"(x;;_dlink="http://127.0.0.9/file?a=1";if y)");

    const RunResult plain = RunCli({server.Url("/s/1")});
    EXPECT_EQ(plain.exitCode, 0);
    // The first output line, up to its newline, must be exactly the address1 line.
    EXPECT_EQ(plain.out.substr(0, plain.out.find('\n')), "address1: http://127.0.0.9/file?a=1");
    std::string keys;
    for (std::size_t at = 0; at < plain.out.size();) {
        const std::size_t eol = plain.out.find('\n', at);
        keys += plain.out.substr(at, plain.out.find(':', at) - at) + ",";
        at = eol + 1;
    }
    // The order is fixed: three addresses, then name, kind, size and md5, each followed by the
    // comma the loop adds.
    EXPECT_EQ(keys, "address1,address2,address3,name,kind,size,md5,");

    const RunResult json = RunCli({"--json", server.Url("/s/1")});
    EXPECT_EQ(json.exitCode, 0);
    const auto object = nlohmann::json::parse(json.out);
    // The JSON object has exactly seven members, matching the seven plain lines.
    EXPECT_EQ(object.size(), 7u);
    EXPECT_EQ(object.at("address1"), "http://127.0.0.9/file?a=1");
    // Every value, size included, is a JSON string rather than a number, and the key is printed if
    // one is not.
    for (const auto& [key, value] : object.items()) EXPECT_TRUE(value.is_string()) << key;
}

// A skipped line is named, not echoed back whole.
TEST(CliTest, AReportNamesALongLineShortly) {
    // A single 60000-character line with no address is fed through "-" on standard input; exit 1
    // marks that a line was skipped.
    const RunResult r = RunCli({"-"}, {.input = std::string(60000, 'x') + "\n"});
    EXPECT_EQ(r.exitCode, 1);
    // The report keeps only the first 300 characters of the line, then an ellipsis, then the
    // reason.
    EXPECT_EQ(r.err, "kestrane-cli: " + std::string(300, 'x') + "…: skipped: no http or https address in it\n");
}

// A line over 64 KiB is no pasted address, even with one in it: it is
// reported and skipped, and the lines after it are parsed.
TEST(CliTest, ALineOverTheCapIsSkipped) {
    PageServer server;
    server.SetPage("/s/1", R"(x;;_dlink="http://127.0.0.9/file?a=1";if y)");
    // Both long lines exceed the 64 KiB cap of 65536 bytes: one is pure filler, the other ends in
    // a real share address after 70000 spaces, and that address must not be used.
    for (const std::string& longLine : {std::string(70000, 'x'), std::string(70000, ' ') + server.Url("/s/1")}) {
        // Each long line is followed by a short line with the same share address, which must still
        // be parsed.
        const RunResult r = RunCli({"--json", "-"}, {.input = longLine + "\n" + server.Url("/s/1") + "\n"});
        EXPECT_EQ(r.exitCode, 1);
        // The report shows the first 300 characters of the long line; for the padded line these
        // are 300 spaces.
        EXPECT_EQ(r.err, "kestrane-cli: " + longLine.substr(0, 300) + "…: skipped: a line over 64 KiB\n");
        // Only one JSON line reaches standard output: the one from the short line.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
        // That single result carries the link from the share page.
        EXPECT_NE(r.out.find("http://127.0.0.9/file?a=1"), std::string::npos);
    }
}

// Standard input is read as it comes: results are printed while it is still
// open, not once it ends.
TEST(CliTest, ResultsComeWhileStandardInputIsOpen) {
    PageServer server;
    server.SetPage("/s/1", R"(x;;_dlink="http://127.0.0.9/file?a=1";if y)");
    // in carries the test's writes to the child's standard input; out carries the child's standard
    // output back to the test.
    int in[2], out[2];
    // O_CLOEXEC keeps all four pipe ends out of the exec'd binary. dup2 clears that flag on the
    // copies at 0 and 1, so only those copies survive the exec.
    ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    // A hand-made fork is used instead of RunCli so the test can keep standard input open while it
    // reads output.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // In the child, the pipes are wired to descriptors 0 and 1 and the process becomes the CLI;
    // 127 is the exit status only if execl fails.
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::execl(KESTRANE_CLI_PATH, KESTRANE_CLI_PATH, "--json", "-", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // Two addresses: the second shows that this is a batch, so the first may go out.
    const std::string lines = server.Url("/s/1") + "\n" + server.Url("/s/1") + "\n";
    // Both lines go out in one write, but in[1] stays open, so the CLI has not yet seen the end of
    // its input.
    ASSERT_EQ(::write(in[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    std::string got;
    // Reading stops at the first full line or after 60 seconds. Each poll waits at most one second
    // so the deadline keeps being checked.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (got.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        // A poll timeout (0) or error (-1) just loops back to the deadline check.
        if (::poll(&p, 1, 1000) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        // End of file or a read error stops waiting early, and the check below then reports what
        // did arrive.
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    // A result read from standard input carries a share key, so finding one proves a result came
    // out before input ended.
    EXPECT_NE(got.find("\"share\":"), std::string::npos) << "no result while standard input is open: " << got;
    ::close(in[1]);
    int status = 0;
    // Closing in[1] gave the child its end of input; waitpid reaps it, and two good lines must
    // give exit 0.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(out[0]);
}

// Results that cannot be written are a failure, not a silent exit 0.
TEST(CliTest, AnUnwritableStandardOutputIsAFailure) {
    PageServer server;
    server.SetPage("/s/1", R"(x;;_dlink="http://127.0.0.9/file?a=1";if y)");
    // The same check runs for plain, --json and --aria2 output; the plain form is the empty
    // argument vector.
    for (const std::vector<std::string>& format : {std::vector<std::string>{}, {"--json"}, {"--aria2"}}) {
        std::vector<std::string> args = format;
        args.push_back(server.Url("/s/1"));
        // /dev/full opens fine but fails every write with ENOSPC, so each output form meets a
        // write error.
        const RunResult r = RunCli(args, {.outputPath = "/dev/full"});
        // Exit 5 stands for results that could not be written.
        EXPECT_EQ(r.exitCode, 5) << testing::PrintToString(args);
        // The message names standard output and carries the system's text for ENOSPC.
        EXPECT_EQ(r.err, "kestrane-cli: standard output: No space left on device\n") << testing::PrintToString(args);
    }
}

// A descriptor 0-2 the caller closed is no free number for a socket to take:
// results never go into a connection, and a closed standard output is a
// failed write.
TEST(CliTest, ClosedStandardDescriptorsStayClosedToResults) {
    PageServer server;
    server.SetPage("/s/1", R"(x;;_dlink="http://127.0.0.9/file?a=1";if y)");
    using test::StandardStream;
    // Each case pairs a shell-style label, used only in failure messages, with the standard
    // streams RunCli closes before starting the CLI and the expected status and standard error.
    // Closing output gives EBADF and exit 5. Closing only input leaves exit 0 and a silent
    // standard error, since the address comes from the arguments.
    const struct {
        const char* redirections;
        std::vector<StandardStream> closed;
        int exitCode;
        const char* err;
    } cases[] = {
        {">&-", {StandardStream::kOutput}, 5, "kestrane-cli: standard output: Bad file descriptor\n"},
        {"<&- >&-", {StandardStream::kInput, StandardStream::kOutput}, 5, "kestrane-cli: standard output: Bad file descriptor\n"},
        {"<&-", {StandardStream::kInput}, 0, ""},
    };
    for (const auto& c : cases) {
        // closed is handed to RunCli, which starts the CLI with those standard descriptors shut.
        const RunResult r = RunCli({server.Url("/s/1")}, {.closed = c.closed});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.redirections;
        EXPECT_EQ(r.err, c.err) << c.redirections;
    }
    // With standard error closed too, the status still tells.
    EXPECT_EQ(RunCli({server.Url("/s/1")}, {.closed = {StandardStream::kOutput, StandardStream::kError}}).exitCode, 5);
}

TEST(CliTest, ShowsTheFileDetailsInUtf8) {
    PageServer server;
    // The page holds a percent-encoded filename and backslash-escaped size and md5 fields but no
    // _dlink, so details are found without any link.
    server.SetPage("/s/2", R"(filename=%E4%B8%AD%E6%96%87.txt\", \"size\":\"1048576\", )"
                           R"(\"md5\":\"0123456789abcdef0123456789abcdef\")");
    const RunResult r = RunCli({"--json", server.Url("/s/2")});
    // Details without a link: still shown, but the address gave no link.
    ASSERT_EQ(r.exitCode, 3);
    // Standard error names the address and the reason on one line.
    EXPECT_EQ(r.err, "kestrane-cli: " + server.Url("/s/2") + ": no link on the page\n");
    const auto object = nlohmann::json::parse(r.out);
    // The filename's percent-encoded UTF-8 bytes are decoded into the name.
    EXPECT_EQ(object.at("name"), "中文.txt");
    // The kind comes out as a label followed by the extension in parentheses.
    EXPECT_EQ(object.at("kind"), "文本文档   (txt)");
    // 1048576 bytes is shown as 1MB.
    EXPECT_EQ(object.at("size"), "1MB");
    EXPECT_EQ(object.at("md5"), "0123456789abcdef0123456789abcdef");
}

TEST(CliTest, FollowsTheLinkToBothMirrors) {
    PageServer share("127.0.0.51");
    PageServer second("127.0.0.52", 80);
    PageServer third("127.0.0.53");
    // The share page's link points back to the share server's own /f.
    share.SetPage("/s/3", ";;_dlink=\"" + share.Url("/f") + "\";if");
    // /f redirects to the second server, and /hop redirects on to the third. So address1 is the
    // link, address2 its first redirect target and address3 the second.
    share.Set("/f", loopback::Redirect("http://127.0.0.52/hop"));
    second.Set("/hop", loopback::Redirect(third.Url("/end")));
    const auto object = nlohmann::json::parse(RunCli({"--json", share.Url("/s/3")}).out);
    EXPECT_EQ(object.at("address1"), share.Url("/f"));
    EXPECT_EQ(object.at("address2"), "http://127.0.0.52/hop");
    EXPECT_EQ(object.at("address3"), third.Url("/end"));

    // With /hop answering 400 instead, address2 is still the target named by /f, while address3 is
    // left empty.
    second.Set("/hop", loopback::HttpReply(400, "Bad Request", ""));
    const auto bad = nlohmann::json::parse(RunCli({"--json", share.Url("/s/3")}).out);
    EXPECT_EQ(bad.at("address2"), "http://127.0.0.52/hop");
    EXPECT_EQ(bad.at("address3"), "");
}

// The demo site shows the whole pipeline on a machine without the internet.
TEST(CliTest, TheDemoSiteGivesAFullParse) {
    // Starts the demo site binary as a child; the first line it prints is a share address.
    test::ChildProcess site({KESTRANE_DEMO_SITE_PATH});
    std::string share;
    ASSERT_TRUE(site.ReadLine(share));
    const RunResult r = RunCli({"--json", share});
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    const auto object = nlohmann::json::parse(r.out);
    // Every field of the full parse is non-empty; the key is printed for any that is empty.
    for (const auto& [key, value] : object.items()) EXPECT_NE(value, "") << key;
    EXPECT_EQ(object.at("name"), "演示文件.txt");
    EXPECT_EQ(object.at("md5"), "767dbc044c255a5f0ffb61acac8c6c59");
}

// The demo's third line is a cookie file for today's site: its owner's alone,
// and gone with its directory once the site stops, however it is stopped.
TEST(CliTest, TheDemoSitesCookieFileIsPrivateAndGoesWithTheSite) {
    // The same checks run once for each of three stop signals, each time with a fresh site.
    for (const int stop : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(stop);
        test::ChildProcess site({KESTRANE_DEMO_SITE_PATH});
        std::string share, today, cookies;
        // The site prints three lines: the share address, an address for today's site and the
        // cookie file's path. Its standard error is shown if any line is missing.
        ASSERT_TRUE(site.ReadLine(share) && site.ReadLine(today) && site.ReadLine(cookies)) << site.Err();
        const std::filesystem::path file = cookies;
        EXPECT_EQ(file.filename(), "cookies.txt");
        struct stat fileStat{}, dirStat{};
        // lstat is used rather than stat, so a symlink at either path is not followed and fails
        // the S_ISREG check.
        ASSERT_EQ(lstat(file.c_str(), &fileStat), 0);
        ASSERT_EQ(lstat(file.parent_path().c_str(), &dirStat), 0);
        EXPECT_TRUE(S_ISREG(fileStat.st_mode));
        // The permission bits, masked with 07777 so setuid, setgid and sticky count too, must be
        // exactly 0600 for the file and 0700 for its directory.
        EXPECT_EQ(fileStat.st_mode & 07777, 0600u);
        EXPECT_EQ(dirStat.st_mode & 07777, 0700u);
        std::ifstream in(file);
        const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Netscape cookie-file format: one cookie per line, with tab-separated domain, subdomain
        // flag, path, secure flag, expiry (0 here), name and value.
        EXPECT_EQ(content,
                  "# Netscape HTTP Cookie File\n"
                  "127.0.0.1\tFALSE\t/\tFALSE\t0\tBDUSS\tbduss-0123\n"
                  "127.0.0.1\tFALSE\t/\tFALSE\t0\tSTOKEN\tstoken-4567\n"
                  "127.0.0.1\tFALSE\t/\tFALSE\t0\tBAIDUID\tbaiduid-89AB:FG=1\n");
        // The second line is a loopback address with a port.
        EXPECT_TRUE(today.starts_with("http://127.0.0.1:")) << today;
        ASSERT_EQ(kill(site.Pid(), stop), 0);
        // After the signal the site must exit with status 0 rather than die from it, having
        // removed the cookie directory.
        EXPECT_EQ(site.Wait(), 0);
        EXPECT_FALSE(std::filesystem::exists(file.parent_path())) << file;
    }
}

TEST(CliTest, WrongUsageExitsWithTwo) {
    // Each case pairs arguments with a fragment of the expected message. Argument order matters: a
    // trailing --jobs has no value. -j 0 and --jobs=65 fall outside 1 to 64, and -j4x is the
    // attached short form with junk after the number.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--bogus", "http://127.0.0.1/"}, "unknown option --bogus"},
        {{"-x", "http://127.0.0.1/"}, "unknown option -x"},
        {{"--json", "--aria2", "http://127.0.0.1/"}, "choose one of --json and --aria2"},
        {{"-j", "0", "http://127.0.0.1/"}, "--jobs takes a number from 1 to 64"},
        {{"--jobs=65", "http://127.0.0.1/"}, "--jobs takes a number from 1 to 64"},
        {{"-j4x", "http://127.0.0.1/"}, "--jobs takes a number"},
        {{"http://127.0.0.1/", "--jobs"}, "needs a value"},
        {{"--aria2", "--header", "X-Token abc", "http://127.0.0.1/"}, "--header has no colon"},
        {{"--aria2", "--header", ": v", "http://127.0.0.1/"}, "--header has no name"},
        {{"--aria2", "--header", "Referer https://pan.example/", "http://127.0.0.1/"}, "--header has no header name before its colon"},
        {{"--aria2", "--header", "A: b\r\nX-Forged: 1", "http://127.0.0.1/"}, "--header holds a line break"},
        {{"--aria2", "--header", "A: b\nX-Forged: 1", "http://127.0.0.1/"}, "--header holds a line break"},
        {{"--header", "Referer: http://x/", "http://127.0.0.1/"}, "--header goes with --aria2 or --aria2-rpc"},
        {{"--aria2", "--aria2-rpc", "http://127.0.0.1:6800/jsonrpc", "http://127.0.0.1/"}, "choose one of --aria2 and --aria2-rpc"},
        {{"--aria2-rpc", "ftp://127.0.0.1/", "http://127.0.0.1/"}, "--aria2-rpc takes an http"},
        {{"--aria2-rpc", "http://", "http://127.0.0.1/"}, "--aria2-rpc takes an http"},
        {{"--aria2-secret", "s", "http://127.0.0.1/"}, "--aria2-secret goes with --aria2-rpc"},
        {{"--aria2-rpc-proxy", "http://127.0.0.1/"}, "--aria2-rpc-proxy goes with --aria2-rpc"},
        {{"--rate", "-1", "http://127.0.0.1/"}, "--rate takes a number"},
        {{"--rate", "0.00000000001", "http://127.0.0.1/"}, "--rate takes a number of requests a second from 0.001"},
        {{"--rate=1e3", "http://127.0.0.1/"}, "--rate takes a number"},
        {{"--rate", "1001", "http://127.0.0.1/"}, "--rate takes a number"},
        {{"--download-agent", "X", "http://127.0.0.1/"}, "--download-agent goes with --cookies"},
        {{"--cookies", "", "http://127.0.0.1/"}, "--cookies takes the path"},
    };
    // Every wrong usage gives exit 2, its own message plus the usage text on standard error, and
    // nothing on standard output.
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const RunResult r = RunCli(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("usage: kestrane-cli"), std::string::npos);
        EXPECT_EQ(r.out, "");
    }
    // --help goes to standard output with exit 0. The words checked include the exit-status rows "
    // 3  " and "  4  ".
    const RunResult help = RunCli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* word : {"--json", "--aria2", "aria2c -i", "JSON Lines", "share: ", "--jobs", "-j 16", "--header",
                             "--aria2-rpc", "--aria2-rpc-proxy", "--aria2-secret", "Exit status", "  3  ", "  4  ", "--version"}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
    // The long and short version flags both print the program name and kVersion on one line.
    for (const char* args : {"--version", "-V"}) {
        const RunResult version = RunCli({args});
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_EQ(version.out, std::string("kestrane-cli ") + kVersion + "\n");
    }
}

TEST(CliTest, AHostileTenMegabytePageStillEndsWithAParse) {
    PageServer server;
    // A _dlink value is opened with a quote and followed by 10 << 20 = 10485760 bytes of 'a', but
    // is never closed.
    server.SetPage("/hostile", R"(;;_dlink=")" + std::string(10 << 20, 'a'));
    const RunResult r = RunCli({"--json", server.Url("/hostile")});
    EXPECT_EQ(r.exitCode, 3);
    // accept only checks that the output parses as JSON, so a result object must still be written
    // in full.
    EXPECT_TRUE(nlohmann::json::accept(r.out));
    EXPECT_EQ(r.err, "kestrane-cli: " + server.Url("/hostile") + ": no link on the page\n");
}

// Each way a share page can fail to give a link is told apart on standard
// error, one line per address, and the exit status is 3.
TEST(CliTest, SaysWhyAnAddressGaveNoLink) {
    PageServer server;
    std::string refused;
    {
        // The inner server is destroyed at the end of its block, so its address names a port with
        // no listener and the connection is refused.
        PageServer gone;
        refused = gone.Url("/s/gone");
    }
    server.Set("/s/missing", HttpReply(404, "Not Found", "<html>no such share</html>"));
    server.Set("/s/error", HttpReply(503, "Service Unavailable", ""));
    server.Set("/s/empty", HttpReply(200, "OK", ""));
    server.SetPage("/s/nolink", "<html>a page without a link</html>");
    Reply cut = HttpReply(200, "OK", "<html>partial");
    // "<html>partial" is 13 bytes. Replacing the 18-character "Content-Length: 13" so the header
    // promises 9999, then resetting after the bytes, cuts the body short.
    cut.bytes.replace(cut.bytes.find("Content-Length: 13"), 18, "Content-Length: 9999");
    cut.resetAfterBytes = true;
    server.Set("/s/cut", cut);
    // No bytes are set on this reply before the reset, so the client gets no answer at all.
    Reply silent;
    silent.resetAfterBytes = true;
    server.Set("/s/silent", silent);
    // A 404 page that still carries a link gives that link.
    server.Set("/s/linked404", HttpReply(404, "Not Found", R"(;;_dlink="http://127.0.0.9/f";if)"));

    // Each reason is a prefix. Reasons ending in ": " are followed by further error text that is
    // not compared.
    const std::pair<std::string, std::string> cases[] = {
        {refused, "could not connect: Failed to connect to 127.0.0.1 port"},
        {server.Url("/s/missing"), "the page answered HTTP 404 Not Found"},
        {server.Url("/s/error"), "the page answered HTTP 503 Service Unavailable"},
        {server.Url("/s/empty"), "the page is empty"},
        {server.Url("/s/nolink"), "no link on the page"},
        {server.Url("/s/cut"), "the page broke off after 13 bytes: "},
        {server.Url("/s/silent"), "no page arrived: "},
    };
    for (const auto& [url, reason] : cases) {
        const RunResult r = RunCli({url});
        EXPECT_EQ(r.exitCode, 3) << url;
        // rfind(prefix, 0) == 0 checks that standard error starts with the prefix.
        EXPECT_EQ(r.err.rfind("kestrane-cli: " + url + ": " + reason, 0), 0u) << r.err;
        // Each failure is exactly one line on standard error.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "address1: http://") << url;
    }
    const RunResult linked = RunCli({server.Url("/s/linked404")});
    EXPECT_EQ(linked.exitCode, 0);
    EXPECT_EQ(linked.err, "");
}

// Page text reaches the terminal as text: control characters in any value
// are escaped, so a result is exactly its seven lines and cannot retitle,
// clear or write to the clipboard through the terminal.
TEST(CliTest, PlainOutputEscapesControlCharacters) {
    PageServer server;
    // The percent-encoded filename carries a newline, an ESC ]52 sequence, BEL, CR and the C1 byte
    // pair C2 9B. The md5 value holds raw newlines, an ESC ]0 title sequence and DEL.
    server.SetPage("/s/evil", ";;_dlink=\"http://127.0.0.9/f\";if filename=a%0Aaddress1: forged%1B]52;c;ZXZpbA==%07"
                              "%0D%C2%9B2J.txt\\\" \\\"md5\\\":\\\"\n"
                              "share: x\naddress1: http://forged/\x1b]0;title\x07\x7f\\\"");
    const RunResult r = RunCli({server.Url("/s/evil")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Exactly seven newlines, so no injected newline started a line of its own.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 7) << r.out;
    // None of ESC, BEL, CR or DEL is left raw in the plain output.
    for (const char bad : {'\x1b', '\x07', '\r', '\x7f'}) EXPECT_EQ(r.out.find(bad), std::string::npos) << r.out;
    // The two-byte UTF-8 form of U+009B, a C1 control, is also kept out.
    EXPECT_EQ(r.out.find("\xC2\x9B"), std::string::npos) << r.out;
    // Newlines show as \n and other controls as \xNN, DEL as \x7f; the md5 line ends only with its
    // own output newline.
    EXPECT_NE(r.out.find("md5: \\nshare: x\\naddress1: http://forged/\\x1b]0;title\\x07\\x7f\n"), std::string::npos)
        << r.out;
    // JSON keeps its own escaping: the values come back whole.
    const auto object = nlohmann::json::parse(RunCli({"--json", server.Url("/s/evil")}).out);
    // Parsed back, the md5 value holds its raw control bytes unchanged.
    EXPECT_EQ(object.at("md5"), "\nshare: x\naddress1: http://forged/\x1b]0;title\x07\x7f");
}

TEST(CliTest, TakesTheAddressOutOfPastedText) {
    PageServer server;
    server.SetPage("/s/1", R"(x;;_dlink="http://127.0.0.9/file?a=1";if y)");
    // Three input lines: an address between labels with a code after it, one in angle brackets,
    // and one with no address.
    const RunResult r = RunCli({"--json", "-"}, {.input = "链接: " + server.Url("/s/1") + " 提取码: abcd\n<" + server.Url("/s/1") +
                                                         ">\n分享的文件\n"});
    // Exit 1 because the third line was skipped, even though two addresses parsed.
    EXPECT_EQ(r.exitCode, 1);
    std::istringstream lines(r.out);
    int objects = 0;
    // Each output line is one JSON object, and its share is the bare address without the
    // surrounding labels or brackets.
    for (std::string line; std::getline(lines, line); ++objects) {
        const auto object = nlohmann::json::parse(line);
        EXPECT_EQ(object.at("share"), server.Url("/s/1"));
        EXPECT_EQ(object.at("address1"), "http://127.0.0.9/file?a=1");
    }
    EXPECT_EQ(objects, 2);
    // The code goes to the site when a share asks for it, and is never echoed.
    EXPECT_EQ(r.err, "kestrane-cli: 分享的文件: skipped: no http or https address in it\n");
    // The extraction code's text never appears on standard output.
    EXPECT_EQ(r.out.find("abcd"), std::string::npos);
    // Two requests reached the server, one page fetch per address, because this page asked for no
    // code.
    EXPECT_EQ(server.Server().Requests().size(), 2u);
}

}  // namespace
}  // namespace kestrane
