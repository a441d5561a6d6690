// SPDX-License-Identifier: Apache-2.0
#include "support/forward_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>

namespace kestrane::test {

namespace {

// A target that neither answers nor closes gives up after this long, so a
// test fails instead of hanging.
constexpr time_t kTargetSilenceSeconds = 10;
// An answer is held whole; a test's pages are far smaller.
constexpr std::size_t kMaxAnswerBytes = 1 << 20;
// The port used when the authority gives none.
constexpr std::uint16_t kHttpPort = 80;

// `authority` is kept exactly as written for the Host header, while `host` is used for the name
// lookup and the address check.
struct Target {
    std::string host;  // as written, brackets taken off
    std::uint16_t port = kHttpPort;
    std::string authority;
    std::string path;
};

std::optional<Target> SplitTarget(const std::string& absolute) {
    const std::string scheme = "http://";
    if (absolute.compare(0, scheme.size(), scheme) != 0) return std::nullopt;
    const std::size_t slash = absolute.find('/', scheme.size());
    Target t;
    t.authority = absolute.substr(scheme.size(), slash == std::string::npos ? std::string::npos : slash - scheme.size());
    t.path = slash == std::string::npos ? "/" : absolute.substr(slash);
    std::string hostPort = t.authority;
    std::size_t colon = std::string::npos;
    if (!hostPort.empty() && hostPort.front() == '[') {
        const std::size_t close = hostPort.find(']');
        if (close == std::string::npos) return std::nullopt;
        t.host = hostPort.substr(1, close - 1);
        // A bracketed host with no colon after its bracket keeps port 80.
        if (close + 1 < hostPort.size() && hostPort[close + 1] == ':') colon = close + 1;
    } else {
        // Without brackets the last colon separates the port; with none, the whole authority is
        // the host and the port stays 80.
        colon = hostPort.rfind(':');
        t.host = hostPort.substr(0, colon);
    }
    if (colon != std::string::npos) t.port = static_cast<std::uint16_t>(std::atoi(hostPort.c_str() + colon + 1));
    return t;
}

// Only literal addresses are checked, so a name must be mapped to an address before it can pass.
bool IsTestAddress(const std::string& ip) {
    in_addr v4{};
    if (inet_pton(AF_INET, ip.c_str(), &v4) == 1) {
        const std::uint32_t a = ntohl(v4.s_addr);
        // The first octet 127 covers all of 127/8; the other two tests are an exact match and a
        // string prefix.
        return (a >> 24) == 127 || ip == "203.0.113.10" || ip.rfind("10.77.0.", 0) == 0;
    }
    // Only IPv6 loopback is allowed, and only when spelled "::1".
    return ip == "::1";
}

std::optional<std::string> Fetch(const std::string& ip, const Target& t) {
    sockaddr_storage address{};
    socklen_t length = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (inet_pton(AF_INET, ip.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(t.port);
        length = sizeof *v4;
    } else if (inet_pton(AF_INET6, ip.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(t.port);
        length = sizeof *v6;
    } else {
        return std::nullopt;
    }
    const int fd = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    // The receive timeout makes a silent target end in a recv error, which becomes a 502 instead
    // of a hung test.
    const timeval silence{kTargetSilenceSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &silence, sizeof silence);
    std::optional<std::string> answer;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        // HTTP/1.0 with Connection: close means the target ends its answer by closing, so reading
        // to end of file yields the whole answer.
        const std::string request = "GET " + t.path + " HTTP/1.0\r\nHost: " + t.authority + "\r\nConnection: close\r\n\r\n";
        // MSG_NOSIGNAL keeps a target that has already closed from raising SIGPIPE in the test
        // process; a short send gives no answer.
        if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            answer.emplace();
            char buffer[4096];
            ssize_t n = 0;
            while (answer->size() < kMaxAnswerBytes && (n = recv(fd, buffer, sizeof buffer, 0)) > 0) answer->append(buffer, n);
            // A receive error or timeout discards the partial answer, while a read stopped by the
            // size cap keeps what it has.
            if (n < 0) answer.reset();
        }
    }
    close(fd);
    return answer;
}

}  // namespace

// m_names is declared before m_server, so the map is filled before the server can call Forward.
ForwardProxy::ForwardProxy(std::map<std::string, std::string> names, std::string address)
    : m_names(std::move(names)),
      m_server([this](const loopback::ServedRequest& request) { return Forward(request); }, std::move(address)) {}

// Taken from the server's log of requests, so rejected targets appear too.
std::vector<std::string> ForwardProxy::Targets() const {
    std::vector<std::string> targets;
    for (const loopback::ServedRequest& request : m_server.Requests()) targets.push_back(request.target);
    return targets;
}

loopback::Reply ForwardProxy::Forward(const loopback::ServedRequest& request) const {
    // The method is checked first, so CONNECT gets 405 before its target is even parsed.
    if (request.method != "GET") return loopback::HttpReply(405, "Method Not Allowed", "");
    const std::optional<Target> target = SplitTarget(request.target);
    if (!target) return loopback::HttpReply(400, "Bad Request", "");
    // The lookup is by the host exactly as written, with no case folding; an unmapped host is
    // treated as an address literal.
    const auto named = m_names.find(target->host);
    const std::string ip = named != m_names.end() ? named->second : target->host;
    // A target that is not a test address is refused before any connection is made.
    if (!IsTestAddress(ip)) return loopback::HttpReply(403, "Forbidden", "");
    const std::optional<std::string> answer = Fetch(ip, *target);
    if (!answer) return loopback::HttpReply(502, "Bad Gateway", "");
    // The target's bytes go back unchanged, its status line and headers included.
    return loopback::Reply{.bytes = *answer};
}

}  // namespace kestrane::test
