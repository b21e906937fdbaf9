#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace sanvira::server::rest {

// Token buckets per client address for the endpoints that need no account.
class RateLimiter {
public:
    struct Budget {
        double burst;     // requests allowed at once
        double perSecond; // refill rate
    };
    RateLimiter(Budget reads, Budget writes) : m_reads(reads), m_writes(writes) {}

    // True when the address may make one more request of that kind now.
    bool allow(const std::string& address, bool write);

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point last;
    };
    bool take(std::unordered_map<std::string, Bucket>& buckets, const Budget& budget, const std::string& address,
              std::chrono::steady_clock::time_point now);

    Budget m_reads;
    Budget m_writes;
    std::mutex m_mutex;
    std::unordered_map<std::string, Bucket> m_readBuckets;
    std::unordered_map<std::string, Bucket> m_writeBuckets;
};

} // namespace sanvira::server::rest
