// SPDX-License-Identifier: Apache-2.0
// kestrane-demo-site: a sample share site on loopback, so that a machine
// without the internet can see a whole parse. It serves a share page with a
// link assignment, a percent-encoded Chinese file name, a size and an MD5,
// and the two redirect hops behind the link, each hop on a server of its own.
// It prints the share address on the first line and serves until interrupted.
// Beside it stands a share of today's site (loopback/todays_site.h): a page
// whose data sits in a script, behind an extraction code; its address, with
// the code as pwd=, is the second line. The third is the path of a cookie
// file (Netscape format, mode 0600, in a directory of its own made by
// mkdtemp) holding a signed-in user's cookies for that site; it goes when the
// site stops.
//
//   kestrane-demo-site [--mirror-host 127.0.0.x]
// With --mirror-host (root only) the first mirror listens on port 80 of that
// loopback address, so that the parse's status probe reaches it too.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "loopback/loopback_server.h"
#include "loopback/stop_signals.h"
#include "loopback/todays_site.h"

namespace {

using kestrane::loopback::HttpReply;
using kestrane::loopback::PageServer;
using kestrane::loopback::Redirect;

std::string DemoFile() {
    std::string content;
    for (int i = 0; i < 65536; ++i) content += "Kestrane demo file.\n";
    return content;  // 1310720 bytes, MD5 767dbc044c255a5f0ffb61acac8c6c59
}

std::string SharePage(const std::string& link) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Kestrane demo share</title></head>\n"
           "<body><h1>Kestrane demo share</h1>\n<script>\n"
           "var yunData = {\"file_list\":\"[{\\\"fs_id\\\":\\\"42\\\",\\\"server_filename\\\":\\\"demo\\\","
           "\\\"path\\\":\\\"/share/filename=%E6%BC%94%E7%A4%BA%E6%96%87%E4%BB%B6.txt\\\","
           "\\\"size\\\":\\\"1310720\\\",\\\"md5\\\":\\\"767dbc044c255a5f0ffb61acac8c6c59\\\"}]\"};\n"
           "function start(){;;_dlink=\"" + link + "\";if(window.go){go();}}\n"
           "</script></body></html>\n";
}

// A directory of our own under $TMPDIR (or /tmp), made by mkdtemp, so that no
// one can have made it first; removed with what it holds when this goes.
class PrivateDir {
public:
    PrivateDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kestrane-demo-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) != nullptr) m_path = buffer.data();
    }
    ~PrivateDir() {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    PrivateDir(const PrivateDir&) = delete;
    PrivateDir& operator=(const PrivateDir&) = delete;

    // Empty when the directory could not be made.
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Writes `content` to a new file at `path`, readable by its owner only; false
// when the file existed or could not be written whole.
bool WriteNewPrivateFile(const std::string& path, const std::string& content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 && written == content.size();
}

}  // namespace

int main(int argc, char** argv) {
    std::string mirrorHost;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--mirror-host" && i + 1 < argc) {
            mirrorHost = argv[++i];
        } else {
            std::fprintf(stderr, "usage: kestrane-demo-site [--mirror-host 127.0.0.x]\n");
            return 2;
        }
    }

    const kestrane::loopback::StopSignals stop;  // before the servers: their threads inherit the mask

    PageServer share;
    PageServer mirror1 = mirrorHost.empty() ? PageServer() : PageServer(mirrorHost, 80);
    PageServer mirror2;
    const std::string file = DemoFile();
    share.SetPage("/s/1demo", SharePage(share.Url("/file/demo.txt?fid=42")));
    share.Set("/file/demo.txt?fid=42", Redirect(mirror1.Url("/d/demo.txt?fid=42")));
    mirror1.Set("/d/demo.txt?fid=42", Redirect(mirror2.Url("/d/demo.txt?fid=42")));
    mirror2.Set("/d/demo.txt?fid=42", HttpReply(200, "OK", file, {{"Content-Type", "text/plain"}}));

    const kestrane::loopback::TodaysSite today;
    const PrivateDir cookieDir;
    const std::string cookies = cookieDir.Path() + "/cookies.txt";
    if (cookieDir.Path().empty() || !WriteNewPrivateFile(cookies, today.SignedInCookieFile())) {
        std::fprintf(stderr, "kestrane-demo-site: cannot write a cookie file in a new directory under $TMPDIR or /tmp\n");
        return 1;
    }

    std::printf("%s\n%s?pwd=%s\n%s\n", share.Url("/s/1demo").c_str(), today.ShareUrl("code").c_str(),
                kestrane::loopback::TodaysSite::kCode, cookies.c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "kestrane-demo-site: serving on 127.0.0.1 ports %u, %u and %u, today's site on %u; Ctrl-C stops it\n",
                 share.Server().Port(), mirror1.Server().Port(), mirror2.Server().Port(), today.Port());
    stop.Wait();
    return 0;
}
