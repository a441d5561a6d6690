// SPDX-License-Identifier: Apache-2.0
#include "loopback/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "text/ascii.h"

namespace kestrane::loopback {

namespace {

// Reads one request head and body; false when the peer went away first.
bool ReadRequest(int fd, ServedRequest& req, const std::atomic<bool>& stopping) {
    // Bytes pile up in `data` until the head and as many body bytes as Content-Length names are
    // in. Polling for 50 ms at a time lets the loop see `stopping` while a peer is silent.
    std::string data;
    char buf[4096];
    std::size_t headEnd = std::string::npos;
    std::size_t need = 0;
    while (!stopping) {
        // Stop once the head, its 4-byte blank line and `need` body bytes have all arrived.
        if (headEnd != std::string::npos && data.size() >= headEnd + 4 + need) break;
        pollfd p{fd, POLLIN, 0};
        // A timeout or poll error just loops back, so `stopping` is checked again.
        if (poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        // 0 means the peer closed and a negative value means an error; either way there is no
        // request to answer.
        if (n <= 0) return false;
        data.append(buf, static_cast<std::size_t>(n));
        // The head is parsed only once, when its end first appears; later reads only add body
        // bytes.
        if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
            req.received = std::chrono::steady_clock::now();
            req.head = data.substr(0, headEnd);
            std::size_t lineEnd = req.head.find("\r\n");
            const std::string requestLine = req.head.substr(0, lineEnd);
            const std::size_t s1 = requestLine.find(' ');
            const std::size_t s2 = requestLine.rfind(' ');
            req.method = requestLine.substr(0, s1);
            // s2 > s1 needs two separate spaces. A request line with one space, such as "GET /",
            // keeps only the method and leaves target and version empty.
            if (s1 != std::string::npos && s2 > s1) {
                req.target = requestLine.substr(s1 + 1, s2 - s1 - 1);
                req.version = requestLine.substr(s2 + 1);
            }
            constexpr std::string_view kCrLf = "\r\n";
            // Each pass takes the text after one CR LF up to the next. Lines without a colon are
            // skipped; only leading spaces are trimmed from a value.
            while (lineEnd != std::string::npos) {
                const std::size_t start = lineEnd + kCrLf.size();
                const std::size_t next = req.head.find(kCrLf, start);
                const std::string line = req.head.substr(start, next == std::string::npos ? std::string::npos : next - start);
                if (const std::size_t colon = line.find(':'); colon != std::string::npos) {
                    std::string value = line.substr(colon + 1);
                    // For an all-space value, find_first_not_of gives npos, and erasing up to npos
                    // clears it.
                    value.erase(0, value.find_first_not_of(' '));
                    req.headers.emplace_back(line.substr(0, colon), value);
                }
                lineEnd = next;
            }
            const std::string length = req.Header("Content-Length");
            need = length.empty() ? 0 : std::stoul(length);
        }
    }
    // The loop also ends when stopping, possibly before any head arrived.
    if (headEnd == std::string::npos) return false;
    // substr clamps, so a body cut short by stopping is kept as far as it came.
    req.body = data.substr(headEnd + 4, need);
    return true;
}

// send may write only part of the buffer, so this loops until all is out. MSG_NOSIGNAL turns a
// write to a closed peer into an error return instead of SIGPIPE.
bool SendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string ServedRequest::Header(const std::string& name) const {
    for (const auto& [k, v] : headers) {
        if (EqualIgnoringAsciiCase(k, name)) return v;
    }
    return {};
}

bool ServedRequest::HasHeader(const std::string& name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& kv) { return EqualIgnoringAsciiCase(kv.first, name); });
}

// Connection: close is always sent because each connection carries one request. With withLength
// false, the client finds the body's end at the close. Example: HttpReply(404, "Not Found", "no
// such page") writes the status line, "Content-Length: 12", "Connection: close", a blank line and
// the body.
Reply HttpReply(int status, const std::string& reason, const std::string& body,
                const std::vector<std::pair<std::string, std::string>>& headers, bool withLength) {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    for (const auto& [k, v] : headers) out += k + ": " + v + "\r\n";
    if (withLength) out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n" + body;
    return Reply{out};
}

// The reason is "Found" whatever `status` is; the body is empty with Content-Length 0.
Reply Redirect(const std::string& location, int status) {
    return HttpReply(status, "Found", "", {{"Location", location}});
}

