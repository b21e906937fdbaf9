#include "AppHarness.h"
#include "InProcessServer.h"

#include "features/auth/LoginScreenState.h"
#include "features/auth/RegisterScreenState.h"
#include "features/dashboard/DashboardShellState.h"
#include "services/UserRoleService.h"

#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

// Refers to the statically linked QML plugin by name, so the linker keeps it and the engine can
// resolve the module.
Q_IMPORT_QML_PLUGIN(SanviraPlugin)

// A new user against the real local backend in process: registers, reads the code from the
// server's outbox, confirms, signs in, lands on "Inicio", signs out and is back at the login.
// Once through the screen states with the scripted Ui, once through the real QML offscreen.
class TestE2E : public QObject {
    Q_OBJECT

    InProcessServer m_server;
    // Goes on counting across both tests, because the server keeps its accounts between them.
    int m_users = 0;

    QString freshEmail() {
        return QStringLiteral("e2e.%1.%2@clinica.pe").arg(QCoreApplication::applicationPid()).arg(++m_users);
    }

    // Sends the press to the window at the item's centre in scene coordinates, so an item lying on
    // top of that point would receive it instead. A QVERIFY that fails here marks the test as
    // failed but returns from this helper alone.
    static void click(QQuickWindow* window, QQuickItem* item) {
        QVERIFY(item);
        QVERIFY(item->isVisible());
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(window, Qt::LeftButton, {}, centre);
    }
    // The named field is a wrapper whose "input" property holds the item that edits the text. That
    // item takes the focus first, because the key events go to the window and reach whichever item
    // has it.
    static void type(QQuickWindow* window, QQuickItem* field, const QString& text) {
        QVERIFY(field);
        auto* input = field->property("input").value<QQuickItem*>();
        QVERIFY(input);
        input->forceActiveFocus();
        // One key event per character; toLatin1() gives 0 for a character outside Latin-1, so text
        // typed here has to stay within that range.
        for (const QChar c : text)
            QTest::keyClick(window, c.toLatin1());
    }

private Q_SLOTS:
    void initTestCase() {
        // Has to come before the server and the providers look up any path, so that they use the
        // test locations and not the user's own.
        QStandardPaths::setTestModeEnabled(true);
        m_server.start();
    }
    void cleanupTestCase() { m_server.stop(); }

    void throughTheScreenStates() {
        // Declared before the screen states, so it is destroyed after them.
        apptest::Providers providers(nullptr, m_server.baseUrl);
        Router* router = providers->router();
        QVERIFY(providers.restored());
        QCOMPARE(router->location(), QStringLiteral("/auth/login"));
        const QString email = freshEmail();
        const QString password = QStringLiteral("Consultorio2026");

        router->go(QStringLiteral("/auth/register"));
        RegisterScreenState registration;
        registration.setEmail(email);
        registration.setPassword(password);
        await(registration._register());
        QVERIFY2(registration.codeSent(), qPrintable(registration.errorText()));
        const QString code = m_server.codeFor(email);
        QVERIFY(!code.isEmpty());
        registration.setCode(code);
        await(registration._confirm());
        QVERIFY2(registration.errorText().isEmpty(), qPrintable(registration.errorText()));
        // Compares the whole list, so an extra message from an earlier step would fail here too.
        QCOMPARE(providers.ui->messageTexts(), QStringList{"Cuenta verificada. Ya puedes iniciar sesión."});
        QCOMPARE(router->location(), QStringLiteral("/auth/login"));

        LoginScreenState login;
        login.setEmail(email);
        login.setPassword(password);
        await(login._submit());
        QVERIFY2(login.errorText().isEmpty(), qPrintable(login.errorText()));
        QCOMPARE(router->location(), QStringLiteral("/"));
        QCOMPARE(router->route(), QStringLiteral("dashboard"));

        DashboardShellState shell;
        // Read before open(): "Inicio" is the section the shell starts on, not a result of
        // loading.
        QCOMPARE(shell.sectionTitle(), QStringLiteral("Inicio"));
        shell.open();
        // The profile of the signed-in user answers: the role is known.
        QVERIFY(QTest::qWaitFor([&] { return providers->roles()->roleKnown(); }, 10000));
        QVERIFY(shell.sections()->labels().contains(QStringLiteral("Inicio")));

        await(shell._signOut());
        QCOMPARE(router->location(), QStringLiteral("/auth/login"));
        QVERIFY(!providers->auth()->isAuthenticated());
        QVERIFY(providers.ui->unscripted == 0);
    }

