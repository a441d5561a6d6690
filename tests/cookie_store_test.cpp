// SPDX-License-Identifier: Apache-2.0
#include "http/cookie_store.h"
#include "files/profile_file.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <thread>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace kestrane {
namespace {

namespace fs = std::filesystem;

// Two bytes that the store counts as blank, just like ASCII spaces: SetCookie refuses them as a
// host, and a save refuses a value that ends in them.
const Text kIdeographicSpace("\xA1\xA1");

// A private directory (mkdtemp) whose files come as Text paths.
class TempDir {
public:
    // An empty path means mkdtemp failed. EXPECT only reports it, so the test still runs.
    TempDir() { EXPECT_FALSE(m_dir.Path().empty()) << "mkdtemp failed"; }
    // File("") gives the directory's own path. Other tests use it to list the directory or to hand
    // a directory to the store.
    Text File(const std::string& name) const { return Text(m_dir.File(name)); }

private:
    test::TempDir m_dir;
};

// Binary mode keeps CR LF and NUL bytes as they are. A missing or unreadable file gives an empty
// string, because the failed stream yields an empty iterator range.
std::string ReadFile(const Text& path) {
    std::ifstream in(path.Str(), std::ios::binary);
    // The extra parentheses around the first iterator stop this line being parsed as a function
    // declaration.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The temporary stream truncates the file and writes the bytes as given. Content built with an
// explicit length keeps its embedded NULs.
void WriteFile(const Text& path, const std::string& content) { std::ofstream(path.Str(), std::ios::binary) << content; }

TEST(CookieStoreTest, SetAndGet) {
    CookieStore s;
    // A name made only of spaces is refused, just as a blank host is on the next line.
    EXPECT_FALSE(s.SetCookie(Text("h"), Text("   "), Text("v")));
    EXPECT_FALSE(s.SetCookie(kIdeographicSpace, Text("n"), Text("v")));
    EXPECT_TRUE(s.SetCookie(Text("h"), Text("\t"), Text("tab")));  // tabs are not spaces
    EXPECT_TRUE(s.SetCookie(Text("h"), Text("n"), Text("1")));
    // Setting an existing name replaces its value without adding a cookie. The value keeps its
    // surrounding spaces.
    EXPECT_TRUE(s.SetCookie(Text("h"), Text("n"), Text(" 2 ")));
    // Two cookies on host h, named "\t" and "n". Passing false ignores the host argument and
    // counts every cookie.
    EXPECT_EQ(s.CookieCount(Text(), false), 2);
    EXPECT_EQ(s.GetCookie(Text("h"), Text("n")), Text(" 2 "));
    EXPECT_EQ(s.GetCookie(Text(" "), Text("n")), Text());

    // Hosts are case-sensitive: "HostA" and "hosta" become separate hosts, so h, HostA and hosta
    // give HostCount 3. "HOSTA" then matches neither.
    EXPECT_TRUE(s.SetCookie(Text("HostA"), Text("x"), Text("1")));
    EXPECT_TRUE(s.SetCookie(Text("hosta"), Text("x"), Text("2")));
    EXPECT_EQ(s.HostCount(), 3);
    EXPECT_EQ(s.GetCookie(Text("HOSTA"), Text("x")), Text());
    EXPECT_EQ(s.CookieCount(Text("HostA"), true), 1);
    // 4 = h's two cookies, plus one on HostA and one on hosta. The host "ignored" plays no part
    // when the flag is false.
    EXPECT_EQ(s.CookieCount(Text("ignored"), false), 4);
    EXPECT_EQ(s.CookieCount(Text(" "), true), 0);
}

TEST(CookieStoreTest, DeleteClearAndTheHostList) {
    CookieStore s;
    s.SetCookie(Text("h"), Text("a"), Text("1"));
    s.SetCookie(Text("g"), Text("b"), Text("2"));
    // A blank host is refused before anything is looked up.
    EXPECT_FALSE(s.DeleteCookies(Text(" "), Text("a"), true));
    EXPECT_TRUE(s.DeleteCookies(Text("h"), Text("a"), true));
    EXPECT_EQ(s.HostCount(), 2);  // the host stays listed
    s.SetCookie(Text("h"), Text("a"), Text("3"));
    std::vector<Text> hosts{Text("junk")};
    // GetHosts overwrites the vector rather than appending to "junk". The h set again after its
    // deletion shows up a second time, after g.
    EXPECT_EQ(s.GetHosts(hosts), 3);
    EXPECT_EQ(hosts, (std::vector<Text>{Text("h"), Text("g"), Text("h")}));

    // An empty name with false deletes the whole host, including both listings of h. Only g is
    // left, so the next count is 1.
    EXPECT_TRUE(s.DeleteCookies(Text("h"), Text(), false));
    EXPECT_EQ(s.GetHosts(hosts), 1);
    // Deleting from a host the store never had still reports true.
    EXPECT_TRUE(s.DeleteCookies(Text("nobody"), Text(), false));

    // ClearCookies drops every cookie but leaves g on the host list, so HostCount stays 1 while
    // the cookie count is 0.
    s.ClearCookies();
    EXPECT_EQ(s.CookieCount(Text(), false), 0);
    EXPECT_EQ(s.HostCount(), 1);
    std::vector<Text> names{Text("junk")};
    // GetCookieNames empties the output vector even when the host has no names.
    EXPECT_EQ(s.GetCookieNames(Text("g"), names), 0);
    EXPECT_TRUE(names.empty());
}

TEST(CookieStoreTest, CopiesAreIndependent) {
    CookieStore s;
    s.SetCookie(Text("h"), Text("a"), Text("1"));
    // Copy construction and copy assignment both give a store that later changes to the source do
    // not reach.
    CookieStore copy = s;
    s.SetCookie(Text("h"), Text("a"), Text("2"));
    EXPECT_EQ(copy.GetCookie(Text("h"), Text("a")), Text("1"));
    copy = s;
    EXPECT_EQ(copy.GetCookie(Text("h"), Text("a")), Text("2"));
}

TEST(CookieStoreTest, LoadFromTextFollowsTheLineRules) {
    CookieStore s;
    // Pairs split at the first '=' with no trimming, so "b = 2" gives name "b " and value " 2".
    // After the unclosed "[x" there is no section, so c=3 is dropped.
    EXPECT_TRUE(s.LoadFromText(Text("[h]\r\na=1\r\nb = 2\r\n[x\r\nc=3")));
    EXPECT_EQ(s.Entries(), (std::vector<CookieEntry>{{Text("h"), Text("a"), Text("1")}, {Text("h"), Text("b "), Text(" 2")}}));

    CookieStore t;
    // "k=before" comes before any section and is dropped. "=v" has an empty name and is dropped. "
    // [ t ]  " loses the spaces outside the brackets but keeps those inside, giving host " t ".
    // Count 3 = s:a, s:k and " t ":z.
    EXPECT_TRUE(t.LoadFromText(Text("k=before\r\n[s]\r\na=b=c\r\n=v\r\nk=\r\n  [ t ]  \r\nz=1\nz=2\r\n\r\n[s]\r\nk=again")));
    EXPECT_EQ(t.GetCookie(Text("s"), Text("a")), Text("b=c"));
    EXPECT_EQ(t.GetCookie(Text("s"), Text("k")), Text("again"));  // a later pair replaces
    EXPECT_EQ(t.GetCookie(Text(" t "), Text("z")), Text("1\nz=2"));  // a lone LF stays in the line
    EXPECT_EQ(t.CookieCount(Text(), false), 3);

    CookieStore u;
    // Empty text reports false. Text with a section but no pairs reports true and adds nothing.
    EXPECT_FALSE(u.LoadFromText(Text()));
    EXPECT_TRUE(u.LoadFromText(Text("[h]\r\nno pairs here")));
    EXPECT_EQ(u.CookieCount(Text(), false), 0);
}

TEST(CookieStoreTest, LoadFromFile) {
    TempDir dir;
    CookieStore s;
    // A missing file fails. An empty file loads as success with no cookies.
    EXPECT_FALSE(s.LoadFromFile(dir.File("missing.ini")));
    WriteFile(dir.File("empty.ini"), "");
    EXPECT_TRUE(s.LoadFromFile(dir.File("empty.ini")));
    EXPECT_EQ(s.CookieCount(Text(), false), 0);
    // Built with an explicit length, so the NUL inside "c=x\0y" is written. sizeof raw - 1 drops
    // only the literal's final terminator.
    const char raw[] = "[h]\r\na=1\nb=2\r\nc=x\0y\r\n[g]\r\nd=\x1A" "z\ne=5\r";
    WriteFile(dir.File("c.ini"), std::string(raw, sizeof raw - 1));
    std::vector<Text> names;
    EXPECT_TRUE(s.LoadFromFile(dir.File("c.ini")));
    // Unlike LoadFromText, the file reader also ends a line at a lone LF, so a and b come back as
    // separate cookies.
    EXPECT_EQ(s.GetCookie(Text("h"), Text("a")), Text("1"));
    EXPECT_EQ(s.GetCookie(Text("h"), Text("b")), Text("2"));
    // The NUL byte ends c's value, so the "y" after it is lost.
    EXPECT_EQ(s.GetCookie(Text("h"), Text("c")), Text("x"));
    EXPECT_EQ(s.GetCookie(Text("g"), Text("e")), Text("5"));  // the last line needs no line feed, and its CR is its end
    // The 0x1A byte ends its line: "d=" gives d an empty value, and "z" after it is no cookie.
    EXPECT_EQ(s.GetCookieNames(Text("g"), names), 2);
    EXPECT_EQ(names, (std::vector<Text>{Text("d"), Text("e")}));
    EXPECT_EQ(s.GetCookie(Text("g"), Text("d")), Text());
}

TEST(CookieStoreTest, SaveToFileUpdatesInPlace) {
    TempDir dir;
    const Text file = dir.File("cookies.ini");
    CookieStore s;
    // A blank path fails. An empty store succeeds without touching the disk.
    EXPECT_FALSE(s.SaveToFile(Text("  ")));
    EXPECT_TRUE(s.SaveToFile(file));
    EXPECT_FALSE(fs::exists(file.Str()));  // an empty store creates no file

    s.SetCookie(Text("h"), Text("a"), Text("1"));
    s.SetCookie(Text("h"), Text("b"), Text());
    EXPECT_TRUE(s.SaveToFile(file));
    // A new file holds one section per host with CR LF line ends. An empty value is written as
    // "b=".
    EXPECT_EQ(ReadFile(file), "[h]\r\na=1\r\nb=\r\n");

    // "[ h ]" is the section " h ", another host's.
    WriteFile(file, "; kept\r\n[other]\r\nx=9\r\n\r\n[h]\r\nA=old\r\nforeign=1\r\n\r\n[ h ]\r\na=0\r\n[tail]\r\ny=8");
    // The expected file shows an in-place merge. The comment, [other] and [tail] stay untouched.
    // "A=old" is matched without regard to case and replaced by a=2 at its place. "foreign" stays,
    // and b is appended at the end of [h]. The unterminated last line gains CR LF, and the new
    // host's section goes at the end.
    s.SetCookie(Text("h"), Text("a"), Text("2"));
    s.SetCookie(Text("new.host"), Text("n"), Text("v"));
    EXPECT_TRUE(s.SaveToFile(file));
    EXPECT_EQ(ReadFile(file),
              "; kept\r\n[other]\r\nx=9\r\n\r\n[h]\r\na=2\r\nforeign=1\r\nb=\r\n\r\n[ h ]\r\na=0\r\n[tail]\r\ny=8\r\n"
              "[new.host]\r\nn=v\r\n");
}

TEST(CookieStoreTest, SaveThenLoadGivesTheSameCookies) {
    TempDir dir;
    const Text file = dir.File("round.ini");
    CookieStore s;
    s.SetCookie(Text("a.example"), Text("sid"), Text("x-1"));
    s.SetCookie(Text("b.example"), Text("k"), Text("2"));
    s.SetCookie(Text("a.example"), Text("lang"), Text("zh"));
    s.SetCookie(Text("\xD6\xD0.example"), Text("name"), Text("\xCE\xC4"));  // GBK bytes go through unconverted
    ASSERT_TRUE(s.SaveToFile(file));
    CookieStore back;
    ASSERT_TRUE(back.LoadFromFile(file));
    // The load reads the file in order, and the save wrote each host's cookies together under one
    // section. So a.example's two cookies come back side by side, though b.example was set between
    // them.
    EXPECT_EQ(back.Entries(), (std::vector<CookieEntry>{{Text("a.example"), Text("sid"), Text("x-1")},
                                                        {Text("a.example"), Text("lang"), Text("zh")},
                                                        {Text("b.example"), Text("k"), Text("2")},
                                                        {Text("\xD6\xD0.example"), Text("name"), Text("\xCE\xC4")}}));
}

TEST(CookieStoreTest, LineBreaksNeverReachTheFile) {
    TempDir dir;
    const Text file = dir.File("safe.ini");
    CookieStore s;
    s.SetCookie(Text("h"), Text("good"), Text("1"));
    // Once written, this value would end its line and plant a second good= line. So the cookie is
    // held back and good keeps its value 1.
    s.SetCookie(Text("h"), Text("evil"), Text("x\r\n[h]\r\ngood=forged"));
    s.SetCookie(Text("h"), Text("[section"), Text("1"));
    s.SetCookie(Text("h\nx"), Text("n"), Text("1"));
    EXPECT_FALSE(s.SaveToFile(file));  // not every cookie could be written
    EXPECT_EQ(s.CookieCount(Text(), false), 4);  // the store keeps them all
    CookieStore back;
    ASSERT_TRUE(back.LoadFromFile(file));
    // Of the four cookies, only the one with no line break and no '[' name made it into the file.
    EXPECT_EQ(back.Entries(), (std::vector<CookieEntry>{{Text("h"), Text("good"), Text("1")}}));
}

TEST(CookieStoreTest, AFailedSaveLeavesTheOldFileWhole) {
    TempDir dir;
    const Text file = dir.File("keep.ini");
    WriteFile(file, "[h]\r\na=1\r\n");
    CookieStore s;
    // A 4096-byte value makes the new content exceed the 1024-byte limit set below.
    s.SetCookie(Text("h"), Text("a"), Text(std::string(4096, 'x')));
    // Writes past 1 KiB fail (EFBIG, for root too); the new content cannot go out.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Ignoring SIGXFSZ makes an over-limit write return EFBIG instead of killing the test process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = s.SaveToFile(file);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFile(file), "[h]\r\na=1\r\n");
    // The lock file may outlive the save. Any other name would be leftover temporary output.
    for (const auto& entry : fs::directory_iterator(dir.File("").Str())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "keep.ini" || name == "keep.ini.kestrane-lock") << name;  // no temporary file left
    }
}

TEST(CookieStoreTest, APlantedSymlinkIsNeverWrittenThrough) {
    TempDir dir;
    const Text file = dir.File("c.ini");
    const Text victim = dir.File("victim");
    WriteFile(victim, "precious");
    // The name the save used for its temporary file until now, and a directory there too.
    fs::create_symlink(victim.Str(), file.Str() + ".kestrane-tmp");
    fs::create_symlink(victim.Str(), file.Str() + ".tmp");
    CookieStore s;
    s.SetCookie(Text("h"), Text("a"), Text("1"));
    EXPECT_TRUE(s.SaveToFile(file));
    // The save neither followed nor overwrote either planted link. The victim keeps its bytes, and
    // the cookie file is a plain file with the new content.
    EXPECT_EQ(ReadFile(victim), "precious");
    EXPECT_EQ(ReadFile(file), "[h]\r\na=1\r\n");
    EXPECT_FALSE(fs::is_symlink(file.Str()));
}

// A cookie file that the user keeps behind a symbolic link stays there.
TEST(CookieStoreTest, ASaveThroughTheUsersLinkUpdatesItsTarget) {
    TempDir dir;
    const Text real = dir.File("real.ini");
    const Text link = dir.File("c.ini");
    WriteFile(real, "[x]\r\ny=1\r\n");
    fs::create_symlink(real.Str(), link.Str());
    CookieStore s;
    s.SetCookie(Text("h"), Text("a"), Text("1"));
    // Saving through the link merges into real.ini's existing content rather than replacing the
    // link with a new file.
    EXPECT_TRUE(s.SaveToFile(link));
    EXPECT_TRUE(fs::is_symlink(link.Str()));
    EXPECT_EQ(ReadFile(real), "[x]\r\ny=1\r\n[h]\r\na=1\r\n");
}

TEST(CookieStoreTest, ASaveKeepsPermissionBitsAndMakesNewFilesPrivate) {
    TempDir dir;
    CookieStore s;
    s.SetCookie(Text("h"), Text("a"), Text("1"));
    const Text fresh = dir.File("new.ini");
    ASSERT_TRUE(s.SaveToFile(fresh));
    // A file the save creates gets owner read and write only. An existing file keeps the mode it
    // had, here with group read added.
    EXPECT_EQ(fs::status(fresh.Str()).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    const Text shared = dir.File("shared.ini");
    WriteFile(shared, "[x]\r\ny=1\r\n");
    const fs::perms chosen = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(shared.Str(), chosen);
    ASSERT_TRUE(s.SaveToFile(shared));
    EXPECT_EQ(fs::status(shared.Str()).permissions(), chosen);
}

TEST(CookieStoreTest, ADirectoryIsNoCookieFile) {
    TempDir dir;
    CookieStore s;
    s.SetCookie(Text("h"), Text("a"), Text("1"));
    // Both the directory path and "." name a directory, so the save fails.
    EXPECT_FALSE(s.SaveToFile(dir.File("")));
    EXPECT_FALSE(s.SaveToFile(dir.File(".")));
    CookieStore t;
    EXPECT_FALSE(t.LoadFromFile(dir.File("")));
    EXPECT_EQ(t.CookieCount(Text(), false), 0);
}

// Only a regular file is read: the others could block the load for ever (a
// FIFO without a writer) or never end (a device). None of them may hold the
// load up, and none gives a cookie.
TEST(CookieStoreTest, OnlyARegularFileOfAtMostTheCapIsLoaded) {
    TempDir dir;
    const Text fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.CStr(), 0600), 0);
    const Text device = dir.File("device");
    // The link leads to a character device. The store must judge the target's type, not the
    // link's.
    fs::create_symlink("/dev/null", device.Str());
    const Text socketFile = dir.File("socket");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // address{} zeroed sun_path. Copying fewer bytes than its size leaves a terminating NUL in
    // place.
    ASSERT_LT(socketFile.Str().size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketFile.CStr(), socketFile.Str().size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    const Text huge = dir.File("huge.ini");
    WriteFile(huge, "[h]\r\na=1\r\n");
    // The file is one byte over kMaxCookieFileBytes, so the cap is inclusive. A readable
    // "[h]\r\na=1" at its start must still give nothing.
    fs::resize_file(huge.Str(), kMaxCookieFileBytes + 1);  // sparse: costs no disk

    for (const Text& path : {dir.File(""), fifo, device, socketFile, huge}) {
        auto load = std::async(std::launch::async, [&] {
            CookieStore s;
            const bool loaded = s.LoadFromFile(path);
            // The case fails if the load reports success or if any cookie arrived despite a false
            // result.
            return loaded || s.CookieCount(Text(), false) != 0;
        });
        // The 10-second wait turns a hang into a reported failure. load.get() below still waits
        // for the task, so a blocked FIFO reader has to be released first.
        if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << path.Str() << ": the load waits";
            // A writer lets a blocked FIFO reader go.
            const int writer = ::open(fifo.CStr(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) ::close(writer);
        }
        EXPECT_FALSE(load.get()) << path.Str();
    }
    ::close(listener);
}

// A save whose lock another holds (a stuck process, or a lock someone else
// holds to stop it) gives up after kProfileLockWait and changes nothing.
TEST(CookieStoreTest, ASaveGivesUpOnALockHeldByAnother) {
    TempDir dir;
    const Text file = dir.File("c.ini");
    WriteFile(file, "[x]\r\ny=1\r\n");
    // flock locks belong to an open file: this second one stands for another process.
    const int held = ::open((file.Str() + ".kestrane-lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    auto save = std::async(std::launch::async, [&] {
        CookieStore s;
        s.SetCookie(Text("h"), Text("a"), Text("1"));
        return s.SaveToFile(file);
    });
    // The 30-second margin allows for scheduling. A save that gives up after kProfileLockWait is
    // ready well within it.
    const bool gaveUp = save.wait_for(kProfileLockWait + std::chrono::seconds(30)) == std::future_status::ready;
    ::close(held);  // lets a save that waits on go, so the test ends either way
    EXPECT_TRUE(gaveUp) << "the save still waits for the lock";
    EXPECT_FALSE(save.get());
    // The file keeps its old bytes: a save that gave up wrote nothing.
    EXPECT_EQ(ReadFile(file), "[x]\r\ny=1\r\n");
}

// Every cookie in the table would come back from the file changed, or under
// another host or name: the save says false, and the good cookie beside it is
// written alone.
TEST(CookieStoreTest, CookiesThatWouldNotReadBackAreRefused) {
    struct Case {
        const char* why;
        CookieEntry first;
        CookieEntry second;
    } cases[] = {
        {"names differing in case", {Text("h"), Text("sid"), Text("1")}, {Text("h"), Text("SID"), Text("2")}},
        {"hosts differing in case", {Text("h"), Text("sid"), Text("1")}, {Text("H"), Text("other"), Text("2")}},
        {"a host holding ]", {Text("h"), Text("sid"), Text("1")}, {Text("a]b"), Text("n"), Text("2")}},
        {"a host holding a line feed", {Text("h"), Text("sid"), Text("1")}, {Text("a\nb"), Text("n"), Text("2")}},
        {"a value holding 0x1A", {Text("h"), Text("sid"), Text("1")}, {Text("h"), Text("n"), Text("a\x1A" "b")}},
        {"a name holding =", {Text("h"), Text("sid"), Text("1")}, {Text("h"), Text("a=b"), Text("2")}},
        {"a name beginning with a space", {Text("h"), Text("sid"), Text("1")}, {Text("h"), Text(" n"), Text("2")}},
        {"a value ending in a space", {Text("h"), Text("sid"), Text("1")}, {Text("h"), Text("n"), Text("2 ")}},
        {"a value ending in an ideographic space", {Text("h"), Text("sid"), Text("1")}, {Text("h"), Text("n"), Text("2\xA1\xA1")}},
    };
    // A fresh directory for each row, so no file carries over. The file did not exist before the
    // save, so the refusal comes from the cookies alone.
    for (const Case& c : cases) {
        TempDir dir;
        const Text file = dir.File("c.ini");
        CookieStore s;
        ASSERT_TRUE(s.SetCookie(c.first.host, c.first.name, c.first.value)) << c.why;
        ASSERT_TRUE(s.SetCookie(c.second.host, c.second.name, c.second.value)) << c.why;
        EXPECT_FALSE(s.SaveToFile(file)) << c.why;
        CookieStore back;
        ASSERT_TRUE(back.LoadFromFile(file)) << c.why;
        // Only the first cookie comes back. The refused one is neither written nor merged with the
        // first.
        EXPECT_EQ(back.Entries(), std::vector<CookieEntry>{c.first}) << c.why;
    }
}

// Whatever a file held before, a save that returns true loads back every
// cookie of the store as it is: the save finds sections and keys as the load
// reads them.
TEST(CookieStoreTest, ASaveThatSucceedsLoadsBackTheSameCookies) {
    using namespace std::string_literals;
    // Each cookie is accepted by SetCookie and reads back unchanged: a leading space in a value, a
    // trailing space in a name, a leading tab in a name, and the host " h " kept apart from h.
    const std::vector<CookieEntry> cookies = {
        {Text("h"), Text("a"), Text("1")},  {Text("h"), Text("b"), Text(" 2")},   {Text("h"), Text("c "), Text("3")},
        {Text("h"), Text("\tt"), Text("4")}, {Text(" h "), Text("a"), Text("5")}, {Text("x"), Text("a"), Text("6")},
    };
    struct Case {
        const char* what;
        std::string before;  // the file's bytes before the save
        bool saved;
    } cases[] = {
        {"an empty file", "", true},
        {"the section [h]", "[h]\r\na=old\r\nb=old\r\n", true},
        {"the section [ h ]", "[ h ]\r\na=old\r\n", true},
        {"both", "[ h ]\r\na=old\r\n[h]\r\na=old\r\n", true},
        {"spaces around keys and values", "[h]\r\n  a = old \r\n c=old\r\n\xA1\xA1" "b =old\r\n", true},
        {"spaces around a section line", "  [h]  \r\na=old\r\n", true},
        {"a tab before a section line", "\t[h]\r\na=old\r\n", true},
        {"a tab around a key", "[h]\r\n\ta\t=old\r\nt=old\r\n", true},
        {"LF line ends", "[h]\na=old\nb=old\n", true},
        {"no line end after the last line", "[h]\r\na=old", true},
        {"a section twice", "[h]\r\na=first\r\n[x]\r\na=1\r\n[h]\r\na=second\r\nb=second\r\n", true},
        {"a key twice", "[h]\r\na=first\r\nb=x\r\na=second\r\n", true},
        {"a key twice in other letters", "[h]\r\nA=first\r\na=second\r\n", true},
        {"comment-like lines", "; [x]\r\n[h]\r\n;a=old\r\n#b=old\r\n", true},
        {"an unclosed section", "[h\r\na=old\r\n", true},
        {"text after a section's ]", "[h]x\r\na=old\r\n", true},
        {"a section after an ideographic space", "[h]\r\na=old\r\n\xA1\xA1[x]\r\n", true},
        {"NUL and 0x1A bytes", "[h]\r\na=\0old\r\n[x\x1A]\r\nb=old\r\n[x]\0\r\na=old"s, true},
        {"the section in other letters", "[H]\r\na=old\r\n", false},
        {"a section in other letters after it", "[h]\r\na=old\r\n[H]\r\na=old\r\n", true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const Text file = dir.File("c.ini");
        WriteFile(file, c.before);
        CookieStore s;
        for (const CookieEntry& e : cookies) ASSERT_TRUE(s.SetCookie(e.host, e.name, e.value)) << c.what;
        EXPECT_EQ(s.SaveToFile(file), c.saved) << c.what;
        // A save expected to fail is not read back. AHostTheFileSpellsOtherwiseIsRefused checks
        // that such a file is left unchanged.
        if (!c.saved) continue;
        CookieStore back;
        ASSERT_TRUE(back.LoadFromFile(file)) << c.what;
        std::vector<CookieEntry> loaded;
        // Each cookie is looked up through GetCookie, so leftover file keys and sections outside
        // the store do not affect the comparison.
        for (const CookieEntry& e : cookies) loaded.push_back({e.host, e.name, back.GetCookie(e.host, e.name)});
        // On a mismatch the file's bytes are printed as well, to show where the merge went wrong.
        EXPECT_EQ(loaded, cookies) << c.what << "\n" << ReadFile(file);
    }
}

// The file may already spell a host otherwise; a save must not file the
// store's cookies under that spelling and call it done.
TEST(CookieStoreTest, AHostTheFileSpellsOtherwiseIsRefused) {
    TempDir dir;
    const Text file = dir.File("c.ini");
    std::ofstream(file.Str(), std::ios::binary) << "[Example.com]\r\nold=1\r\n";
    CookieStore s;
    ASSERT_TRUE(s.SetCookie(Text("example.com"), Text("sid"), Text("2")));
    // The file's "[Example.com]" differs from the store's host only in case, so the save reports
    // false and writes nothing.
    EXPECT_FALSE(s.SaveToFile(file));
    CookieStore back;
    ASSERT_TRUE(back.LoadFromFile(file));
    EXPECT_EQ(back.Entries(), (std::vector<CookieEntry>{{Text("Example.com"), Text("old"), Text("1")}}));
}

// The window's store belongs to the thread that made it, and debug builds
// stop a touch from any other thread. An empty holder guards nothing.
TEST(WindowCookieStoreTest, OnlyTheThreadThatMadeTheStoreTouchesIt) {
    WindowCookieStore store;
    // Testing an empty holder for emptiness from another thread is allowed and must not stop the
    // test.
    std::thread([&] { EXPECT_FALSE(store); }).join();
    store = std::make_unique<CookieStore>();
    EXPECT_TRUE(store->SetCookie(Text("h"), Text("a"), Text("1")));
    // After reset the holder is empty again, so another thread may test it once more.
    store.reset();
    std::thread([&] { EXPECT_FALSE(store); }).join();
    store = std::make_unique<CookieStore>();
#ifdef NDEBUG
    GTEST_SKIP() << "release builds do not check the thread";
#else
    // The threadsafe style runs the death test in a freshly started copy of the test binary, which
    // suits a test that starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The other thread calls through the holder, and a debug build must abort with this message.
    EXPECT_DEATH(std::thread([&] { (void)store->CookieCount(Text(), false); }).join(), "touched only on the thread that made it");
#endif
}

TEST(CookieStoreTest, TheStoreCapsCookiesPerHostAndInAll) {
    CookieStore s;
    for (int i = 0; i < kMaxCookiesPerHost; ++i) ASSERT_TRUE(s.SetCookie(Text("h"), Text("n" + std::to_string(i)), Text("v")));
    // At the per-host cap a new name is refused, while changing an existing one still succeeds.
    EXPECT_FALSE(s.SetCookie(Text("h"), Text("one-more"), Text("v")));
    EXPECT_TRUE(s.SetCookie(Text("h"), Text("n0"), Text("changed")));  // a value can still change
    EXPECT_EQ(s.GetCookie(Text("h"), Text("n0")), Text("changed"));
    EXPECT_EQ(s.CookieCount(Text("h"), true), kMaxCookiesPerHost);
    // Deleting one name frees exactly one slot, which "one-more" then takes.
    EXPECT_TRUE(s.DeleteCookies(Text("h"), Text("n1"), true));
    EXPECT_TRUE(s.SetCookie(Text("h"), Text("one-more"), Text("v")));  // room again

    for (int i = 0; s.CookieCount(Text(), false) < kMaxCookies; ++i) {
        // Each run of 500 names goes to a new host: host0 takes i from 0 to 499, host1 the next
        // 500, and so on, until the total reaches kMaxCookies.
        ASSERT_TRUE(s.SetCookie(Text("host" + std::to_string(i / 500)), Text("n" + std::to_string(i)), Text("v")));
    }
    // Once the total cap is reached, even a host with no cookies yet is refused.
    EXPECT_FALSE(s.SetCookie(Text("fresh.host"), Text("n"), Text("v")));
    EXPECT_EQ(s.CookieCount(Text(), false), kMaxCookies);
}

// Savers in threads and in processes share one file. Each save reports true
// only with its cookies in the file, and a reader never finds the file empty
// or cut short.
TEST(CookieStoreTest, ConcurrentSavesNeverLoseCookies) {
    TempDir dir;
    const Text file = dir.File("shared.ini");
    constexpr int kSavers = 4, kRounds = 15;
    const auto saver = [&](const std::string& who) {
        CookieStore s;
        for (int round = 0; round < kRounds; ++round) {
            // The store keeps every earlier round, so each save must write all its own cookies so
            // far, whatever the others wrote in between.
            s.SetCookie(Text(who), Text("n" + std::to_string(round)), Text("v"));
            if (!s.SaveToFile(file)) return false;
        }
        return true;
    };
    // Processes first, while this one has no other thread.
    std::vector<pid_t> children;
    for (int p = 0; p < kSavers; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child calls _exit so it runs no atexit handlers and flushes no stdio buffers copied
        // from the parent. The exit code carries the saver's result.
        if (pid == 0) ::_exit(saver("process" + std::to_string(p)) ? 0 : 1);
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    std::atomic<bool> done{false};
    std::atomic<int> badReads{0};
    // The processes have already written the file, so an empty read or one not ending in CR LF
    // means a reader saw a file in the middle of being rewritten.
    std::thread reader([&] {
        while (!done) {
            const std::string content = ReadFile(file);
            if (content.empty() || !content.ends_with("\r\n")) ++badReads;
        }
    });
    std::vector<std::thread> threads;
    std::atomic<int> failed{0};
    for (int t = 0; t < kSavers; ++t) {
        threads.emplace_back([&, t] { failed += saver("thread" + std::to_string(t)) ? 0 : 1; });
    }
    for (std::thread& t : threads) t.join();
    done = true;
    reader.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(badReads, 0);

    CookieStore back;
    ASSERT_TRUE(back.LoadFromFile(file));
    for (const char* kind : {"process", "thread"}) {
        for (int who = 0; who < kSavers; ++who) {
            // Every saver, 4 processes and 4 threads, must still have all 15 of its cookies in the
            // final file.
            EXPECT_EQ(back.CookieCount(Text(kind + std::to_string(who)), true), kRounds) << kind << who;
        }
    }
}

}  // namespace
}  // namespace kestrane
