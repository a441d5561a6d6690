// SPDX-License-Identifier: Apache-2.0
#include "site/todays_page.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "site/page_signs.h"

namespace kestrane {
namespace {

// The data as one line per share and one per entry, naming only what is
// set: a case's expectation reads as what it checks, and a failure shows
// the whole difference.
std::string Describe(const std::optional<ShareData>& data) {
    // No data at all prints as "nothing", which differs from data found with nothing set, "(empty
    // data)".
    if (!data) return "nothing";
    std::string out;
    // Empty values are skipped, so unset fields vanish; a space separates pairs except at the
    // start or after a newline. For example shareId "1" then uk "2" give "shareid=1 uk=2".
    const auto add = [&out](std::string_view key, const std::string& value) {
        if (!value.empty()) out += (out.empty() || out.back() == '\n' ? "" : " ") + std::string(key) + "=" + value;
    };
    // A set optional number becomes its decimal text and an unset one an empty string, which `add`
    // then skips.
    const auto number = [](const auto& n) { return n ? std::to_string(*n) : std::string(); };
    // The share's own fields come first on one line, in this fixed order.
    add("shareid", data->shareId);
    add("uk", data->uk);
    add("bdstoken", data->bdstoken);
    add("loginstate", number(data->loginState));
    add("errno", number(data->errorNumber));
    add("title", data->title);
    // Each entry starts a new line, even when there are no share fields before it, which is why
    // entry-only data begins with "\n".
    for (const ShareEntry& e : data->files) {
        out += "\n";
        add("fs_id", e.fsId);
        add("name", e.name);
        add("size", number(e.size));
        add("md5", e.md5);
        add("path", e.path);
        // A false isDir gives an empty value, so only folders show "dir=yes".
        add("dir", e.isDir ? "yes" : "");
        add("ctime", e.serverCtime);
        // An entry with no field set would leave a bare newline; the marker makes such entries
        // visible and countable.
        if (out.back() == '\n') out += "(empty entry)";
    }
    // Data whose fields are all unset and whose list is empty.
    return out.empty() ? "(empty data)" : out;
}

// A page as the site builds one: markup and scripts around the data.
std::string Page(std::string_view script) {
    // The data sits among a title and other scripts, so the reader must pick it out of surrounding
    // markup.
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>百度网盘 请输入提取码</title>\n"
           "<script>var require={baseUrl:'/static'};</script></head><body><div id=\"app\"></div>\n" +
           std::string(script) + "\n<script src=\"/static/js/app.js\"></script></body></html>\n";
}

// One share with one file; share_uk is the source that Describe shows as uk.
constexpr const char* kOne = R"({"shareid":1,"share_uk":"2","file_list":[{"fs_id":3,"server_filename":"a.txt","size":5}]})";
// The number 1 and the string "2" both come out as plain text, and the entry fills its own line.
constexpr const char* kOneWant = "shareid=1 uk=2\nfs_id=3 name=a.txt size=5";

// Each wrapper form is accepted with spaces and line breaks around its parts, and the locals-data
// element with any letter case and attribute spacing. The wrapper must stand as its own word
// ("retry", "mylocals", "scriptid" give nothing), and a try block counts only when its object has
// loginstate.
TEST(TodaysPageTest, Wrappers) {
    const std::string one = kOne;
    struct Case {
        const char* what;
        std::string page;
        std::string want;
    } cases[] = {
        {"locals.mset", Page("<script>locals.mset(" + one + ");</script>"), kOneWant},
        {"locals.mset spaced", Page("<script>\n  locals . mset (\n\t" + one + "\n);</script>"), kOneWant},
        {"yunData.setData", Page("<script>yunData.setData(" + one + ");</script>"), kOneWant},
        {"window.yunData", Page("<script>window.yunData = " + one + ";</script>"), kOneWant},
        {"window.yunData unspaced", Page("<script>window.yunData=" + one + "</script>"), kOneWant},
        {"locals-data element", Page("<script id=\"locals-data\" type=\"application/json\">\n" + one + "\n</script>"), kOneWant},
        {"locals-data element, its own case and spacing",
         Page("<SCRIPT  ID = \"locals-data\"\nType=\"application/json\" >" + one + "</SCRIPT>"), kOneWant},
        {"try block", Page(R"(<script>try { {"loginstate":1,"errno":0,"file_list":[]}; } catch(ex){}</script>)"),
         "loginstate=1 errno=0"},
        {"try block without loginstate", Page("<script>try { " + one + "; } catch(ex){}</script>"), "nothing"},
        {"a longer word ending in try", Page(R"(<script>retry { {"loginstate":1,"errno":0}; }</script>)"), "nothing"},
        {"a longer word ending in the wrapper", Page("<script>mylocals.mset(" + one + ");</script>"), "nothing"},
        {"words run together", Page("<scriptid=\"locals-data\" type=\"application/json\">" + one + "</script>"), "nothing"},
        {"no wrapper", Page("<script>var data = " + one + ";</script>"), "nothing"},
        {"no page", "", "nothing"},
    };
    // Each page is read whole and compared through Describe, so a failure shows every field that
    // differs.
    for (const Case& c : cases) EXPECT_EQ(Describe(ReadShareData(c.page)), c.want) << c.what;
}

// Among several candidate objects in page order, those that are not JSON (single quotes, broken
// strings, mismatched brackets) and those without a data key (only "user") are passed over. The
// first valid one with a key such as errno or file_list wins, even over later ones, and a wrapper
// spelled inside a JSON string is not a wrapper. A trailing comma makes the only object invalid,
// so nothing is found.
TEST(TodaysPageTest, WhichObjectIsTheData) {
    const std::string one = kOne;
    struct Case {
        const char* what;
        std::string page;
        std::string want;
    } cases[] = {
        {"a single-quoted decoy first", Page("<script>window.yunData={'a':'b'};</script><script>locals.mset(" + one + ");</script>"),
         kOneWant},
        {"an object without the data first",
         Page(R"(<script>locals.mset({"user":{"name":"x"}});</script><script>yunData.setData()" + one + ");</script>"), kOneWant},
        {"a broken object first",
         Page(R"(<script>yunData.setData({"a});</script><script>locals.mset()" + one + ");</script>"), kOneWant},
        {"a mismatched bracket first", Page("<script>window.yunData = {\"a\":[};</script><script>locals.mset(" + one + ")</script>"),
         kOneWant},
        {"the first in the page, whatever its wrapper",
         Page(R"(<script>yunData.setData({"errno":1});</script><script>locals.mset()" + one + ");</script>"), "errno=1"},
        {"a wrapper quoted inside the data",
         Page(R"x(<script>locals.mset({"errno":2,"note":"locals.mset({\"errno\":3})"});</script>)x"), "errno=2"},
        {"the share expired", Page(R"(<script>locals.mset({"errno":117,"title":"分享过期"});</script>)"), "errno=117 title=分享过期"},
        {"a list of no entries", Page(R"(<script>locals.mset({"file_list":[]});</script>)"), "(empty data)"},
        {"file_list of the wrong type still marks the data", Page(R"(<script>locals.mset({"file_list":"[]"});</script>)"),
         "(empty data)"},
        {"invalid JSON only", Page(R"(<script>locals.mset({"file_list":[],});</script>)"), "nothing"},
    };
    // The same comparison as the wrapper cases: Describe of what was read against the expected
    // text.
    for (const Case& c : cases) EXPECT_EQ(Describe(ReadShareData(c.page)), c.want) << c.what;
}

// Field rules, as the cases show: numbers may come as strings, and uk is used when share_uk is
// missing or not a whole number. Ids are kept as exact decimal text, so 9007199254740993, which a
// double would round, survives, but 2^64, fractions, exponents, signs, stray characters, empty
// strings, booleans and null are not ids. Sizes fit 0 to 2^64-1 and 1e3 gives 1000, while 1e20 and
// -1 do not. Only 1, true and "1" mark a folder, and a non-object entry is skipped.
TEST(TodaysPageTest, Fields) {
    struct Case {
        const char* what;
        std::string object;
        std::string want;
    } cases[] = {
        {"the share's fields",
         R"({"shareid":8,"share_uk":9,"uk":10,"bdstoken":"tok","loginstate":0,"errno":0,"title":"t","file_list":[]})",
         "shareid=8 uk=9 bdstoken=tok loginstate=0 errno=0 title=t"},
        {"uk when there is no share_uk", R"({"uk":10,"errno":0})", "uk=10 errno=0"},
        {"uk when share_uk is no id", R"({"share_uk":1.5,"uk":"10","errno":0})", "uk=10 errno=0"},
        {"numbers as strings",
         R"({"shareid":"123","share_uk":"456","loginstate":"1","errno":"-6","file_list":[)"
         R"({"fs_id":"7","size":"789","server_ctime":"1600000000","isdir":"1"}]})",
         "shareid=123 uk=456 loginstate=1 errno=-6\nfs_id=7 size=789 dir=yes ctime=1600000000"},
        {"file_list as an object holding the list", R"({"file_list":{"list":[{"fs_id":1},{"fs_id":2}],"count":2}})",
         "\nfs_id=1\nfs_id=2"},
        {"file_list as an object without a list", R"({"file_list":{"count":0}})", "(empty data)"},
        {"ids past 2^53 kept exactly",
         R"({"shareid":9007199254740993,"file_list":[{"fs_id":18446744073709551615},{"fs_id":"123456789012345678901234567890"}]})",
         "shareid=9007199254740993\nfs_id=18446744073709551615\nfs_id=123456789012345678901234567890"},
        {"ids that are no ids",
         R"({"file_list":[{"fs_id":18446744073709551616},{"fs_id":1.0},{"fs_id":1e3},{"fs_id":-5},)"
         R"({"fs_id":"12a"},{"fs_id":""},{"fs_id":" 12"},{"fs_id":true},{"fs_id":null}]})",
         "\n(empty entry)\n(empty entry)\n(empty entry)\n(empty entry)\n(empty entry)\n(empty entry)\n(empty entry)"
         "\n(empty entry)\n(empty entry)"},
        {"sizes",
         R"({"file_list":[{"size":0},{"size":18446744073709551615},{"size":"18446744073709551615"},{"size":1e3},)"
         R"({"size":-1},{"size":1.5},{"size":"18446744073709551616"},{"size":"+5"},{"size":true},{"size":1e20}]})",
         "\nsize=0\nsize=18446744073709551615\nsize=18446744073709551615\nsize=1000"
         "\n(empty entry)\n(empty entry)\n(empty entry)\n(empty entry)\n(empty entry)\n(empty entry)"},
        {"login state and errno of the wrong kind",
         R"({"loginstate":9223372036854775808,"errno":"x","file_list":[]})", "(empty data)"},
        {"folder flags",
         R"({"file_list":[{"fs_id":1,"isdir":1},{"fs_id":2,"isdir":true},{"fs_id":3,"isdir":"1"},{"fs_id":4,"isdir":0},)"
         R"({"fs_id":5,"isdir":false},{"fs_id":6,"isdir":"0"},{"fs_id":7,"isdir":2},{"fs_id":8,"isdir":"true"}]})",
         "\nfs_id=1 dir=yes\nfs_id=2 dir=yes\nfs_id=3 dir=yes\nfs_id=4\nfs_id=5\nfs_id=6\nfs_id=7\nfs_id=8"},
        {"several entries and a folder",
         R"({"shareid":1,"file_list":[{"fs_id":11,"server_filename":"docs","path":"/docs","isdir":1,"server_ctime":1700000000},)"
         R"({"fs_id":12,"server_filename":"a.zip","path":"/a.zip","isdir":0,"size":1048576,)"
         R"("md5":"8e23f7635tb64136eddb0719602bc477"}]})",
         "shareid=1\nfs_id=11 name=docs path=/docs dir=yes ctime=1700000000"
         "\nfs_id=12 name=a.zip size=1048576 md5=d41d8cd98f00b204e9800998ecf8427e path=/a.zip"},
        {"names as given",
         R"({"file_list":[{"server_filename":"../../etc/passwd"},{"server_filename":"a\nb\t\"c\"\\"},)"
         R"({"server_filename":"\u4e2d\u6587.txt"},{"server_filename":"😀"},{"server_filename":"\ud83d\ude00"}]})",
         "\nname=../../etc/passwd\nname=a\nb\t\"c\"\\\nname=中文.txt\nname=😀\nname=😀"},
        {"values of the wrong type are absent",
         R"({"shareid":[1],"bdstoken":5,"title":{},"file_list":[{"server_filename":5,"md5":5,"path":null,"server_ctime":1.5}]})",
         "\n(empty entry)"},
        {"entries that are no objects are passed over", R"({"file_list":[1,"x",null,[],{"fs_id":1}]})", "\nfs_id=1"},
    };
    // Every object goes through the same locals.mset wrapper and Page, so only the object differs
    // between cases.
    for (const Case& c : cases) {
        EXPECT_EQ(Describe(ReadShareData(Page("<script>locals.mset(" + c.object + ");</script>"))), c.want) << c.what;
    }
}

