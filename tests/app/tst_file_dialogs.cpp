/*
 * Tests the ways a document or picture leaves or enters the application: saving it, picking it,
 * and handing it to an external viewer. A dialog test starts the request without awaiting it,
 * finds the dialog it brings up, answers with a path or Escape, and then waits for the stored
 * outcome. Some tests use a bare window or a Ui alone, others a Desk with a signed-in clinic on
 * the shared backend. The viewer tests replace the data folders and the handler for file
 * addresses; both apply to the whole process, so cleanup() puts them back.
 */
#include "ScreenHarness.h"

#include "features/clinicalrecords/ClinicalRecordDetailScreenState.h"
#include "features/profile/ProfileScreenState.h"
#include "net/ApiClient.h"
#include "net/Errors.h"
#include "platform/PrivateDocuments.h"
#include "ui/QmlUi.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeDatabase>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// Without this reference the linker could drop the statically linked plugin, and the module's
// types would not resolve.
Q_IMPORT_QML_PLUGIN(SanviraPlugin)

using namespace screentest;

namespace {

// Qt Quick's own file dialog (this platform offers no native one) while it is shown in the window.
QObject* shownFileDialog(QQuickWindow* window) {
    // findChildren() searches at any depth, so it doesn't matter which object below the window
    // owns the dialog.
    for (QObject* o : window->findChildren<QObject*>()) {
        // Matching by class name avoids Qt's private headers. A dialog that was closed but not yet
        // deleted is still in the tree, so "opened" has to be checked as well.
        if (o->inherits("QQuickFileDialogImpl") && o->property("opened").toBool())
            return o;
    }
    return nullptr;
}

// The user picks `path` in the shown dialog and confirms it.
void choose(QObject* dialog, const QString& path) {
    // The selection must be set before accept(), which confirms whatever is selected at that
    // moment.
    dialog->setProperty("selectedFile", QUrl::fromLocalFile(path));
    QMetaObject::invokeMethod(dialog, "accept");
}

// The component the Ui opened for a file dialog (SaveFileDialog, FilePickerDialog), in its host.
QObject* opened(QmlUi* ui, const char* type) {
    // Looks for `type` anywhere in the class name, since classes generated from QML add a suffix
    // to it. The first match is returned whether it is visible or not, so callers check "visible"
    // themselves.
    for (QObject* o : ui->host()->findChildren<QObject*>()) {
        if (QByteArray(o->metaObject()->className()).contains(type))
            return o;
    }
    return nullptr;
}

// Replaces an existing file and succeeds only if the whole content was accepted; the folder must
// already exist.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that can't be opened gives the same empty array as an empty file, so the save test checks
// that the file exists before comparing its content.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A folder that doesn't exist lists as empty, so comparing with an empty list holds whether the
// folder was never created or has nothing in it. Hidden files are counted too.
QStringList documentCopies() {
    return QDir(PrivateDocuments::folder()).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden);
}

// Stands for the system's launcher: the addresses handed to it.
class Launcher : public QObject {
    Q_OBJECT
public:
    // One launcher serves all the tests, so init() empties this list before each of them.
    QList<QUrl> opened;
public Q_SLOTS:
    // setUrlHandler() is given this slot's name as the string "open", so renaming it would break
    // the connection at run time, not at compile time.
    void open(const QUrl& url) { opened << url; }
};

// A signed-in owner of a new clinic with the application's own Ui (no scripted stand-in) in the
// real window offscreen, on the workspace.
struct Desk {
    // The order of these members matters: they are destroyed from last to first, so the window
    // goes before the providers, and the clock outlives the providers that were given its address.
    FixedClock clock;
    apptest::Providers providers;
    std::unique_ptr<apptest::AppWindow> app;
    // Borrowed from the providers, and set at the end of the constructor, once the window has
    // given the Ui its host.
    QmlUi* ui = nullptr;

