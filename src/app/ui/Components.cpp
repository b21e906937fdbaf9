/*
 * Finds the URL of a QML file by its type name, from a table built on the first call by walking
 * the module's resource folders.
 */
#include "ui/Components.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QHash>

namespace component {

QUrl fileOf(QStringView name) {
    // The module's files, by type name, read once from its resources.
    static const QHash<QString, QUrl> files = [] {
        QHash<QString, QUrl> found;
        QDirIterator it(QStringLiteral(":/qt/qml/Sanvira"), {QStringLiteral("*.qml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The folder is not part of the key, so of two files with one base name only the later
            // stays.
            found.insert(QFileInfo(path).completeBaseName(), QUrl(QStringLiteral("qrc") + path));
        }
        return found;
    }();
    return files.value(name.toString());
}

} // namespace component
