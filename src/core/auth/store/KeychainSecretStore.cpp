/*
 * Stores text values in the operating system's keychain as one or more size-limited entries and
 * keeps a JSON index from each key to its number of chunks. The public operations take one lock,
 * run the matching Locked coroutine, release the lock and only then return or rethrow. The Locked
 * coroutines work through the index and entry helpers, which do not take the lock themselves and
 * so must run while it is held. Each entry helper runs one keychain job and turns its error into
 * StoreException.
 */
#include "auth/store/KeychainSecretStore.h"

#include "auth/AuthLog.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <qt6keychain/keychain.h>

#include <memory>

namespace {

// Starts the job and resumes the coroutine from the event loop once it has finished.
struct JobAwaiter {
    QKeychain::Job* job;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        // Connected before start, so the signal cannot be missed. The queued connection lets the
        // job finish emitting before the coroutine goes on, since the coroutine owns the job and
        // destroys it when it ends.
        QObject::connect(
            job, &QKeychain::Job::finished, job, [h] { h.resume(); }, Qt::QueuedConnection);
        job->start();
    }
    void await_resume() const noexcept {}
};

template <typename JobT> std::unique_ptr<JobT> makeJob(const QString& service, const QString& name) {
    auto job = std::make_unique<JobT>(service);
    // The unique_ptr is the only owner: the job must outlive its finished signal so that the
    // caller can still read its error and data, and must not be deleted twice.
    job->setAutoDelete(false);
    job->setInsecureFallback(false); // never a plain file
    job->setKey(name);
    return job;
}

} // namespace

// A free lock is taken here without suspending. Otherwise false leads to await_suspend, which
// queues the coroutine until release resumes it.
bool KeychainSecretStore::Lock::Awaiter::await_ready() noexcept {
    if (lock->m_held)
        return false;
    lock->m_held = true;
    return true;
}

void KeychainSecretStore::Lock::release() {
    if (m_waiters.empty()) {
        m_held = false;
        return;
    }
    // The lock passes straight to the next waiter.
    auto next = m_waiters.front();
    // Popped before resuming, because the waiter runs inside this call and may reach release
    // itself. m_held stays true during the handover, so a newcomer cannot take the lock ahead of
    // it.
    m_waiters.pop_front();
    next.resume();
}

KeychainSecretStore::KeychainSecretStore(QString service) : m_service(std::move(service)) {
}

QString KeychainSecretStore::chunkName(const QString& key, int n) {
    return n == 0 ? key : key + QLatin1Char('#') + QString::number(n);
}

// "#" is reserved for chunk names: a key "a#1" would share its entry with the second chunk of "a".
// The index name is refused so that no value can overwrite the index.
void KeychainSecretStore::checkKey(const QString& key) const {
    if (key.isEmpty() || key.contains(QLatin1Char('#')) || key == kIndexKey)
        throw StoreException(QStringLiteral("Clave no válida para el almacén seguro: %1").arg(key));
}

// Each public operation holds the lock for its whole run; the lock is released however the
// operation ends. (Spelled out in each: GCC 12 miscompiles a lambda handed to a coroutine.)
QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key) {
    // Checked before the lock is taken, so a refused key has nothing to release.
    checkKey(key);
    co_await m_lock.acquire();
    std::optional<QString> result;
    std::exception_ptr error;
    try {
        result = co_await readLocked(key);
    } catch (...) {
        // Held until after the release: rethrowing from here would skip it and leave later
        // operations waiting for good.
        error = std::current_exception();
    }
    m_lock.release();
    if (error)
        std::rethrow_exception(error);
    co_return result;
}