LoopbackServer::LoopbackServer(Handler handler, std::string address, std::uint16_t port)
    : m_handler(std::move(handler)), m_address(std::move(address)) {
    // An IPv6 address (::1) is taken as well as an IPv4 one.
    sockaddr_storage addr{};
    socklen_t len = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&addr);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&addr);
    // IPv4 text is tried first, then IPv6. `addr` is zeroed, so fields not set here stay 0.
    if (inet_pton(AF_INET, m_address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        len = sizeof *v4;
    } else if (inet_pton(AF_INET6, m_address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        len = sizeof *v6;
    } else {
        throw std::runtime_error("not an IP address: " + m_address);
    }
    m_listenFd = socket(addr.ss_family, SOCK_STREAM, 0);
    if (m_listenFd < 0) throw std::runtime_error("socket failed");
    int one = 1;
    // SO_REUSEADDR lets a new server bind a port still held by an old connection's TIME_WAIT.
    setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The socket is closed here because a throwing constructor never runs the destructor.
    if (bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(m_listenFd, 64) != 0) {
        close(m_listenFd);
        throw std::runtime_error("cannot listen on " + m_address + ":" + std::to_string(port));
    }
    // With port 0 the kernel chose the port; reading the address back gives the real one for Url
    // and Port.
    getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.ss_family == AF_INET ? v4->sin_port : v6->sin6_port);
    // The accept thread starts last, once m_port and the socket are ready for it.
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

// Order matters: the accept thread is joined first so no worker is added after the swap. Workers
// are joined outside the lock because Serve takes m_mutex to record its request, and joining while
// holding the lock would wait forever.
LoopbackServer::~LoopbackServer() {
    m_stopping = true;
    m_acceptThread.join();
    close(m_listenFd);
    std::vector<Worker> workers;
    {
        std::lock_guard lock(m_mutex);
        workers.swap(m_workers);
    }
    for (auto& w : workers) w.thread.join();
}

std::string LoopbackServer::Url(const std::string& path) const {
    // Port 80 is left out, as a browser writes it.
    const bool v6 = m_address.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + m_address + "]" : m_address) + (m_port == 80 ? "" : ":" + std::to_string(m_port)) + path;
}

std::vector<ServedRequest> LoopbackServer::Requests() const {
    // A copy is returned under the lock, because workers append while the caller reads.
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void LoopbackServer::AcceptLoop() {
    while (!m_stopping) {
        pollfd p{m_listenFd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        const int fd = accept(m_listenFd, nullptr, nullptr);
        if (fd < 0) continue;
        std::lock_guard lock(m_mutex);
        // Workers whose done flag is set are joined and removed, so the list does not grow with
        // every connection.
        std::erase_if(m_workers, [](Worker& w) {
            if (!w.done->load()) return false;
            w.thread.join();
            return true;
        });
        // The flag is shared so it outlives whichever of the thread and the Worker entry goes
        // first.
        auto done = std::make_shared<std::atomic<bool>>(false);
        m_workers.push_back({std::thread([this, fd, done] {
                                 Serve(fd);
                                 done->store(true);
                             }),
                             done});
    }
}

void LoopbackServer::Serve(int fd) {
    ServedRequest req;
    if (ReadRequest(fd, req, m_stopping)) {
        // The handler runs without the lock. The request is recorded only once the handler has
        // returned its reply.
        const Reply reply = m_handler(req);
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(req);
        }
        // The delay is slept in steps of at most 20 ms, so a destructor waiting on this worker is
        // held up by one step at most.
        for (auto waited = std::chrono::milliseconds(0); waited < reply.delay && !m_stopping;) {
            const auto step = std::min(reply.delay - waited, std::chrono::milliseconds(20));
            std::this_thread::sleep_for(step);
            waited += step;
        }
        // A hanging reply keeps the connection open and silent until the server stops.
        if (reply.hang) {
            while (!m_stopping) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } else if (reply.pace.count() > 0) {
            // One byte per send, with `pace` after each one, until done, stopped or the peer
            // leaves.
            for (char c : reply.bytes) {
                if (m_stopping || !SendAll(fd, &c, 1)) break;
                std::this_thread::sleep_for(reply.pace);
            }
        } else {
            bool open = SendAll(fd, reply.bytes.data(), reply.bytes.size());
            // After the reply, chunks of 'x' go out until a send fails (the peer left) or the
            // server stops.
            if (reply.endlessBodyChunk > 0) {
                const std::string chunk(reply.endlessBodyChunk, 'x');
                while (open && !m_stopping) open = SendAll(fd, chunk.data(), chunk.size());
            }
        }
        // Linger on with a timeout of 0 makes close drop unsent data and reset the connection. The
        // early return skips the shutdown below.
        if (reply.resetAfterBytes) {
            linger l{1, 0};
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
            close(fd);  // with linger 0 this sends RST instead of FIN
            return;
        }
    }
    // Shutting down the write side sends FIN before close. A failed read also ends here, without a
    // reply.
    shutdown(fd, SHUT_WR);
    close(fd);
}

// m_server is declared after m_mutex and m_routes, so they exist before its accept thread can call
// the handler, and it is destroyed first. Routes match the whole target, query included.
PageServer::PageServer(std::string address, std::uint16_t port)
    : m_server(
          [this](const ServedRequest& req) {
              std::lock_guard lock(m_mutex);
              const auto it = m_routes.find(req.target);
              return it != m_routes.end() ? it->second : HttpReply(404, "Not Found", "no such page");
          },
          std::move(address), port) {}

void PageServer::Set(const std::string& target, Reply reply) {
    std::lock_guard lock(m_mutex);
    // Setting a target again replaces its reply.
    m_routes[target] = std::move(reply);
}

}  // namespace kestrane::loopback
