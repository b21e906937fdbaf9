#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace sanvira::server::idp {

// A token bucket per client address for the identity operations, on the emulator's clock (so
// tests move time instead of sleeping).
class RequestBudget {
public:
    RequestBudget(double burst, double perSecond) : m_burst(burst), m_perSecond(perSecond) {}

    // True when the address may make one more request now (and spends it).
    bool take(const std::string& address);

private:
    struct Bucket {
        double tokens;
        std::int64_t lastMillis;
    };
    double m_burst;
    double m_perSecond;
    std::mutex m_mutex;
    std::unordered_map<std::string, Bucket> m_buckets;
};

} // namespace sanvira::server::idp
