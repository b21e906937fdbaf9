#include "IdpHarness.h"

#include "idp/Clock.h"
#include "idp/Encoding.h"
#include "store/Database.h"

#include <QRegularExpression>
#include <QTest>

using namespace idptest;
namespace idp = sanvira::server::idp;

namespace {

// Six digits that are not the code, a different one for each i.
std::string wrongGuess(const std::string& code, int i) {
    for (int n = i;; n += 1000) {
        std::string guess = std::to_string(100000 + n % 900000);
        if (guess != code)
            return guess;
    }
}

QStringList keysOf(const Json& object) {
    QStringList keys;
    for (const auto& [key, value] : object.items())
        keys << QString::fromStdString(key);
    return keys;
}

} // namespace

// What stops codes and passwords from being guessed: codes die after a few wrong tries, a user's
// codes lock after a few dozen wrong tries an hour, only a few codes are sent an hour, every
// address has a request budget, a sign-in lockout holds only for the address that caused it, and
// no answer tells whether a name has an account.
class TestIdpGuessing : public QObject {
    Q_OBJECT

    const std::string password = "Clave2024";

    std::string freshEmail(const char* tag) {
        static int n = 0;
        return std::string(tag) + "." + std::to_string(++n) + "@clinica.pe";
    }

    static sanvira::server::ServerOptions limited() {
        auto o = Harness::defaults();
        o.identity.triesPerCode = 5;
        o.identity.codeFailuresPerHour = 20;
        o.identity.codeLockSeconds = 3600;
        o.identity.codesPerHour = 5;
        return o;
    }

    Reply confirmRecovery(Harness& h, const std::string& email, const std::string& code,
                          const std::string& newPassword = "Nueva2024") {
        return h.call("ConfirmForgotPassword",
                      Json{{"Username", email}, {"ConfirmationCode", code}, {"Password", newPassword}});
    }

private Q_SLOTS:
    void cleanup() { idp::resetClockForTesting(); }

    // The attack that worked before: ask for a recovery code, guess, ask again, guess again. The
    // codes lock after the 20th wrong guess: the right code is then refused too, and no new code
    // is sent, until the lock ends.
    void recoveryCodeGuessingStops_data() {
        QTest::addColumn<bool>("recovery");
        QTest::newRow("password recovery") << true;
        QTest::newRow("sign-up confirmation") << false;
    }
    void recoveryCodeGuessingStops() {
        QFETCH(bool, recovery);
        Harness h(limited());
        const std::string email = freshEmail("victim");
        if (recovery)
            h.signUpConfirmed(email, password);
        else
            QCOMPARE(h.signUp(email, password).status, 200);
        const auto askCode = [&] {
            return h.call(recovery ? "ForgotPassword" : "ResendConfirmationCode", Json{{"Username", email}});
        };
        const auto tryCode = [&](const std::string& code) {
            return recovery ? confirmRecovery(h, email, code) : h.confirm(email, code);
        };

        int checked = 0; // wrong guesses the server compared with a code
        std::string lastCode;
        Reply answer;
        for (int round = 0; round < 20 && answer.type() != "TooManyFailedAttemptsException"; ++round) {
            const Reply asked = askCode();
            if (asked.status != 200) {
                QCOMPARE(asked.type(), std::string("LimitExceededException"));
                break;
            }
            lastCode = h.latestCode(email);
            for (int i = 0; i < 10; ++i) {
                answer = tryCode(wrongGuess(lastCode, round * 10 + i));
                if (answer.type() != "CodeMismatchException")
                    break;
                ++checked;
            }
        }
        QVERIFY2(checked <= 25, qPrintable(QString::number(checked)));
        QCOMPARE(checked, 20);
        // Locked: the right code of the last round is refused, and so is a new code.
        const Reply right = tryCode(lastCode);
        QCOMPARE(right.type(), std::string("TooManyFailedAttemptsException"));
        QCOMPARE(right.message(), std::string("Too many failed attempts. Please try again later."));
        QCOMPARE(askCode().type(), std::string("LimitExceededException"));

        // An hour later the owner of the address gets a code that works.
        idp::shiftClockForTesting(3601);
        QCOMPARE(askCode().status, 200);
        QCOMPARE(tryCode(h.latestCode(email)).status, 200);
    }

