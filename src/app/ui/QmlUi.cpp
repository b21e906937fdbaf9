#include "ui/QmlUi.h"

#include "ui/Completion.h"
#include "ui/Components.h"
#include "ui/DialogState.h"
#include "ui/PickerStates.h"
#include "ui/UiLog.h"

#include "auth/AuthService.h"
#include "di/AppProviders.h"
#include "net/Errors.h"
#include "documents/PrescriptionPdfService.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QHash>
#include <QMimeDatabase>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <qcoro/qcorosignal.h>
#include <stdexcept>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

Q_LOGGING_CATEGORY(lcUi, "sanvira.ui")

namespace {

// Receives the component's done(answer) signal, emitted once when it has closed.
class DoneRelay : public QObject {
    Q_OBJECT
public:
    Completion<QVariant> completion;
public Q_SLOTS:
    void onDone(const QVariant& answer) { completion.resolve(answer); }
};

QString fileDialogFailedText() {
    return QStringLiteral("No se pudo abrir el diálogo de archivos");
}

// The file dialogs of QtQuick.Dialogs: objects with a parent window instead of a parent item.
bool isWindowDialog(const QObject* object) {
    return object->metaObject()->indexOfProperty("parentWindow") >= 0;
}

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

void QmlUi::setHost(QQuickItem* host) {
    m_host = host;
    if (!m_session)
        followSession(AppProviders::instance().auth());
}

void QmlUi::followSession(AuthService* auth) {
    QObject::disconnect(m_session);
    if (!auth)
        return;
    auto clearWhenSignedOut = [auth] {
        if (!auth->isRestoring() && !auth->isAuthenticated() && !removeDocumentCopies())
            qCWarning(lcUi) << "documents opened during the session could not all be deleted";
    };
    m_session = connect(auth, &AuthService::changed, this, clearWhenSignedOut);
    clearWhenSignedOut();
}

QObject* QmlUi::create(const QString& component, QObject* state, QVariantMap properties, bool isPage) {
    if (!m_host) {
        qCWarning(lcUi) << "no window to show" << component << "in";
        return nullptr;
    }
    if (component::isNotYetAvailable(component)) {
        qCInfo(lcUi) << component << "is not part of the application yet";
        return nullptr;
    }
    QQmlEngine* engine = qmlEngine(m_host);
    QQmlContext* context = qmlContext(m_host);
    if (!engine || !context)
        return nullptr;

    // A tiny document naming the type lets any component of the module be opened by its name.
    QQmlComponent factory(engine);
    factory.setData(QByteArrayLiteral("import Sanvira\n") + component.toUtf8() + QByteArrayLiteral(" {}\n"),
                    QUrl(QStringLiteral("qrc:/qt/qml/Sanvira/ui/Open%1.qml").arg(component)));
    if (factory.isError()) {
        qCWarning(lcUi).noquote() << factory.errorString();
        return nullptr;
    }
    if (state)
        properties.insert(QStringLiteral("dialogState"), QVariant::fromValue(state));
    QQuickItem* parentItem = m_host;
    if (isPage)
        parentItem = m_host->property("pageLayer").value<QQuickItem*>();
    if (!parentItem)
        parentItem = m_host;

    QObject* object = factory.beginCreate(context);
    if (!object) {
        qCWarning(lcUi).noquote() << factory.errorString();
        return nullptr;
    }
    // Popups and pages are positioned in the host. A file dialog is a window: without the
    // application's window as its parent, Qt Quick's own dialog has nowhere to show (its open()
    // does nothing) and a native one floats unowned; it is given before completion, where the
    // dialog would otherwise look for one while it has no parent yet.
    if (isWindowDialog(object))
        properties.insert(QStringLiteral("parentWindow"), QVariant::fromValue(static_cast<QWindow*>(m_host->window())));
    else if (object->metaObject()->indexOfProperty("parent") >= 0)
        properties.insert(QStringLiteral("parent"), QVariant::fromValue(parentItem));
    factory.setInitialProperties(object, properties);
    factory.completeCreate();
    if (factory.isError()) {
        qCWarning(lcUi).noquote() << factory.errorString();
        delete object;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    object->setParent(parentItem);
    if (auto* item = qobject_cast<QQuickItem*>(object))
        item->setParentItem(parentItem);
    if (object->metaObject()->indexOfMethod("open()") >= 0)
        QMetaObject::invokeMethod(object, "open");
    m_open.removeAll(nullptr);
    m_open.append(object);
    return object;
}

void QmlUi::closeAll() {
    const auto open = m_open;
    m_open.clear();
    for (const QPointer<QObject>& object : open) {
        if (object)
            QMetaObject::invokeMethod(object, "answer", Q_ARG(QVariant, QVariant()));
    }
    if (m_host)
        QMetaObject::invokeMethod(m_host, "hideMessage");
}

QCoro::Task<QVariant> QmlUi::present(QString component, QObject* state, QVariantMap properties, bool isPage) {
    QPointer<QObject> object = create(component, state, properties, isPage);
    if (!object)
        co_return QVariant();
    const QVariant answer = co_await answerOf(object, state);
    co_return answer;
}

QCoro::Task<QVariant> QmlUi::answerOf(QPointer<QObject> object, QObject* state) {
    auto* relay = new DoneRelay;
    Completion<QVariant> done = relay->completion;
    QObject::connect(object, SIGNAL(done(QVariant)), relay, SLOT(onDone(QVariant)));
    QObject::connect(object, &QObject::destroyed, relay, [done] { done.resolve(QVariant()); });
    if (auto* dialogState = qobject_cast<DialogState*>(state)) {
        // The state closes its component with its answer; a state that goes away closes it too.
        QObject::connect(dialogState, &DialogState::finished, object, [object](const QVariant& answer) {
            QMetaObject::invokeMethod(object, "answer", Q_ARG(QVariant, answer));
        });
        QObject::connect(dialogState, &QObject::destroyed, object, [object] {
            QMetaObject::invokeMethod(object, "answer", Q_ARG(QVariant, QVariant()));
        });
    }

    QVariant answer = co_await done;
    delete relay;
    if (object)
        object->deleteLater();
    co_return answer;
}

QCoro::Task<QUrl> QmlUi::chooseFile(QString component, QVariantMap properties) {
    QPointer<QObject> object = create(component, nullptr, properties, false);
    // open() either shows the dialog at once or leaves it hidden and never answers (no window to
    // show Qt Quick's dialog in, a platform dialog that refused): that is told, not waited for.
    if (!object || !object->property("visible").toBool()) {
        qCWarning(lcUi) << component << "could not be shown";
        if (object) {
            m_open.removeAll(object.data());
            object->deleteLater();
        }
        throw SanviraError(fileDialogFailedText());
    }
    const QVariant answer = co_await answerOf(object, nullptr);
    co_return answer.toUrl();
}

QCoro::Task<QVariant> QmlUi::dialog(QString component, QObject* state, QVariantMap properties) {
    return present(std::move(component), state, std::move(properties), false);
}

QCoro::Task<QVariant> QmlUi::sheet(QString component, QObject* state, QVariantMap properties,
                                   SheetOptions options) {
    properties.insert(QStringLiteral("initialFraction"), options.initial);
    properties.insert(QStringLiteral("minFraction"), options.min);
    properties.insert(QStringLiteral("maxFraction"), options.max);
    return present(std::move(component), state, std::move(properties), false);
}

QCoro::Task<QVariant> QmlUi::page(QString component, QObject* state, QVariantMap properties) {
    return present(std::move(component), state, std::move(properties), true);
}

void QmlUi::showMessage(QString text, int durationMs) {
    if (!m_host) {
        qCWarning(lcUi) << "no window for the message bar";
        return;
    }
    QMetaObject::invokeMethod(m_host, "showMessage", Q_ARG(QString, text), Q_ARG(int, durationMs));
}

QCoro::Task<std::optional<QDate>> QmlUi::pickDate(QDate initial, QDate first, QDate last, DayFilter open) {
    auto* state = new DatePickerState(initial, first, last, std::move(open));
    QPointer<DatePickerState> guard(state);
    const QVariant answer = co_await present(component::datePickerDialog, state, {}, false);
    delete guard.data();
    if (!answer.isValid())
        co_return std::nullopt;
    co_return answer.toDate();
}

QCoro::Task<std::optional<QTime>> QmlUi::pickTime(QTime initial) {
    auto* state = new TimePickerState(initial);
    QPointer<TimePickerState> guard(state);
    const QVariant answer = co_await present(component::timePickerDialog, state, {}, false);
    delete guard.data();
    if (!answer.isValid())
        co_return std::nullopt;
    co_return answer.toTime();
}

QCoro::Task<bool> QmlUi::openUrl(QUrl url) {
    co_return QDesktopServices::openUrl(url);
}

void QmlUi::copyToClipboard(QString text) {
    QGuiApplication::clipboard()->setText(text);
}

QCoro::Task<std::optional<PickedFile>> QmlUi::pickFile(QString title, QStringList nameFilters) {
    QVariantMap properties{{QStringLiteral("title"), title}, {QStringLiteral("nameFilters"), nameFilters}};
    const QUrl url = co_await chooseFile(component::filePickerDialog, properties);
    if (!url.isValid() || !url.isLocalFile())
        co_return std::nullopt;
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(QStringLiteral("No se pudo abrir el archivo %1").arg(QFileInfo(file).fileName()),
                    kMessageDurationMs);
        co_return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    // A read that stopped part way gives no file rather than a truncated one.
    if (file.error() != QFileDevice::NoError) {
        showMessage(QStringLiteral("No se pudo leer el archivo %1").arg(QFileInfo(file).fileName()),
                    kMessageDurationMs);
        co_return std::nullopt;
    }
    co_return PickedFile{QFileInfo(file).fileName(), std::move(bytes)};
}

QString QmlUi::documentsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/documentos");
}

bool QmlUi::removeDocumentCopies() {
    QDir folder(documentsFolder());
    return !folder.exists() || folder.removeRecursively();
}

QCoro::Task<bool> QmlUi::openDocument(QByteArray bytes, QString fileName) {
    const QMimeType type = QMimeDatabase().mimeTypeForFileNameAndData(fileName, bytes);
    // Asked first: with no viewer nothing is written, and the user learns why nothing opens.
    if (!desktopCanOpen(type))
        throw SanviraError(noViewerText(type));
    PrescriptionPdf document;
    document.bytes = std::move(bytes);
    document.fileName = fileName;
    const QString path = PrescriptionPdfService::writePrivateCopy(document, documentsFolder());
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        QFile::remove(path);
        throw SanviraError(noViewerText(type));
    }
    co_return true;
}

