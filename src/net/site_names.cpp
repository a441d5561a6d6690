// SPDX-License-Identifier: Apache-2.0
#include "net/site_names.h"

#include <libpsl.h>

#include "net/host_addresses.h"
#include "net/network_policy.h"
#include "text/ascii.h"

// libpsl comes loaded with libcurl, which links it for its cookie engine.
// Bound weakly, it is not among our programs' own libraries, which the
// dynamic loader searches ahead of libcurl's for each symbol that any library
// binds at start-up: that search cost about 140,000 instructions a run, 0.7 %
// of a whole parse. With a libcurl built without it these are null: then a
// host is a site of its own and every name counts as a public suffix, so
// credentials and cookies go nowhere they might not belong.
#pragma weak psl_builtin
#pragma weak psl_latest
#pragma weak psl_registrable_domain
#pragma weak psl_str_to_utf8lower
#pragma weak psl_free_string
#pragma weak psl_is_public_suffix

namespace kestrane {

namespace {

bool SuffixLibraryLoaded() {
    return psl_builtin != nullptr && psl_latest != nullptr && psl_registrable_domain != nullptr &&
           psl_str_to_utf8lower != nullptr && psl_free_string != nullptr && psl_is_public_suffix != nullptr;
}

// The newest Public Suffix List on the system: Debian's publicsuffix package
// when it is newer than the list built into libpsl; none without libpsl.
const psl_ctx_t* SuffixList() {
    static const psl_ctx_t* const list = []() -> const psl_ctx_t* {
        if (!SuffixLibraryLoaded()) return nullptr;
        const psl_ctx_t* latest = psl_latest(nullptr);
        return latest != nullptr ? latest : psl_builtin();
    }();
    return list;
}

}  // namespace

std::string CanonicalHost(std::string host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    while (!host.empty() && host.back() == '.') host.pop_back();
    if (std::string address = CanonicalIpText(host); !address.empty()) return address;
    char* lower = nullptr;
    if (SuffixLibraryLoaded() && psl_str_to_utf8lower(host.c_str(), nullptr, nullptr, &lower) == PSL_SUCCESS &&
        lower != nullptr) {
        std::string out(lower);
        psl_free_string(lower);
        return out;
    }
    return AsciiLower(host);
}

std::string SiteOf(const std::string& host) {
    const std::string canonical = CanonicalHost(host);
    if (ClassifyIpText(canonical)) return canonical;
    const psl_ctx_t* list = SuffixList();
    const char* domain = list != nullptr ? psl_registrable_domain(list, canonical.c_str()) : nullptr;
    return domain != nullptr ? std::string(domain) : canonical;
}

bool SameSite(const std::string& a, const std::string& b) {
    const std::string ca = CanonicalHost(a), cb = CanonicalHost(b);
    if (ca.empty() || cb.empty()) return false;
    if (ca == cb) return true;
    if (ClassifyIpText(ca) || ClassifyIpText(cb)) return false;
    return SiteOf(ca) == SiteOf(cb);
}

bool IsPublicSuffix(const std::string& host) {
    const std::string canonical = CanonicalHost(host);
    if (canonical.empty() || ClassifyIpText(canonical)) return false;
    const psl_ctx_t* list = SuffixList();
    // Without a list nothing can be told apart: every name is taken for one.
    return list == nullptr || psl_is_public_suffix(list, canonical.c_str()) != 0;
}

}  // namespace kestrane
