// SPDX-License-Identifier: Apache-2.0
#pragma once

// CookieStore: cookies kept as (host, name, value) entries, with the list of
// hosts the store has seen, and an INI-style file form (one section per host,
// one "name=value" line per cookie). Hosts and names compare byte for byte.
// Lookups by host and name go through a hash index kept beside the entries,
// so they cost the same however many cookies there are; the entries and the
// host list keep the order in which they were added.

#include <atomic>
#include <cassert>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "files/ini_reader.h"
#include "text/text.h"

namespace kestrane {

struct CookieEntry {
    Text host;
    Text name;
    Text value;
    friend bool operator==(const CookieEntry&, const CookieEntry&) = default;
};

// The store holds at most this many cookies per host and in all; a cookie
// beyond either cap is refused (an existing cookie's value can always change).
inline constexpr int kMaxCookiesPerHost = 1000;
inline constexpr int kMaxCookies = 50'000;
// A cookie file larger than this is not read: a file that big is no cookie
// file, and reading it would take the memory anyway.
inline constexpr std::size_t kMaxCookieFileBytes = 64u << 20;

// A value type: a copy is independent, with its own entries and hosts.
class CookieStore {
public:
    // Adds the cookie, or replaces the value of the one with that host and
    // name. False (and no change) when `host` or `name` is blank, or when a
    // new cookie would pass kMaxCookiesPerHost or kMaxCookies.
    bool SetCookie(const Text& host, const Text& name, const Text& value);
    // The value; empty when there is no such cookie or host or name is blank.
    Text GetCookie(const Text& host, const Text& name) const;
    // Removes the cookies of `host` named `name` (onlyThisName) or all of them,
    // and then the host from the host list too. False when `host` is blank.
    bool DeleteCookies(const Text& host, const Text& name, bool onlyThisName);
    // Removes every entry; the host list stays.
    void ClearCookies();
    // Items in the host list, repeats included.
    int HostCount() const;
    int CookieCount(const Text& host, bool ofHostOnly) const;
    // Replaces `hosts` by a copy of the host list; returns its size.
    int GetHosts(std::vector<Text>& hosts) const;
    // Replaces `names` by the names of `host`'s cookies; returns their number.
    int GetCookieNames(const Text& host, std::vector<Text>& names) const;
    // Reads a file's lines as ReadIniFileLine does (a NUL or 0x1A byte ends a
    // line's text), a pair to the section above it. False at once, having read
    // nothing, when it cannot be opened, is not a regular file (a directory,
    // FIFO, device or socket: it never waits for a writer) or holds more than
    // kMaxCookieFileBytes.
    bool LoadFromFile(const Text& fileName);
    // Writes every entry as a key of its host's section, keeping what else the
    // file holds (see WriteProfileKeys for how the file is replaced). False
    // when `fileName` is blank or not a regular file, the file could not be
    // written (it then keeps its last good content), another save held the
    // file's lock for kProfileLockWait, a symlink or lock file in a shared
    // directory belongs to another user (MayUseInSharedDirectory), or a cookie was refused
    // because it would not read back as it is (IniKeyReadsBack: a host holding
    // "]", a name beginning with a space or "[" or holding "=", a value ending
    // in a space, a CR, LF or 0x1A byte anywhere), because the file spells its
    // host's section in another letter case, or because the file would merge
    // its host or name with an earlier one (they match without regard to
    // letter case). The other cookies are written. When it returns true,
    // LoadFromFile gives back every cookie as it is, whatever else the file
    // held. Takes time linear in the number of cookies and the file's size.
    bool SaveToFile(const Text& fileName);
    // Reads the lines of a text split at CR LF, as ReadIniLine does; false
    // when it has none.
    bool LoadFromText(const Text& text);

    const std::vector<CookieEntry>& Entries() const { return m_entries; }

private:
    void ReadLine(const IniLine& line, Text& section);
    void Reindex();

    std::vector<CookieEntry> m_entries;
    std::vector<Text> m_hosts;
    // Lookups by host and name, and cookies per host, kept beside the entries.
    std::unordered_map<std::string, std::size_t> m_index;
    std::unordered_map<std::string, int> m_perHost;
};

// The window program's one store, used by the cookie exchange. It belongs to
// the window's thread: start-up makes it there, the exit step resets it
// there, and only that thread may touch it in between, for the store has no
// lock. The parse's worker thread never does: the parse leaves cookie keeping
// off. Debug builds assert on every touch that it comes from the thread that
// made the store; release builds check nothing. While no store is made (as in
// kestrane-cli, which needs none) any thread may see that there is none.
class WindowCookieStore {
public:
    // Makes `store` the program's store, owned by the calling thread.
    WindowCookieStore& operator=(std::unique_ptr<CookieStore> store) {
        AssertOwnThread();
        m_store = std::move(store);
        m_owner.store(m_store ? std::this_thread::get_id() : std::thread::id());
        return *this;
    }
    // Destroys the store; afterwards no thread owns it.
    void reset() { *this = nullptr; }
    explicit operator bool() const {
        AssertOwnThread();
        return m_store != nullptr;
    }
    CookieStore* operator->() const {
        AssertOwnThread();
        return m_store.get();
    }
    CookieStore& operator*() const { return *operator->(); }

private:
    void AssertOwnThread() const {
        [[maybe_unused]] const std::thread::id owner = m_owner.load();
        assert((owner == std::thread::id() || owner == std::this_thread::get_id()) &&
               "the window's cookie store is touched only on the thread that made it");
    }

    std::unique_ptr<CookieStore> m_store;
    // The thread that made the store; none while there is none. Atomic, so
    // that the check itself is no race when another thread does touch it.
    std::atomic<std::thread::id> m_owner{};
};

inline WindowCookieStore GlobalCookieStore;

}  // namespace kestrane