QCoro::Task<bool> QmlUi::saveDocument(QByteArray bytes, QString suggestedName, QStringList nameFilters) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A folder that is not there would show as an empty, unusable place.
    if (!QDir(folder).exists())
        folder = QDir::homePath();
    QVariantMap properties{{QStringLiteral("suggestedFile"), QUrl::fromLocalFile(QDir(folder).filePath(suggestedName))},
                           {QStringLiteral("suggestedFolder"), QUrl::fromLocalFile(folder)},
                           {QStringLiteral("nameFilters"), nameFilters}};
    const QUrl url = co_await chooseFile(component::saveFileDialog, properties);
    if (!url.isValid() || !url.isLocalFile())
        co_return false;
    // Written whole or not at all: an interrupted write leaves the earlier file in place.
    QSaveFile file(url.toLocalFile());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(QStringLiteral("No se pudo guardar %1").arg(QFileInfo(url.toLocalFile()).fileName()).toStdString());
    co_return true;
}

QCoro::Task<bool> QmlUi::printPdf(QByteArray pdf, QString jobName) {
    // The print dialog is a widget: it needs the widgets' application object (the program's).
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw std::runtime_error("Imprimir no está disponible en esta ventana");
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    // Reading from a device may finish later.
    while (document.status() == QPdfDocument::Status::Loading)
        co_await qCoro(&document, &QPdfDocument::statusChanged);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() <= 0)
        throw std::runtime_error("No se pudo leer el documento para imprimirlo");

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setFullPage(true);
    printer.setFromTo(1, document.pageCount());
    QWidget* parent = QApplication::activeWindow();
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Imprimir"));
    dialog.setMinMax(1, document.pageCount());
    if (dialog.exec() != QDialog::Accepted)
        co_return false;

    int first = 1;
    int last = document.pageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(1, printer.fromPage());
        last = std::min(document.pageCount(), std::max(first, printer.toPage()));
    }
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("No se pudo iniciar la impresión");
    const QRect target = printer.pageLayout().fullRectPixels(printer.resolution());
    // 300 dpi is plenty for text on paper and keeps a page's image near 35 MB.
    const QSizeF sheet = printer.pageLayout().fullRectPoints().size();
    const QSize imageSize = (sheet * 300.0 / 72.0).toSize();
    for (int page = first - 1; page < last; ++page) {
        if (page > first - 1)
            printer.newPage();
        // Each page rendered at the printer's resolution, scaled to the sheet.
        const QImage image = document.render(page, imageSize);
        if (image.isNull()) {
            painter.end();
            throw std::runtime_error("No se pudo preparar la página para imprimir");
        }
        painter.drawImage(target, image);
    }
    painter.end();
    co_return true;
}

#include "QmlUi.moc"
