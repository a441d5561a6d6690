// SPDX-License-Identifier: Apache-2.0
#include "cli/mirror_rules.h"

#include <libpsl.h>

#include <optional>

#include "cli/output_format.h"
#include "net/curl_network_guard.h"
#include "net/host_addresses.h"
#include "net/network_policy.h"
#include "net/redirect_walk.h"
#include "resolve/http_address.h"
#include "text/ascii.h"

// libpsl comes loaded with libcurl, which links it for its cookie engine.
// Bound weakly, it is not among kestrane-cli's own libraries, which the
// dynamic loader searches ahead of libcurl's for each symbol that any library
// binds at start-up: that search cost about 140,000 instructions a run, 0.7 %
// of a whole parse. With a libcurl built without it these are null, and a
// host shares a site with itself only.
#pragma weak psl_builtin
#pragma weak psl_latest
#pragma weak psl_registrable_domain
#pragma weak psl_str_to_utf8lower
#pragma weak psl_free_string

namespace kestrane {

namespace {

bool SuffixLibraryLoaded() {
    return psl_builtin != nullptr && psl_latest != nullptr && psl_registrable_domain != nullptr &&
           psl_str_to_utf8lower != nullptr && psl_free_string != nullptr;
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

// `host` lower-cased, without brackets or a final dot; an IP address in its
// one canonical spelling.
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

std::string HeaderName(const std::string& header) { return header.substr(0, header.find(':')); }

std::string NamesOf(const std::vector<std::string>& headers) {
    std::string names;
    for (const std::string& h : headers) names += (names.empty() ? "" : ", ") + HeaderName(h);
    return names;
}

}  // namespace

bool IsCredentialHeader(const std::string& header) {
    const std::string name = HeaderName(header);
    return EqualIgnoringAsciiCase(name, "cookie") || EqualIgnoringAsciiCase(name, "authorization") ||
           EqualIgnoringAsciiCase(name, "proxy-authorization");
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

MirrorVerdict JudgeMirrors(const ParseResult& r, const std::vector<std::string>& headers) {
    MirrorVerdict verdict;
    const std::string* addresses[] = {&r.address1, &r.address2, &r.address3};
    std::array<std::optional<std::string>, 3> hosts;
    std::array<bool, 3> usable{};
    for (std::size_t i = 0; i < 3; ++i) {
        usable[i] = IsCompleteHttpAddress(*addresses[i]);
        if (usable[i]) hosts[i] = UrlHost(Aria2Uri(*addresses[i]));
    }
    const auto leaveOut = [&](std::size_t i, const std::string& why) {
        verdict.keep[i] = false;
        verdict.refusals.push_back("mirror " + *addresses[i] + " left out: " + why);
    };

    // The private-network rule; a loopback share may hand over anything but
    // a special-purpose address, which it names as such.
    const AddressClass allowed = r.shareClass.value_or(AddressClass::kPublic);
    if (allowed == AddressClass::kLoopback) {
        for (std::size_t i = 0; i < 3; ++i) {
            if (usable[i] && hosts[i] && ClassifyIpText(*hosts[i]) == AddressClass::kSpecialPurpose) {
                leaveOut(i, "its host " + *hosts[i] + " is a special-purpose address, which no request may reach");
            }
        }
    } else {
        for (std::size_t i = 0; i < 3; ++i) {
            if (!usable[i]) continue;
            if (!hosts[i]) {
                leaveOut(i, "its address cannot be read");
                continue;
            }
            // A name that does not resolve here cannot be judged; aria2 is let try it.
            const AddressClass c = ClassifyHost(*hosts[i]).value_or(AddressClass::kPublic);
            if (c > allowed) {
                leaveOut(i, "its host " + *hosts[i] + " is a " + AddressClassName(c) + " address, and the share page " +
                                (r.shareClass ? std::string("is on a ") + AddressClassName(*r.shareClass) + " one"
                                              : std::string("was never reached")));
            }
        }
        // Address 2 is the redirect of address 1, address 3 that of address 2:
        // aria2 would follow them there by itself.
        for (std::size_t i = 2; i >= 1; --i) {
            if (usable[i] && !verdict.keep[i] && usable[i - 1] && verdict.keep[i - 1]) {
                leaveOut(i - 1, "it redirects to " + *addresses[i] + ", which is left out");
            }
        }
    }

    std::vector<std::string> credentials, others;
    for (const std::string& h : headers) (IsCredentialHeader(h) ? credentials : others).push_back(h);

    // What aria2 will follow by itself: each mirror's chain as this machine
    // sees it now, under the share's class. A server may still answer aria2
    // otherwise than it answers here; the man page says so.
    std::array<std::vector<std::string>, 3> chains;
    if (allowed != AddressClass::kLoopback || !credentials.empty()) {
        NetworkPolicy policy;
        if (r.shareClass) policy.SetShareClass(*r.shareClass);
        RedirectWalker walker(policy, others);
        for (std::size_t i = 0; i < 3; ++i) {
            if (!usable[i] || !verdict.keep[i]) continue;
            const RedirectWalk walk = walker.Walk(Aria2Uri(*addresses[i]));
            chains[i] = walk.chain;
            switch (walk.end) {
                case WalkEnd::kAnswered:
                case WalkEnd::kUnreachable: break;
                case WalkEnd::kRefused: leaveOut(i, "its redirects lead where the share may not reach: " + walk.reason); break;
                case WalkEnd::kNotHttp:
                case WalkEnd::kTooLong: leaveOut(i, walk.reason); break;
            }
        }
    }

    // Credentials stay with the user's site, along the whole chain.
    if (!credentials.empty()) {
        const std::optional<std::string> shareHost = UrlHost(r.share);
        const auto staysOnSite = [&](std::size_t i) {
            if (!shareHost || !hosts[i] || !SameSite(*shareHost, *hosts[i])) return false;
            for (const std::string& hop : chains[i]) {
                const std::optional<std::string> host = UrlHost(hop);
                if (!host || !SameSite(*shareHost, *host)) return false;
            }
            return true;
        };
        for (std::size_t i = 0; i < 3; ++i) {
            if (!usable[i] || !verdict.keep[i]) continue;
            if (!staysOnSite(i)) {
                leaveOut(i, "the " + NamesOf(credentials) + " header" + (credentials.size() > 1 ? "s go" : " goes") +
                                " only to the share's site, " + (shareHost ? SiteOf(*shareHost) : std::string("?")));
            }
        }
    }
    return verdict;
}

}  // namespace kestrane
