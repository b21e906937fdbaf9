#pragma once

#include "auth/store/StoreException.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

// The encrypted key-value store for the session's tokens. Every operation is asynchronous and
// raises StoreException when the store refuses it.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The value, or nothing when the key was never written (or was deleted).
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Deletes every entry this store ever wrote, not only the keys the caller knows.
    virtual QCoro::Task<> deleteAll() = 0;
};
