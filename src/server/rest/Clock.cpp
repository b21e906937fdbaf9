/*
 * Answers the current moment and formats moments in Lima time, from the system clock or from one
 * pinned value shared by the whole process. now() and epochSeconds() each load that value on every
 * call, and today() goes through now(), so a pin moves them together.
 */
#include "rest/Clock.h"

#include <QTimeZone>

#include <atomic>

namespace sanvira::server::rest::clock {

namespace {
// Marks "no pin", so that zero and negative epochs can still be pinned.
constexpr std::int64_t kUnset = INT64_MIN;
std::atomic<std::int64_t> g_fixedNow{kUnset};
} // namespace

QTimeZone zone() {
    static const QTimeZone tz = [] {
        QTimeZone lima("America/Lima");
        // Without time-zone data, Lima's fixed offset (no daylight saving since 1994).
        return lima.isValid() ? lima : QTimeZone(-5 * 3600);
    }();
    return tz;
}

QDateTime now() {
    const std::int64_t fixed = g_fixedNow.load();
    const QDateTime utc = fixed == kUnset ? QDateTime::currentDateTimeUtc()
                                          : QDateTime::fromSecsSinceEpoch(fixed, Qt::UTC);
    return utc.toTimeZone(zone());
}

std::int64_t epochSeconds() {
    const std::int64_t fixed = g_fixedNow.load();
    return fixed == kUnset ? QDateTime::currentSecsSinceEpoch() : fixed;
}

std::string today() { return now().date().toString(QStringLiteral("yyyy-MM-dd")).toStdString(); }

std::string localIso(const QDateTime& at) {
    // Converting first can change the date: 2024-01-01T03:00Z is written 2023-12-31T22:00:00.
    return at.toTimeZone(zone()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString();
}

std::string offsetIso(const QDateTime& at) {
    return at.toTimeZone(zone()).toString(Qt::ISODate).toStdString();
}

void setFixedNow(std::optional<std::int64_t> epochSeconds) { g_fixedNow.store(epochSeconds ? *epochSeconds : kUnset); }

} // namespace sanvira::server::rest::clock
