#pragma once

#include <cstdint>

namespace sanvira::server::idp {

// Seconds since the epoch as the identity emulator sees them (code and token expiry, lockouts).
std::int64_t now();
// The same clock in milliseconds (the request budgets refill by fractions of a second).
std::int64_t nowMillis();

// Moves the emulator's clock forward (negative: back) for every server in the process; tests only.
void shiftClockForTesting(std::int64_t seconds);
void resetClockForTesting();

} // namespace sanvira::server::idp
