// SPDX-License-Identifier: Apache-2.0
#include "files/profile_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>

#include "files/ini_reader.h"
#include "text/ascii.h"

namespace kestrane {

namespace {

// A file descriptor closed on every way out.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }
    bool Close() {
        if (m_fd < 0) return true;
        const bool ok = ::close(m_fd) == 0;
        m_fd = -1;
        return ok;
    }

private:
    int m_fd;
};

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::optional<std::string> ReadAll(int fd) {
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

// Takes the lock, trying again until `wait` has passed: flock itself has no
// time-out, and a signal-driven one would not be ours to set in a library.
bool LockExclusive(int fd, std::chrono::milliseconds wait) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + wait;
    std::chrono::milliseconds pause{1};
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds{50});
    }
}

std::string DirectoryOf(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// The file `given` names once the symbolic links in its last component are
// followed, one hop at a time, each only when MayUseInSharedDirectory allows
// it. Nothing for a refused link, a link that cannot be read, or a loop.
std::optional<std::string> FollowLinksAsAllowed(const std::string& given, uid_t caller) {
    constexpr int kMaxHops = 40;  // the kernel's own limit on links in one lookup
    std::filesystem::path path = given;
    for (int hop = 0; hop <= kMaxHops; ++hop) {
        struct stat link {};
        if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path.string();
        struct stat directory {};
        if (::stat(DirectoryOf(path.string()).c_str(), &directory) != 0) return std::nullopt;
        if (!MayUseInSharedDirectory(directory, link, caller)) return std::nullopt;
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error) return std::nullopt;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return std::nullopt;
}

}  // namespace

ProfileFile::ProfileFile(std::string_view bytes) {
    m_sections.emplace_back();  // the lines before the first header
    for (const IniFileLine& fileLine : SplitIniFile(bytes)) {
        const IniLine read = ReadIniFileLine(fileLine.text);
        if (read.kind == IniLineKind::kSection) {
            // A section the file holds twice is read on into the last one.
            m_sectionIndex.insert_or_assign(read.name.Str(), m_sections.size());
            m_sectionMatchNames.insert(MatchName(read.name.View()));
            m_sections.emplace_back();
            m_sections.back().keysEnd = 1;
        }
        Section& section = m_sections.back();
        if (section.lines.empty() || read.kind != IniLineKind::kBlank) section.keysEnd = section.lines.size() + 1;
        Line line{std::string(fileLine.text), std::string(fileLine.end), std::nullopt};
        if (read.kind == IniLineKind::kKey) line.key = MatchName(read.name.View());
        section.lines.push_back(std::move(line));
    }
}

std::string ProfileFile::MatchName(std::string_view name) { return AsciiLower(name); }

void ProfileFile::IndexKeys(Section& section) {
    if (section.indexed) return;
    for (std::size_t i = 1; i < section.lines.size(); ++i) {
        // The last line of a key is the one whose value a reader keeps.
        if (section.lines[i].key) section.keys.insert_or_assign(*section.lines[i].key, i);
    }
    section.indexed = true;
}

bool ProfileFile::SetKey(const Text& section, const Text& key, const Text& value) {
    if (!IniKeyReadsBack(section, key, value)) return false;
    std::string newLine = key.Str() + "=" + value.Str();

    if (m_sections.empty()) m_sections.emplace_back();
    auto found = m_sectionIndex.find(section.Str());
    if (found == m_sectionIndex.end()) {
        // A section the file spells otherwise (another letter case) would take
        // the key, and a reader would find it under that other name.
        if (!m_sectionMatchNames.insert(MatchName(section.View())).second) return false;
        Section added;
        added.lines.push_back(Line{"[" + section.Str() + "]", "\r\n", std::nullopt});
        added.keysEnd = 1;
        added.indexed = true;
        found = m_sectionIndex.emplace(section.Str(), m_sections.size()).first;
        m_sections.push_back(std::move(added));
    }
    Section& s = m_sections[found->second];
    IndexKeys(s);
    const std::string keyName = MatchName(key.View());
    if (const auto at = s.keys.find(keyName); at != s.keys.end()) {
        Line& line = at->second < s.lines.size() ? s.lines[at->second] : s.added[at->second - s.lines.size()];
        if (line.text != newLine) {
            line.text = std::move(newLine);
            m_changed = true;
        }
        return true;
    }
    s.keys.emplace(keyName, s.lines.size() + s.added.size());
    s.added.push_back(Line{std::move(newLine), "\r\n", std::nullopt});
    m_changed = true;
    return true;
}

