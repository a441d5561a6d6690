// SPDX-License-Identifier: Apache-2.0
#include "files/profile_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace kestrane {
namespace {

namespace fs = std::filesystem;

// A user other than this process's (nobody, unless that is us).
uid_t OtherUser() { return ::geteuid() == 65534 ? 65533 : 65534; }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

const ProfileKey kKey{Text("h"), Text("a"), Text("1")};

struct stat Stat(mode_t mode, uid_t owner) {
    struct stat st {};
    st.st_mode = mode;
    st.st_uid = owner;
    return st;
}

TEST(ProfileFileTest, EntriesOfAnotherUserInASharedDirectoryAreRefused) {
    constexpr uid_t me = 1000, dirOwner = 0, other = 2000;
    struct Case {
        const char* why;
        mode_t directoryMode;
        uid_t entryOwner;
        bool allowed;
    } cases[] = {
        {"sticky and world-writable, another user's entry", S_IFDIR | 01777, other, false},
        {"sticky and world-writable, the caller's entry", S_IFDIR | 01777, me, true},
        {"sticky and world-writable, the directory owner's entry", S_IFDIR | 01777, dirOwner, true},
        {"world-writable without the sticky bit", S_IFDIR | 0777, other, true},
        {"sticky, writable by its group only", S_IFDIR | 01775, other, true},
        {"an ordinary directory", S_IFDIR | 0755, other, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MayUseInSharedDirectory(Stat(c.directoryMode, dirOwner), Stat(S_IFLNK | 0777, c.entryOwner), me), c.allowed)
            << c.why;
    }
}

// Another user's symlink or lock file planted in a sticky, world-writable
// directory: the save follows and uses neither, and says false. Where this
// process may give files away (root), the entries really belong to another
// user. In a user namespace where only our own id exists, the save acts for
// a user id that owns neither the entries nor a shared directory that
// another user owns (/tmp seen from inside the namespace).
class SharedDirectory {
public:
    SharedDirectory() {
        if (m_own.Path().empty() || ::chmod(m_own.Path().c_str(), 01777) != 0) return;
        const std::string probe = m_own.File("probe");
        WriteFile(probe, "");
        if (::lchown(probe.c_str(), OtherUser(), OtherUser()) == 0) {
            m_base = m_own.File("c.ini");
            m_ready = true;
            return;
        }
        for (const char* shared : {"/tmp", "/var/tmp", "/dev/shm"}) {
            struct stat st {};
            if (::stat(shared, &st) != 0 || (st.st_mode & 01002) != 01002 || st.st_uid == ::geteuid()) continue;
            std::string name = std::string(shared) + "/kestrane-shared-XXXXXX";
            const int fd = ::mkstemp(name.data());
            if (fd < 0) continue;
            ::close(fd);
            m_placeholder = name;
            m_base = name + ".ini";
            for (uid_t uid = 1000;; ++uid) {
                if (uid != ::geteuid() && uid != st.st_uid) {
                    m_caller = uid;
                    break;
                }
            }
            m_ready = true;
            return;
        }
    }
    ~SharedDirectory() {
        for (const std::string& path : m_made) ::unlink(path.c_str());
        if (!m_placeholder.empty()) ::unlink(m_placeholder.c_str());
    }
    SharedDirectory(const SharedDirectory&) = delete;
    SharedDirectory& operator=(const SharedDirectory&) = delete;