// Each of these must give nothing, and give it promptly: a page built to
// make the reader work, recurse or hold memory. (Speed itself is measured in
// bench/todays_page_bench.cpp.)
TEST(TodaysPageTest, HostilePagesGiveNothing) {
    // 32 << 20 is 33,554,432 bytes, a 32 MiB run.
    const std::size_t big = 32u << 20;
    // Builds n copies of s; the reserve sizes the string once for all of them.
    const auto repeat = [](std::string_view s, std::size_t n) {
        std::string out;
        out.reserve(s.size() * n);
        for (std::size_t i = 0; i < n; ++i) out += s;
        return out;
    };
    // Made one at a time: together they would hold a few hundred megabytes.
    struct Case {
        const char* what;
        // A builder instead of a string, so each page exists only while its own case runs.
        std::function<std::string()> page;
    } cases[] = {
        {"a run of openings", [&] { return "locals.mset(" + std::string(big, '{'); }},
        {"objects nested 10,000 deep",
         [&] { return "locals.mset(" + repeat(R"({"errno":)", 10000) + "0" + std::string(10000, '}') + ")"; }},
        {"lists nested 10,000 deep",
         [&] { return R"(locals.mset({"errno":0,"x":)" + std::string(10000, '[') + std::string(10000, ']') + "})"; }},
        {"an unterminated string", [&] { return R"(locals.mset({"file_list":")" + std::string(big, 'a'); }},
        {"a run of escapes", [&] { return R"(locals.mset({"file_list":")" + std::string(big, '\\'); }},
        {"a million wrapper openings", [&] { return repeat("locals.mset({", 1000000); }},
        {"a million openings, each with an unterminated string",
         [&] { return repeat(R"(locals.mset({"file_list":")", 1000000); }},
        {"a million openings of every wrapper",
         [&] {
             // Five wrapper openings per copy, so 200,000 copies hold a million openings in all.
             return repeat(R"(locals.mset({yunData.setData({window.yunData={try{{<script id="locals-data" type="application/json">{)",
                           1000000 / 5);
         }},
        {"a number of 400 digits", [] { return R"(locals.mset({"errno":)" + std::string(400, '9') + "})"; }},
        {"invalid UTF-8 in a string", [] { return std::string("locals.mset({\"errno\":0,\"title\":\"\xff\xfe\"})"); }},
        {"a cut character in a string", [] { return std::string("locals.mset({\"errno\":0,\"title\":\"\xe4\xb8\"})"); }},
        {"a raw control character in a string",
         [] { return std::string("locals.mset({\"errno\":0,\"title\":\"a\x01" "b\"})"); }},
        {"a raw line break in a string", [] { return std::string("locals.mset({\"errno\":0,\"title\":\"a\nb\"})"); }},
        {"a zero byte in a string", [] { return std::string("locals.mset({\"errno\":0,\"title\":\"a\0b\"})", 38); }},
        {"an object of 5 MiB",
         [] { return R"(locals.mset({"errno":0,"pad":")" + std::string(5u << 20, 'a') + "\"})"; }},
    };
    // Each page goes to the data reader, FindPageSign and PageTitle in turn; none may find
    // anything. The zero-byte case passes its length, 38, so the string keeps the bytes after the
    // zero.
    for (const Case& c : cases) {
        // Built here and freed at the end of the iteration, so only one large page is alive at a
        // time.
        const std::string page = c.page();
        EXPECT_EQ(Describe(ReadShareData(page)), "nothing") << c.what;
        EXPECT_EQ(FindPageSign(page), PageSign::kNone) << c.what;
        EXPECT_EQ(PageTitle(page), "") << c.what;
    }
}

}  // namespace
}  // namespace kestrane