std::string ProfileFile::Content() const {
    std::string out;
    const Line* previous = nullptr;
    // A line without an end (the file's last) gets one when anything follows it.
    const auto put = [&](const Line& line) {
        if (previous != nullptr) out += previous->end.empty() ? std::string("\r\n") : previous->end;
        out += line.text;
        previous = &line;
    };
    for (const Section& s : m_sections) {
        for (std::size_t i = 0; i < s.keysEnd && i < s.lines.size(); ++i) put(s.lines[i]);
        for (const Line& line : s.added) put(line);
        for (std::size_t i = s.keysEnd; i < s.lines.size(); ++i) put(s.lines[i]);
    }
    if (previous != nullptr) out += previous->end;
    return out;
}

bool MayUseInSharedDirectory(const struct stat& directory, const struct stat& entry, uid_t caller) {
    const bool shared = (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & S_IWOTH) != 0;
    return !shared || entry.st_uid == caller || entry.st_uid == directory.st_uid;
}

bool WriteProfileKeys(const std::string& given, std::span<const ProfileKey> keys, const ProfileWriteOptions& options) {
    const uid_t caller = options.caller.value_or(::geteuid());
    // A file reached through a symbolic link is the link's target: that file is
    // updated and the link stays a link.
    const std::optional<std::string> followed = FollowLinksAsAllowed(given, caller);
    if (!followed) return false;
    const std::string& path = *followed;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return false;

    // Another user's lock file in a shared directory could be held forever
    // to stop our saves, or be a file of theirs that we would write through.
    const Fd lock(::open((path + ".kestrane-lock").c_str(),
                         O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
    if (lock.Get() < 0) return false;
    struct stat lockStat {};
    struct stat directory {};
    if (::fstat(lock.Get(), &lockStat) != 0 || !S_ISREG(lockStat.st_mode) ||
        ::stat(DirectoryOf(path).c_str(), &directory) != 0 || !MayUseInSharedDirectory(directory, lockStat, caller)) {
        return false;
    }
    if (!LockExclusive(lock.Get(), options.lockWait)) return false;

    std::string old;
    mode_t mode = 0600;
    std::optional<std::pair<uid_t, gid_t>> owner;
    {
        const Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (in.Get() < 0) {
            if (errno != ENOENT) return false;
        } else {
            if (::fstat(in.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
            // Another user's file in a shared directory stays theirs to write:
            // root would otherwise replace it, keeping them as its owner, with
            // content they did not choose.
            if (!MayUseInSharedDirectory(directory, st, caller)) return false;
            auto bytes = ReadAll(in.Get());
            if (!bytes) return false;
            old = std::move(*bytes);
            mode = st.st_mode & 07777;
            owner.emplace(st.st_uid, st.st_gid);
        }
    }
    ProfileFile file(old);
    bool allTaken = true;
    for (const ProfileKey& k : keys) allTaken = file.SetKey(k.section, k.key, k.value) && allTaken;
    if (!file.Changed()) return allTaken;

    std::string temp = path + ".XXXXXX";
    Fd out(::mkostemp(temp.data(), O_CLOEXEC));
    if (out.Get() < 0) return false;
    // Same owner and permission bits as the file replaced; a new file is the
    // owner's alone. A save by root that cannot give the file back to its
    // owner does not take it over.
    const bool owned = !owner || ::geteuid() != 0 || ::fchown(out.Get(), owner->first, owner->second) == 0;
    const bool written = owned && ::fchmod(out.Get(), mode) == 0 && WriteAll(out.Get(), file.Content()) &&
                         ::fsync(out.Get()) == 0;
    if (!out.Close() || !written || std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    const Fd dir(::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const bool synced = dir.Get() >= 0 && ::fsync(dir.Get()) == 0;
    return synced && allTaken;
}

bool WriteProfileString(const std::string& path, const Text& section, const Text& key, const Text& value) {
    const ProfileKey k{section, key, value};
    return WriteProfileKeys(path, std::span(&k, 1));
}

}  // namespace kestrane