    // Builds the desk in a fixed order: clock, restored session, sign-in, window, Ui. Failures end
    // the program through qFatal, because a QVERIFY would merely return from the constructor and
    // leave the test working with a half-built desk.
    explicit Desk(Backend& backend) : clock(kNow * 1000), providers(nullptr, backend.baseUrl, false) {
        providers->setClock(&clock);
        if (!providers.restored())
            qFatal("the session was not restored");
        // Signing in comes before the window is created, so the window starts with a session and
        // the wait below can expect the workspace, not the login.
        registerAndSignIn(backend, freshEmail(QStringLiteral("dialogs")));
        app = std::make_unique<apptest::AppWindow>();
        Router* router = providers->router();
        if (!app->window ||
            !QTest::qWaitFor([router] { return router->route() == QLatin1String("dashboard"); }, 10000))
            qFatal("the workspace did not open");
        app->settle();
        ui = dynamic_cast<QmlUi*>(providers->ui());
        if (!ui || !ui->host())
            qFatal("the window has no Ui");
    }
    ~Desk() { app.reset(); }

    // Returns the bar's current text; the tests take an empty string to mean that nothing was
    // said.
    QString message() const {
        return ui->host()->property("messageBar").value<QObject*>()->property("text").toString();
    }
    void click(QQuickItem* item) const {
        QTest::mouseClick(app->window, Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    // Skips hidden items of the same name and returns null when none is visible, so a wait can
    // call it repeatedly until the item appears.
    QQuickItem* item(const QString& name) const {
        const auto found = app->items([&](QQuickItem* i) { return i->objectName() == name && i->isVisible(); });
        return found.isEmpty() ? nullptr : found.first();
    }
};

} // namespace

// The file dialogs as the application opens them (QmlUi): Qt Quick's own dialog in the window,
// chosen in or cancelled; the "Guardar como…" of the prescription and the clinic's logo through
// their screens; a dialog that cannot be shown; "Abrir" with and without a PDF viewer.
class TestFileDialogs : public QObject {
    Q_OBJECT

    Backend m_backend;
    // The value of XDG_DATA_DIRS from before the first test, which cleanup() writes back.
    QByteArray m_dataDirs;
    // Empty if the system has no such folder; useApplicationsOf() then makes no link.
    QString m_mimeFolder;
    Launcher m_launcher;

    // The desktop's applications are those under `dir`'s folders a and b alone (none when empty).
    void useApplicationsOf(const QTemporaryDir& dir) const {
        // The link becomes dir/mime/mime, because lookups append "mime" to each data folder.
        // Listing dir/mime as a data folder therefore brings back the MIME database without the
        // applications installed next to it. The outer folder must exist before the link can be
        // made in it.
        QDir().mkpath(dir.filePath(QStringLiteral("mime")));
        if (!m_mimeFolder.isEmpty())
            QFile::link(m_mimeFolder, dir.filePath(QStringLiteral("mime/mime")));
        // Earlier folders take precedence, so an entry under a can hide one of the same name under
        // b.
        qputenv("XDG_DATA_DIRS", QStringList{dir.filePath(QStringLiteral("a")), dir.filePath(QStringLiteral("b")),
                                             dir.filePath(QStringLiteral("mime"))}
                                     .join(QLatin1Char(':'))
                                     .toUtf8());
    }

private Q_SLOTS:
    void initTestCase() {
        m_backend.start();
        m_dataDirs = qgetenv("XDG_DATA_DIRS");
        // The system's MIME database, kept in reach when the data folders are replaced.
        m_mimeFolder = QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("mime"),
                                              QStandardPaths::LocateDirectory);
        // The viewer cases depend on this type being known. A failure here stops the run before
        // any test, instead of showing up later as a missing viewer.
        QVERIFY(QMimeDatabase().mimeTypeForName(QStringLiteral("application/pdf")).isValid());
    }
    void cleanupTestCase() { m_backend.stop(); }
    void init() { m_launcher.opened.clear(); }
    // Runs after every data row, failed ones included, so the tests can replace the environment
    // and the handler without undoing it themselves.
    void cleanup() {
        qputenv("XDG_DATA_DIRS", m_dataDirs);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        PrivateDocuments::removeAll();
    }

