/*
 * Runs the identity provider client against a local HTTP server that records requests and plays
 * back queued replies. Before each test row, init() makes a fresh server and a client that points
 * at it; a test then queues its replies, makes the call and looks at both the result and the
 * recorded requests. The cases cover the choice of endpoint, the wire form of the operations,
 * sign-in by SRP, answers that bring no session and the texts of failures. For sign-in,
 * srp::Server plays the provider's half of the exchange.
 */
#include "auth/identity/IdentityProviderClient.h"
#include "auth/identity/Srp.h"

#include "TestHttpServer.h"
#include "Await.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>

namespace {

// The part before the underscore is the region and the part after it is the name that goes into
// the SRP computation, which srpSignIn checks as "TestPool".
const QString kPool = QStringLiteral("us-east-1_TestPool");
const QString kClient = QStringLiteral("client-x");

Json bodyOf(const TestHttpServer::Request& r) {
    return Json::parse(r.body.toStdString());
}

// A JSON value as compact text, for readable comparisons.
QString dumped(const Json& value) {
    return QString::fromStdString(value.dump());
}
// Strings come back without their JSON quotes so they compare directly with plain text; other
// values come back as JSON text, which keeps a failed comparison readable.
QString str(const Json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : dumped(value);
}

// Passing false gives a successful answer that carries no new refresh token, a case refreshAnswer
// has to tell apart from an answer without a session.
QByteArray tokensReply(bool withRefresh = true) {
    Json result = {{"AccessToken", "acc.tok.en"},
                   {"ExpiresIn", 3600},
                   {"IdToken", "id.tok.en"},
                   {"TokenType", "Bearer"}};
    if (withRefresh)
        result["RefreshToken"] = "refresh-token";
    return QByteArray::fromStdString(
        Json{{"AuthenticationResult", result}, {"ChallengeParameters", Json::object()}}.dump());
}

} // namespace

class TestIdentityProviderClient : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHttpServer> m_server;
    // Built from m_server's address, so the two are replaced together in init(). Being declared
    // last, it is also destroyed first when the test object goes away.
    std::unique_ptr<IdentityProviderClient> m_client;

    // A failed QCOMPARE in here returns only from this helper. The test is marked as failed, but
    // the caller carries on, so later lines must not rely on these checks having held.
    void checkEnvelope(const TestHttpServer::Request& r, const QByteArray& operation) {
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path, QByteArray("/"));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/x-amz-json-1.1"));
        QCOMPARE(r.header("X-Amz-Target"), "AWSCognitoIdentityProviderService." + operation);
    }

