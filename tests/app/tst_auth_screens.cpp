/*
 * Drives the login, recovery and registration state objects directly, with no page drawn, and
 * checks their texts, the router's location and the calls the identity provider received. init()
 * builds fresh providers around a scripted identity provider before each test, so a state object
 * has to be created after it. A test first sets the answer or error, then awaits the
 * underscore-named coroutine, or calls submit() and waits for busy() to fall, and reads the
 * outcome last. Recovery runs in a dialog played by a coroutine that must be registered before the
 * dialog opens. realServiceRefusals replaces the scripted provider with a local server that its
 * rows share.
 */
#include "AppHarness.h"
#include "ScriptedIdentityProvider.h"
#include "TestJwt.h"

#include "features/auth/LoginScreenState.h"
#include "features/auth/RecoveryDialogState.h"
#include "features/auth/RegisterScreenState.h"
#include "http/SanviraServer.h"

#include <QPointer>
#include <QSignalSpy>

// The login with its recovery dialog and the registration, against a scripted identity provider
// (the real one is exercised end to end in tst_e2e), and the refusals of the real one as the
// person reads them.
class TestAuthScreens : public QObject {
    Q_OBJECT

    ScriptedIdentityProvider* m_idp = nullptr;
    // Owns the scripted provider that m_idp points to, so m_idp dangles as soon as this is reset;
    // init() sets both anew.
    std::unique_ptr<apptest::Providers> m_providers;
    std::unique_ptr<sanvira::server::SanviraServer> m_server; // the demo clinic, started when needed

    // The same text serves as both code and name, which is how the shown error prints them ("code:
    // X, name: X"); the status is fixed at 400.
    static IdentityProviderException refused(const char* code, const char* message) {
        return IdentityProviderException(400, QString::fromLatin1(code), QString::fromLatin1(code),
                                         QString::fromLatin1(message));
    }
    // The expected text comes from the same exception type the provider throws, so a test using it
    // proves that the screen shows text() unaltered. The wording itself is pinned only in
    // realServiceRefusals.
    static QString refusedText(const char* code, const char* message) {
        return refused(code, message).text();
    }
    Router* router() { return (*m_providers)->router(); }

private Q_SLOTS:
    void init() {
        auto idp = std::make_unique<ScriptedIdentityProvider>();
        // Taken before the move below, after which the unique_ptr is empty.
        m_idp = idp.get();
        m_providers = std::make_unique<apptest::Providers>(std::move(idp));
        // The start-up look for a stored session has to end before the router's location means
        // anything. A failed check in init() makes Qt Test skip the test function instead of
        // running it in a wrong state.
        QVERIFY(m_providers->restored());
        QCOMPARE(router()->location(), QStringLiteral("/auth/login"));
    }
    // Runs after each data row too, so no recorded call or message carries over to the next one.
    void cleanup() { m_providers.reset(); }
    // The server outlives the single tests and is stopped once at the end; it is null when
    // realServiceRefusals was not among the tests run.
    void cleanupTestCase() {
        if (m_server)
            m_server->stop();
    }

    // The text names what a press would do, not the present state: a hidden password offers
    // "Mostrar".
    void passwordToggleTexts() {
        LoginScreenState login;
        QVERIFY(login.passwordHidden());
        QCOMPARE(login.passwordToggleText(), QStringLiteral("Mostrar"));
        login.togglePasswordHidden();
        QVERIFY(!login.passwordHidden());
        QCOMPARE(login.passwordToggleText(), QStringLiteral("Ocultar"));
        QCOMPARE(login.passwordToggleIcon(), QStringLiteral("eye_off"));
    }

