#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <cstdint>
#include <optional>
#include <string>

// The clinic's wall clock. Every clinic works in Lima time: "today", "this month" and "from now"
// are decided there, whatever the server's own zone is.
namespace sanvira::server::rest::clock {

QTimeZone zone();
// Now, in the clinic's zone.
QDateTime now();
std::int64_t epochSeconds();
// "yyyy-MM-dd" of today in the clinic's zone.
std::string today();
// "yyyy-MM-ddTHH:mm:ss" of a moment in the clinic's zone, without a zone designator (shown as written).
std::string localIso(const QDateTime& at);
// The same with the zone's offset ("-05:00"), for stamps that must stay unambiguous.
std::string offsetIso(const QDateTime& at);

// Tests pin "now" to a moment (seconds since the epoch); nullopt returns to the real clock.
void setFixedNow(std::optional<std::int64_t> epochSeconds);

} // namespace sanvira::server::rest::clock
