/*
 * Drives the identity server through its HTTP interface and, where an answer alone cannot prove
 * enough, looks into its token service and database. Most tests share one running harness with a
 * confirmed and a pending account, so a test that makes sign-ins fail on the confirmed one ends
 * with a good sign-in, and tests that would lock or change an account register their own. Time is
 * moved with a clock that the tests can shift and that is reset after each of them. Everything
 * logged during the run is collected from the start and searched by the last test, which therefore
 * has to stay last.
 */
#include "IdpHarness.h"

#include "idp/Clock.h"
#include "idp/IdpStore.h"
#include "idp/TokenService.h"
#include "store/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

using namespace idptest;
namespace idp = sanvira::server::idp;

namespace {

// Filled by captureLog from whichever thread logs, the server's included, so it is touched only
// with g_logMutex held.
QStringList g_log;
std::mutex g_logMutex;
QtMessageHandler g_previous = nullptr;

// Keeps a copy of the message, then hands it on so that test output looks as usual. The lock ends
// before the hand-over, so that other logging threads do not wait while the message is printed.
void captureLog(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    {
        std::lock_guard lock(g_logMutex);
        g_log << message;
    }
    // g_previous gets its value only after captureLog has been installed, so a message arriving in
    // between finds it null.
    if (g_previous)
        g_previous(type, context, message);
}

// Reads the claims of a token without checking its signature. The payload lies between the two
// dots: for "h.p.s" a is 1 and b is 3, so one character is taken from index 2.
Json payloadOf(const std::string& jwt) {
    const auto a = jwt.find('.');
    const auto b = jwt.find('.', a + 1);
    // JWTs use the URL alphabet of Base64, with - and _ in place of + and /. The default decoding
    // would drop those characters and spoil the claims.
    const QByteArray raw = QByteArray::fromBase64(QByteArray::fromStdString(jwt.substr(a + 1, b - a - 1)),
                                                  QByteArray::Base64UrlEncoding);
    // With exceptions turned off, text that is not JSON gives a discarded value, and the
    // comparison that follows fails instead of the test program ending.
    return Json::parse(raw.toStdString(), nullptr, false);
}

} // namespace

// The user-pool emulator over HTTP: the sign-up, confirmation, SRP sign-in, refresh and recovery
// exchanges, their error answers, and the limits on codes, challenges and password guesses.
class TestIdpEmulator : public QObject {
    Q_OBJECT

    std::unique_ptr<Harness> h;
    // Has letters and a digit and is long enough for the password policy. Nearly all accounts here
    // are registered with it, which is what gives noPasswordStored and nothingSecretLogged
    // something to look for.
    const std::string password = "Clave2024";

    // The counter is shared by all tags, so no two calls in a run give the same name. A test that
    // spends codes, locks an account or changes a password thus starts without leftovers of
    // another.
    std::string freshEmail(const char* tag) {
        static int n = 0;
        return std::string(tag) + "." + std::to_string(++n) + "@clinica.pe";
    }

private Q_SLOTS:
    // The log handler goes in before the harness is built, so that messages from the server's
    // start are collected too.
    void initTestCase() {
        g_previous = qInstallMessageHandler(captureLog);
        h = std::make_unique<Harness>();
        QVERIFY(h->port > 0);
        h->signUpConfirmed("confirmed@clinica.pe", password);
        // This account must stay unconfirmed: the recovery row in errorAnswers and the sign-ins in
        // wrongPasswordAndUnconfirmed depend on it.
        QCOMPARE(h->signUp("pending@clinica.pe", password).status, 200);
    }

    // The harness goes first, so that messages from its shutdown still pass through captureLog
    // before the former handler is put back.
    void cleanupTestCase() {
        h.reset();
        qInstallMessageHandler(g_previous);
    }

    // Qt Test calls this after each test function and each data row, even when a comparison failed
    // and left the test early. Without it a shift would carry over and expire the codes,
    // challenges and tokens of later tests.
    void cleanup() { idp::resetClockForTesting(); }

    // Follows one account from sign-up to refresh. The name is registered in mixed case on
    // purpose, since the lookup ignores case while the stored e-mail must not lose it.
    void fullFlow() {
        const std::string email = "Ana.Quispe@Clinica.pe";
        const Reply up = h->signUp(email, password);
        QCOMPARE(up.status, 200);
        QCOMPARE(js(up.body["UserConfirmed"]), js(Json(false)));
        const std::string sub = up.body["UserSub"].get<std::string>();
        QVERIFY(!sub.empty());
        QCOMPARE(js(up.body["CodeDeliveryDetails"]["DeliveryMedium"]), js(Json("EMAIL")));
        QCOMPARE(js(up.body["CodeDeliveryDetails"]["AttributeName"]), js(Json("email")));

        const std::string code = h->latestCode(email);
        // The code is text, not a number: it must keep its leading zeros to be six digits long.
        QVERIFY(QRegularExpression("^[0-9]{6}$").match(QString::fromStdString(code)).hasMatch());
        // The password is right, so the refusal comes from the account's state alone. The attempt
        // does not touch the code, which is accepted just below.
        QCOMPARE(h->signIn(email, password).type(), std::string("UserNotConfirmedException"));
        const Reply confirmed = h->confirm(email, code);
        QCOMPARE(confirmed.status, 200);
        QCOMPARE(js(confirmed.body), js(Json::object()));

        // Looked up whatever the case; the e-mail keeps the case it was registered with.
        Challenge c = h->initiate("ana.quispe@clinica.pe");
        QCOMPARE(c.reply.status, 200);
        QCOMPARE(js(c.reply.body["ChallengeName"]), js(Json("PASSWORD_VERIFIER")));
        // The SRP identity is the account's sub and not the name typed in. A client has to compute
        // its proof with this value.
        QCOMPARE(c.userIdForSrp, sub);
        QCOMPARE(js(c.reply.body["ChallengeParameters"]["USERNAME"]), js(Json(sub)));
        const Reply in = h->respond(c, password);
        QCOMPARE(in.status, 200);
        // result refers into in.body, so in must outlive it. Indexing a const JSON object needs
        // the key to be there, which is why the status is checked first.
        const Json& result = in.body["AuthenticationResult"];
        QCOMPARE(js(result["TokenType"]), js(Json("Bearer")));
        QCOMPARE(js(result["ExpiresIn"]), js(Json(3600)));
        const std::string idToken = result["IdToken"].get<std::string>();
        const std::string refreshToken = result["RefreshToken"].get<std::string>();
        QVERIFY(refreshToken.size() >= 32);

        // The server's own token service has to accept what the HTTP interface handed out. It is
        // given the time of the shiftable clock, the same one the expiry tests move.
        const auto identity = h->server.context().tokens->verifyIdToken(idToken, idp::now());
        QVERIFY(identity);
        QCOMPARE(identity->sub, sub);
        // Compares with the mixed-case form from sign-up, although the sign-in used lower case.
        QCOMPARE(identity->email, email);
        const Json claims = payloadOf(idToken);
        QCOMPARE(js(claims["email_verified"]), js(Json(true)));
        QCOMPARE(js(claims["token_use"]), js(Json("id")));
        QCOMPARE(js(claims["aud"]), js(Json(h->clientId())));
        const Json access = payloadOf(result["AccessToken"].get<std::string>());
        QCOMPARE(js(access["token_use"]), js(Json("access")));
        // The client is named in client_id here, while the ID token carries it in aud.
        QCOMPARE(js(access["client_id"]), js(Json(h->clientId())));
        QCOMPARE(js(access["sub"]), js(Json(sub)));

        const Reply refreshed = h->refresh(refreshToken);
        QCOMPARE(refreshed.status, 200);
        // Refreshing does not hand out a new refresh token; the client goes on using the one from
        // its sign-in, as refreshTokenExpires does.
        QVERIFY(!refreshed.body["AuthenticationResult"].contains("RefreshToken"));
        const std::string newId = refreshed.body["AuthenticationResult"]["IdToken"].get<std::string>();
        // Both tokens can be issued within the same second, so their times alone would not be
        // enough to make them differ.
        QVERIFY(newId != idToken);
        QCOMPARE(h->server.context().tokens->verifyIdToken(newId, idp::now())->sub, sub);

        // The same name in another case is the same account.
        QCOMPARE(h->signUp("ANA.QUISPE@clinica.pe", password).type(), std::string("UsernameExistsException"));
    }

