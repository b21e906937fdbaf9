#include "auth/identity/Srp.h"
#include "http/SanviraServer.h"
#include "store/Database.h"

#include <httplib.h>

#include <QTest>

#include <chrono>
#include <memory>

// One SRP sign-in: the client's share (a fresh a, A, then the password claim signature) and the
// emulator's (B for the challenge, then the signature check). Target: client under 30 ms in Release;
// a refused sign-in as long for a user name without an account as for a wrong password.
class BenchSrp : public QObject {
    Q_OBJECT

    const std::string pool = "SanviraLocal";
    const std::string user = "7d3c9a52-1f0e-4b6a-9c1d-2e8f5a6b7c80";
    const std::string password = "Consultorio2024";
    const std::string block =
        "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+Pw==";
    srp::Verifier verifier;
    std::string timestamp;

private Q_SLOTS:
    void initTestCase() {
        verifier = srp::makeVerifier(pool, user, password);
        timestamp = srp::timestamp(std::chrono::system_clock::now());
    }

    void clientSignIn() {
        srp::Server server(verifier.verifierHex);
        const std::string srpB = server.largeBHex();
        std::string sig;
        QBENCHMARK {
            srp::Client client;
            const std::string a = client.largeAHex();
            sig =
                client.passwordClaimSignature(pool, user, password, verifier.saltHex, srpB, block, timestamp);
        }
        QVERIFY(!sig.empty());
    }

    void serverChallenge() {
        std::string b;
        QBENCHMARK {
            srp::Server server(verifier.verifierHex);
            b = server.largeBHex();
        }
        QVERIFY(!b.empty());
    }

    void serverVerify() {
        srp::Server server(verifier.verifierHex);
        srp::Client client;
        const std::string sig = client.passwordClaimSignature(pool, user, password, verifier.saltHex,
                                                              server.largeBHex(), block, timestamp);
        const std::string secretB = server.secretBHex();
        const std::string srpA = client.largeAHex();
        bool ok = false;
        QBENCHMARK {
            // As RespondToAuthChallenge does it: b back from the pending challenge, then the check.
            const auto resumed = srp::Server::resume(verifier.verifierHex, secretB);
            ok = resumed->verifySignature(pool, user, verifier.saltHex, srpA, block, timestamp, sig);
        }
        QVERIFY(ok);
    }

    // A refused sign-in through the emulator over HTTP (InitiateAuth, then RespondToAuthChallenge):
    // an unknown user name must cost what a wrong password costs, or the time tells them apart.
    void signInRefused_data() {
        QTest::addColumn<QString>("username");
        QTest::newRow("account, wrong password") << "cuenta@clinica.pe";
        QTest::newRow("no account") << "nadie@clinica.pe";
    }
    void signInRefused() {
        QFETCH(QString, username);
        sanvira::server::ServerOptions options;
        options.dbPath = ":memory:";
        options.port = 0;
        options.quiet = true;
        options.identity.requestBurst = 1e9; // the refusal is timed, not the per-address budget
        sanvira::server::SanviraServer server(options);
        const int port = server.startInBackground();
        httplib::Client http("127.0.0.1", port);
        const std::string clientId = options.clientId;
        const std::string poolName = srp::poolName(options.userPoolId);
        auto call = [&](const char* op, sanvira::server::Json body) {
            body["ClientId"] = clientId;
            auto res = http.Post("/", {{"X-Amz-Target", std::string("AWSCognitoIdentityProviderService.") + op}},
                                 body.dump(), "application/x-amz-json-1.1");
            return res ? sanvira::server::Json::parse(res->body, nullptr, false) : sanvira::server::Json();
        };
        call("SignUp", {{"Username", "cuenta@clinica.pe"}, {"Password", password}});
        std::string type;
        QBENCHMARK {
            srp::Client client;
            const auto challenge = call("InitiateAuth", {{"AuthFlow", "USER_SRP_AUTH"},
                                                         {"AuthParameters", {{"USERNAME", username.toStdString()},
                                                                             {"SRP_A", client.largeAHex()}}}});
            const auto& p = challenge["ChallengeParameters"];
            const std::string id = p["USER_ID_FOR_SRP"].get<std::string>();
            const std::string when = srp::timestamp(std::chrono::system_clock::now());
            const std::string signature = client.passwordClaimSignature(
                poolName, id, "Equivocada2024", p["SALT"].get<std::string>(), p["SRP_B"].get<std::string>(),
                p["SECRET_BLOCK"].get<std::string>(), when);
            const auto refused = call("RespondToAuthChallenge",
                                      {{"ChallengeName", "PASSWORD_VERIFIER"},
                                       {"Session", challenge["Session"]},
                                       {"ChallengeResponses", {{"USERNAME", id},
                                                               {"PASSWORD_CLAIM_SECRET_BLOCK", p["SECRET_BLOCK"]},
                                                               {"PASSWORD_CLAIM_SIGNATURE", signature},
                                                               {"TIMESTAMP", when}}}});
            type = refused.value("__type", "");
            // Wrong passwords lock the name (with or without an account) after a few: start each
            // round unlocked.
            server.context().db->write([](sanvira::server::store::Connection& db) { db.exec("DELETE FROM idp_signin_failures"); });
        }
        QCOMPARE(QString::fromStdString(type), QStringLiteral("NotAuthorizedException"));
    }

    void signUpVerifier() {
        srp::Verifier v;
        QBENCHMARK {
            v = srp::makeVerifier(pool, user, password);
        }
        QVERIFY(!v.verifierHex.empty());
    }
};

QTEST_GUILESS_MAIN(BenchSrp)
#include "bench_srp.moc"
