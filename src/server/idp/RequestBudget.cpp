#include "idp/RequestBudget.h"
#include "idp/Clock.h"

#include <algorithm>

namespace sanvira::server::idp {

bool RequestBudget::take(const std::string& address) {
    const std::int64_t t = nowMillis();
    std::lock_guard lock(m_mutex);
    const auto refill = [&](Bucket& b) {
        // A clock moved back refills nothing.
        const double elapsed = static_cast<double>(std::max<std::int64_t>(0, t - b.lastMillis)) / 1000.0;
        b.tokens = std::min(m_burst, b.tokens + elapsed * m_perSecond);
        b.lastMillis = t;
    };
    // Forget addresses whose bucket is full again, now and then, so the table stays small.
    if (m_buckets.size() > 10000) {
        for (auto it = m_buckets.begin(); it != m_buckets.end();) {
            refill(it->second);
            it = it->second.tokens >= m_burst ? m_buckets.erase(it) : std::next(it);
        }
    }
    auto [it, inserted] = m_buckets.try_emplace(address, Bucket{m_burst, t});
    if (!inserted)
        refill(it->second);
    if (it->second.tokens < 1.0)
        return false;
    it->second.tokens -= 1.0;
    return true;
}

} // namespace sanvira::server::idp
