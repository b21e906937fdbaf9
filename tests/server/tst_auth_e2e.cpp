/*
 * Drives AuthService through whole account lifecycles against a server in this process, then
 * checks the session, the secret store, the preferences and what the server still accepts. One
 * server lasts for the whole run, while init gives each test new stores, a new client and a new
 * clock; accounts therefore pile up on the server and each test takes fresh addresses. makeService
 * builds a service over the current stores, so a second call within a test stands for an
 * application restart. Asynchronous calls are waited for with await, and expected errors are read
 * as text through failureOf. Tokens age by moving the fixed clock, not by waiting.
 */
#include "IdpHarness.h"

#include "auth/AuthService.h"
#include "auth/identity/IdentityProviderClient.h"
#include "auth/store/MemorySecretStore.h"
#include "auth/store/Preferences.h"
#include "idp/TokenService.h"
#include "services/Clock.h"

#include "Await.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

// The session against the real identity emulator (sanvira-server in process): registration,
// confirmation with the e-mailed code, SRP sign-in, refresh, recovery and sign-out, through
// AuthService, our user-pool client and real stores.
namespace {

// Qt calls a message handler on whichever thread logs, and the server shares this process, so
// g_log is touched only under this mutex.
QMutex g_logMutex;
QStringList g_log;

// Puts the category in front, as in "sanvira.auth: text", so that lines can be filtered by their
// source. Messages are not passed on to the previous handler.
void captureEverything(QtMsgType, const QMessageLogContext& context, const QString& message) {
    QMutexLocker lock(&g_logMutex);
    g_log << QString::fromLatin1(context.category ? context.category : "default") + QStringLiteral(": ") +
                 message;
}

// The real time, independent of m_clock, which a test may have moved ahead.
qint64 nowSeconds() {
    return QDateTime::currentSecsSinceEpoch();
}

} // namespace

class TestAuthE2E : public QObject {
    Q_OBJECT

    std::unique_ptr<idptest::Harness> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    // A service keeps using the client, stores and clock it was built with through plain pointers,
    // so it must be gone before init replaces them. The tests hold their services in local
    // variables for that reason.
    std::unique_ptr<IdentityProviderClient> m_idp;
    std::unique_ptr<MemorySecretStore> m_secrets;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<FixedClock> m_clock;

    // Restoring the stored session goes on after the constructor returns, so the event loop has to
    // run until it ends. A timeout aborts the run, because QVERIFY returns without a value and
    // cannot be used in a function that must return one.
    std::unique_ptr<AuthService> makeService() {
        auto auth = std::make_unique<AuthService>(m_secrets.get(), m_prefs.get(), m_idp.get(), m_clock.get());
        if (!QTest::qWaitFor([&] { return !auth->isRestoring(); }, 10000))
            qFatal("restoration did not end");
        return auth;
    }

    // Gives the newest code for the address, whether from registration or recovery, so call it
    // after awaiting the request that sends the code.
    QString codeFor(const QString& email) {
        return QString::fromStdString(m_server->latestCode(email.toStdString()));
    }

    QString freshEmail(const char* tag) {
        static int n = 0;
        return QStringLiteral("%1.%2@Clinica.pe").arg(QLatin1String(tag)).arg(++n);
    }

    // Registered and confirmed through the service, as the registration screen does it.
    void registerUser(AuthService& auth, const QString& email, const QString& password) {
        // The blanks around the address and the code are deliberate: the account must still be
        // found under the bare address afterwards.
        await(auth.signUp(QStringLiteral("  ") + email + QStringLiteral(" "), password));
        const QString code = codeFor(email);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{6}$")).match(code).hasMatch());
        await(auth.confirmSignUp(email, QStringLiteral(" ") + code + QStringLiteral(" ")));
    }

private Q_SLOTS:
    void initTestCase() {
        // Must come before a standard path is asked for, so that the test uses Qt's test locations
        // and not the user's own folders.
        QStandardPaths::setTestModeEnabled(true);
        m_server = std::make_unique<idptest::Harness>();
        QVERIFY(m_server->port > 0);
    }

