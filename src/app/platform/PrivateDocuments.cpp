/*
 * Writes document copies into an owner-only folder and deletes that folder as a whole.
 */
#include "platform/PrivateDocuments.h"

#include "net/Errors.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

QString PrivateDocuments::folder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/documentos");
}

QString PrivateDocuments::write(const QByteArray& bytes, const QString& fileName, const QString& into) {
    constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const QString failure = QStringLiteral("No se pudo guardar el documento");
    // Permissions are set on every write, so an existing folder is narrowed too. The owner's
    // execute bit is what allows entering it.
    if (!QDir().mkpath(into) || !QFile::setPermissions(into, ownerOnly))
        throw ClientException(failure);
    const QString path = QDir(into).filePath(fileName);
    // A new file is created owner-only from the start; an older copy is replaced, not reused.
    QFile::remove(path);
    QFile file(path);
    // NewOnly fails if the old copy is still there. The flush brings out buffered write errors
    // before the path is answered.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        file.remove();
        throw ClientException(failure);
    }
    return path;
}

bool PrivateDocuments::removeAll() {
    QDir dir(folder());
    // A folder that was never created counts as success.
    return !dir.exists() || dir.removeRecursively();
}
