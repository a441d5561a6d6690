// SPDX-License-Identifier: Apache-2.0
#include "support/tls_server.h"

#include "support/free_port.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace kestrane::test {

namespace {

// The command's output is thrown away and success means exit status 0, so a missing openssl, or
// one that fails, reads as false.
bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Makes `name`.pem (certificate then key) signed by the CA in `dir`, or self-signed without one.
bool MakeCertificate(const std::string& dir, const std::string& name, const std::string& subject, bool signedByCa) {
    // The files are named after `name` inside `dir`, for example server.key and server.crt.
    const std::string key = dir + "/" + name + ".key", cert = dir + "/" + name + ".crt";
    const std::string newKey = "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " + key +
                               " -subj '/CN=" + subject + "'";
    // Signed: a CSR is made, then signed with ca.crt and ca.key from the same directory, so the CA
    // must exist first; unsigned: -x509 makes a self-signed certificate directly. Either way it is
    // valid for one day.
    const bool made = signedByCa ? Run(newKey + " -out " + dir + "/" + name + ".csr") &&
                                       Run("openssl x509 -req -days 1 -in " + dir + "/" + name + ".csr -CA " + dir +
                                           "/ca.crt -CAkey " + dir + "/ca.key -CAcreateserial -out " + cert)
                                 : Run(newKey + " -x509 -days 1 -out " + cert);
    if (!made) return false;
    std::ofstream pem(dir + "/" + name + ".pem", std::ios::binary);
    // The certificate goes first, then the key, in one file; a part that cannot be opened adds
    // nothing, and only the final flush decides the result.
    for (const std::string& part : {cert, key}) {
        std::ifstream in(part, std::ios::binary);
        pem << std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return static_cast<bool>(pem.flush());
}

bool Accepts(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

ClientAuthTlsServer::ClientAuthTlsServer() {
    // Without a directory nothing is made and IsRunning() stays false (m_pid -1, m_port 0).
    if (m_dir.Path().empty()) return;
    const std::string d = m_dir.Path().string();
    // The CA comes first because the server and client certificates are signed by it; the stranger
    // certificate is self-signed, so the server, which verifies against ca.crt, rejects it. Any
    // failure leaves both PEM paths empty and the server unstarted.
    if (!Run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 -keyout " + d +
             "/ca.key -out " + d + "/ca.crt -subj '/CN=Kestrane throwaway CA'") ||
        !MakeCertificate(d, "server", "127.0.0.1", true) || !MakeCertificate(d, "client", "kestrane client", true) ||
        !MakeCertificate(d, "stranger", "stranger", false)) {
        return;
    }
    m_clientPem = d + "/client.pem";
    m_strangerPem = d + "/stranger.pem";
    // The port is chosen here, before the child binds it, so the parent knows where to probe and
    // what Url() should give.
    const std::uint16_t port = FreeLoopbackPort();
    const std::string accept = "127.0.0.1:" + std::to_string(port);
    m_pid = ::fork();
    // In the child, the standard streams go to /dev/null and the process becomes openssl s_server;
    // _exit(127) runs only when exec fails, so the child's copy never runs destructors or exit
    // handlers.
    if (m_pid == 0) {
        const int devnull = ::open("/dev/null", O_RDWR);
        ::dup2(devnull, 0);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        ::execlp("openssl", "openssl", "s_server", "-accept", accept.c_str(), "-cert", (d + "/server.crt").c_str(), "-key",
                 (d + "/server.key").c_str(), "-CAfile", (d + "/ca.crt").c_str(), "-Verify", "1", "-verify_return_error", "-www", "-quiet",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // fork failed: no child exists, m_port stays 0.
    if (m_pid < 0) return;
    // openssl takes its time on a loaded machine: wait for it to listen (up
    // to 30 s), unless it has already given up.
    for (int i = 0; i < 600 && !Accepts(port); ++i) {
        // A child that has already exited (openssl missing, port taken) is reaped here, and m_pid
        // is reset so the destructor does not signal or wait on that pid again.
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            return;
        }
        // 600 tries of 50 ms bound the wait to about 30 s.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A final probe after the loop: m_port is set only if the server listens; a child that never
    // did keeps m_pid, so the destructor still stops it.
    if (Accepts(port)) m_port = port;
}

ClientAuthTlsServer::~ClientAuthTlsServer() {
    // SIGTERM, then a blocking waitpid, so the child is reaped before the directory holding its
    // certificates is removed.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
}

// When the server is not running, m_port is 0 and this gives a URL on port 0.
std::string ClientAuthTlsServer::Url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(m_port) + path;
}

}  // namespace kestrane::test
