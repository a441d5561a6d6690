// SPDX-License-Identifier: Apache-2.0
#pragma once

// INI-style files ("profile" files): sections of key=value lines. Files are
// bytes in the ANSI code page, read and written unconverted.

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "text/text.h"

namespace kestrane {

// An INI file held in memory for a batch of key writes. Each key write
// behaves as the system's private-profile write: a missing section is added
// at the end, a key that is there gets its value replaced in place, a new key
// goes after the last non-blank line of its section, every other line stays
// as it was, and keys match without regard to ASCII letter case. Sections
// and keys are found as ReadIniLine reads them, and where a file holds a
// section or a key twice, the write goes to the last one, the one a reader's
// value comes from: what a key write puts in always reads back. A key write
// costs the same however large the file.
class ProfileFile {
public:
    ProfileFile() = default;
    // The file whose bytes are `content`.
    explicit ProfileFile(std::string_view content);

    // Sets section/key to value. Refuses (false) what would not read back as
    // it is (IniKeyReadsBack: a CR or LF anywhere, a section holding "]", a
    // key holding "=", beginning with a space or "[", a value ending in a
    // space, a 0x1A byte), and a section that the file spells otherwise (in
    // another letter case): it would take the key under that other name.
    bool SetKey(const Text& section, const Text& key, const Text& value);

    // True once a key write changed the content.
    bool Changed() const { return m_changed; }
    std::string Content() const;

    // The form under which a section or key name, as ReadIniLine reads it,
    // is matched.
    static std::string MatchName(std::string_view name);

private:
    struct Line {
        std::string text;  // without its line end
        std::string end;   // "\r\n", "\n" or "" for a last line without one
        std::optional<std::string> key;  // the MatchName of a key line's name
    };
    struct Section {
        std::vector<Line> lines;        // the header line first (none for the lines before any header)
        std::size_t keysEnd = 0;        // new keys go before this line: after the last non-blank one
        std::vector<Line> added;        // new keys, in the order written
        std::unordered_map<std::string, std::size_t> keys;  // match name -> last line (added ones after `lines`)
        bool indexed = false;
    };
    void IndexKeys(Section& section);

    std::vector<Section> m_sections;  // the first holds what comes before any header
    std::unordered_map<std::string, std::size_t> m_sectionIndex;  // last section of each name, as read
    std::unordered_set<std::string> m_sectionMatchNames;          // MatchName of every section
    bool m_changed = false;
};

struct ProfileKey {
    Text section;
    Text key;
    Text value;
};

// How long a save waits for another writer's lock before it gives up: a
// stuck process, or a lock file someone else holds, must not hang the save.
inline constexpr std::chrono::seconds kProfileLockWait{10};

// How a save goes about its file; the defaults are the program's.
struct ProfileWriteOptions {
    // The longest wait for the lock on "<path>.kestrane-lock".
    std::chrono::milliseconds lockWait = kProfileLockWait;
    // The user the save acts for under MayUseInSharedDirectory; the
    // effective user when unset.
    std::optional<uid_t> caller;
};

// The kernel's protected_symlinks and protected_regular rule, applied by the
// program whatever the kernel is set to: in a sticky, world-writable
// directory (/tmp), an entry owned by neither `caller` nor the directory's
// owner was planted by another user, so a symlink there is not followed and a
// file there is not used. True everywhere else.
bool MayUseInSharedDirectory(const struct stat& directory, const struct stat& entry, uid_t caller);

// Writes `keys` into the INI file at `path` as ProfileFile::SetKey does,
// holding an advisory lock (on "<path>.kestrane-lock") from the read to the
// rename so that concurrent writers, threads or processes, never lose each
// other's keys. The new content goes into a uniquely named file created
// exclusively beside `path` (never through a symlink), gets the old file's
// permission bits (owner read/write only for a new file), is synced, renamed
// over `path`, and the directory is synced. Readers see the old or the new
// file, never a part. False when `path` is not a regular file, the file could
// not be read or written (it then keeps its old content), the lock stayed
// taken for `options.lockWait`, a symlink on the way, the lock file or the
// file itself breaks MayUseInSharedDirectory (nothing is then written), or a
// key was refused (the others are written).
bool WriteProfileKeys(const std::string& path, std::span<const ProfileKey> keys,
                      const ProfileWriteOptions& options = {});

// One key write on the file at `path`, as WritePrivateProfileString does it.
bool WriteProfileString(const std::string& path, const Text& section, const Text& key, const Text& value);

}  // namespace kestrane