    void init() {
        // Replacing the folder object also deletes the previous test's folder with its
        // preferences.
        m_dir = std::make_unique<QTemporaryDir>();
        const auto& options = m_server->server.context().options;
        // Pool, client id and port are read from the running server, so the client matches
        // whatever it was started with.
        m_idp = std::make_unique<IdentityProviderClient>(
            QString::fromStdString(options.userPoolId), QString::fromStdString(options.clientId),
            QStringLiteral("http://127.0.0.1:%1").arg(m_server->port));
        m_secrets = std::make_unique<MemorySecretStore>();
        m_prefs = std::make_unique<Preferences>(m_dir->filePath(QStringLiteral("prefs.ini")));
        // Starts at the real time because token lifetimes are reckoned from it; it then stands
        // still until a test moves it.
        m_clock = std::make_unique<FixedClock>(QDateTime::currentMSecsSinceEpoch());
    }

    void signUpConfirmSignInRefreshSignOut() {
        auto auth = makeService();
        QVERIFY(!auth->isAuthenticated());
        const QString email = freshEmail("ana");
        const QString password = QStringLiteral("Secreto123");

        // Not confirmed yet: the service's own answer reaches the caller unchanged.
        await(auth->signUp(email, password));
        // The failure text is a sentence for the user, a line break and then the technical answer;
        // the exact comparison pins both halves.
        QCOMPARE(failureOf(auth->signIn(email, password)),
                 QStringLiteral(
                     "Su cuenta aún no está confirmada: ingrese el código de verificación que le enviamos por "
                     "correo.\nIdentityProviderException{statusCode: 400, code: UserNotConfirmedException, name: "
                     "UserNotConfirmedException, message: User is not confirmed.}"));
        await(auth->confirmSignUp(QStringLiteral(" ") + email,
                                              QStringLiteral("\t") + codeFor(email) + QStringLiteral(" ")));

        QCOMPARE(
            failureOf(auth->signIn(email, QStringLiteral("Secreto124"))),
            QStringLiteral("Correo o contraseña incorrectos.\n"
                           "IdentityProviderException{statusCode: 400, code: NotAuthorizedException, name: "
                           "NotAuthorizedException, message: Incorrect username or password.}"));
        QVERIFY(!auth->isAuthenticated());

        // Attached after the failed attempts, so the counts below start at zero: sign-in makes 1,
        // the refresh near expiry 2, the forced one 3 and sign-out 4.
        QSignalSpy changed(auth.get(), &AuthService::changed);
        await(auth->signIn(QStringLiteral("  ") + email + QStringLiteral("  "), password));
        QCOMPARE(changed.count(), 1);
        QVERIFY(auth->isAuthenticated());
        // A copy, because later refreshes replace the session inside the service and the old
        // values are needed for comparison.
        const AuthSession session = *auth->session();
        QCOMPARE(session.email(), email);
        QVERIFY(!session.refreshToken().isEmpty());
        QVERIFY(!session.accessToken().isEmpty());

        // The ID token is one the backend accepts, and its "sub" is the session's user id.
        const auto identity =
            m_server->server.context().tokens->verifyIdToken(session.idToken().toStdString(), nowSeconds());
        QVERIFY(identity);
        QCOMPARE(QString::fromStdString(identity->sub), session.userId());
        QVERIFY(!session.userId().isEmpty());
        // Letter case is ignored for the token's claim, whereas session.email() above has to keep
        // the address as typed.
        QCOMPARE(QString::fromStdString(identity->email).toLower(), email.toLower());
        QCOMPARE(m_secrets->entries.value(AuthService::kIdTokenKey), session.idToken());
        QCOMPARE(m_prefs->readText(AuthService::kEmailKey), std::optional<QString>(email));

        // Fresh token: answered as is.
        QCOMPARE(await(auth->getValidIdToken()), std::optional<QString>(session.idToken()));
        // An unchanged count shows that the stored token was returned without a refresh.
        QCOMPARE(changed.count(), 1);

        // 121 s before expiry the token is still used; at 120 s it is refreshed by the emulator,
        // whose answer has no refresh token: the old one stays.
        m_clock->setSeconds(nowSeconds() + 3600 - 121 - 5);
        QCOMPARE(await(auth->getValidIdToken()), std::optional<QString>(session.idToken()));
        QCOMPARE(changed.count(), 1);
        // The token was issued no later than now, so at now + 3600 it has no life left and must be
        // refreshed.
        m_clock->setSeconds(nowSeconds() + 3600);
        const std::optional<QString> refreshed = await(auth->getValidIdToken());
        QCOMPARE(changed.count(), 2);
        QVERIFY(refreshed);
        // Verified at the real time, since only the client side's clock was moved ahead.
        QVERIFY(m_server->server.context().tokens->verifyIdToken(refreshed->toStdString(), nowSeconds()));
        QCOMPARE(auth->session()->refreshToken(), session.refreshToken());
        QCOMPARE(m_secrets->entries.value(AuthService::kRefreshTokenKey), session.refreshToken());
        QCOMPARE(auth->session()->userId(), session.userId());
        // Back to the real time, so that the refreshed token counts as valid again. Otherwise the
        // forced refresh below would look the same as one caused by expiry.
        m_clock->setMs(QDateTime::currentMSecsSinceEpoch());

        // force refreshes a valid token too.
        QVERIFY(await(auth->getValidIdToken(true)));
        QCOMPARE(changed.count(), 3);

        // A restart restores the stored session without signing in.
        {
            auto restarted = makeService();
            QVERIFY(restarted->isAuthenticated());
            QCOMPARE(restarted->session(), auth->session());
        }

        // Shows that the refresh token still works just before sign-out, so the refusal at the end
        // can be put down to signOut.
        QCOMPARE(m_server->refresh(session.refreshToken().toStdString()).status, 200);
        await(auth->signOut());
        QCOMPARE(changed.count(), 4);
        QVERIFY(!auth->isAuthenticated());
        QVERIFY(m_secrets->entries.isEmpty());
        QCOMPARE(m_prefs->readText(AuthService::kEmailKey), std::nullopt);
        QCOMPARE(await(auth->getValidIdToken()), std::nullopt);
        QVERIFY(!m_idp->hasCachedSession(email));
        // A new service over the emptied stores must find nothing to restore.
        auto afterSignOut = makeService();
        QVERIFY(!afterSignOut->isAuthenticated());
        // The service ended the session too: a copy of the refresh token is worth nothing.
        const idptest::Reply refused = m_server->refresh(session.refreshToken().toStdString());
        QCOMPARE(refused.type(), std::string("NotAuthorizedException"));
    }