    void throughTheWindow() {
        // The last argument leaves out the scripted Ui, so messages appear in the window's own
        // message bar, read further down.
        apptest::Providers providers(nullptr, m_server.baseUrl, false);
        apptest::AppWindow app(QSize(1280, 800));
        QVERIFY(app.window);
        Router* router = providers->router();
        QVERIFY(QTest::qWaitFor(
            [&] { return router->route() == QLatin1String("login") && !router->waiting(); }, 10000));
        app.settle();
        const QString email = freshEmail();
        const QString password = QStringLiteral("Consultorio2026");

        click(app.window, app.find<QQuickItem>(QStringLiteral("registerButton")));
        QVERIFY(QTest::qWaitFor([&] { return router->route() == QLatin1String("register"); }, 5000));
        // The login and registration screens use the same names for their email and password
        // fields, so the new screen has to settle before the fields are looked up.
        app.settle();
        type(app.window, app.find<QQuickItem>(QStringLiteral("emailField")), email);
        type(app.window, app.find<QQuickItem>(QStringLiteral("passwordField")), password);
        click(app.window, app.find<QQuickItem>(QStringLiteral("submitButton")));
        auto* registration = app.find<RegisterScreenState>();
        QVERIFY(registration);
        // Ends on either outcome, so a refused registration fails at once with its error text and
        // not after the full ten seconds.
        QVERIFY(QTest::qWaitFor(
            [&] { return registration->codeSent() || !registration->errorText().isEmpty(); }, 10000));
        QVERIFY2(registration->codeSent(), qPrintable(registration->errorText()));
        app.settle();
        type(app.window, app.find<QQuickItem>(QStringLiteral("codeField")), m_server.codeFor(email));
        QTest::keyClick(app.window, Qt::Key_Return); // Enter confirms
        QVERIFY(QTest::qWaitFor([&] { return router->route() == QLatin1String("login"); }, 10000));
        app.settle();
        auto* bar = app.find<QObject>(QStringLiteral("uiHost"))->property("messageBar").value<QObject*>();
        QCOMPARE(bar->property("text").toString(),
                 QStringLiteral("Cuenta verificada. Ya puedes iniciar sesión."));

        type(app.window, app.find<QQuickItem>(QStringLiteral("emailField")), email);
        type(app.window, app.find<QQuickItem>(QStringLiteral("passwordField")), password);
        QTest::keyClick(app.window, Qt::Key_Return); // Enter signs in
        QVERIFY(QTest::qWaitFor([&] { return router->route() == QLatin1String("dashboard"); }, 10000));
        app.settle(200);
        auto* title = app.find<QQuickItem>(QStringLiteral("sectionTitle"));
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), QStringLiteral("Inicio"));

        // Another section from the side navigation.
        const QList<QQuickItem*> agenda = app.items([](QQuickItem* item) {
            // Classes generated from QML carry a suffix, as in NavTile_QMLTYPE_12, so only the
            // start of the name is compared.
            return QByteArray(item->metaObject()->className()).startsWith("NavTile") &&
                   item->property("text").toString() == QLatin1String("Agenda");
        });
        QCOMPARE(agenda.size(), 1);
        click(app.window, agenda.first());
        QTRY_COMPARE(title->property("text").toString(), QStringLiteral("Agenda"));

        // Tapping the section already shown keeps its screen as it is.
        auto* loader = app.find<QQuickItem>(QStringLiteral("sectionLoader"));
        QVERIFY(loader);
        app.settle();
        // Kept as a pointer: the later comparisons hold only if the loader still shows this very
        // object, which a reload would replace.
        auto* screen = loader->property("item").value<QQuickItem*>();
        QVERIFY(screen);
        click(app.window, agenda.first());
        app.settle();
        QCOMPARE(loader->property("item").value<QQuickItem*>(), screen);

        // Narrower than 900: the brand bar instead of the side navigation, same section.
        app.window->resize(899, 800);
        app.settle();
        QVERIFY(!app.find<QQuickItem>(QStringLiteral("sidebar"))->isVisible());
        QVERIFY(app.find<QQuickItem>(QStringLiteral("brandBar"))->isVisible());
        QCOMPARE(title->property("text").toString(), QStringLiteral("Agenda"));
        QCOMPARE(loader->property("item").value<QQuickItem*>(), screen);
        // 900 itself counts as wide: the side navigation is hidden at 899 and visible again here.
        app.window->resize(900, 800);
        app.settle();
        QVERIFY(app.find<QQuickItem>(QStringLiteral("sidebar"))->isVisible());

        click(app.window, app.find<QQuickItem>(QStringLiteral("signOutButton")));
        QVERIFY(QTest::qWaitFor([&] { return router->route() == QLatin1String("login"); }, 10000));
        QVERIFY(!providers->auth()->isAuthenticated());
    }
};

QTEST_MAIN(TestE2E)
#include "tst_e2e.moc"