    bool Ready() const { return m_ready; }
    // A cookie file's name directly in the shared directory.
    std::string Base() const { return m_base; }
    // Makes `path` (a new symlink or file, directly in the shared directory)
    // another user's.
    bool GiveAway(const std::string& path) {
        m_made.push_back(path);
        return m_caller || ::lchown(path.c_str(), OtherUser(), OtherUser()) == 0;
    }
    bool Save(const std::string& path) const {
        ProfileWriteOptions options;
        options.caller = m_caller;
        return WriteProfileKeys(path, std::span(&kKey, 1), options);
    }

private:
    test::TempDir m_own;
    bool m_ready = false;
    std::string m_base;
    std::string m_placeholder;
    std::optional<uid_t> m_caller;
    std::vector<std::string> m_made;
};

TEST(ProfileFileTest, AnotherUsersSymlinkInASharedDirectoryIsNotFollowed) {
    SharedDirectory shared;
    ASSERT_TRUE(shared.Ready()) << "no way to have another user own a file here";
    test::TempDir mine;
    const std::string victim = mine.File("bashrc");
    WriteFile(victim, "precious\n");
    const std::string link = shared.Base();
    ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
    ASSERT_TRUE(shared.GiveAway(link));
    EXPECT_FALSE(shared.Save(link));
    EXPECT_EQ(ReadFile(victim), "precious\n");
    EXPECT_FALSE(fs::exists(victim + ".kestrane-lock"));
}

TEST(ProfileFileTest, AnotherUsersLockFileInASharedDirectoryIsNotUsed) {
    SharedDirectory shared;
    ASSERT_TRUE(shared.Ready()) << "no way to have another user own a file here";
    const std::string file = shared.Base();
    const std::string lock = file + ".kestrane-lock";
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0);
    ::fchmod(fd, 0666);  // the umask must not make it unopenable: the rule has to decide
    ::close(fd);
    ASSERT_TRUE(shared.GiveAway(lock));
    shared.GiveAway(file);  // removed afterwards, should the save make it
    EXPECT_FALSE(shared.Save(file));
    EXPECT_FALSE(fs::exists(file));
}

// Another user's file in a shared directory, even one anybody may write, is
// left as it is and theirs; a file of our own there is saved as anywhere.
TEST(ProfileFileTest, AnotherUsersFileInASharedDirectoryIsNotWritten) {
    SharedDirectory shared;
    ASSERT_TRUE(shared.Ready()) << "no way to have another user own a file here";
    const std::string theirs = shared.Base();
    const std::string content = "[theirs]\r\nk=v\r\n";
    WriteFile(theirs, content);
    ASSERT_EQ(::chmod(theirs.c_str(), 0666), 0);  // the permission bits must not decide: the rule has to
    ASSERT_TRUE(shared.GiveAway(theirs));
    shared.GiveAway(theirs + ".kestrane-lock");  // removed afterwards
    struct stat before {};
    ASSERT_EQ(::stat(theirs.c_str(), &before), 0);
    EXPECT_FALSE(shared.Save(theirs));
    struct stat after {};
    ASSERT_EQ(::stat(theirs.c_str(), &after), 0);
    EXPECT_EQ(ReadFile(theirs), content);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);

    test::TempDir sticky;
    ASSERT_EQ(::chmod(sticky.Path().c_str(), 01777), 0);
    const std::string mine = sticky.File("c.ini");
    WriteFile(mine, content);
    EXPECT_TRUE(WriteProfileKeys(mine, std::span(&kKey, 1)));
    EXPECT_EQ(ReadFile(mine), content + "[h]\r\na=1\r\n");
}

// Our own symlink, in a shared directory or not, is still followed.
TEST(ProfileFileTest, OwnSymlinkInASharedDirectoryIsFollowed) {
    test::TempDir shared;
    ASSERT_EQ(::chmod(shared.Path().c_str(), 01777), 0);
    test::TempDir mine;
    const std::string real = mine.File("real.ini");
    ASSERT_EQ(::symlink(real.c_str(), shared.File("c.ini").c_str()), 0);
    EXPECT_TRUE(WriteProfileKeys(shared.File("c.ini"), std::span(&kKey, 1)));
    EXPECT_EQ(ReadFile(real), "[h]\r\na=1\r\n");
}

TEST(ProfileFileTest, ASaveWaitsForTheLockOnlyAsLongAsAllowed) {
    static_assert(kProfileLockWait == std::chrono::seconds(10));
    test::TempDir dir;
    const std::string file = dir.File("c.ini");
    // Another holder: flock locks belong to an open file, so a second open
    // of the lock file here stands for another process.
    const int held = ::open((file + ".kestrane-lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    ProfileWriteOptions options;
    options.lockWait = std::chrono::milliseconds(200);
    EXPECT_FALSE(WriteProfileKeys(file, std::span(&kKey, 1), options));
    EXPECT_FALSE(fs::exists(file));
    ::close(held);
    EXPECT_TRUE(WriteProfileKeys(file, std::span(&kKey, 1), options));
}

}  // namespace
}  // namespace kestrane