    // Saving and opening through the window's Ui: the dialog is shown with the window as its
    // parent; a chosen file is written (or read) whole, a cancelled one changes nothing.
    void aFileDialogInTheWindow_data() {
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("Guardar como…, chosen") << true << true;
        QTest::newRow("Guardar como…, cancelled") << true << false;
        QTest::newRow("open a file, chosen") << false << true;
        QTest::newRow("open a file, cancelled") << false << false;
    }
    void aFileDialogInTheWindow() {
        QFETCH(bool, save);
        QFETCH(bool, chosen);
        apptest::Providers providers(nullptr, QString(), false);
        apptest::AppWindow app;
        QVERIFY(app.window);
        auto* ui = dynamic_cast<QmlUi*>(providers->ui());
        QVERIFY(ui && ui->host());
        app.settle();

        QTemporaryDir dir;
        const QString path = dir.filePath(save ? QStringLiteral("receta_copia.pdf") : QStringLiteral("logo.png"));
        const QByteArray bytes = save ? QByteArray("%PDF-1.4 receta\n%%EOF\n") : apptest::pngBytes();
        // Both results exist from the start although only one request is made: the branch taken
        // replaces its own, and the other stays unfinished with no failure. The wait and the
        // failure check below can then read both without asking which case is running.
        auto saved = std::make_shared<Pending<bool>>();
        auto picked = std::make_shared<Pending<std::optional<PickedFile>>>();
        if (save) {
            // collect() lets the test go on while the request is pending; awaiting it here would
            // block before anyone could answer the dialog.
            saved = collect(ui->saveDocument(bytes, QStringLiteral("receta.pdf"), {QStringLiteral("PDF (*.pdf)")}));
        } else {
            // A file to pick has to exist beforehand. In the save case nothing is written here, so
            // the file's existence later proves that the Ui wrote it.
            QVERIFY(writeFile(path, bytes));
            picked = collect(ui->pickFile(QStringLiteral("Logo de la clínica"), {QStringLiteral("Imágenes (*.png)")}));
        }
        QObject* dialog = nullptr;
        // The assignment inside the condition keeps the dialog that ended the wait for use below.
        QVERIFY(QTest::qWaitFor([&] { return (dialog = shownFileDialog(app.window)) != nullptr; }, 5000));
        // There are two objects to check: the module's own component, which the Ui opened, and
        // Qt's dialog, which the user sees.
        QObject* component = opened(ui, save ? "SaveFileDialog" : "FilePickerDialog");
        QVERIFY(component);
        QCOMPARE(component->property("parentWindow").value<QWindow*>(), static_cast<QWindow*>(app.window));
        QVERIFY(component->property("visible").toBool());

        if (chosen)
            choose(dialog, path);
        else
            QTest::keyClick(app.window, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return saved->done || picked->done; }, 5000));
        QCOMPARE(saved->failure + picked->failure, QString());
        if (save) {
            // Cancelling is an ordinary answer, not a failure: the save finishes with false.
            QCOMPARE(*saved->value, chosen);
            QCOMPARE(QFile::exists(path), chosen);
            if (chosen)
                QCOMPARE(readFile(path), bytes);
        } else {
            // Two optionals are nested here. The outer one holds the finished result; the inner
            // one is empty when the user cancelled.
            QCOMPARE(picked->value->has_value(), chosen);
            if (chosen) {
                QCOMPARE((*picked->value)->name, QStringLiteral("logo.png"));
                QCOMPARE((*picked->value)->bytes, bytes);
            }
        }
        app.settle();
        QVERIFY(!shownFileDialog(app.window));
    }

    // A dialog that cannot be shown (its Ui's host lies in no window, so the dialog has no window
    // to show in) answers at once with a message instead of leaving its caller waiting.
    void aDialogThatCannotBeShown_data() {
        QTest::addColumn<bool>("save");
        QTest::newRow("Guardar como…") << true;
        QTest::newRow("open a file") << false;
    }
    void aDialogThatCannotBeShown() {
        QFETCH(bool, save);
        apptest::Providers providers(nullptr, QString(), false);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent hostComponent(&engine);
        hostComponent.setData("import QtQuick\nItem {}\n", QUrl());
        // A bare item created by its own engine and never placed in a window: enough to serve as
        // host, but with nowhere to show a dialog.
        std::unique_ptr<QObject> host(hostComponent.create());
        QVERIFY(qobject_cast<QQuickItem*>(host.get()));
        QmlUi ui;
        ui.setHost(qobject_cast<QQuickItem*>(host.get()));

        QString failure;
        if (save)
            failure = failureOf(ui.saveDocument("%PDF-1.4", QStringLiteral("receta.pdf"), {QStringLiteral("PDF (*.pdf)")}));
        else
            failure = failureOf(ui.pickFile(QStringLiteral("Logo"), {QStringLiteral("Imágenes (*.png)")}));
        // Saving and picking must both fail with this same text.
        QCOMPARE(failure, QStringLiteral("No se pudo abrir el diálogo de archivos"));
    }

    // The prescription's share sheet: "Guardar como…" closes the sheet and the save dialog
    // follows over the window; the chosen file holds the prescription, cancelled nothing is
    // written or said. "Abrir" with no PDF viewer says so in the message bar.
    void thePrescriptionShared_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("Guardar como…, chosen") << "save" << true;
        QTest::newRow("Guardar como…, cancelled") << "save" << false;
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
        QTest::newRow("Abrir, no PDF viewer") << "open" << false;
