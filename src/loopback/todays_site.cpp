// SPDX-License-Identifier: Apache-2.0
#include "loopback/todays_site.h"

#include <map>

namespace kestrane::loopback {

namespace {

// How the site tells its own client from a browser.
bool IsSiteClient(const ServedRequest& request) { return request.Header("User-Agent").starts_with("netdisk;"); }

std::string FileEntry(const std::string& name, const std::string& md5, bool isDir = false) {
    return std::string("{\"fs_id\":") + TodaysSite::kFsId + ",\"server_filename\":\"" + name + "\",\"size\":\"" +
           std::to_string(TodaysSite::kFileSize) + "\",\"md5\":\"" + md5 + "\",\"path\":\"/" + name +
           "\",\"isdir\":" + (isDir ? "1" : "0") + ",\"server_ctime\":1700000000}";
}

std::string Data(const std::string& fileList, const std::string& more = "") {
    return "{\"loginstate\":0,\"shareid\":\"29384756\",\"share_uk\":\"1100000000001\",\"bdstoken\":\"\","
           "\"title\":\"演示分享\",\"errno\":0,\"file_list\":" + fileList + more + "}";
}

std::string OneFile() { return Data("[" + FileEntry(TodaysSite::kFileName, TodaysSite::kFileMd5) + "]"); }

std::string Page(const std::string& script) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>百度网盘 请输入提取码</title></head>\n"
           "<body><div id=\"app\"></div>\n<script>\n" + script + "\n</script></body></html>\n";
}

std::string SignInPage() {
    std::string page = "<!DOCTYPE html><html><head><title>百度网盘-登录</title></head><body><form action=\"/passport\">";
    while (page.size() < 10000) page += "<input type=\"hidden\" name=\"x\" value=\"sign in to continue\">";
    return page + "</form></body></html>";
}

std::string SharePage(const std::string& id) {
    if (id == "mset" || id == "code" || id == "captcha" || id == "tired") return Page("locals.mset(" + OneFile() + ");");
    if (id == "yundata") return Page("yunData.setData(" + OneFile() + ");");
    if (id == "localsdata") {
        return "<html><head><title>x</title></head><body><script id=\"locals-data\" type=\"application/json\">" + OneFile() +
               "</script></body></html>";
    }
    if (id == "bare") return Page("try { " + OneFile() + "; } catch(ex){}");
    if (id == "decoy") return Page("window.yunData = {'file_list': 'not json'};\nlocals.mset(" + OneFile() + ");");
    if (id == "obfuscated") {
        return Page("locals.mset(" + Data("[" + FileEntry(TodaysSite::kFileName, ObfuscateMd5(TodaysSite::kFileMd5)) + "]") + ");");
    }
    if (id == "folder") {
        return Page("locals.mset(" +
                    Data("{\"list\":[" + FileEntry("资料", "", true) + "," + FileEntry("a.txt", TodaysSite::kFileMd5) + "," +
                         FileEntry("b.zip", TodaysSite::kFileMd5) + "]}") +
                    ");");
    }
    if (id == "expired") return Page("locals.mset({\"errno\":117,\"loginstate\":0,\"title\":\"\"});");
    if (id == "gone") return Page("document.title='百度网盘'; /* 啊哦，你来晚了，分享的文件已经被删除了 */");
    if (id == "blocked") return Page("/* 此链接分享内容可能因为涉及侵权、色情、反动、低俗等信息，无法访问！ */");
    if (id == "busy") return Page("/* 访问过于频繁，请稍后再试 */");
    if (id == "unknown") return "<html><head><title>Maintenance \x1b]0;owned\x07\xe2\x80\xae</title></head><body></body></html>";
    return {};
}

}  // namespace

std::string ObfuscateMd5(const std::string& md5) {
    static constexpr char kHex[] = "0123456789abcdef";
    const auto value = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    std::string s = md5.substr(8, 8) + md5.substr(0, 8) + md5.substr(24, 8) + md5.substr(16, 8);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = kHex[value(s[i]) ^ static_cast<int>(i % 16)];
    s[9] = static_cast<char>('g' + value(s[9]));
    return s;
}

TodaysSite::TodaysSite(std::string address, std::uint16_t port)
    : m_server([this](const ServedRequest& request) { return Answer(request); }, std::move(address), port) {}

Reply TodaysSite::Answer(const ServedRequest& request) {
    const std::string& target = request.target;
    if (target.starts_with("/passport")) return HttpReply(200, "OK", SignInPage(), {{"Content-Type", "text/html"}});
    if (target.starts_with("/share/init")) return HttpReply(200, "OK", Page("/* 请输入提取码 */"));
    if (target.starts_with("/share/verify")) {
        const std::string surl = target.substr(target.find("surl=") + 5, target.find('&') - target.find("surl=") - 5);
        if (request.method != "POST" || !IsSiteClient(request)) return HttpReply(403, "Forbidden", "{\"errno\":2}");
        if (surl == "captcha") return HttpReply(200, "OK", "{\"errno\":-62,\"err_msg\":\"\"}");
        if (surl == "tired") return HttpReply(200, "OK", "{\"errno\":-65,\"err_msg\":\"\"}");
        if (request.body == std::string("pwd=") + kCode + "&vcode=&vcode_str=") {
            return HttpReply(200, "OK", std::string("{\"errno\":0,\"err_msg\":\"\",\"randsk\":\"") + kRandsk + "\"}");
        }
        return HttpReply(200, "OK", "{\"errno\":-9,\"err_msg\":\"\"}");
    }
    if (!target.starts_with("/s/1")) return HttpReply(404, "Not Found", "");
    std::string id = target.substr(4);
    if (const auto query = id.find('?'); query != std::string::npos) id.resize(query);
    if (id == "limited") return HttpReply(429, "Too Many Requests", "");
    if (id == "signin" || !IsSiteClient(request)) return Redirect(m_server.Url("/passport/login?tpl=netdisk"));
    const bool needsCode = id == "code" || id == "captcha" || id == "tired";
    if (needsCode && request.Header("Cookie") != std::string("BDCLND=") + kRandsk) {
        return Redirect(m_server.Url("/share/init?surl=" + id));
    }
    const std::string page = SharePage(id);
    if (page.empty()) return HttpReply(404, "Not Found", "");
    return HttpReply(200, "OK", page, {{"Content-Type", "text/html; charset=utf-8"}});
}

}  // namespace kestrane::loopback
