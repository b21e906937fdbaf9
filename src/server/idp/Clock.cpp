/*
 * Gives the emulator one clock, the system time plus an offset that tests can move; the offset is
 * atomic because threads share it.
 */
#include "idp/Clock.h"

#include <atomic>
#include <chrono>

namespace sanvira::server::idp {

namespace {
std::atomic<std::int64_t> g_offset{0};
}

std::int64_t now() {
    return nowMillis() / 1000;
}

std::int64_t nowMillis() {
    const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    // The offset is kept in seconds: 2 adds 2000 ms.
    return static_cast<std::int64_t>(wall.count()) + g_offset.load() * 1000;
}

void shiftClockForTesting(std::int64_t seconds) {
    g_offset += seconds;
}

void resetClockForTesting() {
    g_offset = 0;
}

} // namespace sanvira::server::idp
