#include "rest/RateLimiter.h"

#include <algorithm>

namespace sanvira::server::rest {

bool RateLimiter::allow(const std::string& address, bool write) {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(m_mutex);
    // Reads are counted for every public request; writes also spend from their own, smaller budget.
    if (!take(m_readBuckets, m_reads, address, now))
        return false;
    return !write || take(m_writeBuckets, m_writes, address, now);
}

bool RateLimiter::take(std::unordered_map<std::string, Bucket>& buckets, const Budget& budget,
                       const std::string& address, std::chrono::steady_clock::time_point now) {
    // Forget idle addresses now and then, so the table cannot grow without bound.
    if (buckets.size() > 10000) {
        for (auto it = buckets.begin(); it != buckets.end();) {
            const double idle = std::chrono::duration<double>(now - it->second.last).count();
            it = idle * budget.perSecond >= budget.burst ? buckets.erase(it) : std::next(it);
        }
    }
    auto [it, inserted] = buckets.try_emplace(address, Bucket{budget.burst, now});
    Bucket& b = it->second;
    if (!inserted) {
        const double elapsed = std::chrono::duration<double>(now - b.last).count();
        b.tokens = std::min(budget.burst, b.tokens + elapsed * budget.perSecond);
        b.last = now;
    }
    if (b.tokens < 1.0)
        return false;
    b.tokens -= 1.0;
    return true;
}

} // namespace sanvira::server::rest
