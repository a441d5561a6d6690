// SPDX-License-Identifier: Apache-2.0
#include "cli/aria2_secret.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kestrane {

namespace {

// The first line of the regular file at `path`, read with a bound (a FIFO or
// a device would block or never end), or what is wrong with it.
std::variant<std::string, UsageError> SecretFileLine(const std::string& path) {
    const auto wrong = [&](const std::string& why) { return UsageError{"--aria2-secret-file " + path + ": " + why}; };
    // O_NONBLOCK stops the open from hanging on a FIFO with no writer. O_NOCTTY keeps a terminal
    // device from becoming the controlling terminal.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return wrong(std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return wrong("not a regular file");
    }
    std::string text;
    char buffer[512];
    // Reading stops once the text passes the bound, so at most one buffer more than the bound is
    // read. A file of exactly 4096 bytes is still accepted.
    for (ssize_t n; text.size() <= kMaxAria2SecretFileBytes && (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (text.size() > kMaxAria2SecretFileBytes) return wrong("longer than " + std::to_string(kMaxAria2SecretFileBytes) + " bytes");
    // With no line feed the whole text is the first line. A CRLF ending loses its CR on the next
    // line.
    text = text.substr(0, text.find('\n'));
    if (!text.empty() && text.back() == '\r') text.pop_back();
    // An empty line is rejected, and so is one holding a NUL or a stray CR.
    if (text.empty() || text.find('\0') != std::string::npos || text.find('\r') != std::string::npos) {
        return wrong("the first line holds no secret");
    }
    return text;
}

}  // namespace

std::variant<std::string, UsageError> Aria2SecretFor(const CliOptions& options, const char* environmentSecret) {
    // Without an RPC address no secret is needed, and the file is not even opened.
    if (options.aria2RpcUrl.empty()) return std::string();
    if (!options.aria2SecretFile.empty()) return SecretFileLine(options.aria2SecretFile);
    // The environment is used only when the option is empty. A secret file always takes
    // precedence.
    if (options.aria2Secret.empty() && environmentSecret != nullptr) return std::string(environmentSecret);
    return options.aria2Secret;
}

}  // namespace kestrane