private Q_SLOTS:
    // Sends QStandardPaths to Qt's test directories, so code that asks for a standard location
    // during the run doesn't get the user's real one.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init() {
        // The server has to come first, since the client's constructor is given its address on the
        // next line.
        m_server = std::make_unique<TestHttpServer>();
        m_client = std::make_unique<IdentityProviderClient>(kPool, kClient, m_server->baseUrl());
    }

    void endpoint_data() {
        QTest::addColumn<QString>("pool");
        QTest::addColumn<QString>("override");
        QTest::addColumn<QString>("endpoint");
        // With an empty override, the host is built from the region in the pool id.
        QTest::newRow("regional") << "eu-west-1_AbC123"
                                  << ""
                                  << "https://cognito-idp.eu-west-1.amazonaws.com/";
        // Cutting at the last underscore instead would give the region "us-east-2_a" and a host
        // that is wrong.
        QTest::newRow("region is the text before the first _")
            << "us-east-2_a_b"
            << ""
            << "https://cognito-idp.us-east-2.amazonaws.com/";
        // An override replaces the regional address entirely. Without a path it gains a final
        // slash; the next row shows that an existing path is kept as it is.
        QTest::newRow("override without path") << "us-east-1_X"
                                               << "http://127.0.0.1:8787"
                                               << "http://127.0.0.1:8787/";
        QTest::newRow("override with path") << "us-east-1_X"
                                            << "https://idp.example.pe/pool/"
                                            << "https://idp.example.pe/pool/";
    }
    void endpoint() {
        QFETCH(QString, pool);
        QFETCH(QString, override);
        QFETCH(QString, endpoint);
        // A client of its own is needed because m_client is fixed to kPool and the local server.
        // Nothing is sent here, so the override doesn't have to answer.
        IdentityProviderClient client(pool, kClient, override);
        QVERIFY(client.isValidPool());
        QCOMPARE(client.endpoint().toString(), endpoint);
    }

    // A pool id needs text on both sides of the underscore and no blank in the region; each row
    // breaks one of these conditions or leaves the id empty.
    void invalidPoolIdIsAClearErrorOnUse_data() {
        QTest::addColumn<QString>("pool");
        QTest::newRow("no underscore") << "useast1pool";
        QTest::newRow("nothing after _") << "us-east-1_";
        QTest::newRow("nothing before _") << "_pool";
        QTest::newRow("blank in region") << "us east_pool";
        QTest::newRow("empty") << "";
    }
    void invalidPoolIdIsAClearErrorOnUse() {
        QFETCH(QString, pool);
        // Construction succeeds even with a bad id, and the error appears only when an operation
        // is used. The endpoint is a working one, so the pool id is the only reason to fail.
        IdentityProviderClient client(pool, kClient, m_server->baseUrl());
        QVERIFY(!client.isValidPool());
        QVERIFY(failureOf(client.forgotPassword(QStringLiteral("a@b.pe")))
                    .startsWith(QStringLiteral("Exception: Identificador de grupo de usuarios no válido")));
        QVERIFY(failureOf(client.authenticate(QStringLiteral("a@b.pe"), QStringLiteral("x")))
                    .startsWith(QStringLiteral("Exception: ")));
        // The refusal comes before any network traffic, for both calls above.
        QVERIFY(m_server->requests().isEmpty());
    }

    // The first column only selects a branch in requestShapes(); the second is the operation name
    // expected in the X-Amz-Target header. They differ most for the refresh, which travels as
    // InitiateAuth.
    void requestShapes_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QString>("body");
        QTest::newRow("sign up")
            << "signUp" << QByteArray("SignUp")
            << R"({"ClientId":"client-x","Username":"ana@clinica.pe","Password":"Secreto123"})";
        QTest::newRow("confirm sign-up")
            << "confirm" << QByteArray("ConfirmSignUp")
            << R"({"ClientId":"client-x","Username":"ana@clinica.pe","ConfirmationCode":"123456"})";
        QTest::newRow("forgot password") << "forgot" << QByteArray("ForgotPassword")
                                         << R"({"ClientId":"client-x","Username":"ana@clinica.pe"})";
        QTest::newRow("confirm forgot password")
            << "confirmForgot" << QByteArray("ConfirmForgotPassword")
            << R"({"ClientId":"client-x","Username":"ana@clinica.pe","ConfirmationCode":"123456","Password":"Nuevo123"})";
        // The user name given to refreshSession does not appear in the request; the token alone
        // identifies the session.
        QTest::newRow("refresh")
            << "refresh" << QByteArray("InitiateAuth")
            << R"({"AuthFlow":"REFRESH_TOKEN_AUTH","ClientId":"client-x","AuthParameters":{"REFRESH_TOKEN":"rt-1"}})";
        QTest::newRow("revoke") << "revoke" << QByteArray("RevokeToken")
                                << R"({"ClientId":"client-x","Token":"rt-1"})";
    }
    void requestShapes() {
        QFETCH(QString, operation);
        QFETCH(QByteArray, target);
        QFETCH(QString, body);
        const QString user = QStringLiteral("ana@clinica.pe");
        // The reply must be waiting before the call is made. Only the refresh gets tokens, because
        // its branch insists on a session, while an empty object is enough for the others.
        m_server->enqueue(TestHttpServer::Reply::json(
            200, operation == QLatin1String("refresh") ? tokensReply() : "{}", "application/x-amz-json-1.1"));
        // The final else is the refresh call, so a new operation name needs a branch of its own or
        // it would be tested as a refresh.
        if (operation == QLatin1String("signUp"))
            await(m_client->signUp(user, QStringLiteral("Secreto123")));
        else if (operation == QLatin1String("confirm"))
            await(m_client->confirmRegistration(user, QStringLiteral("123456")));
        else if (operation == QLatin1String("forgot"))
            await(m_client->forgotPassword(user));
        else if (operation == QLatin1String("confirmForgot"))
            await(
                m_client->confirmPassword(user, QStringLiteral("123456"), QStringLiteral("Nuevo123")));
        else if (operation == QLatin1String("revoke"))
            await(m_client->revokeToken(QStringLiteral("rt-1")));
        else
            QVERIFY(await(m_client->refreshSession(user, QStringLiteral("rt-1"))));
        // Exactly one request is expected, and first() below needs a list that isn't empty.
        QCOMPARE(m_server->requests().size(), 1);
        checkEnvelope(m_server->requests().first(), target);
        // Both sides are parsed and dumped again, so spacing in the expected text makes no
        // difference.
        QCOMPARE(dumped(bodyOf(m_server->requests().first())), dumped(Json::parse(body.toStdString())));
    }

    void refreshAnswer_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("hasSession");
        QTest::addColumn<QString>("refreshToken");
        QTest::newRow("new refresh token") << tokensReply(true) << true << "refresh-token";
        // The session is still valid, but its refreshToken stays empty; the token that was sent is
        // not copied into it.
        QTest::newRow("no new refresh token") << tokensReply(false) << true << "";
        // A 200 answer without tokens is not an error: the call returns an empty optional. An
        // AuthenticationResult holding only a lifetime, as in the next row, counts the same way.
        QTest::newRow("no AuthenticationResult")
            << QByteArray(R"({"ChallengeParameters":{}})") << false << "";
        QTest::newRow("AuthenticationResult without tokens")
            << QByteArray(R"({"AuthenticationResult":{"ExpiresIn":3600}})") << false << "";
    }
    void refreshAnswer() {
        QFETCH(QByteArray, reply);
        QFETCH(bool, hasSession);
        QFETCH(QString, refreshToken);
        m_server->enqueueJson(200, reply);
        const auto session =
            await(m_client->refreshSession(QStringLiteral("u"), QStringLiteral("rt")));
        QCOMPARE(session.has_value(), hasSession);
        // The token fields may be read only when there is a session, since dereferencing an empty
        // optional is undefined.
        if (hasSession) {
            QCOMPARE(session->idToken, QStringLiteral("id.tok.en"));
            QCOMPARE(session->accessToken, QStringLiteral("acc.tok.en"));
            QCOMPARE(session->refreshToken, refreshToken);
        }
    }

    // Follows one complete sign-in. The first request sends the public value A, the queued
    // challenge answers with the salt, B and a secret block, the second request returns a
    // signature over them, and the queued tokens then become the session.
    void srpSignIn() {
        // The challenge is made by the SRP server half, so the client's proof is checked for real.
        const QString user = QStringLiteral("Ana@Clinica.pe");
        // Deliberately different from the typed user name: the proof and the second request must
        // use the id from the challenge, and the test would fail if the client kept using the
        // typed name.
        const std::string userIdForSrp = "7d3c8a90-1b2e-4f00-9a1c-5e6f7a8b9c0d";
        const std::string password = "Secreto123";
        const std::string pool = srp::poolName(kPool.toStdString());
        QCOMPARE(pool, std::string("TestPool"));
        // The verifier ties together pool name, user id and password. The client has to combine
        // the same three values or its signature won't match.
        const srp::Verifier verifier = srp::makeVerifier(pool, userIdForSrp, password);
        // This one object supplies B for the challenge and later checks the signature, because
        // both steps belong to the same exchange.
        const srp::Server srpServer(verifier.verifierHex);
        const std::string secretBlock = QByteArray("single-use secret block").toBase64().toStdString();
        const Json challenge = {{"ChallengeName", "PASSWORD_VERIFIER"},
                                {"ChallengeParameters",
                                 {{"SALT", verifier.saltHex},
                                  {"SECRET_BLOCK", secretBlock},
                                  {"SRP_B", srpServer.largeBHex()},
                                  {"USERNAME", userIdForSrp},
                                  {"USER_ID_FOR_SRP", userIdForSrp}}},
                                {"Session", "session-1"}};
        // Replies are queued in the order the client needs them: the challenge for InitiateAuth,
        // then the tokens for RespondToAuthChallenge.
        m_server->enqueueJson(200, QByteArray::fromStdString(challenge.dump()));
        m_server->enqueueJson(200, tokensReply());

        const auto session =
            await(m_client->authenticate(user, QString::fromStdString(password)));
        QVERIFY(session);
        QCOMPARE(session->idToken, QStringLiteral("id.tok.en"));
        QCOMPARE(session->accessToken, QStringLiteral("acc.tok.en"));
        QCOMPARE(session->refreshToken, QStringLiteral("refresh-token"));
        // The cached session is found under the name the user typed, not under the id from the
        // challenge.
        QVERIFY(m_client->hasCachedSession(user));

        QCOMPARE(m_server->requests().size(), 2);
        const auto& first = m_server->requests()[0];
        checkEnvelope(first, "InitiateAuth");
        const Json start = bodyOf(first);
        QCOMPARE(str(start["AuthFlow"]), QStringLiteral("USER_SRP_AUTH"));
        QCOMPARE(str(start["ClientId"]), QStringLiteral("client-x"));
        QCOMPARE(str(start["AuthParameters"]["USERNAME"]), user);
        const std::string srpA = start["AuthParameters"]["SRP_A"].get<std::string>();
        // A is sent as lower-case hexadecimal digits without a prefix.
        QVERIFY(
            QRegularExpression(QStringLiteral("^[0-9a-f]+$")).match(QString::fromStdString(srpA)).hasMatch());
        // With USERNAME and SRP_A both read above, a size of two proves that nothing else, the
        // password included, goes out with the first request.
        QCOMPARE(start["AuthParameters"].size(), std::size_t(2));

        const auto& second = m_server->requests()[1];
        checkEnvelope(second, "RespondToAuthChallenge");
        const Json respond = bodyOf(second);
        QCOMPARE(str(respond["ChallengeName"]), QStringLiteral("PASSWORD_VERIFIER"));
        QCOMPARE(str(respond["ClientId"]), QStringLiteral("client-x"));
        // The session value from the challenge must come back unchanged, as must the secret block
        // checked below, so the provider can link the answer to its challenge.
        QCOMPARE(str(respond["Session"]), QStringLiteral("session-1"));
        const Json& answers = respond["ChallengeResponses"];
        QCOMPARE(str(answers["USERNAME"]), QString::fromStdString(userIdForSrp));
        QCOMPARE(str(answers["PASSWORD_CLAIM_SECRET_BLOCK"]), QString::fromStdString(secretBlock));
        const std::string timestamp = answers["TIMESTAMP"].get<std::string>();
        // The date has English names and UTC whatever the machine's locale, and the day has no
        // leading zero: "Mar 7" matches and "Mar 07" does not. The text itself is passed as the
        // failure message, so a mismatch shows what was sent.
        QVERIFY2(
            QRegularExpression(QStringLiteral("^(Sun|Mon|Tue|Wed|Thu|Fri|Sat) "
                                              "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                                              "[1-9][0-9]? [0-2][0-9]:[0-5][0-9]:[0-6][0-9] UTC [0-9]{4}$"))
                .match(QString::fromStdString(timestamp))
                .hasMatch(),
            timestamp.c_str());
        const std::string signature = answers["PASSWORD_CLAIM_SIGNATURE"].get<std::string>();
        // The server half works out the signature from the values that actually travelled,
        // including the client's own A and timestamp, so a fault in any step of the client's
        // computation shows up here.
        QVERIFY(srpServer.verifySignature(pool, userIdForSrp, verifier.saltHex, srpA, secretBlock, timestamp,
                                          signature));
        // The counter-check: one extra character in the timestamp must spoil the signature. This
        // shows that the timestamp is covered and that the verification doesn't simply accept
        // everything.
        QVERIFY(!srpServer.verifySignature(pool, userIdForSrp, verifier.saltHex, srpA, secretBlock,
                                           timestamp + "x", signature));

        m_client->signOut(user);
        QVERIFY(!m_client->hasCachedSession(user));
        QCOMPARE(m_server->requests().size(), 2); // local only
    }

    // SRP requires the client to stop when B is zero modulo the prime, as "00" is. Text that isn't
    // hexadecimal has to end in the same error.
    void srpChallengeIsChecked_data() {
        QTest::addColumn<QString>("srpB");
        QTest::newRow("B = 0") << "00";
        QTest::newRow("B not hex") << "zz11";
    }
    void srpChallengeIsChecked() {
        QFETCH(QString, srpB);
        // The remaining fields are filled in, which leaves B as the value under test.
        const Json challenge = {{"ChallengeName", "PASSWORD_VERIFIER"},
                                {"ChallengeParameters",
                                 {{"SALT", "0a1b2c"},
                                  {"SECRET_BLOCK", "c2VjcmV0"},
                                  {"SRP_B", srpB.toStdString()},
                                  {"USER_ID_FOR_SRP", "u-1"}}}};
        m_server->enqueueJson(200, QByteArray::fromStdString(challenge.dump()));
        QCOMPARE(failureOf(m_client->authenticate(QStringLiteral("a@b.pe"), QStringLiteral("x"))),
                 QStringLiteral("Exception: Desafío de inicio de sesión no válido"));
        QCOMPARE(m_server->requests().size(), 1); // no answer goes out
    }

    // An empty first column means the test builds a proper password challenge itself; an empty
    // second column means no second reply is queued. The count tells how far the client should
    // get.
    void otherChallengesAreNoSession_data() {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<int>("requests");
        // A challenge other than PASSWORD_VERIFIER ends the attempt at once, so no second request
        // follows.
        QTest::newRow("custom challenge at start")
            << QByteArray(R"({"ChallengeName":"CUSTOM_CHALLENGE","Session":"s"})") << QByteArray() << 1;
        // The password step is answered, but the further challenge that comes back is not: the
        // result is no session, not an exception.
        QTest::newRow("new password required")
            << QByteArray()
            << QByteArray(
                   R"({"ChallengeName":"NEW_PASSWORD_REQUIRED","Session":"s","ChallengeParameters":{}})")
            << 2;
        QTest::newRow("MFA") << QByteArray()
                             << QByteArray(R"({"ChallengeName":"SOFTWARE_TOKEN_MFA","Session":"s"})") << 2;
        QTest::newRow("no tokens") << QByteArray() << QByteArray(R"({"ChallengeParameters":{}})") << 2;
    }
    void otherChallengesAreNoSession() {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(int, requests);
        const std::string pool = srp::poolName(kPool.toStdString());
        const srp::Verifier verifier = srp::makeVerifier(pool, "u-1", "Secreto123");
        const srp::Server srpServer(verifier.verifierHex);
        // This challenge can't be written in the table because B comes from the srpServer created
        // for this run.
        if (first.isEmpty()) {
            const Json challenge = {{"ChallengeName", "PASSWORD_VERIFIER"},
                                    {"ChallengeParameters",
                                     {{"SALT", verifier.saltHex},
                                      {"SECRET_BLOCK", "c2VjcmV0"},
                                      {"SRP_B", srpServer.largeBHex()},
                                      {"USER_ID_FOR_SRP", "u-1"}}}};
            first = QByteArray::fromStdString(challenge.dump());
        }
        m_server->enqueueJson(200, first);
        if (!second.isEmpty())
            m_server->enqueueJson(200, second);
        const auto session =
            await(m_client->authenticate(QStringLiteral("a@b.pe"), QStringLiteral("Secreto123")));
        QVERIFY(!session);
        QCOMPARE(m_server->requests().size(), requests);
        // An attempt that ends without tokens must not leave an entry in the cache.
        QVERIFY(!m_client->hasCachedSession(QStringLiteral("a@b.pe")));
    }

    // The rows fix where the code and message come from. The code is taken from __type, then from
    // the error header, and is UnknownError when neither gives one.
    void errorAnswers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("errorType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::newRow("__type")
            << 400 << QByteArray()
            << QByteArray(
                   R"({"__type":"NotAuthorizedException","message":"Incorrect username or password."})")
            << "IdentityProviderException{statusCode: 400, code: NotAuthorizedException, name: "
               "NotAuthorizedException, "
               "message: Incorrect username or password.}";
        // Only the part after the # is kept, so the code reads UserNotConfirmedException without
        // its namespace.
        QTest::newRow("__type with a prefix")
            << 400 << QByteArray()
            << QByteArray(
                   "{\"__type\":\"com.amazonaws.cognito.identity.idp.model#UserNotConfirmedException\","
                   "\"message\":\"User is not confirmed.\"}")
            << "IdentityProviderException{statusCode: 400, code: UserNotConfirmedException, name: "
               "UserNotConfirmedException, "
               "message: User is not confirmed.}";
        // The two sources name different errors here, which makes the precedence visible.
        QTest::newRow("__type wins over the header")
            << 400
            << QByteArray("UsernameExistsException:http://internal.amazon.com/coral/com.amazonaws.cognito/")
            << QByteArray(
                   R"({"__type":"InvalidPasswordException","message":"Password did not conform with policy"})")
            << "IdentityProviderException{statusCode: 400, code: InvalidPasswordException, name: "
               "InvalidPasswordException, "
               "message: Password did not conform with policy}";
        // The header's value continues after a colon, and the code is the part before it:
        // UserNotFoundException.
        QTest::newRow("header when no __type")
            << 400
            << QByteArray("UserNotFoundException:http://internal.amazon.com/coral/com.amazonaws.cognito/")
            << QByteArray(R"({"message":"User does not exist."})")
            << "IdentityProviderException{statusCode: 400, code: UserNotFoundException, name: "
               "UserNotFoundException, "
               "message: User does not exist.}";
        // The message is found under "Message" as well as "message".
        QTest::newRow("Message capitalised")
            << 400 << QByteArray()
            << QByteArray(R"({"__type":"LimitExceededException","Message":"Attempt limit exceeded"})")
            << "IdentityProviderException{statusCode: 400, code: LimitExceededException, name: "
               "LimitExceededException, "
               "message: Attempt limit exceeded}";
        // A body that can't be parsed must not raise a parse error of its own; the status is kept
        // and the rest falls back to fixed texts.
        QTest::newRow("not JSON")
            << 502 << QByteArray() << QByteArray("<html>Bad gateway</html>")
            << "IdentityProviderException{statusCode: 502, code: UnknownError, name: UnknownError, "
               "message: Unknown error}";
    }
    void errorAnswers() {
        QFETCH(int, status);
        QFETCH(QByteArray, errorType);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        TestHttpServer::Reply reply = TestHttpServer::Reply::json(status, body, "application/x-amz-json-1.1");
        if (!errorType.isEmpty())
            reply.headers.append({"x-amzn-ErrorType", errorType});
        // The technical part, after the person's sentence (its wording is tst_auth_errors').
        m_server->enqueue(reply);
        // section() from index 1 drops the first line and keeps everything after it.
        QCOMPARE(failureOf(m_client->forgotPassword(QStringLiteral("a@b.pe"))).section(QLatin1Char('\n'), 1), text);
        // The same reply is queued again for the second call. Sign-in fails at its first request,
        // so it must report the error just as a one-request operation does.
        m_server->enqueue(reply);
        QCOMPARE(failureOf(m_client->authenticate(QStringLiteral("a@b.pe"), QStringLiteral("x")))
                     .section(QLatin1Char('\n'), 1),
                 text);
    }

    // Unencrypted http is accepted for this machine only, which is what lets the other tests use
    // the local server. An address in a private network is treated like a remote host.
    void plainHttpOnlyToLoopback_data() {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("text");
        QTest::newRow("remote host")
            << "http://idp.example.pe/"
            << "Exception: Conexión no segura rechazada: idp.example.pe debe usar https";
        // The message names the host without its port.
        QTest::newRow("private address")
            << "http://192.168.1.20:8787"
            << "Exception: Conexión no segura rechazada: 192.168.1.20 debe usar https";
    }
    void plainHttpOnlyToLoopback() {
        QFETCH(QString, endpoint);
        QFETCH(QString, text);
        // The constructor accepts the endpoint and the refusal comes from the calls. Comparing the
        // whole text distinguishes that refusal from an ordinary failure to connect.
        IdentityProviderClient client(kPool, kClient, endpoint);
        QCOMPARE(failureOf(client.signUp(QStringLiteral("a@b.pe"), QStringLiteral("Secreto123"))), text);
        QCOMPARE(failureOf(client.authenticate(QStringLiteral("a@b.pe"), QStringLiteral("Secreto123"))),
                 text);
    }

    void networkFailureCarriesTheHttpClientsText() {
        // Listening on port 0 makes the system choose a free port. Closing the server again leaves
        // an address where nothing answers, so the connection fails without depending on an
        // outside host.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        IdentityProviderClient client(kPool, kClient, QStringLiteral("http://127.0.0.1:%1").arg(port));
        // Caught here instead of through failureOf because the exception's type matters and its
        // message() is compared with the shown text. An exception of another type isn't caught and
        // fails the test.
        try {
            await(client.forgotPassword(QStringLiteral("a@b.pe")));
            QFAIL("no failure");
        } catch (const NetworkException& e) {
            // The technical line comes last, after a line break, so there is a sentence for the
            // person before it.
            QVERIFY(errorText(e).endsWith(QStringLiteral("\nNetworkException: ") + e.message()));
            // Needed separately, because the comparison above would also hold for an empty
            // message.
            QVERIFY(!e.message().isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestIdentityProviderClient)
#include "tst_idpclient.moc"