    // Blanks around the e-mail: the service trims it, the field keeps what was typed; success
    // leads to the workspace.
    void signInSucceeds() {
        // One reading of the clock serves both tokens, so both run out 3600 seconds after the same
        // moment, long after the test has ended.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        m_idp->signInAnswer =
            ScriptedIdentityProvider::session(testjwt::expiringIn(now, 3600, QStringLiteral("u1")),
                                              testjwt::expiringIn(now, 3600), QStringLiteral("r"));
        LoginScreenState login;
        login.setEmail(QStringLiteral("  ana@clinica.pe "));
        login.setPassword(QStringLiteral("Secreto123"));
        QSignalSpy changed(&login, &LoginScreenState::changed);
        // Awaiting the coroutine, rather than calling submit(), means that the answer has been
        // applied when the checks start.
        await(login._submit());
        QCOMPARE(m_idp->calls.first().args, (QStringList{"ana@clinica.pe", "Secreto123"}));
        QCOMPARE(login.email(), QStringLiteral("  ana@clinica.pe "));
        QCOMPARE(router()->location(), QStringLiteral("/"));
        QVERIFY(!login.busy());
        QVERIFY(login.errorText().isEmpty());
    }

    // Every failure is the red error text, fields as typed; a new attempt clears it first.
    void signInFailures_data() {
        // 0 is a refusal with both fields filled, 1 an answer that holds no session, 2 a refusal
        // with both fields left blank.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("wrong password")
            << 0 << refusedText("NotAuthorizedException", "Incorrect username or password.");
        QTest::newRow("no session") << 1 << "Exception: No se pudo iniciar sesión";
        QTest::newRow("empty fields")
            << 2 << refusedText("InvalidParameterException", "Missing required parameter USERNAME");
    }
    void signInFailures() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        if (kind == 0)
            m_idp->signInAnswer = ScriptedIdentityProvider::failure(
                refused("NotAuthorizedException", "Incorrect username or password."));
        else if (kind == 1)
            m_idp->signInAnswer = {};
        else
            m_idp->signInAnswer = ScriptedIdentityProvider::failure(
                refused("InvalidParameterException", "Missing required parameter USERNAME"));
        // Keeps the sign-in pending for 30 ms, so that the busy state can be seen after submit()
        // has returned.
        m_idp->delayMs = 30;
        LoginScreenState login;
        // With blank fields the attempt still goes out: the screen has no check of its own, and
        // the text expected is the provider's refusal.
        if (kind != 2) {
            login.setEmail(QStringLiteral("ana@clinica.pe"));
            login.setPassword(QStringLiteral("equivocada"));
        }
        login.submit();
        QVERIFY(login.busy());
        // Runs the event loop until the delayed answer has arrived; without it the reply could
        // never be delivered.
        QVERIFY(QTest::qWaitFor([&] { return !login.busy(); }));
        QCOMPARE(login.errorText(), text);
        QCOMPARE(login.password(), kind == 2 ? QString() : QStringLiteral("equivocada"));
        QCOMPARE(router()->location(), QStringLiteral("/auth/login"));