    // With the service out of reach the sign-out still happens here; the session then lives on
    // at the service until it expires.
    void signOutWithoutTheServiceStillSignsOut() {
        const QString email = freshEmail("fabio");
        {
            // The block ends this service before the offline one is built, while its session stays
            // behind in m_secrets and m_prefs.
            auto auth = makeService();
            registerUser(*auth, email, QStringLiteral("Secreto123"));
            await(auth->signIn(email, QStringLiteral("Secreto123")));
        }
        // Kept now because signOut empties the store, and the token is needed once more at the
        // end.
        const QString refreshToken = m_secrets->entries.value(AuthService::kRefreshTokenKey);
        QVERIFY(!refreshToken.isEmpty());
        // Listening and closing again yields a port number on which nothing answers, so
        // connections to it are refused at once.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        const auto& options = m_server->server.context().options;
        IdentityProviderClient offline(QString::fromStdString(options.userPoolId),
                                       QString::fromStdString(options.clientId),
                                       QStringLiteral("http://127.0.0.1:%1").arg(port));
        // Built by hand because makeService would wire in m_idp, which does reach the server.
        // Restoring has to succeed without the network.
        AuthService auth(m_secrets.get(), m_prefs.get(), &offline, m_clock.get());
        QVERIFY(QTest::qWaitFor([&] { return !auth.isRestoring(); }, 10000));
        QVERIFY(auth.isAuthenticated());
        QSignalSpy changed(&auth, &AuthService::changed);
        await(auth.signOut());
        QCOMPARE(changed.count(), 1);
        QVERIFY(!auth.isAuthenticated());
        QVERIFY(m_secrets->entries.isEmpty());
        // Acceptance here shows that the sign-out did not reach the server and that only the local
        // copy was removed.
        QCOMPARE(m_server->refresh(refreshToken.toStdString()).status, 200);
    }

