#pragma once

#include <QByteArray>
#include <QString>

// The copies of documents (prescriptions, receipts) written for the system's viewer. They hold
// health data: an owner-only folder under the application's data, emptied when the session ends.
class PrivateDocuments {
public:
    // ".../documentos" under the application's local data.
    static QString folder();
    // Writes the bytes into `into` (created owner-only when missing) under `fileName`, readable by
    // the owner alone, replacing an earlier copy; answers the path. Fails with ClientException.
    static QString write(const QByteArray& bytes, const QString& fileName, const QString& into = folder());
    // Deletes every copy (the folder itself goes too); false when something stayed.
    static bool removeAll();
};
