// SPDX-License-Identifier: Apache-2.0
#include "page_generator.h"

#include <random>

namespace kestrane::bench {

namespace {

// One chunk of ordinary page text: markup, styles and script with quotes,
// semicolons, escaped JSON and words close to the ones the patterns seek.
std::string OrdinaryChunk(std::mt19937& rng, int i) {
    // n makes the class names, links and variables of each chunk distinct. r comes from the seeded
    // generator, so the numbers vary while staying reproducible.
    const std::string n = std::to_string(i);
    const std::string r = std::to_string(rng() % 100000);
    return "<div class=\"item-" + n + "\"><a href=\"/s/list?page=" + n + "&amp;r=" + r + "\">entry " + n +
           "</a><span style=\"color:#333;margin:2px\">size: " + r + " bytes</span></div>\n"
           "<script>var conf_" + n + " = {\"name\":\"widget\",\"enabled\":true,\"items\":[1,2,3]};"
           "if(conf_" + n + ".enabled){render(\"#item-" + n + "\");};var s=\"{\\\"file\\\":\\\"x\\\",\\\"count\\\":\\\"" + r +
           "\\\"}\";;window._dlinkHint=\"none\";var path='/share/file-" + n + "';</script>\n";
}

// Holds the escaped file_list entry (path, size and md5) and the ";;_dlink=" assignment. It is the
// only place in the realistic page where these appear whole, since each chunk carries only near
// misses such as "_dlinkHint".
std::string Entries() {
    return "<script>\nvar yunData = {\"file_list\":\"[{\\\"fs_id\\\":\\\"1234567890\\\","
           "\\\"path\\\":\\\"/share/filename=%E4%B8%AD%E6%96%87%E6%96%87%E4%BB%B6.zip\\\","
           "\\\"server_filename\\\":\\\"x\\\",\\\"size\\\":\\\"1048576000\\\","
           "\\\"md5\\\":\\\"0123456789abcdef0123456789abcdef\\\"}]\"};\n"
           "function go(){;;_dlink=\"http://d.pcs.example/file/0123456789abcdef?fid=42&time=1381000000&sign=FDTA"
           "ERV-DCb740ccc5511e5e8fedcff06b081203-abc%3D&expires=8h&rt=sh&r=123456789\";if(window.x){x();}}\n</script>\n";
}

}  // namespace

// The fixed seed makes every call with the same `bytes` return the same page. Chunks are added
// while the page plus the entries is still under `bytes`, so the result passes `bytes` by at most
// one chunk plus the closing tags. The entries always come last.
std::string RealisticPage(std::size_t bytes) {
    std::mt19937 rng(42);
    std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>share</title></head><body>\n";
    const std::string entries = Entries();
    for (int i = 0; page.size() + entries.size() < bytes; ++i) page += OrdinaryChunk(rng, i);
    return page + entries + "</body></html>\n";
}

// Three openings (link, file name and size), each followed by a long run with no closing quote.
// The runs take half, a quarter and a quarter of `bytes`, so the page is about `bytes` long.
std::string OpeningsWithoutClosings(std::size_t bytes) {
    std::string page = ";;_dlink=\"http://h/" + std::string(bytes / 2, 'a');
    page += "filename=" + std::string(bytes / 4, 'b');
    page += "size\\\":\\\"" + std::string(bytes / 4, '1');
    return page;
}

// The same string of all four openings repeats back to back. A page of n bytes therefore holds
// about n divided by the string's length candidates of each kind, and passes `bytes` by less than
// one copy.
std::string ManyOpenings(std::size_t bytes) {
    std::string page;
    const std::string openings = ";;_dlink=\"filename=size\\\":\\\"md5\\\":\\\"\"";
    while (page.size() < bytes) page += openings;
    return page;
}

// After "filename=", runs of 4096 backslashes, each broken by an 'x', fill `bytes`. Then the size
// opening and bytes/8 more backslashes are appended, so the page is about 9/8 of `bytes`.
std::string LongBackslashRuns(std::size_t bytes) {
    std::string page = "filename=";
    const std::string run = std::string(4096, '\\') + "x";
    while (page.size() < bytes) page += run;
    page += "size\\\":" + std::string(bytes / 8, '\\') + "\"";
    return page + "\\\"";
}

// The data object keeps file_list as plain JSON with a numeric size, not as an escaped string. The
// head and the filler rows only add bulk around it.
std::string TodaysPage(std::size_t bytes) {
    std::string page =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width\">\n"
        "<title>百度网盘 请输入提取码</title>\n"
        "<link rel=\"stylesheet\" href=\"https://nd-static.example/share/css/share.6f1c2a.css\">\n"
        "<script>var _hmt=_hmt||[];(function(){var hm=document.createElement(\"script\");"
        "hm.src=\"https://hm.example/hm.js?abcdef\";var s=document.getElementsByTagName(\"script\")[0];"
        "s.parentNode.insertBefore(hm,s);})();</script>\n</head><body>\n<div id=\"app\" class=\"share-main\">\n";
    const std::string data =
        "<script>\nlocals.mset({\"loginstate\":0,\"bdstoken\":\"\",\"shareid\":28472651934,"
        "\"share_uk\":\"1099511627776\",\"uk\":1099511627776,\"title\":\"\\u8d44\\u6599.zip\",\"errno\":0,"
        "\"ctime\":1700000000,\"expiredType\":0,\"public\":0,\"view_visited\":3,\"linkusername\":\"user\",\"self\":0,"
        "\"file_list\":[{\"fs_id\":\"1043561209823561\",\"server_filename\":\"\\u8d44\\u6599.zip\","
        "\"size\":1048576000,\"md5\":\"8e23f7635tb64136eddb0719602bc477\",\"path\":\"/sharelink1099-28472651934/"
        "\\u8d44\\u6599.zip\",\"isdir\":0,\"server_ctime\":1699999999,\"server_mtime\":1699999999,\"category\":6,"
        "\"thumbs\":{},\"local_ctime\":1699999999,\"local_mtime\":1699999999}]});\n"
        "locals.set(\"sign\",\"\");locals.set(\"timestamp\",1700000100);\n</script>\n";
    const std::string tail =
        "<script src=\"https://nd-static.example/share/js/vendor.3e9b.js\"></script>\n"
        "<script src=\"https://nd-static.example/share/js/share.b71d.js\"></script>\n</body></html>\n";
    // Rows are added while head, rows, data and tail together are under `bytes`. This way the data
    // object and the closing scripts always sit at the end of the page.
    for (int i = 0; page.size() + data.size() + tail.size() < bytes; ++i) {
        const std::string n = std::to_string(i);
        page += "<div class=\"file-row-" + n + "\" data-index=\"" + n + "\"><span class=\"icon icon-zip\"></span>"
                "<a href=\"javascript:void(0);\" title=\"保存到网盘\">保存到网盘</a></div>\n";
    }
    return page + data + tail;
}

// Each copy opens a data object and a string. The next copy begins inside that open string, so no
// candidate's braces ever close.
std::string TodaysWrapperOpenings(std::size_t bytes) {
    const std::string openings = "<script>locals.mset({\"file_list\":\"window.yunData = {\"";
    std::string page;
    while (page.size() < bytes) page += openings;
    return page;
}

}  // namespace kestrane::bench
