#include "SelfTest.h"

#include "SanviraApp.h"
#include "auth/store/MemorySecretStore.h"
#include "auth/store/Preferences.h"
#include "di/AppProviders.h"
#include "features/auth/RecoveryDialogState.h"
#include "features/dashboard/DashboardShellState.h"
#include "features/dashboard/MobileMenuState.h"
#include "routing/Router.h"
#include "ui/DatePickerState.h"
#include "ui/QmlUi.h"
#include "ui/TimePickerState.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMutex>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

namespace {

// Qt calls a message handler on whichever thread logs, so collect() takes this lock before it
// touches the list.
QMutex g_mutex;
QStringList g_problems;
QtMessageHandler g_previous = nullptr;

// Debug and info messages are not counted. Each message still goes on to the handler that was
// there before, so the usual log output stays complete.
void collect(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) {
        QMutexLocker lock(&g_mutex);
        g_problems << message;
    }
    if (g_previous)
        g_previous(type, context, message);
}

// Runs the event loop for the full time given, with no early return, so the waits add up to the
// length of the test.
void settle(QQuickWindow* window, int ms = 60) {
    // Long enough for popup transitions to end and a frame to be drawn.
    window->update();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int runSelfTest(QGuiApplication&) {
    QTextStream out(stdout);
    QTemporaryDir dir;
    AppProviders& providers = AppProviders::instance();
    providers.setSecretStore(std::make_unique<MemorySecretStore>());
    providers.setPreferences(std::make_unique<Preferences>(dir.filePath(QStringLiteral("prefs.ini"))));
    providers.setStartLocation(QStringLiteral("/"));

    // Installed before the engine exists, so that warnings from loading the interface count too.
    g_previous = qInstallMessageHandler(collect);
    int status = 0;
    {
        // The inner scope destroys the engine and its QML objects while the handler is still in
        // place and before the services they use are reset.
        QQmlApplicationEngine engine;
        // Passing false keeps window geometry out of the test: none is restored and none is saved.
        QQuickWindow* window = buildSanviraApp(engine, false);
        if (!window) {
            out << "self-test: the interface did not load" << Qt::endl;
            qInstallMessageHandler(g_previous);
            return 1;
        }
        Router* router = providers.router();
        QElapsedTimer restoring;
        restoring.start();
        // Gives the router up to 10 seconds to stop waiting, in turns of 20 ms. The clock ends the
        // wait, not the test.
        while (router->waiting() && restoring.elapsed() < 10000)
            settle(window, 20);
        settle(window);

        // Every page, then the workspace without a session.
        for (const char* location : {"/auth/register", "/auth/login", "/patient/view?token=abc",
                                     "/reservar/clinica-sol", "/no-such-page"}) {
            router->go(QString::fromLatin1(location));
            settle(window);
        }
        // The memory store starts out new, so nobody is signed in. Redirection is switched off
        // before going to "/" so that the workspace itself shows.
        router->setRedirectEnabled(false);
        router->go(QStringLiteral("/"));
        settle(window, 120);
        for (const int width : {1280, 420}) {
            // Gives 1280 x 800 for the wide layout and 420 x 860 for the narrow one.
            window->resize(width, width > 900 ? 800 : 860);
            settle(window);
            if (auto* shell = window->findChild<DashboardShellState*>()) {
                for (int section = 0; section <= 7; ++section) {
                    shell->selectSection(section);
                    settle(window, 20);
                }
                // Back to the first section, so the next width starts from the same state.
                shell->selectSection(0);
            } else {
                g_problems << QStringLiteral("the workspace did not open");
            }
        }

        // Every dialog and sheet, opened and closed again.
        auto* ui = dynamic_cast<QmlUi*>(providers.ui());
        // Takes ownership of state and deletes it last, after the component that was created with
        // it.
        auto tour = [&](const QString& component, DialogState* state) {
            // The QPointer turns null if answering already destroyed the object, and the delete
            // below then does nothing. Without a QmlUi nothing can be created, and each tour
            // reports its component as not opened.
            QPointer<QObject> shown = ui ? ui->create(component, state, {}) : nullptr;
            if (!shown) {
                g_problems << QStringLiteral("%1 did not open").arg(component);
            } else {
                settle(window, 250);
                QMetaObject::invokeMethod(shown, "answer", Q_ARG(QVariant, QVariant()));
                settle(window, 200);
                delete shown.data();
            }
            delete state;
        };
        tour(QStringLiteral("RecoveryDialog"), new RecoveryDialogState(QStringLiteral("ana@clinica.pe")));
        tour(QStringLiteral("DatePickerDialog"),
             new DatePickerState(QDate(2026, 3, 4), QDate(2026, 1, 1), QDate(2026, 12, 31)));
        tour(QStringLiteral("TimePickerDialog"), new TimePickerState(QTime(9, 30)));
        const QList<AppSection> sections{AppSection::home, AppSection::agenda, AppSection::patients,
                                         AppSection::profile};
        tour(QStringLiteral("MobileMenuSheet"), new MobileMenuState(sections, AppSection::agenda));
        providers.ui()->showMessage(QStringLiteral("Prueba del mensaje"), 500);
        // Waits longer than the 500 given to the message, so that its end is covered as well as
        // its start.
        settle(window, 700);
    }
    qInstallMessageHandler(g_previous);
    // Comes before dir is destroyed at the end of the function, so the preferences go while their
    // folder still exists.
    providers.reset();

    if (!g_problems.isEmpty()) {
        out << "self-test: FAILED" << Qt::endl;
        for (const QString& p : std::as_const(g_problems))
            out << "  " << p << Qt::endl;
        status = 1;
    } else {
        out << "self-test: ok" << Qt::endl;
    }
    return status;
}