    void revokedRefreshTokenSignsOut() {
        auto auth = makeService();
        const QString email = freshEmail("bruno");
        registerUser(*auth, email, QStringLiteral("Secreto123"));
        await(auth->signIn(email, QStringLiteral("Secreto123")));
        // A stored refresh token the service does not know: the refresh is refused.
        await(
            m_secrets->write(AuthService::kRefreshTokenKey, QStringLiteral("not-a-refresh-token")));
        // A new service picks up the altered token from the store; auth signed in with the real
        // one.
        auto restarted = makeService();
        // Restoring does not ask the server about the token, so the session looks valid until the
        // first refresh.
        QVERIFY(restarted->isAuthenticated());
        QSignalSpy changed(restarted.get(), &AuthService::changed);
        // The ID token is still fresh, so only force brings about the refresh. The refusal ends
        // the session and comes back as an empty result, not as a failure.
        QCOMPARE(await(restarted->getValidIdToken(true)), std::nullopt);
        QVERIFY(!restarted->isAuthenticated());
        QCOMPARE(changed.count(), 1);
        QVERIFY(m_secrets->entries.isEmpty());
    }

    void passwordRecovery() {
        auto auth = makeService();
        const QString email = freshEmail("carla");
        registerUser(*auth, email, QStringLiteral("Secreto123"));
        // Attached after registration, to show at the count of 0 below that recovering a password
        // does not sign anybody in.
        QSignalSpy changed(auth.get(), &AuthService::changed);
        await(auth->forgotPassword(QStringLiteral(" ") + email));
        const QString code = codeFor(email);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{6}$")).match(code).hasMatch());
        // The wrong code must differ from the real one: for 482913 it sends 000000, and if the
        // real code is 000000 it sends 111111.
        QVERIFY(failureOf(auth->confirmPassword(email,
                                                QStringLiteral("000000") == code ? QStringLiteral("111111")
                                                                                 : QStringLiteral("000000"),
                                                QStringLiteral("Nuevo12345")))
                    .startsWith(QStringLiteral(
                        "El código no es correcto. Revise el código del correo e inténtelo de nuevo.\n"
                        "IdentityProviderException{statusCode: 400, code: CodeMismatchException")));
        // The right code has to work after one wrong attempt.
        await(
            auth->confirmPassword(email, code + QStringLiteral(" "), QStringLiteral("Nuevo12345")));
        QCOMPARE(changed.count(), 0);
        QVERIFY(failureOf(auth->signIn(email, QStringLiteral("Secreto123")))
                    .contains(QStringLiteral("NotAuthorizedException")));
        await(auth->signIn(email, QStringLiteral("Nuevo12345")));
        QVERIFY(auth->isAuthenticated());
    }

    void registrationErrorsReachTheCaller() {
        auto auth = makeService();
        const QString email = freshEmail("dario");
        // Fields 0 to 3 run up to the fourth comma: one comma is in the Spanish sentence, one
        // follows the status, one the code and one the name. The server's message after that is
        // left out of the comparison.
        QCOMPARE(
            failureOf(auth->signUp(email, QStringLiteral("corta"))).section(QLatin1Char(','), 0, 3),
            QStringLiteral("La contraseña no cumple los requisitos: debe tener al menos 8 caracteres, con al menos "
                           "una letra y un número.\n"
                           "IdentityProviderException{statusCode: 400, code: InvalidPasswordException, name: "
                           "InvalidPasswordException"));
        // Succeeds with the same address, so the refused attempt above left no account behind. The
        // next attempt then fails although this account was not confirmed.
        await(auth->signUp(email, QStringLiteral("Secreto123")));
        QVERIFY(failureOf(auth->signUp(email, QStringLiteral("Secreto123")))
                    .contains(QStringLiteral("UsernameExistsException")));
        // An unknown address gets the same sentence as a wrong password, so the user-facing text
        // does not tell whether an account exists.
        QVERIFY(failureOf(auth->signIn(freshEmail("nadie"), QStringLiteral("Secreto123")))
                    .startsWith(QStringLiteral("Correo o contraseña incorrectos.\n"
                                               "IdentityProviderException{statusCode: 400, code: ")));
    }

