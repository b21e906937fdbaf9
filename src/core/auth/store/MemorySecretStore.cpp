/*
 * Keeps the entries in a map; each operation reports to the journal, waits, then either throws its
 * configured failure or acts on the map.
 */
#include "auth/store/MemorySecretStore.h"

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace {
QCoro::Task<> pause(int ms) {
    // Zero still goes through a timer; only a negative delay skips it.
    if (ms >= 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
}
} // namespace

QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString key) {
    if (journal)
        journal(QStringLiteral("read ") + key);
    co_await pause(delayMs);
    // Tested after the pause, so a change made while the operation waits still counts.
    if (failReads)
        throw StoreException(QStringLiteral("lectura rechazada: %1").arg(key));
    auto it = entries.constFind(key);
    if (it == entries.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> MemorySecretStore::write(QString key, QString value) {
    if (journal)
        journal(QStringLiteral("write ") + key);
    co_await pause(delayMs);
    // Thrown before the insert, so a refused write keeps the old value.
    if (failingWrites.contains(key))
        throw StoreException(QStringLiteral("escritura rechazada: %1").arg(key));
    entries.insert(key, value);
}

QCoro::Task<> MemorySecretStore::deleteAll() {
    if (journal)
        journal(QStringLiteral("deleteAll"));
    co_await pause(delayMs);
    if (failDeleteAll)
        throw StoreException(QStringLiteral("borrado rechazado"));
    entries.clear();
}
