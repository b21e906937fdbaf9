/*
 * Checks the text errorText builds for failures of the identity service, and that the failures
 * reach it in a form it can read. The table rows become IdentityProviderException objects with no
 * network involved, and each text must be a Spanish lead, one line feed and the technical line.
 * The last test drives a real IdentityProviderClient against a port where nobody listens, so the
 * exception takes the whole path from socket to text. The comparisons are exact, so a changed word
 * or space in either part fails here.
 */
#include "auth/identity/IdentityProviderClient.h"
#include "net/Errors.h"

#include "Await.h"

#include <QTcpServer>
#include <QTest>

// What sign-in, registration and recovery show for a failure of the identity service: a Spanish
// sentence for the person, then the technical part support reads (kind, status, code, name,
// message) on the next line.
class TestAuthErrors : public QObject {
    Q_OBJECT

    static QString wrongCredentials() { return QStringLiteral("Correo o contraseña incorrectos."); }
    // Shared by four rows whose codes, and in one case status, differ: the person can do the same
    // thing about all of them, which is wait.
    static QString tooMany() {
        return QStringLiteral("Demasiados intentos. Espere unos minutos e inténtelo de nuevo.");
    }

private Q_SLOTS:
    // The code alone does not settle the lead. NotAuthorizedException appears in three rows with
    // three different sentences, so the lookup has to read the message as well, and a change in
    // how messages are matched shows up here.
    void leadThenTechnicalPart_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("lead");
        QTest::newRow("wrong password") << 400 << "NotAuthorizedException"
                                        << "Incorrect username or password." << wrongCredentials();
        // Same lead as a wrong password, so the sentence does not say whether the account exists.
        // The two cases differ in the technical line alone.
        QTest::newRow("unknown user") << 400 << "UserNotFoundException"
                                      << "User does not exist." << wrongCredentials();
        QTest::newRow("not confirmed") << 400 << "UserNotConfirmedException"
                                       << "User is not confirmed."
                                       << "Su cuenta aún no está confirmada: ingrese el código de "
                                          "verificación que le enviamos por correo.";
        // Shares status 400 and its code with the wrong password row. The message is what turns it
        // into advice to sign in.
        QTest::newRow("already confirmed") << 400 << "NotAuthorizedException"
                                           << "User cannot be confirmed. Current status is CONFIRMED"
                                           << "Esta cuenta ya está confirmada. Inicie sesión.";
        QTest::newRow("wrong code")
            << 400 << "CodeMismatchException"
            << "Invalid verification code provided, please try again."
            << "El código no es correcto. Revise el código del correo e inténtelo de nuevo.";
        QTest::newRow("expired code") << 400 << "ExpiredCodeException"
                                      << "Invalid code provided, please request a code again."
                                      << "El código ha vencido. Solicite un código nuevo.";
        QTest::newRow("limit exceeded") << 400 << "LimitExceededException"
                                        << "Password attempts exceeded" << tooMany();
        // The one row with status 429. It ends in the same sentence as the limits reported with
        // 400.
        QTest::newRow("too many requests") << 429 << "TooManyRequestsException"
                                           << "Too many requests" << tooMany();
        QTest::newRow("too many failed attempts") << 400 << "TooManyFailedAttemptsException"
                                                  << "Too many failed attempts" << tooMany();
        // Third reading of NotAuthorizedException: by its code it would be called a wrong
        // password, yet more tries would not help, so the message has to win.
        QTest::newRow("password attempts as not authorized") << 400 << "NotAuthorizedException"
                                                             << "Password attempts exceeded" << tooMany();
        // The service names one broken rule, the length. The lead states the full rule instead, so
        // the person need not find out the rest by failing again.
        QTest::newRow("weak password") << 400 << "InvalidPasswordException"
                                       << "Password did not conform with policy: Password not long enough"
                                       << "La contraseña no cumple los requisitos: debe tener al menos 8 "
                                          "caracteres, con al menos una letra y "
                                          "un número.";
        QTest::newRow("e-mail registered")
            << 400 << "UsernameExistsException"
            << "An account with the given email already exists."
            << "Ya existe una cuenta con este correo. Inicie sesión o recupere su contraseña.";
        QTest::newRow("bad input") << 400 << "InvalidParameterException"
                                   << "Missing required parameter USERNAME"
                                   << "Revise los datos ingresados.";
        // Fallback: a code with no sentence of its own still gets a lead, and its technical line
        // keeps the status and code.
        QTest::newRow("anything else")
            << 502 << "UnknownError"
            << "Unknown error"
            << "El servicio de cuentas no pudo atender la solicitud. Inténtelo de nuevo más tarde.";
    }
    void leadThenTechnicalPart() {
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, lead);
        const IdentityProviderException e(status, code, code, message);
        // The code is also passed as the name, hence %2 twice. After the status is filled in, the
        // two-argument arg replaces %2 and %3 in one pass, so a percent sign inside the code is
        // not taken for a placeholder.
        const QString technical =
            QStringLiteral("IdentityProviderException{statusCode: %1, code: %2, name: %2, "
                           "message: %3}")
                .arg(status)
                .arg(code, message);
        QCOMPARE(errorText(e), lead + QLatin1Char('\n') + technical);
        // A caught failure may be at hand only as an exception_ptr. That overload has to recover
        // the concrete type, or the code and status would be lost from the text.
        QCOMPARE(errorText(std::make_exception_ptr(e)), errorText(e));
    }

    // No answer from the identity service: the sentence, then the HTTP client's own text. The
    // REST client's network failures keep their plain text.
    void noConnection() {
        // Listening on port 0 lets the system pick a free port. The number is read before close,
        // because a server that is not listening reports port 0. After close, a connection to it
        // is refused at once.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        IdentityProviderClient client(QStringLiteral("us-east-1_TestPool"), QStringLiteral("client-x"),
                                      QStringLiteral("http://127.0.0.1:%1").arg(port));
        // Sign-in, registration and recovery each make their own call, so each is checked for the
        // same wording. One client serves all three rounds, so a failed call must not spoil the
        // next.
        for (int operation = 0; operation < 3; ++operation) {
            QString text;
            QString clientText;
            try {
                if (operation == 0)
                    await(client.authenticate(QStringLiteral("a@b.pe"), QStringLiteral("Secreto123")));
                else if (operation == 1)
                    await(client.signUp(QStringLiteral("a@b.pe"), QStringLiteral("Secreto123")));
                else
                    await(client.forgotPassword(QStringLiteral("a@b.pe")));
                // Reached only when await returns normally. An exception of another type is not
                // caught below and fails the test too.
                QFAIL("no failure");
            } catch (const NetworkException& e) {
                text = errorText(e);
                clientText = e.message();
            }
            // Without this check an empty detail would satisfy the comparison below, since the
            // same string stands on both sides.
            QVERIFY(!clientText.isEmpty());
            QCOMPARE(text, QStringLiteral(
                               "Sin conexión con el servicio de cuentas. Revise su conexión a internet e "
                               "inténtelo de nuevo.\nNetworkException: ") +
                               clientText);
        }
        // Same declared type as in the loop but no Spanish lead, so errorText must tell the two
        // apart by something the exception object itself carries.
        QCOMPARE(errorText(NetworkException(QStringLiteral("Connection refused"))),
                 QStringLiteral("Connection refused"));
    }
};

// The guiless main creates a QCoreApplication, which gives the client's sockets an event loop
// without needing a display.
QTEST_GUILESS_MAIN(TestAuthErrors)
#include "tst_auth_errors.moc"
