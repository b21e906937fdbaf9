/*
 * Shows dialogs, sheets and pages by building a QML component inside the host item and suspending
 * the calling coroutine until that component emits done(answer). create() builds and opens the
 * object, answerOf() waits for it, and present() joins the two; file dialogs go through
 * chooseFile(), which also checks that the dialog became visible. An invalid QVariant stands for a
 * dismissal all along this path, and the pickers turn it into nullopt. The host has to be set
 * before anything can be shown, and m_open remembers what was created so that closeAll() can
 * dismiss it.
 */
#include "ui/QmlUi.h"

#include "ui/Completion.h"
#include "ui/Components.h"
#include "ui/DatePickerState.h"
#include "ui/DialogState.h"
#include "ui/TimePickerState.h"
#include "ui/UiLog.h"

#include "platform/DocumentOpener.h"
#include "platform/DocumentPrinter.h"
#include "platform/PrivateDocuments.h"

#include "auth/AuthService.h"
#include "net/Errors.h"
#include "services/Clock.h"

#include <QClipboard>
#include <QDir>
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
    // answerOf() awaits a copy of this while onDone() resolves the original, so copies have to
    // share one result.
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

} // namespace

void QmlUi::setHost(QQuickItem* host, std::function<QDate()> today) {
    m_host = host;
    m_today = std::move(today);
}

void QmlUi::followSession(AuthService* auth) {
    // One session is followed at a time: the earlier connection goes first, and a null auth just
    // ends the following.
    QObject::disconnect(m_session);
    if (!auth)
        return;
    auto clearWhenSignedOut = [auth] {
        // While the session is still being restored, not being authenticated does not yet mean
        // signed out, so the documents stay.
        if (!auth->isRestoring() && !auth->isAuthenticated() && !PrivateDocuments::removeAll())
            qCWarning(lcUi) << "documents opened during the session could not all be deleted";
    };
    m_session = connect(auth, &AuthService::changed, this, clearWhenSignedOut);
    // A change that came before the connection was made would be missed, so the present state is
    // checked once as well.
    clearWhenSignedOut();
}

// Builds the component in steps whose order matters: compile, begin, set properties, complete,
// take ownership, open. Each failure is answered with nullptr, and the caller keeps ownership of
// the state, which is only passed on as the dialogState property.
QObject* QmlUi::create(const QString& component, QObject* state, QVariantMap properties, bool isPage) {
    if (!m_host) {
        qCWarning(lcUi) << "no window to show" << component << "in";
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
    // A host without a pageLayer property gives a null item here, and the page then falls back to
    // the host itself.
    if (isPage)
        parentItem = m_host->property("pageLayer").value<QQuickItem*>();
    if (!parentItem)
        parentItem = m_host;

    // Creation is split in two so that dialogState and the parent are already set when the
    // component's bindings are first evaluated and its Component.onCompleted runs.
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
    // Some errors, such as a required property left unset, show up only now; the object has no
    // owner yet, so it is deleted here.
    if (factory.isError()) {
        qCWarning(lcUi).noquote() << factory.errorString();
        delete object;
        return nullptr;
    }
    // Keeps the JavaScript garbage collector from deleting the object while a coroutine waits on
    // it. The QObject parent set next ties its lifetime to the host, while the item parent decides
    // where an item is drawn.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    object->setParent(parentItem);
    if (auto* item = qobject_cast<QQuickItem*>(object))
        item->setParentItem(parentItem);
    if (object->metaObject()->indexOfMethod("open()") >= 0)
        QMetaObject::invokeMethod(object, "open");
    // Entries turn null when their objects are deleted; dropping them here keeps the list from
    // growing with each dialog shown.
    m_open.removeAll(nullptr);
    m_open.append(object);
    return object;
}

void QmlUi::closeAll() {
    // Works on a copy because an answer may resume a waiting caller that opens something new, and
    // create() would then change m_open during the loop. What is opened that way stays open.
    const auto open = m_open;
    m_open.clear();
    for (const QPointer<QObject>& object : open) {
        if (object)
            QMetaObject::invokeMethod(object, "answer", Q_ARG(QVariant, QVariant()));
    }
    if (m_host)
        QMetaObject::invokeMethod(m_host, "hideMessage");
}

// The parameters are taken by value because the coroutine can outlive the expression that called
// it. A component that could not be created gives the same invalid answer as a dismissed one; the
// difference is only in the log.
QCoro::Task<QVariant> QmlUi::present(QString component, QObject* state, QVariantMap properties, bool isPage) {
    QPointer<QObject> object = create(component, state, properties, isPage);
    if (!object)
        co_return QVariant();
    const QVariant answer = co_await answerOf(object, state);
    co_return answer;
}

// The wait ends in one of two ways: the component emits done, or it is destroyed, which counts as
// no answer. A DialogState does not end the wait directly: its answer goes through the component's
// answer() method, so that the component can close first.
QCoro::Task<QVariant> QmlUi::answerOf(QPointer<QObject> object, QObject* state) {
    auto* relay = new DoneRelay;
    Completion<QVariant> done = relay->completion;
    // done is declared in QML and has no C++ member to point to, hence the connection by signature
    // text.
    QObject::connect(object, SIGNAL(done(QVariant)), relay, SLOT(onDone(QVariant)));
    QObject::connect(object, &QObject::destroyed, relay, [done] { done.resolve(QVariant()); });
    // chooseFile() passes no state; the cast then gives null and only the component itself can
    // answer.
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
    // The relay goes before the object, so the object's later destruction no longer reaches the
    // completion. The object itself is deleted later because this code may be running inside one
    // of its own signals.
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
            // Deletion is deferred, so without this closeAll() could still send an answer to a
            // dialog that was given up.
            m_open.removeAll(object.data());
            object->deleteLater();
        }
        // The exception surfaces where the caller awaits the task, which keeps a dialog that
        // failed apart from one that was cancelled.
        throw SanviraError(fileDialogFailedText());
    }
    const QVariant answer = co_await answerOf(object, nullptr);
    // A cancelled dialog's invalid answer converts to an empty URL, which callers detect with
    // isValid().
    co_return answer.toUrl();
}

