// SPDX-License-Identifier: Apache-2.0
#pragma once

// How fast a run asks one site, shared by every thread of the run: at most a
// given number of requests a second to each site (a registrable domain), and
// none at all to a site once it has said it limits us, wants a captcha or has
// banned this address. Sites that ban accounts for going too fast are asked
// politely.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace kestrane {

class RequestPace {
public:
    static constexpr double kMinRate = 0.001;  // one request in 1000 s
    // `perSecond` requests a second to each paced site; 0 or less: no limit.
    // A rate below kMinRate is taken as kMinRate.
    explicit RequestPace(double perSecond);

    // Waits until a request to `site` may go, when `paced`, and takes its
    // turn. False, at once or when the wait ends, when the site is stopped:
    // no request may go.
    bool Take(const std::string& site, bool paced);
    // No further request to `site` goes in this run.
    void Stop(const std::string& site);
    bool IsStopped(const std::string& site) const;
    // True once any site is stopped.
    bool AnyStopped() const { return m_anyStopped.load(std::memory_order_acquire); }
private:
    const std::chrono::steady_clock::duration m_interval;
    mutable std::mutex m_mutex;
    std::condition_variable m_stopChanged;
    std::map<std::string, std::chrono::steady_clock::time_point> m_nextTurn;
    std::set<std::string> m_stopped;
    std::atomic<bool> m_anyStopped{false};
};

// Makes `pace` the one every page fetch on this thread takes its turns from,
// for this object's life; `paced` false: the turns are not waited for, but a
// stopped site still gets no request.
class RequestPaceScope {
public:
    RequestPaceScope(RequestPace& pace, bool paced);
    ~RequestPaceScope();
    RequestPaceScope(const RequestPaceScope&) = delete;
    RequestPaceScope& operator=(const RequestPaceScope&) = delete;

private:
    RequestPaceScope* m_outer;
    friend bool TakeRequestTurn(const std::string& host);
    RequestPace& m_pace;
    bool m_paced;
};

// What a request that was not sent because its site is stopped says, in its
// outcome's words.
inline constexpr const char* kNotAskedWords = "not sent: this run asks that site nothing more";

// Takes a turn for a request to `host` from this thread's RequestPace, for
// the host's site (SiteOf); true at once when there is none, or when this
// thread's requests are not paced and no site is stopped (the host's site is
// then not looked up). False when the site is stopped.
bool TakeRequestTurn(const std::string& host);

}  // namespace kestrane
