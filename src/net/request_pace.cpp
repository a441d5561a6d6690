// SPDX-License-Identifier: Apache-2.0
#include "net/request_pace.h"

#include <algorithm>
#include <thread>

#include "net/site_names.h"

namespace kestrane {

namespace {

// The innermost live RequestPaceScope on this thread; each scope's destructor puts back the one it
// hid.
thread_local RequestPaceScope* t_scope = nullptr;

// Zero, a negative rate or NaN gives a zero interval, which Take treats as unpaced; a rate of 2
// gives 0.5 s.
std::chrono::steady_clock::duration IntervalOf(double perSecond) {
    if (!(perSecond > 0)) return std::chrono::steady_clock::duration::zero();
    // Bounded before the cast: a tiny rate would overflow the clock's ticks.
    const double seconds = 1.0 / std::max(perSecond, RequestPace::kMinRate);
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

RequestPace::RequestPace(double perSecond) : m_interval(IntervalOf(perSecond)) {}

// Turns are booked before waiting: three callers arriving together for one site get now, now plus
// one interval and now plus two. A booked turn stays booked even when a stop cuts the wait short.
bool RequestPace::Take(const std::string& site, bool paced) {
    std::unique_lock lock(m_mutex);
    if (m_stopped.contains(site)) return false;
    if (!paced || m_interval == std::chrono::steady_clock::duration::zero()) return true;
    const auto now = std::chrono::steady_clock::now();
    auto& next = m_nextTurn[site];
    const auto turn = std::max(now, next);
    next = turn + m_interval;
    // A stop wakes the wait: a stopped site's turns are not waited out.
    m_stopChanged.wait_until(lock, turn, [&] { return m_stopped.contains(site); });
    return !m_stopped.contains(site);
}

// The site is inserted under the lock before the notify, so a waiter's predicate sees it on
// waking.
void RequestPace::Stop(const std::string& site) {
    {
        std::lock_guard lock(m_mutex);
        m_stopped.insert(site);
        m_anyStopped.store(true, std::memory_order_release);
    }
    m_stopChanged.notify_all();
}

bool RequestPace::IsStopped(const std::string& site) const {
    std::lock_guard lock(m_mutex);
    return m_stopped.contains(site);
}

RequestPaceScope::RequestPaceScope(RequestPace& pace, bool paced) : m_outer(t_scope), m_pace(pace), m_paced(paced) {
    t_scope = this;
}

RequestPaceScope::~RequestPaceScope() { t_scope = m_outer; }

bool TakeRequestTurn(const std::string& host) {
    RequestPaceScope* scope = t_scope;
    // The atomic AnyStopped lets an unpaced scope skip the lock until some site is stopped; after
    // that every request checks its site.
    if (scope == nullptr || (!scope->m_paced && !scope->m_pace.AnyStopped())) return true;
    return scope->m_pace.Take(SiteOf(host), scope->m_paced);
}

}  // namespace kestrane