QCoro::Task<QVariant> QmlUi::dialog(QString component, QObject* state, QVariantMap properties) {
    return present(std::move(component), state, std::move(properties), false);
}

QCoro::Task<QVariant> QmlUi::sheet(QString component, QObject* state, QVariantMap properties,
                                   SheetOptions options) {
    // The fractions are set by name, so a sheet component has to declare these three properties.
    // They replace entries of the same name in the caller's map.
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
    const QDate today = m_today ? m_today() : Clock::system()->now().date();
    // The state has no parent and is deleted here after the answer; the guard covers the case that
    // it was deleted during the wait. Its destruction may send one more empty answer to the
    // component still awaiting deletion, but the relay is gone by then and nobody receives it.
    auto* state = new DatePickerState(initial, first, last, std::move(open), today);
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
    // True means that the platform accepted the request, not that the page was shown.
    co_return QDesktopServices::openUrl(url);
}

void QmlUi::copyToClipboard(QString text) {
    QGuiApplication::clipboard()->setText(text);
}

QCoro::Task<std::optional<PickedFile>> QmlUi::pickFile(QString title, QStringList nameFilters) {
    QVariantMap properties{{QStringLiteral("title"), title}, {QStringLiteral("nameFilters"), nameFilters}};
    const QUrl url = co_await chooseFile(component::filePickerDialog, properties);
    // A cancel gives an empty URL, and a URL that is not a local file has no path for QFile to
    // open; both count as nothing picked.
    if (!url.isValid() || !url.isLocalFile())
        co_return std::nullopt;
    QFile file(url.toLocalFile());
    // The user is told here, so the caller sees a file that cannot be opened just like a cancel.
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

QCoro::Task<bool> QmlUi::openDocument(QByteArray bytes, QString fileName) {
    DocumentOpener::open(bytes, fileName);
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
    // False means that no local file was chosen; a failed write throws instead, so callers can
    // tell the two apart.
    if (!url.isValid() || !url.isLocalFile())
        co_return false;
    // Written whole or not at all: an interrupted write leaves the earlier file in place.
    QSaveFile file(url.toLocalFile());
    // The order matters: commit() is reached only after a complete write, and it alone replaces
    // the target. On an earlier failure the QSaveFile discards its temporary file when it goes out
    // of scope.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(QStringLiteral("No se pudo guardar %1").arg(QFileInfo(url.toLocalFile()).fileName()).toStdString());
    co_return true;
}

QCoro::Task<bool> QmlUi::printPdf(QByteArray pdf, QString jobName) {
    co_return co_await DocumentPrinter::print(std::move(pdf), std::move(jobName));
}

#include "QmlUi.moc"