QCoro::Task<> KeychainSecretStore::write(QString key, QString value) {
    checkKey(key);
    co_await m_lock.acquire();
    std::exception_ptr error;
    try {
        co_await writeLocked(key, value);
    } catch (...) {
        error = std::current_exception();
    }
    m_lock.release();
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<> KeychainSecretStore::deleteAll() {
    co_await m_lock.acquire();
    std::exception_ptr error;
    try {
        co_await deleteAllLocked();
    } catch (...) {
        error = std::current_exception();
    }
    m_lock.release();
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<std::optional<QString>> KeychainSecretStore::readLocked(QString key) {
    const QMap<QString, int> index = co_await readIndex();
    // A key missing from the index may still be a single entry from before the index existed.
    const int chunks = index.value(key, 1);
    QByteArray data;
    for (int n = 0; n < chunks; ++n) {
        std::optional<QByteArray> part = co_await readEntry(chunkName(key, n));
        if (!part) {
            // Without its first chunk the key counts as absent. A gap further on is an error, so a
            // shortened value is never returned.
            if (n == 0)
                co_return std::nullopt;
            throw StoreException(QStringLiteral("Entrada incompleta en el almacén seguro: %1").arg(key));
        }
        data += *part;
    }
    // Decoded only after joining, since a chunk boundary may fall inside a multi-byte UTF-8
    // character.
    co_return QString::fromUtf8(data);
}

QCoro::Task<> KeychainSecretStore::writeLocked(QString key, QString value) {
    const QByteArray data = value.toUtf8();
    QList<QByteArray> chunks;
    // Split by UTF-8 bytes, not characters: 6,000 bytes give chunks of 2,560, 2,560 and 880.
    for (qsizetype at = 0; at < data.size(); at += kMaxEntryBytes)
        chunks.append(data.mid(at, kMaxEntryBytes));
    // An empty value still gets one empty chunk, so count is at least 1 and the key has an entry.
    if (chunks.isEmpty())
        chunks.append(QByteArray());
    const int count = int(chunks.size());

    QMap<QString, int> index = co_await readIndex();
    // Zero for an unlisted key, unlike the 1 assumed on reading, so that a new key or an entry
    // older than the index always gets listed below.
    const int before = index.value(key, 0);
    // The index is written first and names every entry that may exist, so that deleteAll finds
    // them all even if a later step fails.
    if (before < count) {
        index.insert(key, count);
        co_await writeIndex(index);
    }
    for (int n = 0; n < count; ++n)
        co_await writeEntry(chunkName(key, n), chunks[n]);
    // When a value shrinks, the order is reversed: surplus entries go first and the index is
    // lowered last. From 3 chunks to 1, "key#1" and "key#2" are deleted while the index still says
    // 3, so a failure leaves nothing unlisted.
    if (before > count) {
        for (int n = count; n < before; ++n)
            co_await deleteEntry(chunkName(key, n));
        index.insert(key, count);
        co_await writeIndex(index);
    }
}

QCoro::Task<> KeychainSecretStore::deleteAllLocked() {
    const QMap<QString, int> index = co_await readIndex();
    for (auto it = index.constBegin(); it != index.constEnd(); ++it)
        for (int n = 0; n < std::max(it.value(), 1); ++n)
            co_await deleteEntry(chunkName(it.key(), n));
    // The index goes last: if an earlier delete throws, it still names every entry and the call
    // can be repeated.
    co_await deleteEntry(kIndexKey);
    qCDebug(lcAuth) << "keychain: deleted" << index.size() << "keys of" << m_service;
}

QCoro::Task<QMap<QString, int>> KeychainSecretStore::readIndex() {
    QMap<QString, int> index;
    const std::optional<QByteArray> raw = co_await readEntry(kIndexKey);
    if (!raw)
        co_return index;
    const QJsonDocument doc = QJsonDocument::fromJson(*raw);
    // A damaged index is not treated as empty, because the next write would then replace it and
    // lose the names of the other entries.
    if (!doc.isObject())
        throw StoreException(QStringLiteral("Índice del almacén seguro dañado"));
    const QJsonObject object = doc.object();
    // A count that is not an integer, or is below 1, becomes 1, so at least the key's first entry
    // is still reached.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        index.insert(it.key(), std::max(1, it.value().toInt(1)));
    co_return index;
}

QCoro::Task<> KeychainSecretStore::writeIndex(QMap<QString, int> index) {
    QJsonObject object;
    for (auto it = index.constBegin(); it != index.constEnd(); ++it)
        object.insert(it.key(), it.value());
    const QByteArray raw = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // The index is not chunked, so it must fit in one entry. When a write adds a key, this throws
    // before any of its chunks is stored.
    if (raw.size() > kMaxEntryBytes)
        throw StoreException(QStringLiteral("Demasiadas claves en el almacén seguro"));
    co_await writeEntry(kIndexKey, raw);
}

QCoro::Task<std::optional<QByteArray>> KeychainSecretStore::readEntry(QString name) {
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, name);
    co_await JobAwaiter{job.get()};
    // Absence is an ordinary result here; any other error throws, so a locked or failing keychain
    // is not mistaken for a missing value.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError) {
        qCWarning(lcAuth) << "keychain read of" << name << "failed:" << job->errorString();
        throw StoreException(
            QStringLiteral("No se pudo leer el almacén seguro (%1)").arg(job->errorString()));
    }
    co_return job->binaryData();
}

QCoro::Task<> KeychainSecretStore::writeEntry(QString name, QByteArray data) {
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, name);
    job->setBinaryData(data);
    co_await JobAwaiter{job.get()};
    if (job->error() != QKeychain::NoError) {
        qCWarning(lcAuth) << "keychain write of" << name << "failed:" << job->errorString();
        throw StoreException(
            QStringLiteral("No se pudo guardar en el almacén seguro (%1)").arg(job->errorString()));
    }
}

QCoro::Task<> KeychainSecretStore::deleteEntry(QString name) {
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, name);
    co_await JobAwaiter{job.get()};
    // An entry already gone counts as deleted, which lets deletes be repeated and lets the index
    // name entries that were never written.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        qCWarning(lcAuth) << "keychain delete of" << name << "failed:" << job->errorString();
        throw StoreException(
            QStringLiteral("No se pudo borrar del almacén seguro (%1)").arg(job->errorString()));
    }
}