        // The next attempt clears the error while it runs.
        login.submit();
        // The scripted answer is still the one set above, so this attempt ends in the same text;
        // what matters is the empty text in between.
        QVERIFY(login.busy());
        QVERIFY(login.errorText().isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return !login.busy(); }));
        QCOMPARE(login.errorText(), text);
    }

    // The page going away while signing in: the reply changes nothing.
    void pageClosedDuringSignIn() {
        // The state is deleted while the answer is still 50 ms away. Waiting 120 ms lets the
        // failure arrive with its receiver gone, so a reply that still touched the state would do
        // so within this test.
        m_idp->signInAnswer = ScriptedIdentityProvider::failure(refused("NotAuthorizedException", "x"));
        m_idp->delayMs = 50;
        auto* login = new LoginScreenState;
        login->submit();
        delete login;
        QTest::qWait(120);
        // One call proves that the request had gone out before the deletion, so a late reply
        // really was under test.
        QCOMPARE(m_idp->count(QStringLiteral("authenticate")), 1);
    }

    void toRegistration() {
        LoginScreenState login;
        login.goToRegister();
        QCOMPARE(router()->location(), QStringLiteral("/auth/register"));
    }

    // Recovery: the dialog starts with the login's e-mail (empty when it is empty), sends the
    // code, then saves the new password; the login then says so for 4 seconds.
    void recoveryCompletes() {
        LoginScreenState login;
        login.setEmail(QStringLiteral("ana@clinica.pe"));
        login.setPassword(QStringLiteral("vieja"));
        QStringList seen;
        // Plays the person once the dialog opens. The values are gathered here and compared after
        // the await, because QCOMPARE leaves with a plain return, which a coroutine may not
        // contain.
        m_providers->ui->answerWith([&](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* recovery = qobject_cast<RecoveryDialogState*>(state);
            seen << recovery->title() << recovery->email() << recovery->submitText();
            recovery->setEmail(QStringLiteral("ana.maria@clinica.pe")); // the dialog's own copy
            co_await recovery->_sendCode();
            seen << recovery->stage() << recovery->title() << recovery->submitText();
            recovery->setCode(QStringLiteral("123456"));
            recovery->setNewPassword(QStringLiteral("Nueva2026"));
            co_await recovery->_save();
            co_return QVariant();
        });
        // Opens the dialog, so the answer has to be registered by now; it ends only after the
        // coroutine above has finished.
        await(login._forgotPassword());
        QCOMPARE(seen, (QStringList{"Recuperar contraseña", "ana@clinica.pe", "Enviar código", "confirm",
                                    "Nueva contraseña", "Guardar"}));
        QCOMPARE(m_idp->calls.at(0).operation, QStringLiteral("forgotPassword"));
        // Both calls carry the address changed in the dialog, not the one in the login, so the two
        // stages share the dialog's copy.
        QCOMPARE(m_idp->calls.at(0).args, QStringList{"ana.maria@clinica.pe"});
        QCOMPARE(m_idp->calls.at(1).args, (QStringList{"ana.maria@clinica.pe", "123456", "Nueva2026"}));
        QCOMPARE(m_providers->ui->messages.size(), 1);
        QCOMPARE(m_providers->ui->messages.first().text,
                 QStringLiteral("Contraseña actualizada. Inicie sesión."));
        QCOMPARE(m_providers->ui->messages.first().durationMs, 4000);
        // Neither stage touched the login's fields.
        QCOMPARE(login.email(), QStringLiteral("ana@clinica.pe"));
        QCOMPARE(login.password(), QStringLiteral("vieja"));
    }

    // Failures are transient messages and leave the stage; cancelling discards the dialog, and
    // opening it again starts at the request stage.
    void recoveryFailuresAndCancel() {
        LoginScreenState login;
        // The dash tells an empty address read from the dialog apart from a dialog that never ran.
        QString emailAtOpen = QStringLiteral("-");
        QStringList stages;
        m_idp->plainError =
            std::make_exception_ptr(refused("LimitExceededException", "Attempt limit exceeded"));
        m_providers->ui->answerWith([&](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* recovery = qobject_cast<RecoveryDialogState*>(state);
            emailAtOpen = recovery->email();
            co_await recovery->_sendCode();
            stages << recovery->stage();
            // Cleared so that the second request succeeds and moves the stage from "request" to
            // "confirm"; the error set next then hits the saving step and the stage stays at
            // "confirm".
            m_idp->plainError = nullptr;
            co_await recovery->_sendCode();
            stages << recovery->stage();
            m_idp->plainError = std::make_exception_ptr(
                refused("CodeMismatchException", "Invalid verification code provided, please try again."));
            co_await recovery->_save();
            stages << recovery->stage();
            recovery->cancel();
            co_return QVariant();
        });
        await(login._forgotPassword());
        QCOMPARE(emailAtOpen, QString());
        QCOMPARE(stages, (QStringList{"request", "confirm", "confirm"}));
        QCOMPARE(m_providers->ui->messageTexts(),
                 (QStringList{refusedText("LimitExceededException", "Attempt limit exceeded"),
                              refusedText("CodeMismatchException",
                                          "Invalid verification code provided, please try again.")}));

        // A second opening gets a new state object, so nothing of the earlier "confirm" stage may
        // show.
        m_providers->ui->answerWith([&](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            stages << qobject_cast<RecoveryDialogState*>(state)->stage();
            co_return QVariant();
        });
        await(login._forgotPassword());
        QCOMPARE(stages.last(), QStringLiteral("request"));
        // The two are the refusals of the first opening, still in the list.
        QCOMPARE(m_providers->ui->messages.size(), 2); // no "updated" message after a cancel
    }

    void registerTexts() {
        RegisterScreenState page;
        QCOMPARE(page.submitText(), QStringLiteral("Registrarme"));
    }

    // Both steps: the refused password stays at the first step in red; after the registration the
    // e-mail is fixed, the code is asked with the green info; a wrong code is red under the info;
    // the right one says so for 4 seconds and leads to the login.
    void registration() {
        // Starts from the registration page, so that the move to the login at the end is a real
        // change of location.
        router()->go(QStringLiteral("/auth/register"));
        RegisterScreenState page;
        page.setEmail(QStringLiteral("nuevo@clinica.pe"));
        page.setPassword(QStringLiteral("corta12"));
        m_idp->plainError = std::make_exception_ptr(refused(
            "InvalidPasswordException", "Password did not conform with policy: Password not long enough"));
        await(page._register());
        // The short password reaches the provider as typed: the policy is the service's to judge,
        // and the screen only shows its refusal.
        QCOMPARE(m_idp->calls.last().args, (QStringList{"nuevo@clinica.pe", "corta12"}));
        QVERIFY(!page.codeSent());
        QCOMPARE(page.errorText(),
                 refusedText("InvalidPasswordException",
                             "Password did not conform with policy: Password not long enough"));
        QVERIFY(page.infoText().isEmpty());

        m_idp->plainError = nullptr;
        page.setPassword(QStringLiteral("Consultorio1"));
        await(page._register());
        QVERIFY(page.codeSent());
        QVERIFY(page.errorText().isEmpty());
        QCOMPARE(page.infoText(), QStringLiteral("Revisa tu correo e ingresa el código de verificación."));
        QCOMPARE(page.submitText(), QStringLiteral("Confirmar"));
        // Ignored once the code is sent. If it were taken, the code would be confirmed against an
        // address that was never registered; the arguments checked at the end still hold the first
        // one.
        page.setEmail(QStringLiteral("otro@clinica.pe"));
        QCOMPARE(page.email(), QStringLiteral("nuevo@clinica.pe"));

        m_idp->plainError = std::make_exception_ptr(
            refused("CodeMismatchException", "Invalid verification code provided, please try again."));
        page.setCode(QStringLiteral("000000"));
        await(page._confirm());
        QCOMPARE(page.errorText(), refusedText("CodeMismatchException",
                                               "Invalid verification code provided, please try again."));
        QCOMPARE(page.infoText(), QStringLiteral("Revisa tu correo e ingresa el código de verificación."));
        QCOMPARE(router()->location(), QStringLiteral("/auth/register"));

        m_idp->plainError = nullptr;
        page.setCode(QStringLiteral("123456"));
        await(page._confirm());
        QCOMPARE(m_idp->calls.last().operation, QStringLiteral("confirmRegistration"));
        QCOMPARE(m_idp->calls.last().args, (QStringList{"nuevo@clinica.pe", "123456"}));
        // The two refusals above went to the red text, so the success is the only passing message.
        QCOMPARE(m_providers->ui->messages.size(), 1);
        QCOMPARE(m_providers->ui->messages.first().text,
                 QStringLiteral("Cuenta verificada. Ya puedes iniciar sesión."));
        QCOMPARE(m_providers->ui->messages.first().durationMs, 4000);
        QCOMPARE(router()->location(), QStringLiteral("/auth/login"));
        QCOMPARE(m_idp->count(QStringLiteral("authenticate")), 0); // it never signs in
    }

    // The local backend's identity emulator refuses; the red text leads with the sentence for the
    // person and still carries the service's answer.
    void realServiceRefusals_data() {
        QTest::addColumn<bool>("registering");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("lead");
        QTest::addColumn<QString>("code");
        QTest::newRow("wrong password") << false << "demo@sanvira.pe" << "Sanvira2025"
                                        << "Correo o contraseña incorrectos." << "NotAuthorizedException";
        // The emulator answers an unknown user exactly as a wrong password, so an account's
        // existence cannot be probed.
        QTest::newRow("unknown user") << false << "nadie@sanvira.pe" << "Sanvira2026"
                                      << "Correo o contraseña incorrectos." << "NotAuthorizedException";
        // "corta1" has a letter and a digit but six characters, so it fails by length alone.
        QTest::newRow("weak password")
            << true << "nueva@sanvira.pe" << "corta1"
            << "La contraseña no cumple los requisitos: debe tener al menos 8 caracteres, con al menos una letra y "
               "un número."
            << "InvalidPasswordException";
        QTest::newRow("e-mail registered")
            << true << "recepcion@sanvira.pe" << "Consultorio2026"
            << "Ya existe una cuenta con este correo. Inicie sesión o recupere su contraseña."
            << "UsernameExistsException";
    }
    void realServiceRefusals() {
        QFETCH(bool, registering);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, lead);
        QFETCH(QString, code);
        // Started by the first row and kept for the others. The database lives in memory, and port
        // 0 lets the system choose a free port, which is read back for the address below.
        if (!m_server) {
            sanvira::server::ServerOptions options;
            options.dbPath = ":memory:";
            options.port = 0;
            options.quiet = true;
            options.demo = true;
            m_server = std::make_unique<sanvira::server::SanviraServer>(options);
            QVERIFY(m_server->startInBackground() > 0);
        }
        // Reset first, because a plain assignment would build the new providers while the old ones
        // still exist. From here on m_idp dangles, so this test must not use it.
        m_providers.reset();
        m_providers = std::make_unique<apptest::Providers>(
            nullptr, QStringLiteral("http://127.0.0.1:%1").arg(m_server->port()));
        QVERIFY(m_providers->restored());

        // The second line of the shown text. arg() fills both %1 marks with the code, as in "code:
        // NotAuthorizedException, name: NotAuthorizedException".
        const QString technical = QStringLiteral("\nIdentityProviderException{statusCode: 400, code: %1, name: %1, "
                                                 "message: ")
                                      .arg(code);
        QString shown;
        if (registering) {
            router()->go(QStringLiteral("/auth/register"));
            RegisterScreenState page;
            page.setEmail(email);
            page.setPassword(password);
            await(page._register());
            QVERIFY(!page.codeSent());
            QCOMPARE(page.password(), password);
            shown = page.errorText();
        } else {
            LoginScreenState login;
            login.setEmail(email);
            login.setPassword(password);
            await(login._submit());
            QCOMPARE(login.password(), password);
            QCOMPARE(router()->location(), QStringLiteral("/auth/login"));
            shown = login.errorText();
        }
        // Only the beginning and the closing brace are fixed; the service's own message in between
        // may be worded freely.
        QVERIFY2(shown.startsWith(lead + technical), qPrintable(shown));
        QVERIFY(shown.endsWith(QLatin1Char('}')));
    }

    // No field is filled and no error is scripted, so the provider accepts and the page reaches
    // the code step; the delay makes the busy phase visible.
    void registrationBusyAndBack() {
        m_idp->delayMs = 30;
        RegisterScreenState page;
        page.submit();
        QVERIFY(page.busy());
        QVERIFY(QTest::qWaitFor([&] { return !page.busy(); }));
        QVERIFY(page.codeSent());
        page.goToLogin();
        QCOMPARE(router()->location(), QStringLiteral("/auth/login"));
    }
};

QTEST_GUILESS_MAIN(TestAuthScreens)
#include "tst_auth_screens.moc"
