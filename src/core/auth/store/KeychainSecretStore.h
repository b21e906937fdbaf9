#pragma once

#include "auth/store/SecretStore.h"

#include <QByteArray>
#include <QMap>

#include <coroutine>
#include <deque>

// The operating system's keychain through QtKeychain (Credential Manager, Keychain, Secret
// Service). One entry per key under the service name, plus an index entry naming every key, so
// deleteAll can remove entries written by earlier runs. Windows refuses entries over 2,560
// bytes, and a JWT can be longer: a value is split into chunks "key", "key#1", "key#2", … and
// joined again on read; the index records how many chunks each key has.
class KeychainSecretStore : public SecretStore {
public:
    static constexpr qsizetype kMaxEntryBytes = 2560;
    static inline const QString kIndexKey = QStringLiteral("sanvira_keychain_index");

    explicit KeychainSecretStore(QString service = QStringLiteral("Sanvira"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> deleteAll() override;

    const QString& service() const { return m_service; }

    // The name of chunk n of a key ("key" for the first).
    static QString chunkName(const QString& key, int n);

private:
    // One operation at a time: write and deleteAll read, change and rewrite the index.
    class Lock {
    public:
        struct Awaiter {
            Lock* lock;
            bool await_ready() noexcept;
            void await_suspend(std::coroutine_handle<> h) { lock->m_waiters.push_back(h); }
            void await_resume() noexcept {}
        };
        Awaiter acquire() { return Awaiter{this}; }
        void release();

    private:
        bool m_held = false;
        std::deque<std::coroutine_handle<>> m_waiters;
    };

    QCoro::Task<std::optional<QString>> readLocked(QString key);
    QCoro::Task<> writeLocked(QString key, QString value);
    QCoro::Task<> deleteAllLocked();

    QCoro::Task<std::optional<QByteArray>> readEntry(QString name);
    QCoro::Task<> writeEntry(QString name, QByteArray data);
    QCoro::Task<> deleteEntry(QString name);
    QCoro::Task<QMap<QString, int>> readIndex();
    QCoro::Task<> writeIndex(QMap<QString, int> index);
    void checkKey(const QString& key) const;

    QString m_service;
    Lock m_lock;
};