    // A code is void after five wrong tries, whatever the limit per hour.
    void codeDiesAfterItsTries() {
        Harness h(limited());
        const std::string email = freshEmail("tries");
        h.signUpConfirmed(email, password);
        QCOMPARE(h.call("ForgotPassword", Json{{"Username", email}}).status, 200);
        const std::string code = h.latestCode(email);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(confirmRecovery(h, email, wrongGuess(code, i)).type(),
                     std::string("CodeMismatchException"));
        QCOMPARE(confirmRecovery(h, email, code).type(), std::string("ExpiredCodeException"));
        QVERIFY(h.latestCode(email).empty()); // its outbox entry went with it
    }

    // At most five codes an hour for a name, with or without an account, then
    // LimitExceededException (the client's "too many attempts" sentence).
    void codesPerHourBounded_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("account");
        QTest::newRow("recovery") << "ForgotPassword" << true;
        QTest::newRow("recovery, no account") << "ForgotPassword" << false;
        QTest::newRow("confirmation") << "ResendConfirmationCode" << true;
        QTest::newRow("confirmation, no account") << "ResendConfirmationCode" << false;
    }
    void codesPerHourBounded() {
        QFETCH(QString, op);
        QFETCH(bool, account);
        Harness h(limited());
        const std::string email = freshEmail("codes");
        const bool recovery = op == "ForgotPassword";
        // An account's own sign-up code was one of them.
        const int allowed = account ? 4 : 5;
        if (account && recovery)
            h.signUpConfirmed(email, password);
        else if (account)
            QCOMPARE(h.signUp(email, password).status, 200);
        for (int i = 0; i < allowed; ++i)
            QCOMPARE(h.call(op.toStdString(), Json{{"Username", email}}).status, 200);
        const Reply refused = h.call(op.toStdString(), Json{{"Username", email}});
        QCOMPARE(refused.status, 400);
        QCOMPARE(refused.type(), std::string("LimitExceededException"));
        QCOMPARE(refused.message(), std::string("Attempt limit exceeded, please try after some time."));
        idp::shiftClockForTesting(3601);
        QCOMPARE(h.call(op.toStdString(), Json{{"Username", email}}).status, 200);
    }

    // A name without an account is answered as one with an account: the same status and shape,
    // a destination masked from the given name, and nothing sent.
    void unknownNameAnsweredAlike_data() {
        QTest::addColumn<QString>("op");
        QTest::newRow("recovery") << "ForgotPassword";
        QTest::newRow("confirmation") << "ResendConfirmationCode";
    }
    void unknownNameAnsweredAlike() {
        QFETCH(QString, op);
        Harness h(limited());
        const std::string known = "Ana.Quispe@Clinica.pe";
        if (op == "ForgotPassword")
            h.signUpConfirmed(known, password);
        else
            QCOMPARE(h.signUp(known, password).status, 200);
        const std::string unknown = "Alba.Nadie@Correo.pe";

        const Reply a = h.call(op.toStdString(), Json{{"Username", known}});
        const Reply b = h.call(op.toStdString(), Json{{"Username", unknown}});
        QCOMPARE(a.status, 200);
        QCOMPARE(b.status, a.status);
        QCOMPARE(keysOf(b.body), keysOf(a.body));
        const Json& da = a.body["CodeDeliveryDetails"];
        const Json& db = b.body["CodeDeliveryDetails"];
        QCOMPARE(keysOf(db), keysOf(da));
        QCOMPARE(js(db["AttributeName"]), js(da["AttributeName"]));
        QCOMPARE(js(db["DeliveryMedium"]), js(da["DeliveryMedium"]));
        QCOMPARE(js(da["Destination"]), js(Json("A***@C***")));
        QCOMPARE(js(db["Destination"]), js(Json("A***@C***")));
        QVERIFY(h.latestCode(unknown).empty());

        // Offering a code for either is answered as a wrong code.
        const Reply ca = op == "ForgotPassword"
                             ? confirmRecovery(h, known, wrongGuess(h.latestCode(known), 0))
                             : h.confirm(known, wrongGuess(h.latestCode(known), 0));
        const Reply cb =
            op == "ForgotPassword" ? confirmRecovery(h, unknown, "123456") : h.confirm(unknown, "123456");
        QCOMPARE(cb.status, ca.status);
        QCOMPARE(cb.type(), ca.type());
        QCOMPARE(cb.message(), ca.message());
    }

    // Codes are kept as keyed hashes: neither the code nor its plain SHA-256 is in the database.
    void codesStoredHashed() {
        Harness h(limited());
        const std::string email = freshEmail("hashed");
        QCOMPARE(h.signUp(email, password).status, 200);
        const std::string code = h.latestCode(email);
        const std::string stored = h.server.context().db->read([&](sanvira::server::store::Connection& db) {
            sanvira::server::store::Statement q(db, "SELECT code_hash FROM idp_codes JOIN idp_users USING (sub) "
                                    "WHERE username_key = lower(?)");
            q.bind(1, email);
            return q.executeStep() ? q.getColumn(0).getString() : std::string();
        });
        QCOMPARE(stored.size(), size_t(64));
        QVERIFY(stored.find(code) == std::string::npos);
        QVERIFY(stored != idp::sha256Hex(code));
    }

    // Wrong passwords from one address lock that address out, not the user: staff signing in
    // from elsewhere go on. An hour without failures forgets them, so one wrong try per lock
    // period no longer keeps an address locked for ever.
    void signInLockoutPerAddress() {
        Harness h(limited());
        const std::string email = freshEmail("staff");
        h.signUpConfirmed(email, password);

        h.from("127.0.0.2");
        for (int i = 0; i < 5; ++i)
            QCOMPARE(h.signIn(email, "Wrong1234").type(), std::string("NotAuthorizedException"));
        const Reply locked = h.signIn(email, password);
        QCOMPARE(locked.type(), std::string("LimitExceededException"));
        QCOMPARE(locked.message(), std::string("Password attempts exceeded"));

        h.from("");
        QCOMPARE(h.signIn(email, password).status, 200);
        // A name without an account locks alike, so the lock tells nothing either.
        h.from("127.0.0.3");
        for (int i = 0; i < 5; ++i)
            QCOMPARE(h.signIn("nadie@clinica.pe", password).type(), std::string("NotAuthorizedException"));
        QCOMPARE(h.signIn("nadie@clinica.pe", password).type(), std::string("LimitExceededException"));

        h.from("127.0.0.2");
        idp::shiftClockForTesting(3600 + 10);
        QCOMPARE(h.signIn(email, "Wrong1234").type(), std::string("NotAuthorizedException"));
        QCOMPARE(h.signIn(email, password).status, 200);
    }

    // Every identity operation spends from its address's budget; another address has its own,
    // and the budget refills with time.
    void requestBudgetPerAddress() {
        auto options = limited();
        options.identity.requestBurst = 5;
        options.identity.requestsPerSecond = 0.5;
        Harness h(options);
        const Json body{{"Username", "alguien@clinica.pe"}, {"ConfirmationCode", "123456"}};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(h.call("ConfirmSignUp", body).type(), std::string("CodeMismatchException"));
        const Reply refused = h.call("ConfirmSignUp", body);
        QCOMPARE(refused.status, 400);
        QCOMPARE(refused.type(), std::string("TooManyRequestsException"));
        QCOMPARE(QString::fromStdString(refused.errorHeader).section(':', 0, 0),
                 QStringLiteral("TooManyRequestsException"));
        // Any operation, even one that does not exist.
        QCOMPARE(h.call("AdminDeleteUser", body).type(), std::string("TooManyRequestsException"));

        h.from("127.0.0.2");
        QCOMPARE(h.call("ConfirmSignUp", body).type(), std::string("CodeMismatchException"));
        h.from("");
        idp::shiftClockForTesting(2); // one request more
        QCOMPARE(h.call("ConfirmSignUp", body).type(), std::string("CodeMismatchException"));
        QCOMPARE(h.call("ConfirmSignUp", body).type(), std::string("TooManyRequestsException"));
    }

    // The defaults leave room for people: a sign-up, its confirmation and a few sign-ins at once.
    void defaultBudgetFitsPeople() {
        auto options = Harness::defaults();
        options.identity = sanvira::server::IdentityLimits{};
        Harness h(options);
        const std::string email = freshEmail("person");
        h.signUpConfirmed(email, password);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(h.signIn(email, i == 0 ? "Wrong1234" : password).status, i == 0 ? 400 : 200);
        QCOMPARE(h.call("ForgotPassword", Json{{"Username", email}}).status, 200);
    }
};

QTEST_GUILESS_MAIN(TestIdpGuessing)
#include "tst_idp_guessing.moc"
