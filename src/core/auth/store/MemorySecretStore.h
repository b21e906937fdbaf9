#pragma once

#include "auth/store/SecretStore.h"

#include <QMap>
#include <QSet>
#include <QStringList>

#include <functional>

// A secret store in memory, for tests: it can be told to fail and it records what it was asked.
class MemorySecretStore : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> deleteAll() override;

    QMap<QString, QString> entries;
    // Writes of these keys fail.
    QSet<QString> failingWrites;
    bool failReads = false;
    bool failDeleteAll = false;
    // Each operation waits this long on the event loop first (negative: completes at once).
    int delayMs = -1;
    // Called with "read <key>", "write <key>" or "deleteAll" as each operation starts.
    std::function<void(const QString&)> journal;
};
