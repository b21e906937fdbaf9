#include "platform/DocumentOpener.h"

#include "platform/PrivateDocuments.h"

#include "net/Errors.h"

#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QUrl>

namespace {

QString noViewerText(const QMimeType& type) {
    if (type.inherits(QStringLiteral("application/pdf")))
        return QStringLiteral("No hay un programa instalado para abrir archivos PDF. Use «Guardar como…» o «Imprimir».");
    return QStringLiteral("No hay un programa instalado para abrir este documento. Use «Guardar como…».");
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
// The keys of one group ("[Desktop Entry]", "[Added Associations]") of a desktop entry or
// mimeapps.list file; nothing when the file cannot be read.
QHash<QString, QString> groupOf(const QString& path, const QString& group) {
    QHash<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    const QString header = QLatin1Char('[') + group + QLatin1Char(']');
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == header;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (inGroup && equals > 0 && !line.startsWith(QLatin1Char('#')))
            values.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return values;
}

// The installed applications by desktop-file id (the path under applications/ with '-' for '/');
// the first folder of the search path that has an id wins, as it does for the launchers.
QHash<QString, QString> installedApplications() {
    QHash<QString, QString> applications;
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        const QDir dir(folder);
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files,
                        QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (it.hasNext()) {
            const QString path = it.next();
            QString id = dir.relativeFilePath(path);
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (!applications.contains(id))
                applications.insert(id, path);
        }
    }
    return applications;
}

bool isLaunchable(const QHash<QString, QString>& entry) {
    return entry.value(QStringLiteral("Hidden")) != QLatin1String("true") &&
           entry.value(QStringLiteral("Type"), QStringLiteral("Application")) == QLatin1String("Application") &&
           !entry.value(QStringLiteral("Exec")).isEmpty();
}

// Whether the desktop has an application for the type: one whose entry declares it, or one
// associated with it by a mimeapps.list. xdg-open answers "done" whether or not anything opens,
// so this is the only way to know beforehand.
bool desktopCanOpen(const QMimeType& type) {
    // Inside a sandbox the host's applications are not visible; its portal opens the file.
    if (QFile::exists(QStringLiteral("/.flatpak-info")) || qEnvironmentVariableIsSet("SNAP"))
        return true;
    QStringList names = type.aliases();
    names.prepend(type.name());
    const QHash<QString, QString> applications = installedApplications();
    QStringList lists;
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        lists << folder + QStringLiteral("/mimeapps.list");
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
        lists << folder + QStringLiteral("/mimeapps.list");
    for (const QString& list : std::as_const(lists)) {
        for (const QString& group : {QStringLiteral("Default Applications"), QStringLiteral("Added Associations")}) {
            const QHash<QString, QString> associations = groupOf(list, group);
            for (const QString& name : std::as_const(names)) {
                for (const QString& id : associations.value(name).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                    if (applications.contains(id) && isLaunchable(groupOf(applications.value(id), QStringLiteral("Desktop Entry"))))
                        return true;
                }
            }
        }
    }
    for (const QString& path : applications) {
        const QHash<QString, QString> entry = groupOf(path, QStringLiteral("Desktop Entry"));
        if (!isLaunchable(entry))
            continue;
        const QStringList declared = entry.value(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString& name : std::as_const(names)) {
            if (declared.contains(name))
                return true;
        }
    }
    return false;
}
#else
// Elsewhere the system's answer to the launch says whether something opened it.
bool desktopCanOpen(const QMimeType&) {
    return true;
}
#endif

} // namespace

void DocumentOpener::open(const QByteArray& bytes, const QString& fileName) {
    const QMimeType type = QMimeDatabase().mimeTypeForFileNameAndData(fileName, bytes);
    // Asked first: with no viewer nothing is written, and the user learns why nothing opens.
    if (!desktopCanOpen(type))
        throw SanviraError(noViewerText(type));
    const QString path = PrivateDocuments::write(bytes, fileName);
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        QFile::remove(path);
        throw SanviraError(noViewerText(type));
    }
}
