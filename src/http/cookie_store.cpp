// SPDX-License-Identifier: Apache-2.0
#include "http/cookie_store.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "files/ini_reader.h"
#include "files/profile_file.h"
#include "files/small_file.h"

namespace kestrane {

namespace {

std::string IndexKey(const Text& host, const Text& name) { return host.Str() + '\0' + name.Str(); }

}  // namespace

bool CookieStore::SetCookie(const Text& host, const Text& name, const Text& value) {
    if (name.IsBlank() || host.IsBlank()) return false;
    if (const auto it = m_index.find(IndexKey(host, name)); it != m_index.end()) {
        m_entries[it->second].value = value;
        return true;
    }
    const auto perHost = m_perHost.find(host.Str());
    const int ofHost = perHost == m_perHost.end() ? 0 : perHost->second;
    if (ofHost >= kMaxCookiesPerHost || static_cast<int>(m_entries.size()) >= kMaxCookies) return false;
    m_index.emplace(IndexKey(host, name), m_entries.size());
    m_entries.push_back({host, name, value});
    ++m_perHost[host.Str()];
    if (ofHost == 0) m_hosts.push_back(host);
    return true;
}

Text CookieStore::GetCookie(const Text& host, const Text& name) const {
    if (name.IsBlank() || host.IsBlank()) return {};
    const auto it = m_index.find(IndexKey(host, name));
    return it == m_index.end() ? Text() : m_entries[it->second].value;
}

void CookieStore::Reindex() {
    m_index.clear();
    m_perHost.clear();
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        m_index.emplace(IndexKey(m_entries[i].host, m_entries[i].name), i);
        ++m_perHost[m_entries[i].host.Str()];
    }
}

bool CookieStore::DeleteCookies(const Text& host, const Text& name, bool onlyThisName) {
    if (host.IsBlank()) return false;
    std::erase_if(m_entries, [&](const CookieEntry& e) { return e.host == host && (!onlyThisName || e.name == name); });
    if (!onlyThisName) std::erase(m_hosts, host);
    Reindex();
    return true;
}

void CookieStore::ClearCookies() {
    m_entries.clear();
    Reindex();
}

int CookieStore::HostCount() const { return static_cast<int>(m_hosts.size()); }

int CookieStore::CookieCount(const Text& host, bool ofHostOnly) const {
    if (!ofHostOnly) return static_cast<int>(m_entries.size());
    const auto it = m_perHost.find(host.Str());
    return it == m_perHost.end() ? 0 : it->second;
}

int CookieStore::GetHosts(std::vector<Text>& hosts) const {
    hosts = m_hosts;
    return HostCount();
}

int CookieStore::GetCookieNames(const Text& host, std::vector<Text>& names) const {
    names.clear();
    for (const CookieEntry& e : m_entries) {
        if (e.host == host) names.push_back(e.name);
    }
    return static_cast<int>(names.size());
}

void CookieStore::ReadLine(const IniLine& line, Text& section) {
    if (line.kind == IniLineKind::kSection) section = line.name;
    // SetCookie drops a pair without a section, or with a blank name.
    if (line.kind == IniLineKind::kKey) SetCookie(section, line.name, line.value);
}

bool CookieStore::LoadFromFile(const Text& fileName) {
    // A FIFO, device or socket is never read: the load must not wait for a writer.
    const SmallFileRead read = ReadSmallRegularFile(fileName.Str(), kMaxCookieFileBytes);
    if (!read.file) return false;
    // The profile file's key writes read the file the same way, so a key a
    // save wrote is read back where the save put it.
    Text section;
    for (const IniFileLine& line : SplitIniFile(read.file->bytes)) ReadLine(ReadIniFileLine(line.text), section);
    return true;
}

bool CookieStore::SaveToFile(const Text& fileName) {
    if (fileName.IsBlank()) return false;
    if (m_entries.empty()) return true;  // no key to write, so no file is made
    // The file matches sections and keys without regard to letter case: a
    // second host or name that would fall on an earlier one's line is refused.
    std::unordered_map<std::string, const Text*> hostOfSection;
    std::unordered_set<std::string> keysTaken;
    std::vector<ProfileKey> keys;
    keys.reserve(m_entries.size());
    bool allTaken = true;
    for (const CookieEntry& e : m_entries) {
        const std::string section = ProfileFile::MatchName(e.host.View());
        const auto [owner, fresh] = hostOfSection.try_emplace(section, &e.host);
        const bool sameHost = fresh || *owner->second == e.host;
        if (!IniKeyReadsBack(e.host, e.name, e.value) || !sameHost || !keysTaken.insert(section + '\0' + ProfileFile::MatchName(e.name.View())).second) {
            allTaken = false;
            continue;
        }
        keys.push_back({e.host, e.name, e.value});
    }
    return WriteProfileKeys(fileName.Str(), keys) && allTaken;
}

bool CookieStore::LoadFromText(const Text& text) {
    const std::vector<Text> lines = text.Split("\r\n");
    if (lines.empty()) return false;
    Text section;
    for (const Text& line : lines) ReadLine(ReadIniLine(line), section);
    return true;
}

}  // namespace kestrane
