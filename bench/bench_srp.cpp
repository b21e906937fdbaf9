#include "auth/identity/Srp.h"

#include <QTest>

#include <chrono>

// One SRP sign-in: the client's share (a fresh a, A, then the password claim signature) and the
// emulator's (B for the challenge, then the signature check). Target: client under 30 ms in Release.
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