    void noSecretInAnyLogLine() {
        auto auth = makeService();
        const QString email = freshEmail("elena");
        const QString password = QStringLiteral("Clave-Secreta-9876");
        const QString newPassword = QStringLiteral("Otra-Clave-5432");

        // Turns on debug output in the categories, since a secret written at that level would
        // otherwise go unseen.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        const QtMessageHandler previous = qInstallMessageHandler(captureEverything);
        {
            QMutexLocker lock(&g_logMutex);
            g_log.clear();
        }
        QStringList secrets{password, newPassword};
        await(auth->signUp(email, password));
        // The code must be appended right after the call that sends it, because the next line uses
        // secrets.last().
        secrets << codeFor(email);
        await(auth->confirmSignUp(email, secrets.last()));
        await(auth->signIn(email, password));
        const AuthSession first = *auth->session();
        QVERIFY(await(auth->getValidIdToken(true)));
        const AuthSession second = *auth->session();
        await(auth->forgotPassword(email));
        secrets << codeFor(email);
        await(auth->confirmPassword(email, secrets.last(), newPassword));
        // The refused sign-in is part of the recorded span, so the lines written on failure are
        // searched too.
        QVERIFY(failureOf(auth->signIn(email, password)).contains(QStringLiteral("NotAuthorizedException")));
        await(auth->signIn(email, newPassword));
        const AuthSession third = *auth->session();
        await(auth->signOut());

        // Restored before g_logMutex is held below: with the capturing handler still in place, a
        // message from this thread would wait for that mutex forever.
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());

        // Every token, and each of its parts but the common header.
        for (const AuthSession& s : {first, second, third}) {
            for (const QString& token : {s.idToken(), s.accessToken(), s.refreshToken()}) {
                secrets << token;
                const QStringList parts = token.split(QLatin1Char('.'));
                // For a token a.b.c this adds b and c, so a payload or signature logged alone is
                // found as well. A token without dots adds no parts.
                for (qsizetype i = 1; i < parts.size(); ++i)
                    secrets << parts[i];
            }
        }
        QMutexLocker lock(&g_logMutex);
        // With no lines recorded, the loops below would pass without checking anything.
        QVERIFY(!g_log.isEmpty());
        // Rules in this environment variable take precedence over setFilterRules and may silence
        // the category, so its lines are required only when the variable is unset.
        if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
            QVERIFY(g_log.filter(QStringLiteral("sanvira.auth:")).size() > 0);
        // SRP values, signatures and secret blocks: long hex or base64 runs.
        static const QRegularExpression longRun(
            QStringLiteral("[0-9a-fA-F]{64,}|[A-Za-z0-9+_\\-]{40,}={0,2}"));
        for (const QString& line : std::as_const(g_log)) {
            for (const QString& secret : std::as_const(secrets)) {
                // An empty string is contained in every line, so a missing token or code is
                // reported here and not as a leak.
                QVERIFY(!secret.isEmpty());
                // Codes are matched as whole words, because six digits can occur by chance inside
                // a longer number: 123456 is found in "code 123456" but not in "91234567".
                const bool isCode = QRegularExpression(QStringLiteral("^[0-9]{6}$")).match(secret).hasMatch();
                const bool found =
                    isCode ? QRegularExpression(QStringLiteral("\\b%1\\b").arg(secret)).match(line).hasMatch()
                           : line.contains(secret);
                QVERIFY2(!found, qPrintable(QStringLiteral("a secret in the log: ") + line.left(80)));
            }
            // Catches values the test cannot list because they arise inside the exchange. A
            // 32-byte value takes 64 hex digits or 43 base64url characters, and both are long
            // enough to match.
            QVERIFY2(!longRun.match(line).hasMatch(),
                     qPrintable(QStringLiteral("a long secret-like value: ") + line.left(80)));
        }
    }
};

// Runs without a GUI but with a core application, whose event loop the waiting calls rely on.
QTEST_GUILESS_MAIN(TestAuthE2E)
#include "tst_auth_e2e.moc"