#endif
    }
    void thePrescriptionShared() {
        QFETCH(QString, entry);
        QFETCH(bool, chosen);
        Desk desk(m_backend);
        SanviraRepository& repo = *desk.providers->repository();
        const Json ana = await(repo.createPatient(
            jsonObject({{"nombre", "Ana Quispe"}, {"documentType", "DNI"}, {"documentNumber", "40000001"}})));
        Json fields = J(R"({"analisis": "Faringitis aguda", "prescripcion": "Amoxicilina 500 mg"})");
        // Links the record to the patient through the id the server returned, so the patient has
        // to be stored first.
        fields["pacienteId"] = json::text(ana, "id").toStdString();
        const Json stored = await(repo.createClinicalRecord(fields));
        ClinicalRecordDetailScreenState page(stored, QStringLiteral("Ana Quispe"));
        QTemporaryDir dir;
        if (entry == "open") {
            // The folder is still empty, so no application is found. The handler set next would
            // record a launch instead of starting a real program.
            useApplicationsOf(dir);
            QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_launcher, "open");
        }

        // The page is passed as a parameter, not captured: parameters are copied into the
        // coroutine's frame, while captures would vanish with the temporary lambda at the end of
        // this statement.
        auto shared = collect([](ClinicalRecordDetailScreenState* p) -> QCoro::Task<bool> {
            co_await p->_generatePdf();
            co_return true;
        }(&page));
        QQuickItem* button = nullptr;
        // The row's entry doubles as the end of the object name: "save" looks for sheetEntry_save,
        // "open" for sheetEntry_open.
        QVERIFY(QTest::qWaitFor([&] { return (button = desk.item("sheetEntry_" + entry)) != nullptr; }, 10000));
        // Gives the sheet time to come to rest, since click() works out the button's position at
        // the moment it is called.
        desk.app->settle(400);
        desk.click(button);

        const QString path = dir.filePath(QStringLiteral("receta_Ana.pdf"));
        if (entry == "save") {
            QObject* dialog = nullptr;
            QVERIFY(QTest::qWaitFor([&] { return (dialog = shownFileDialog(desk.app->window)) != nullptr; }, 5000));
            if (chosen)
                choose(dialog, path);
            else
                QTest::keyClick(desk.app->window, Qt::Key_Escape);
        }
        QVERIFY(QTest::qWaitFor([&] { return shared->done; }, 10000));
        QCOMPARE(shared->failure, QString());
        if (entry == "open") {
            QCOMPARE(desk.message(), QStringLiteral("No hay un programa instalado para abrir archivos PDF. "
                                                    "Use «Guardar como…» o «Imprimir»."));
            QVERIFY(m_launcher.opened.isEmpty());
            QCOMPARE(documentCopies(), QStringList());
            return;
        }
        // Holds for both remaining rows: neither a finished save nor a cancelled one shows a
        // message.
        QCOMPARE(desk.message(), QString());
        QCOMPARE(QFile::exists(path), chosen);
        if (chosen) {
            const QByteArray written = readFile(path);
            QVERIFY(written.startsWith("%PDF-"));
            // trimmed() allows for a line break after the end marker.
            QVERIFY(written.trimmed().endsWith("%%EOF"));
        }
    }

    // "Cambiar logo" in "Ajustes": the open dialog shows with the picture filter; the chosen
    // picture becomes the logo (the spinner stops) and is what "Guardar perfil" sends; cancelled,
    // nothing changes.
    void theClinicLogoPicked_data() {
        QTest::addColumn<bool>("chosen");
        QTest::newRow("chosen") << true;
        QTest::newRow("cancelled") << false;
    }
    void theClinicLogoPicked() {
        QFETCH(bool, chosen);
        Desk desk(m_backend);
        auto* shell = desk.app->find<DashboardShellState>();
        QVERIFY(shell);
        shell->selectSection(int(AppSection::profile));
        ProfileScreenState* profile = nullptr;
        // find() gives null until the section's screen has been created, so the pointer is tested
        // before loading() is called on it.
        QVERIFY(QTest::qWaitFor([&] { return (profile = desk.app->find<ProfileScreenState>()) && !profile->loading(); },
                                10000));
        desk.app->settle(300);
        QVERIFY(!profile->hasLogo());
        QQuickItem* button = desk.item(QStringLiteral("pickLogo"));
        QVERIFY(button);
        desk.click(button);

        QObject* dialog = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (dialog = shownFileDialog(desk.app->window)) != nullptr; }, 5000));
        QVERIFY(profile->picking());
        QCOMPARE(dialog->property("nameFilters").toStringList(),
                 QStringList{QStringLiteral("Imágenes (*.bmp *.gif *.jpeg *.jpg *.png)")});
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("logo.png"));
        const QByteArray bytes = apptest::pngBytes();
        // Written in the cancelled row too, so the two rows differ only in how the dialog is
        // answered.
        QVERIFY(writeFile(path, bytes));
        if (chosen)
            choose(dialog, path);
        else
            QTest::keyClick(desk.app->window, Qt::Key_Escape);
        // The flag has to fall after a cancelled dialog as well as after a choice.
        QVERIFY(QTest::qWaitFor([&] { return !profile->picking(); }, 5000));
        QCOMPARE(desk.message(), QString());
        QCOMPARE(profile->hasLogo(), chosen);
        if (!chosen)
            return;
        const QString logo = profile->logo();
        // Only the first 40 characters go into the failure message, as the whole picture is
        // encoded in this text.
        QVERIFY2(logo.startsWith(QStringLiteral("data:image/png;base64,")), qPrintable(logo.left(40)));
        // Everything after the first comma is the encoded picture; decoded, it must equal the file
        // byte for byte.
        QCOMPARE(QByteArray::fromBase64(logo.section(QLatin1Char(','), 1).toLatin1()), bytes);

        await(profile->_save());
        // Reads the profile back from the server, which shows that the logo was stored and not
        // merely kept in the screen's state.
        const Json stored = await(desk.providers->api()->get(QStringLiteral("/v1/profile")));
        QCOMPARE(json::text(stored, "logoData"), logo);
    }

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // "Abrir" asks the desktop's applications (their desktop entries and mimeapps.list) before
    // launching: with none for PDF it says so and writes no copy; otherwise the copy is handed to
    // the system's launcher.
    void openingNeedsAViewer_data() {
        QTest::addColumn<QStringList>("entries"); // "folder/file|contents"
        QTest::addColumn<bool>("opens");
        // The common start of the entries, without a MimeType line; each row adds its own, or none
        // where mimeapps.list makes the association.
        const QString viewer = QStringLiteral("[Desktop Entry]\nType=Application\nName=Visor\nExec=visor %f\n");
        QTest::newRow("no application for PDF") << QStringList{"a/applications/editor.desktop|" + viewer +
                                                               "MimeType=text/plain;\n"}
                                                << false;
        QTest::newRow("an application declares PDF")
            << QStringList{"a/applications/visor.desktop|" + viewer + "MimeType=image/png;application/pdf;\n"} << true;
        QTest::newRow("an application declares an alias of PDF")
            << QStringList{"a/applications/kde/visor.desktop|" + viewer + "MimeType=application/x-pdf;\n"} << true;
        // Both files are called visor.desktop, so the one under a stands for both, and its
        // Hidden=true removes the viewer declared under b.
        QTest::newRow("the declaring entry hidden by an earlier folder")
            << QStringList{"a/applications/visor.desktop|[Desktop Entry]\nHidden=true\n",
                           "b/applications/visor.desktop|" + viewer + "MimeType=application/pdf;\n"}
            << false;
        QTest::newRow("associated by mimeapps.list")
            << QStringList{"a/applications/mimeapps.list|[Added Associations]\napplication/pdf=lector.desktop;\n",
                           "a/applications/lector.desktop|" + viewer}
            << true;
    }
    void openingNeedsAViewer() {
        QFETCH(QStringList, entries);
        QFETCH(bool, opens);
        QTemporaryDir dir;
        for (const QString& entry : entries) {
            // Splits at the first bar only: the path "a/applications/visor.desktop" comes before
            // it, and everything after it is content, even if that has bars of its own.
            const QString path = dir.filePath(entry.section(QLatin1Char('|'), 0, 0));
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QVERIFY(writeFile(path, entry.section(QLatin1Char('|'), 1).toUtf8()));
        }
        useApplicationsOf(dir);
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_launcher, "open");
        // Has no host and no window: opening a document shows no dialog, and failures come back
        // through failureOf().
        QmlUi ui;
        const QByteArray pdf("%PDF-1.4 receta\n%%EOF\n");

        const QString failure = failureOf(ui.openDocument(pdf, QStringLiteral("receta_Ana_20250305.pdf")));
        if (opens) {
            QCOMPARE(failure, QString());
            QCOMPARE(m_launcher.opened.size(), 1);
            // The copy must be read before the test ends, because cleanup() removes it.
            QCOMPARE(readFile(m_launcher.opened[0].toLocalFile()), pdf);
        } else {
            QCOMPARE(failure, QStringLiteral("No hay un programa instalado para abrir archivos PDF. "
                                             "Use «Guardar como…» o «Imprimir»."));
            QVERIFY(m_launcher.opened.isEmpty());
            QCOMPARE(documentCopies(), QStringList());
        }
    }
#endif
};

// The classes with Q_OBJECT are declared in this source and not in a header, so their generated
// code has to be included here, after the declarations.
QTEST_MAIN(TestFileDialogs)
#include "tst_file_dialogs.moc"