    // Each row is one request and the refusal it must get. Rows that leave ClientId out still get
    // past the client check, since the harness supplies it; a row that names it, even as null,
    // overrides that.
    void errorAnswers_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("message");
        // The body travels as text because the column type is QString. An empty message means that
        // only the error type is fixed by the row.
        const auto row = [](const char* name, const char* op, Json body, const char* type,
                            const char* message = "") {
            QTest::newRow(name) << op << QString::fromStdString(body.dump()) << type << message;
        };
        row("unknown client id", "SignUp",
            Json{{"ClientId", "someone-else"}, {"Username", "x@y.pe"}, {"Password", "Clave2024"}},
            "ResourceNotFoundException", "User pool client someone-else does not exist.");
        // The null is needed: leaving the key out would send the harness's own client id.
        row("missing client id", "SignUp",
            Json{{"ClientId", nullptr}, {"Username", "x@y.pe"}, {"Password", "Clave2024"}},
            "InvalidParameterException");
        // Has a letter and a digit, so length is the only rule it breaks.
        row("password too short", "SignUp", Json{{"Username", "new1@clinica.pe"}, {"Password", "Ab1"}},
            "InvalidPasswordException", "Password did not conform with policy: Password not long enough");
        row("password without digit", "SignUp",
            Json{{"Username", "new2@clinica.pe"}, {"Password", "SoloLetras"}}, "InvalidPasswordException",
            "Password did not conform with policy: Password must have numeric characters");
        row("password without letter", "SignUp",
            Json{{"Username", "new3@clinica.pe"}, {"Password", "12345678"}}, "InvalidPasswordException",
            "Password did not conform with policy: Password must have letters");
        // Letters and a digit, but one character short. The eight digits in the row above are
        // refused for their missing letters and not for their length, so the two rows hold the
        // minimum at eight.
        row("seven characters", "SignUp", Json{{"Username", "new4@clinica.pe"}, {"Password", "Clave12"}},
            "InvalidPasswordException");
        row("user name not an e-mail", "SignUp", Json{{"Username", "ana"}, {"Password", "Clave2024"}},
            "InvalidParameterException", "Username should be an email.");
        row("missing password", "SignUp", Json{{"Username", "new5@clinica.pe"}}, "InvalidParameterException",
            "Missing required parameter Password");
        // Written in another case than at registration, so the check for duplicates has to ignore
        // case as the sign-in does.
        row("user exists", "SignUp", Json{{"Username", "Confirmed@Clinica.pe"}, {"Password", "Clave2024"}},
            "UsernameExistsException", "An account with the given email already exists.");
        // A name without an account is answered as a wrong code, so it tells nobody who has one.
        row("confirm unknown user", "ConfirmSignUp",
            Json{{"Username", "nobody@clinica.pe"}, {"ConfirmationCode", "123456"}}, "CodeMismatchException",
            "Invalid verification code provided, please try again.");
        row("new password for unknown user", "ConfirmForgotPassword",
            Json{{"Username", "nobody@clinica.pe"}, {"ConfirmationCode", "123456"}, {"Password", "Nueva2024"}},
            "CodeMismatchException", "Invalid verification code provided, please try again.");
        // Codes consist of digits only, so one ending in x can never match by luck. It uses up one
        // of the pending code's five tries.
        row("confirm with a wrong code", "ConfirmSignUp",
            Json{{"Username", "pending@clinica.pe"}, {"ConfirmationCode", "12345x"}}, "CodeMismatchException",
            "Invalid verification code provided, please try again.");
        // The state of the account decides before the code is looked at, so any code gets this
        // answer.
        row("confirm twice", "ConfirmSignUp",
            Json{{"Username", "confirmed@clinica.pe"}, {"ConfirmationCode", "123456"}},
            "NotAuthorizedException", "User cannot be confirmed. Current status is CONFIRMED");
        row("SRP_A missing", "InitiateAuth",
            Json{{"AuthFlow", "USER_SRP_AUTH"},
                 {"AuthParameters", Json{{"USERNAME", "confirmed@clinica.pe"}}}},
            "InvalidParameterException", "Missing required parameter SRP_A");
        // An SRP server has to refuse an A that is zero modulo N: the shared secret would be zero
        // whatever the password.
        row("SRP_A zero", "InitiateAuth",
            Json{{"AuthFlow", "USER_SRP_AUTH"},
                 {"AuthParameters", Json{{"USERNAME", "confirmed@clinica.pe"}, {"SRP_A", "0"}}}},
            "InvalidParameterException");
        row("SRP_A not hex", "InitiateAuth",
            Json{{"AuthFlow", "USER_SRP_AUTH"},
                 {"AuthParameters", Json{{"USERNAME", "confirmed@clinica.pe"}, {"SRP_A", "hello"}}}},
            "InvalidParameterException");
        // 800 digits make 3200 bits. All of them are valid hex, so only the size can be the reason
        // for the refusal.
        row("SRP_A oversized", "InitiateAuth",
            Json{{"AuthFlow", "USER_SRP_AUTH"},
                 {"AuthParameters",
                  Json{{"USERNAME", "confirmed@clinica.pe"}, {"SRP_A", std::string(800, 'f')}}}},
            "InvalidParameterException");
        // Refused although the password is right: the flow that would send the password itself is
        // not offered.
        row("unsupported flow", "InitiateAuth",
            Json{{"AuthFlow", "USER_PASSWORD_AUTH"},
                 {"AuthParameters", Json{{"USERNAME", "confirmed@clinica.pe"}, {"PASSWORD", "Clave2024"}}}},
            "InvalidParameterException");
        // The flow is known but its parameter object is absent as a whole, which must end in an
        // error answer just as a single absent parameter does.
        row("auth parameters missing", "InitiateAuth", Json{{"AuthFlow", "USER_SRP_AUTH"}},
            "InvalidParameterException");
        row("unknown refresh token", "InitiateAuth",
            Json{{"AuthFlow", "REFRESH_TOKEN_AUTH"}, {"AuthParameters", Json{{"REFRESH_TOKEN", "forged"}}}},
            "NotAuthorizedException", "Invalid Refresh Token");
        // The fields are all present and well formed, but no InitiateAuth gave out this block.
        row("unknown secret block", "RespondToAuthChallenge",
            Json{{"ChallengeName", "PASSWORD_VERIFIER"},
                 {"ChallengeResponses", Json{{"USERNAME", "confirmed@clinica.pe"},
                                             {"PASSWORD_CLAIM_SECRET_BLOCK", "AAAA"},
                                             {"PASSWORD_CLAIM_SIGNATURE", "AAAA"},
                                             {"TIMESTAMP", "Tue Jan 2 03:04:05 UTC 2024"}}}},
            "NotAuthorizedException");
        row("other challenge", "RespondToAuthChallenge",
            Json{{"ChallengeName", "NEW_PASSWORD_REQUIRED"}, {"ChallengeResponses", Json::object()}},
            "InvalidParameterException");
        row("recovery before confirmation", "ForgotPassword", Json{{"Username", "pending@clinica.pe"}},
            "InvalidParameterException");
        // A missing code is answered like an expired or spent one. The row needs the shared
        // account to have no recovery code pending, so tests that ask for one use an account of
        // their own.
        row("new password without a code", "ConfirmForgotPassword",
            Json{{"Username", "confirmed@clinica.pe"},
                 {"ConfirmationCode", "123456"},
                 {"Password", "Nueva2024"}},
            "ExpiredCodeException", "Invalid code provided, please request a code again.");
        // The same account and code as in the row above, yet the password is what gets refused:
        // the policy is checked before the code.
        row("weak new password", "ConfirmForgotPassword",
            Json{{"Username", "confirmed@clinica.pe"}, {"ConfirmationCode", "123456"}, {"Password", "corta"}},
            "InvalidPasswordException");
        row("unknown operation", "AdminDeleteUser", Json{{"Username", "confirmed@clinica.pe"}},
            "UnknownOperationException");
        row("revoke without a token", "RevokeToken", Json::object(), "InvalidParameterException",
            "Missing required parameter Token");
        // The client is checked first, so nothing is said about the token.
        row("revoke a token of another client", "RevokeToken",
            Json{{"ClientId", "someone-else"}, {"Token", "abc"}}, "ResourceNotFoundException");
        // The space is outside the characters a token may have, so this is a malformed parameter
        // and not an unknown token, which would be answered with 200 as sessionsRevoked shows.
        row("revoke a token out of pattern", "RevokeToken", Json{{"Token", "abc def"}},
            "InvalidParameterException");
        // Three parts joined by dots, the form of an access or ID token. RevokeToken takes refresh
        // tokens only and says so, instead of treating it as unknown.
        row("revoke a JWT", "RevokeToken", Json{{"Token", "eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiJ4In0.c2ln"}},
            "UnsupportedTokenTypeException");
        row("sign out without an access token", "GlobalSignOut", Json::object(), "InvalidParameterException",
            "Missing required parameter AccessToken");
        row("sign out with a forged access token", "GlobalSignOut",
            Json{{"AccessToken", "eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiJ4In0.c2ln"}}, "NotAuthorizedException",
            "Invalid Access Token");
        // Text that does not even have the form of a JWT gets the same answer as a well-formed
        // token with a wrong signature.
        row("user of a forged access token", "GetUser", Json{{"AccessToken", "forged"}}, "NotAuthorizedException",
            "Invalid Access Token");
    }
    void errorAnswers() {
        QFETCH(QString, op);
        QFETCH(QString, body);
        QFETCH(QString, type);
        QFETCH(QString, message);
        const Reply r = h->call(op.toStdString(), Json::parse(body.toStdString()));
        QCOMPARE(r.status, 400);
        QCOMPARE(QString::fromStdString(r.type()), type);
        // The header repeats the type and may add more after a colon. section takes what stands
        // before the first colon, or the whole text when there is none.
        QCOMPARE(QString::fromStdString(r.errorHeader).section(':', 0, 0), type);
        // Holds for the rows without an expected message too: a client must get some text to show.
        QVERIFY(!r.message().empty());
        if (!message.isEmpty())
            QCOMPARE(QString::fromStdString(r.message()), message);
    }

    // Cut-off text, valid JSON that is not an object, and a valid object under the wrong content
    // type. All three have to be refused before the operation looks at any parameter.
    void malformedRequests_data() {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("contentType");
        QTest::newRow("not JSON") << "{\"ClientId\":"
                                  << "application/x-amz-json-1.1";
        QTest::newRow("JSON array") << "[]"
                                    << "application/x-amz-json-1.1";
        QTest::newRow("form content") << "{}"
                                      << "application/x-www-form-urlencoded";
    }
    void malformedRequests() {
        QFETCH(QString, payload);
        QFETCH(QString, contentType);
        // raw sends the text as it is; call takes a JSON value and so could not send the broken
        // one.
        const Reply r = h->raw("SignUp", payload.toStdString(), contentType.toStdString());
        QCOMPARE(r.status, 400);
        QCOMPARE(r.type(), std::string("SerializationException"));
    }

    // The order of the checks matters here: first the password, then the state of the account.
    void wrongPasswordAndUnconfirmed() {
        const Reply wrong = h->signIn("confirmed@clinica.pe", "Clave2025");
        QCOMPARE(wrong.status, 400);
        QCOMPARE(wrong.type(), std::string("NotAuthorizedException"));
        QCOMPARE(wrong.message(), std::string("Incorrect username or password."));
        // An unconfirmed account learns nothing before the password is proven.
        QCOMPARE(h->signIn("pending@clinica.pe", "Clave2025").type(), std::string("NotAuthorizedException"));
        const Reply pending = h->signIn("pending@clinica.pe", password);
        QCOMPARE(pending.type(), std::string("UserNotConfirmedException"));
        QCOMPARE(pending.message(), std::string("User is not confirmed."));
        // Success clears the failure counted for the first guess. Failures left on the shared
        // account would add up over the tests until it locked.
        QCOMPARE(h->signIn("confirmed@clinica.pe", password).status, 200);
    }

    // A user name without an account signs in like an account with a wrong password (the
    // service's "prevent user existence errors"): a challenge of the same shape whose salt stays
    // the same for the name, then the same refusal.
    void unknownUserAnsweredAsWrongPassword() {
        const Challenge unknown = h->initiate("nobody@clinica.pe");
        const Challenge known = h->initiate("confirmed@clinica.pe");
        QCOMPARE(unknown.reply.status, 200);
        QCOMPARE(js(unknown.reply.body["ChallengeName"]), js(known.reply.body["ChallengeName"]));
        // Only the names of the parameters have to agree; their values belong to each name.
        QStringList unknownKeys, knownKeys;
        for (const auto& [key, value] : unknown.reply.body["ChallengeParameters"].items())
            unknownKeys << QString::fromStdString(key);
        for (const auto& [key, value] : known.reply.body["ChallengeParameters"].items())
            knownKeys << QString::fromStdString(key);
        QCOMPARE(unknownKeys, knownKeys);
        // A version 4 UUID: the third group starts with 4 and the fourth with 8, 9, a or b. The
        // made-up identity has to look like the sub of a real account.
        const QRegularExpression uuid("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
        QVERIFY(uuid.match(QString::fromStdString(unknown.userIdForSrp)).hasMatch());
        // One digit that is not zero and 30 or 31 more give 31 or 32 in all, the form of a 16-byte
        // number written without leading zeros.
        QVERIFY(QRegularExpression("^[1-9a-f][0-9a-f]{30,31}$").match(QString::fromStdString(unknown.salt)).hasMatch());
        // Asked again, in any case of letters, the name has the same salt and identity.
        const Challenge again = h->initiate("NoBody@Clinica.pe");
        QCOMPARE(again.salt, unknown.salt);
        QCOMPARE(again.userIdForSrp, unknown.userIdForSrp);
        // One fixed salt for all unknown names would set them apart from accounts, so another name
        // must give another salt.
        QVERIFY(h->initiate("nadie@clinica.pe").salt != unknown.salt);

        // The password belongs to other accounts; for a name without an account no password may
        // lead to success.
        const Reply refused = h->respond(unknown, password);
        const Reply wrong = h->respond(known, "Clave2025");
        QCOMPARE(refused.status, 400);
        QCOMPARE(refused.status, wrong.status);
        QCOMPARE(refused.type(), std::string("NotAuthorizedException"));
        QCOMPARE(refused.type(), wrong.type());
        QCOMPARE(refused.message(), wrong.message());
        QCOMPARE(refused.errorHeader, wrong.errorHeader);
        QCOMPARE(h->signIn("nobody@clinica.pe", password).message(), std::string("Incorrect username or password."));
        QCOMPARE(h->signIn("confirmed@clinica.pe", password).status, 200); // clears the failure
    }

    // Wrong passwords sent at once: the count and the lock are one step, so no more are checked
    // than the lock allows.
    void concurrentGuessesMeetTheLock() {
        const std::string email = freshEmail("burst");
        h->signUpConfirmed(email, password);
        constexpr int kGuesses = 30;
        std::vector<std::string> bodies;
        for (int i = 0; i < kGuesses; ++i) {
            // No guess has been answered yet, so the account is not locked and all 30 challenges
            // are granted.
            const Challenge c = h->initiate(email);
            QCOMPARE(c.reply.status, 200);
            Json body = h->answer(c, "Wrong1234", srp::timestamp(std::chrono::system_clock::now()));
            // These bodies are posted without the harness's call, so the client id has to be put
            // in by hand.
            body["ClientId"] = h->clientId();
            bodies.push_back(body.dump());
        }
        // Sized before the threads start and never resized. Each thread writes its own element
        // only, so no lock is needed.
        std::vector<std::string> types(kGuesses);
        std::vector<std::thread> senders;
        for (int i = 0; i < kGuesses; ++i) {
            // i is captured by value because the loop goes on changing it. The rest is captured by
            // reference and lives until the threads are joined.
            senders.emplace_back([&, i] {
                httplib::Client client("127.0.0.1", h->port);
                // With 30 requests at once some may wait behind others, so the limit is generous.
                client.set_read_timeout(60, 0);
                const httplib::Headers headers{
                    {"X-Amz-Target", "AWSCognitoIdentityProviderService.RespondToAuthChallenge"}};
                if (auto res = client.Post("/", headers, bodies[static_cast<std::size_t>(i)], "application/x-amz-json-1.1")) {
                    const Json j = Json::parse(res->body, nullptr, false);
                    if (j.is_object() && j.contains("__type"))
                        types[static_cast<std::size_t>(i)] = j["__type"].get<std::string>();
                }
            });
        }
        // All threads are joined before the first comparison: a failing QCOMPARE returns from the
        // test, and destroying a thread that is still joinable ends the program.
        for (std::thread& t : senders)
            t.join();
        const auto checked = std::count(types.begin(), types.end(), "NotAuthorizedException");
        const auto locked = std::count(types.begin(), types.end(), "LimitExceededException");
        // Each sender must have got one of the two refusals. A lost answer leaves its element
        // empty and a success has no error type, so either would make the sum less than 30.
        QCOMPARE(checked + locked, kGuesses);
        QVERIFY2(checked <= idp::IdpStore::kLockoutThreshold, qPrintable(QString::number(checked)));
        // Without this, a server that refused all guesses as locked from the start would pass.
        QVERIFY(checked >= 1);
    }

    // Clients may send the key with a null value. That has to count as no device key, not as a
    // parameter of the wrong type.
    void deviceKeyAbsentOrNull() {
        srp::Client client;
        const Reply r =
            h->call("InitiateAuth", Json{{"AuthFlow", "USER_SRP_AUTH"},
                                         {"AuthParameters", Json{{"USERNAME", "confirmed@clinica.pe"},
                                                                 {"SRP_A", client.largeAHex()},
                                                                 {"DEVICE_KEY", nullptr}}}});
        QCOMPARE(r.status, 200);
    }

    void userNameOrSrpIdInAnswer() {
        // The SDKs answer with USER_ID_FOR_SRP; the e-mail itself is accepted too, another user's is not.
        Challenge c = h->initiate("confirmed@clinica.pe");
        Json body = h->answer(c, password, srp::timestamp(std::chrono::system_clock::now()));
        // The name is replaced after the proof was computed, and the proof still holds. USERNAME
        // is compared with the challenge's account on its own, ignoring case.
        body["ChallengeResponses"]["USERNAME"] = "CONFIRMED@clinica.pe";
        QCOMPARE(h->call("RespondToAuthChallenge", body).status, 200);

        c = h->initiate("confirmed@clinica.pe");
        body = h->answer(c, password, srp::timestamp(std::chrono::system_clock::now()));
        // The proof is right for the challenge's account; the name of another existing account is
        // enough for the refusal.
        body["ChallengeResponses"]["USERNAME"] = "pending@clinica.pe";
        QCOMPARE(h->call("RespondToAuthChallenge", body).type(), std::string("NotAuthorizedException"));
    }

    void secretBlockSingleUse() {
        Challenge c = h->initiate("confirmed@clinica.pe");
        const Json body = h->answer(c, password, srp::timestamp(std::chrono::system_clock::now()));
        QCOMPARE(h->call("RespondToAuthChallenge", body).status, 200);
        // The very same body as the one just accepted, so nothing but the earlier use can explain
        // the refusal.
        const Reply replay = h->call("RespondToAuthChallenge", body);
        QCOMPARE(replay.type(), std::string("NotAuthorizedException"));

        // A failed answer uses the block up too: the right one cannot follow it.
        Challenge d = h->initiate("confirmed@clinica.pe");
        QCOMPARE(h->respond(d, "Clave2025").type(), std::string("NotAuthorizedException"));
        QCOMPARE(h->respond(d, password).type(), std::string("NotAuthorizedException"));
        QCOMPARE(h->signIn("confirmed@clinica.pe", password).status, 200); // clears the failure
    }

    // Two servers on one database (as two processes behind one proxy): a challenge asked of one is
    // answered at the other, once; a block altered on the way opens nowhere.
    void challengeAnsweredAtAnotherServerOnce() {
        // Declared before the two servers and so destroyed after them, when neither has the
        // database open any more.
        QTemporaryDir dir;
        auto options = Harness::defaults();
        testdb::named(options, dir.filePath(QStringLiteral("shared.db")).toStdString(), true);
        // Both servers are built from the same options, so they share this address as well as the
        // database, whatever port each listens on.
        options.publicUrl = "http://127.0.0.1:8080";
        Harness first(options);
        Harness second(options);
        first.signUpConfirmed("compartido@clinica.pe", password);

        Challenge c = first.initiate("compartido@clinica.pe");
        const Json body = first.answer(c, password, srp::timestamp(std::chrono::system_clock::now()));
        const Reply signedIn = second.call("RespondToAuthChallenge", body);
        QCOMPARE(signedIn.status, 200);
        // The server that issued the block never accepted it itself, yet it refuses too: the use
        // has to be recorded where both servers see it.
        QCOMPARE(first.call("RespondToAuthChallenge", body).type(), std::string("NotAuthorizedException"));
        QCOMPARE(second.call("RespondToAuthChallenge", body).type(), std::string("NotAuthorizedException"));

        // This time the second server issues and the first one answers, so both directions are
        // covered.
        Challenge d = second.initiate("compartido@clinica.pe");
        std::string altered = d.block;
        // Changes one character in the middle. An A becomes B and anything else becomes A, so the
        // block always differs while it keeps its length and alphabet.
        altered[altered.size() / 2] = altered[altered.size() / 2] == 'A' ? 'B' : 'A';
        d.block = altered;
        QCOMPARE(first.respond(d, password).type(), std::string("NotAuthorizedException"));
    }

    void challengeBoundToSession() {
        Challenge c = h->initiate("confirmed@clinica.pe");
        Json body = h->answer(c, password, srp::timestamp(std::chrono::system_clock::now()));
        // The proof is right and the block unused; only the session is not the one the challenge
        // belongs to.
        body["Session"] = "another-session";
        QCOMPARE(h->call("RespondToAuthChallenge", body).type(), std::string("NotAuthorizedException"));
    }

    void challengeExpires() {
        Challenge c = h->initiate("confirmed@clinica.pe");
        // One second over five minutes. The password is right, so age is the only reason left, and
        // the message names it instead of the wrong-password text.
        idp::shiftClockForTesting(301);
        const Reply r = h->respond(c, password);
        QCOMPARE(r.type(), std::string("NotAuthorizedException"));
        QCOMPARE(r.message(), std::string("Invalid session for the user, session is expired."));
    }

    // Tries each limit from both sides. The near side keeps a minute of margin, 86340 s of 86400
    // and 3540 s of 3600, because real time goes on passing while the test runs.
    void codeExpiry_data() {
        QTest::addColumn<bool>("recovery");
        QTest::addColumn<int>("after");
        QTest::addColumn<QString>("type");
        QTest::newRow("sign-up code within 24 h") << false << (24 * 3600 - 60) << "";
        QTest::newRow("sign-up code after 24 h") << false << (24 * 3600 + 1) << "ExpiredCodeException";
        QTest::newRow("recovery code within 1 h") << true << (3600 - 60) << "";
        QTest::newRow("recovery code after 1 h") << true << (3600 + 1) << "ExpiredCodeException";
    }
    void codeExpiry() {
        QFETCH(bool, recovery);
        QFETCH(int, after);
        QFETCH(QString, type);
        const std::string email = freshEmail("expiry");
        // A recovery code needs a confirmed account, a sign-up code one that is still pending.
        if (recovery) {
            h->signUpConfirmed(email, password);
            QCOMPARE(h->call("ForgotPassword", Json{{"Username", email}}).status, 200);
        } else {
            QCOMPARE(h->signUp(email, password).status, 200);
        }
        // Read before the clock moves, since the outbox no longer lists a code once it has
        // expired.
        const std::string code = h->latestCode(email);
        idp::shiftClockForTesting(after);
        const Reply r =
            recovery
                ? h->call("ConfirmForgotPassword",
                          Json{{"Username", email}, {"ConfirmationCode", code}, {"Password", "Nueva2024"}})
                : h->confirm(email, code);
        // A success has no error type, so the rows with an empty type expect an empty string here
        // and status 200 below.
        QCOMPARE(QString::fromStdString(r.type()), type);
        QCOMPARE(r.status, type.isEmpty() ? 200 : 400);
    }

    void codeTriesRunOut() {
        const std::string email = freshEmail("tries");
        QCOMPARE(h->signUp(email, password).status, 200);
        const std::string code = h->latestCode(email);
        // Must differ from the real code, even in the rare case that the real one is all zeros.
        const std::string wrong = code == "000000" ? "000001" : "000000";
        // Each of the five wrong tries is still answered as a mismatch. The change shows only
        // afterwards, when even the right code is treated as no longer there.
        for (int i = 0; i < 5; ++i) {
            const Reply r = h->confirm(email, wrong);
            QCOMPARE(r.type(), std::string("CodeMismatchException"));
            QCOMPARE(r.message(), std::string("Invalid verification code provided, please try again."));
        }
        QCOMPARE(h->confirm(email, code).type(), std::string("ExpiredCodeException"));
        // A new code replaces the spent one.
        QCOMPARE(h->call("ResendConfirmationCode", Json{{"Username", email}}).status, 200);
        const std::string fresh = h->latestCode(email);
        QCOMPARE(h->confirm(email, fresh).status, 200);
    }

    // Asking again makes the earlier code invalid at once. Trying it counts as a wrong guess,
    // after which the new code is still good.
    void newCodeReplacesOld() {
        const std::string email = freshEmail("resend");
        QCOMPARE(h->signUp(email, password).status, 200);
        const std::string first = h->latestCode(email);
        std::string second = first;
        while (second == first) { // one chance in a million that two codes match
            QCOMPARE(h->call("ResendConfirmationCode", Json{{"Username", email}}).status, 200);
            second = h->latestCode(email);
        }
        QCOMPARE(h->confirm(email, first).type(), std::string("CodeMismatchException"));
        QCOMPARE(h->confirm(email, second).status, 200);
    }

    // The outbox lists pending codes only, newest first: a spent, replaced or expired code's entry
    // is gone from the answer and from the database.
    void outboxHoldsPendingCodesOnly() {
        const std::string email = freshEmail("outbox");
        QCOMPARE(h->signUp(email, password).status, 200);
        QCOMPARE(h->call("ResendConfirmationCode", Json{{"Username", email}}).status, 200);
        // The name contains an @, which has to be encoded to arrive whole as a query value.
        const std::string query = "/dev/outbox?email=" + httplib::detail::encode_query_param(email);
        QCOMPARE(h->getJson(query)["items"].size(), size_t(1)); // the first code was replaced
        QCOMPARE(h->confirm(email, h->latestCode(email)).status, 200);
        QCOMPARE(h->getJson(query)["items"].size(), size_t(0)); // spent

        // The account is confirmed by now, which recovery requires.
        QCOMPARE(h->call("ForgotPassword", Json{{"Username", email}}).status, 200);
        const Json mine = h->getJson(query);
        QCOMPARE(mine["items"].size(), size_t(1));
        const Json& latest = mine["items"][0];
        QCOMPARE(js(latest["email"]), js(Json(email)));
        QCOMPARE(js(latest["kind"]), js(Json("recovery")));
        QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$")
                    .match(QString::fromStdString(latest["createdAt"].get<std::string>()))
                    .hasMatch());
        // Without a filter the list covers all accounts. The code sent last, by whichever account,
        // must come first, and that is this one.
        QCOMPARE(js(h->getJson("/dev/outbox")["items"][0]), js(latest));

        // Counts the stored rows themselves, because the answer over HTTP could leave out an entry
        // that is still in the database. The key column holds the name in lower case, so the
        // argument is lowered too.
        const auto rowsFor = [&](const std::string& address) {
            return h->server.context().db->read([&](sanvira::server::store::Connection& db) {
                sanvira::server::store::Statement q(db, "SELECT COUNT(*) FROM idp_outbox WHERE email_key = lower(?)");
                q.bind(1, address);
                q.executeStep();
                return q.getColumn(0).getInt();
            });
        };
        QCOMPARE(rowsFor(email), 1);
        idp::shiftClockForTesting(3601); // the recovery code expires
        // Reading leaves expired entries out by itself; it does not depend on the purge that the
        // next write brings.
        QCOMPARE(h->getJson(query)["items"].size(), size_t(0));
        // The write is for another name, so the old row goes because it expired and not because a
        // newer code replaced it.
        QCOMPARE(h->signUp(freshEmail("outbox"), password).status, 200); // any write purges
        QCOMPARE(rowsFor(email), 0);
    }

    // Sessions end on request: RevokeToken ends the session of one refresh token (its access
    // tokens too), GlobalSignOut every session of the user; a new sign-in works afterwards.
    void sessionsRevoked() {
        const std::string email = freshEmail("revoke");
        h->signUpConfirmed(email, password);
        const Harness::Tokens a = h->tokens(email, password);
        const Harness::Tokens b = h->tokens(email, password);
        QVERIFY(!a.refresh.empty() && !b.refresh.empty());
        const Json claims = payloadOf(a.access);
        // origin_jti marks the session. It is the same in the tokens of one sign-in and those
        // refreshed from it, and differs between two sign-ins of the same user.
        QVERIFY(claims.contains("origin_jti"));
        QCOMPARE(js(payloadOf(a.id)["origin_jti"]), js(claims["origin_jti"]));
        QVERIFY(claims["origin_jti"] != payloadOf(b.access)["origin_jti"]);
        // Refreshed tokens belong to the same session.
        const Reply refreshed = h->refresh(a.refresh);
        QCOMPARE(refreshed.status, 200);
        const std::string refreshedAccess = refreshed.body["AuthenticationResult"]["AccessToken"].get<std::string>();
        QCOMPARE(js(payloadOf(refreshedAccess)["origin_jti"]), js(claims["origin_jti"]));

        const Reply me = h->call("GetUser", Json{{"AccessToken", a.access}});
        QCOMPARE(me.status, 200);
        // Username here is the account's sub, not its e-mail.
        QCOMPARE(js(me.body["Username"]), js(claims["sub"]));

        const Reply revoked = h->call("RevokeToken", Json{{"Token", a.refresh}});
        QCOMPARE(revoked.status, 200);
        QCOMPARE(js(revoked.body), js(Json::object()));
        const Reply late = h->refresh(a.refresh);
        QCOMPARE(late.type(), std::string("NotAuthorizedException"));
        // Neither token has expired and both signatures still hold, so GetUser has to look up the
        // session as well as check the token.
        for (const std::string& access : {a.access, refreshedAccess}) {
            const Reply refused = h->call("GetUser", Json{{"AccessToken", access}});
            QCOMPARE(refused.type(), std::string("NotAuthorizedException"));
            QCOMPARE(refused.message(), std::string("Access Token has been revoked"));
        }
        // Again, or a token never issued: answered alike.
        QCOMPARE(h->call("RevokeToken", Json{{"Token", a.refresh}}).status, 200);
        QCOMPARE(h->call("RevokeToken", Json{{"Token", "bm90LWEtdG9rZW4"}}).status, 200);
        // The other session is untouched.
        QCOMPARE(h->refresh(b.refresh).status, 200);
        QCOMPARE(h->call("GetUser", Json{{"AccessToken", b.access}}).status, 200);

        // Opened while b is still alive, so that the sign-out asked for with b has a session other
        // than its own to end.
        const Harness::Tokens c = h->tokens(email, password);
        const Reply out = h->call("GlobalSignOut", Json{{"AccessToken", b.access}});
        QCOMPARE(out.status, 200);
        QCOMPARE(js(out.body), js(Json::object()));
        for (const std::string& refresh : {b.refresh, c.refresh})
            QCOMPARE(h->refresh(refresh).type(), std::string("NotAuthorizedException"));
        for (const std::string& access : {b.access, c.access}) {
            QCOMPARE(h->call("GetUser", Json{{"AccessToken", access}}).message(),
                     std::string("Access Token has been revoked"));
            // An access token whose session has ended cannot be used to sign out again.
            QCOMPARE(h->call("GlobalSignOut", Json{{"AccessToken", access}}).type(),
                     std::string("NotAuthorizedException"));
        }

        const Harness::Tokens d = h->tokens(email, password);
        // GlobalSignOut ends the sessions that exist at the time; it must not shut out those
        // opened later.
        QCOMPARE(h->refresh(d.refresh).status, 200);
        QCOMPARE(h->call("GetUser", Json{{"AccessToken", d.access}}).status, 200);
        // Access tokens live for 3600 s. An expired one gets a message of its own, different from
        // the one for a revoked session.
        idp::shiftClockForTesting(3601);
        const Reply expired = h->call("GlobalSignOut", Json{{"AccessToken", d.access}});
        QCOMPARE(expired.type(), std::string("NotAuthorizedException"));
        QCOMPARE(expired.message(), std::string("Access Token has expired"));
    }

    void passwordRecovery() {
        const std::string email = freshEmail("recover");
        h->signUpConfirmed(email, password);
        // This session is opened before the password changes, for the check further down that it
        // ends.
        const Reply in = h->signIn(email, password);
        const std::string oldRefresh = in.body["AuthenticationResult"]["RefreshToken"].get<std::string>();
        const std::string saltBefore = h->initiate(email).salt;

        const Reply forgot = h->call("ForgotPassword", Json{{"Username", email}});
        QCOMPARE(forgot.status, 200);
        QCOMPARE(js(forgot.body["CodeDeliveryDetails"]["DeliveryMedium"]), js(Json("EMAIL")));
        const std::string code = h->latestCode(email);
        // Seven characters can never match a code. The right one is accepted right after it, so a
        // single wrong try does not spend the code.
        QCOMPARE(
            h->call("ConfirmForgotPassword",
                    Json{{"Username", email}, {"ConfirmationCode", "999999x"}, {"Password", "Nueva2024"}})
                .type(),
            std::string("CodeMismatchException"));
        const Reply done =
            h->call("ConfirmForgotPassword",
                    Json{{"Username", email}, {"ConfirmationCode", code}, {"Password", "Nueva2024"}});
        QCOMPARE(done.status, 200);
        QCOMPARE(js(done.body), js(Json::object()));

        QCOMPARE(h->signIn(email, password).type(), std::string("NotAuthorizedException"));
        QCOMPARE(h->signIn(email, "Nueva2024").status, 200);
        // The salt outlives a change of password. Unknown names keep theirs for good, so a salt
        // that changed would show that the name has an account.
        QCOMPARE(h->initiate(email).salt, saltBefore);
        // Sessions made with the old password end.
        QCOMPARE(h->refresh(oldRefresh).type(), std::string("NotAuthorizedException"));
        // The code is spent.
        QCOMPARE(h->call("ConfirmForgotPassword",
                         Json{{"Username", email}, {"ConfirmationCode", code}, {"Password", "Otra2024x"}})
                     .type(),
                 std::string("ExpiredCodeException"));
    }

    void refreshTokenExpires() {
        const Reply in = h->signIn("confirmed@clinica.pe", password);
        const std::string token = in.body["AuthenticationResult"]["RefreshToken"].get<std::string>();
        // 30 days are 2592000 s, and this stops a minute short of them.
        idp::shiftClockForTesting(30 * 24 * 3600 - 60);
        QCOMPARE(h->refresh(token).status, 200);
        // Shifts add up: 2591940 + 61 = 2592001 s, one second past the limit. The refresh just
        // made must not have extended the token's life.
        idp::shiftClockForTesting(61);
        const Reply late = h->refresh(token);
        QCOMPARE(late.type(), std::string("NotAuthorizedException"));
        QCOMPARE(late.message(), std::string("Refresh Token has expired"));
    }

    void refreshTokenStoredHashed() {
        const Reply in = h->signIn("confirmed@clinica.pe", password);
        const std::string token = in.body["AuthenticationResult"]["RefreshToken"].get<std::string>();
        // Looks for the token exactly as the client holds it. Finding no row means that the column
        // contains something derived from it.
        const int plain = h->server.context().db->read([&](sanvira::server::store::Connection& db) {
            sanvira::server::store::Statement q(db, "SELECT COUNT(*) FROM idp_refresh_tokens WHERE token_hash = ?");
            q.bind(1, token);
            q.executeStep();
            return q.getColumn(0).getInt();
        });
        QCOMPARE(plain, 0);
    }

    void noPasswordStored() {
        // Joins the text columns of each account and searches for the password anywhere inside
        // them. SQLite's LIKE ignores the case of ASCII letters, so a copy in lower case would be
        // found too.
        const int hits = h->server.context().db->read([&](sanvira::server::store::Connection& db) {
            sanvira::server::store::Statement q(db,
                                "SELECT COUNT(*) FROM idp_users WHERE (username || email || salt_hex || "
                                "verifier_hex) LIKE '%' || ? || '%'");
            q.bind(1, password);
            q.executeStep();
            return q.getColumn(0).getInt();
        });
        QCOMPARE(hits, 0);
    }

    void guessesAreSlowedDown() {
        const std::string email = freshEmail("lockout");
        h->signUpConfirmed(email, password);
        // These five are all still checked and refused as wrong; the lock starts with the fifth.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(h->signIn(email, "Wrong1234").type(), std::string("NotAuthorizedException"));
        // Locked: even the right password waits.
        const Reply locked = h->signIn(email, password);
        QCOMPARE(locked.type(), std::string("LimitExceededException"));
        QCOMPARE(locked.message(), std::string("Password attempts exceeded"));
        idp::shiftClockForTesting(6);
        // Refused as wrong and not as locked, so the first wait is over after 6 s and this guess
        // was really checked. It counts as the sixth.
        QCOMPARE(h->signIn(email, "Wrong1234").type(), std::string("NotAuthorizedException"));
        // The sixth failure doubles the wait: 6 s later it still holds.
        idp::shiftClockForTesting(6);
        QCOMPARE(h->signIn(email, password).type(), std::string("LimitExceededException"));
        // 6 + 5 = 11 s since the sixth failure, enough for the doubled wait. The attempt refused
        // in between did not lengthen it.
        idp::shiftClockForTesting(5);
        QCOMPARE(h->signIn(email, password).status, 200);
        // Success clears the count.
        QCOMPARE(h->signIn(email, "Wrong1234").type(), std::string("NotAuthorizedException"));
        // Had the count survived the success, the wrong guess above would have been the seventh
        // failure and this sign-in would be locked out.
        QCOMPARE(h->signIn(email, password).status, 200);
    }

    void jwksServed() {
        // The key set is served both at the root and under the pool's id, and has to be the same
        // key in both places.
        const std::string paths[] = {"/.well-known/jwks.json",
                                     "/" + h->server.context().options.userPoolId + "/.well-known/jwks.json"};
        for (const std::string& path : paths) {
            const Json jwks = h->getJson(path);
            QVERIFY2(jwks.is_object(), path.c_str());
            QCOMPARE(jwks["keys"].size(), size_t(1));
            // Verifiers choose the key by kid, so the published id must be the one the token
            // service signs with.
            QCOMPARE(js(jwks["keys"][0]["kid"]), js(Json(h->server.context().tokens->keyId())));
            QCOMPARE(js(jwks["keys"][0]["kty"]), js(Json("RSA")));
            // In a JWK, d is the private exponent of an RSA key. Only the public part may be
            // served.
            QVERIFY(!jwks["keys"][0].contains("d"));
        }
    }

    void signingKeyKeptAcrossRestarts() {
        // The process id keeps runs at the same time out of each other's database.
        const QString dir =
            QDir::tempPath() + "/sanvira-idp-" + QString::number(QCoreApplication::applicationPid());
        QDir().mkpath(dir);
        auto options = Harness::defaults();
        testdb::named(options, (dir + "/idp.db").toStdString());
        Json first;
        std::string unknownSalt;
        {
            // The inner block destroys this server before the next one opens the same database, as
            // a restart would. What is compared later is therefore held outside the block.
            Harness one(options);
            first = one.getJson("/.well-known/jwks.json");
            unknownSalt = one.initiate("nobody@clinica.pe").salt;
        }
        Harness two(options);
        // The same key set means that tokens signed before the restart can still be verified after
        // it.
        QCOMPARE(js(two.getJson("/.well-known/jwks.json")), js(first));
        // An unknown name keeps its salt too, as an account would.
        QCOMPARE(two.initiate("nobody@clinica.pe").salt, unknownSalt);
        QDir(dir).removeRecursively();
    }

    // Last: looks at everything logged so far.
    void nothingSecretLogged() {
        // The server is still running and may log from its own threads, so the lock is held while
        // the list is walked.
        std::lock_guard lock(g_logMutex);
        QVERIFY(!g_log.isEmpty()); // the outbox lines at least
        // The word boundaries limit this to exactly six digits, the form of a code; a longer
        // number, such as a time in seconds, does not match.
        const QRegularExpression sixDigits("\\b\\d{6}\\b");
        // A JWT's header is JSON in Base64, so it begins with eyJ. The ten further characters keep
        // short chance matches out.
        const QRegularExpression jwtLike("eyJ[A-Za-z0-9_-]{10,}");
        for (const QString& line : g_log) {
            QVERIFY2(!sixDigits.match(line).hasMatch(), qPrintable(line));
            QVERIFY2(!jwtLike.match(line).hasMatch(), qPrintable(line));
            QVERIFY2(!line.contains(QString::fromStdString(password)), qPrintable(line));
        }
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The class is declared in a
// source file, which is why its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestIdpEmulator)
#include "tst_idp_emulator.moc"
