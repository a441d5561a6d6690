// SPDX-License-Identifier: Apache-2.0
// memory-site: share pages that would make kestrane-cli's memory grow with
// its batch, for the memory benchmark (bench/cli_memory.sh). Every path ends
// in a number, so each address of a batch is its own.
//
//   /endless/N  a page that never ends: with "Content-Length: 104857600" for
//               even N, without a length (read until the close) for odd N;
//               only the page cap stops the reader
//   /name/N     a page whose file name is --name-bytes long, with a link
//   /stall/N    the same page as /name/N, answered only after --stall-ms: an
//               address that holds back the results after it
//   /fast/N     a small page with a short name and a link
//   /f/N        the link's target: a plain 200, so the mirror stage asks no
//               further host
//
//   memory-site [--host 127.0.0.x] [--name-bytes B] [--stall-ms MS]
// Prints the base address ("http://127.0.0.x:port"), then a line "ready",
// and serves until interrupted.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "loopback/loopback_server.h"
#include "loopback/stop_signals.h"

namespace {

using kestrane::loopback::HttpReply;
using kestrane::loopback::LoopbackServer;
using kestrane::loopback::Reply;
using kestrane::loopback::ServedRequest;

// Large enough that the writer never waits on a short send.
constexpr std::size_t kEndlessChunk = 64u << 10;

std::string SharePage(const std::string& name, const std::string& link) {
    return "<html><script>var yunData = {\"file_list\":\"[{\\\"path\\\":\\\"/share/filename=" + name +
           "\\\",\\\"size\\\":\\\"1048576\\\",\\\"md5\\\":\\\"0123456789abcdef0123456789abcdef\\\"}]\"};"
           ";;_dlink=\"" + link + "\";if(x){}</script></html>";
}

// The number after the last "/" of `target`, as text ("" when none).
std::string TailNumber(const std::string& target) { return target.substr(target.rfind('/') + 1); }

}  // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.93";
    std::size_t nameBytes = 1u << 20;
    long stallMs = 20'000;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--host" && i + 1 < argc) {
            host = argv[++i];
        } else if (arg == "--name-bytes" && i + 1 < argc) {
            nameBytes = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--stall-ms" && i + 1 < argc) {
            stallMs = std::strtol(argv[++i], nullptr, 10);
        } else {
            std::fprintf(stderr, "usage: memory-site [--host 127.0.0.x] [--name-bytes B] [--stall-ms MS]\n");
            return 2;
        }
    }

    const kestrane::loopback::StopSignals stop;  // before the servers: their threads inherit the mask

    // ASCII letters decode to themselves: the result's name is as long as this.
    const std::string longName(nameBytes, 'n');
    std::string base;  // set before the first request can arrive
    LoopbackServer site(
        [&](const ServedRequest& r) {
            const std::string n = TailNumber(r.target);
            if (r.target.starts_with("/endless/")) {
                const bool withLength = n.empty() || (n.back() - '0') % 2 == 0;
                Reply endless{withLength ? "HTTP/1.1 200 OK\r\nContent-Length: 104857600\r\n\r\n"
                                         : "HTTP/1.0 200 OK\r\nConnection: close\r\n\r\n"};
                endless.endlessBodyChunk = kEndlessChunk;
                return endless;
            }
            if (r.target.starts_with("/name/")) return HttpReply(200, "OK", SharePage(longName + n + ".bin", base + "/f/" + n));
            if (r.target.starts_with("/stall/")) {
                Reply stalled = HttpReply(200, "OK", SharePage(longName + n + ".bin", base + "/f/" + n));
                stalled.delay = std::chrono::milliseconds(stallMs);
                return stalled;
            }
            if (r.target.starts_with("/fast/")) return HttpReply(200, "OK", SharePage("f" + n + ".bin", base + "/f/" + n));
            if (r.target.starts_with("/f/")) return HttpReply(200, "OK", "file");
            return HttpReply(404, "Not Found", "no such page");
        },
        host);
    base = site.Url("");

    std::printf("%s\nready\n", base.c_str());
    std::fflush(stdout);
    stop.Wait();
    return 0;
}
