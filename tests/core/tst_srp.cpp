/*
 * Checks the SRP sign-in code from its text formats up to a full exchange between srp::Client and
 * srp::Server. The lower tests pin the timestamp, pool name and hex padding, since both sides must
 * hash identical bytes for a signature to match. The next ones feed out-of-range or malformed
 * values and expect srp::SrpError, while a well-formed but wrong signature gives false. Known
 * answers fix the client's secret so that its output can be compared exactly. The agreement tests
 * follow the protocol's order: make a verifier, start a server from it, sign with the server's B,
 * then verify with the client's A.
 */
#include "auth/identity/Srp.h"

#include <QTest>

#include <openssl/bn.h>

#include <memory>

// The SRP-6a variant of the user-pool service: wire formats, refusals and agreement of both halves.
// The known answers come from the public JavaScript SDK run with the same fixed inputs.
class TestSrp : public QObject {
    Q_OBJECT

private:
    // The short pool name, which is what srp::poolName() extracts from "us-east-1_SanviraLocal".
    static constexpr const char* kPool = "SanviraLocal";
    static constexpr const char* kUser = "7d3c9a52-1f0e-4b6a-9c1d-2e8f5a6b7c80";
    // The last letter is outside ASCII on purpose for these tests: it takes two bytes in UTF-8,
    // and the "wrong password" row differs from it in that letter alone.
    static constexpr const char* kPassword = "Clave1234ñ";
    static constexpr const char* kBlock =
        "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+Pw==";
    // The same instant as epoch 1704164645 in the first row of timestampFormat_data().
    static constexpr const char* kTimestamp = "Tue Jan 2 03:04:05 UTC 2024";

    // BN_bn2hex allocates the text, so it is copied and then released with OPENSSL_free. Its
    // digits are upper case and come in whole bytes; they are lowered here to match the lower-case
    // hex the tests compare.
    static std::string hexOf(const BIGNUM* v) {
        char* h = BN_bn2hex(v);
        std::string s(h);
        OPENSSL_free(h);
        for (auto& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
    // N - delta, or 2^bits + delta
    static std::string nMinus(unsigned long delta) {
        // Passing nullptr makes OpenSSL allocate a new number that the caller owns, so it can be
        // changed in place and must be freed.
        BIGNUM* n = BN_get_rfc3526_prime_3072(nullptr);
        BN_sub_word(n, delta);
        std::string s = hexOf(n);
        BN_free(n);
        return s;
    }
    // Multiples of N are zero modulo N. With factor 2 the result also needs 3073 bits, one more
    // than the group size.
    static std::string nTimes(unsigned long factor) {
        BIGNUM* n = BN_get_rfc3526_prime_3072(nullptr);
        BN_mul_word(n, factor);
        std::string s = hexOf(n);
        BN_free(n);
        return s;
    }
    // Setting one bit in a fresh zero gives 2^bits. As long as delta is smaller than that, the
    // value is bits + 1 bits long.
    static std::string powerOfTwoPlus(int bits, unsigned long delta) {
        BIGNUM* v = BN_new();
        BN_set_bit(v, bits);
        BN_add_word(v, delta);
        std::string s = hexOf(v);
        BN_free(v);
        return s;
    }
    // Fixing the client's secret makes A and the signature repeatable, which knownAnswers()
    // depends on.
    static std::string fixedSmallA() {
        // SHA-256 of the bytes 0, 1, 2, 3, concatenated: 1024 bits.
        return "6e340b9cffb37a989ca544e6bb780a2c78901d3fb33738768511a30617afa01d"
               "4bf5122f344554c53bde2ebb8cd2b7e3d1600ad631c385a5d7cce23c7785459a"
               "dbc1b4c900ffe48d575b5da5c638040125f65db0fe3e24494b76ea986457d986"
               "084fed08b978af4d7d196a7446a86b58009e636b611db16211b65a9aadff29c5";
    }

    // The A that belongs to fixedSmallA(). It depends on that secret and the group but not on B or
    // the salt, so both known-answer rows share it. The adjacent literals join into one string, so
    // no separator may slip in between them.
    static std::string expectedLargeA() {
        return "135d6a27d03b842425b4893c467cbc593def9a781b90b95cf19d3eee041f31b46fb14e9173c840622202c7c8d7866"
               "b5f"
               "f1599a2b9d75bcceb0a2425b81396e0c0308e87de44fab57bb404edaaa432f76cfae57f393816f7609ec87c739c88"
               "896"
               "c6ada0358b0ad1b1455ed947ddcb92b2ce769488f6eb4c224bea960ee92a043f4e2b8fa180a7248ad344523fc8f3d"
               "c5b"
               "4a441b394c696125591c65445fafe05fc27035c1b4085c846dce4ed6b5e6144297d60a29f95911a8b4a34ed49e568"
               "251"
               "fdb587bb2edcaf76a2835c9ef435a9565c261b9777ab2290f6ffbe98f075451c9c91fc5b7b53bda8f431f82990d60"
               "002"
               "111781d01250f3a45c79e97e169df3ed417fbf5b3e008c49c3c66e2fb1c1a1084ed4db3a61eb68e131c21b1346368"
               "174"
               "48fd90ff9c41cadeb73dbb9b9545fed8089dcface19769c6ac45c81b402019fd095ac863c08597ebbe351e5dcf8ab"
               "3df"
               "45216fee89c97825965e56aac0383a4248d91c3c3ff849bdcd277a3599556b8b6720874f6f5b86e4eeda5f9caf63e"
               "949";
    }

private Q_SLOTS:
    // The day has no leading zero while hours, minutes and seconds have two digits. This text is
    // part of what gets signed, so a single extra space or zero would make the signature differ.
    void timestampFormat_data() {
        QTest::addColumn<qint64>("epoch");
        QTest::addColumn<QString>("expected");
        QTest::newRow("single-digit day") << qint64(1704164645) << "Tue Jan 2 03:04:05 UTC 2024";
        QTest::newRow("two-digit day, end of day") << qint64(1735171199) << "Wed Dec 25 23:59:59 UTC 2024";
        QTest::newRow("epoch") << qint64(0) << "Thu Jan 1 00:00:00 UTC 1970";
        // 2000 is divisible by 400 and therefore a leap year, unlike other century years such as
        // 1900.
        QTest::newRow("leap day 2000") << qint64(951825600) << "Tue Feb 29 12:00:00 UTC 2000";
        QTest::newRow("last second of a leap February")
            << qint64(1709251199) << "Thu Feb 29 23:59:59 UTC 2024";
        // One second after the row above, so the pair pins the step from 29 February to 1 March.
        QTest::newRow("first second of March") << qint64(1709251200) << "Fri Mar 1 00:00:00 UTC 2024";
    }
    void timestampFormat() {
        QFETCH(qint64, epoch);
        QFETCH(QString, expected);
        const auto when = std::chrono::system_clock::time_point(std::chrono::seconds(epoch));
        QCOMPARE(QString::fromStdString(srp::timestamp(when)), expected);
    }

    // The name is the text between the first and the second underscore: "us-east-1_Abc_def" gives
    // "Abc". Without an underscore the result is empty rather than the whole input.
    void poolName_data() {
        QTest::addColumn<QString>("poolId");
        QTest::addColumn<QString>("expected");
        QTest::newRow("default") << "us-east-1_SanviraLocal"
                                 << "SanviraLocal";
        QTest::newRow("other region") << "sa-east-1_Ab12Cd"
                                      << "Ab12Cd";
        QTest::newRow("no underscore") << "SanviraLocal"
                                       << "";
        QTest::newRow("second underscore ends it") << "us-east-1_Abc_def"
                                                   << "Abc";
    }
    void poolName() {
        QFETCH(QString, poolId);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(srp::poolName(poolId.toStdString())), expected);
    }

    // The expected form is lower case without surplus leading zeros, filled to an even number of
    // digits, with "00" in front when the first byte has its top bit set. That extra byte keeps
    // the number from reading as negative in a signed encoding.
    void padding_data() {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("padded");
        QTest::newRow("zero") << "0"
                              << "00";
        QTest::newRow("one digit") << "1"
                                   << "01";
        QTest::newRow("top bit clear") << "7f"
                                       << "7f";
        QTest::newRow("top bit set") << "80"
                                     << "0080";
        // Padding twice changes nothing: the zeros of "0080" are dropped, and "80" gets its "00"
        // back because its top bit is set.
        QTest::newRow("already padded") << "0080"
                                        << "0080";
        QTest::newRow("odd length") << "abc"
                                    << "0abc";
        QTest::newRow("leading zeros dropped") << "000001"
                                               << "01";
        QTest::newRow("upper case") << "FFFF"
                                    << "00ffff";
        // The fill to an even length comes first: "8ab" becomes "08ab", whose first byte 08 has
        // its top bit clear, so no "00" follows.
        QTest::newRow("top bit set after odd length") << "8ab"
                                                      << "08ab";
    }
    void padding() {
        QFETCH(QString, hex);
        QFETCH(QString, padded);
        QCOMPARE(QString::fromStdString(srp::padHex(hex.toStdString())), padded);
    }

    void refusedHex_data() {
        QTest::addColumn<QString>("hex");
        QTest::newRow("empty") << "";
        QTest::newRow("letters") << "xyz";
        QTest::newRow("blank inside") << "12 34";
        // Signs and prefixes need refusing explicitly, since some hex parsers, OpenSSL's BN_hex2bn
        // among them, take a leading minus.
        QTest::newRow("sign") << "-1";
        QTest::newRow("0x prefix") << "0x12";
        // 769 digits of four bits make 3076 bits, just above the 3072 of the group.
        QTest::newRow("3076 bits") << QString(769, QLatin1Char('f'));
        // The value is zero, so this row shows that the length of the text is limited too, not
        // only the size of the number.
        QTest::newRow("far too long") << QString(5000, QLatin1Char('0'));
    }
    void refusedHex() {
        QFETCH(QString, hex);
        QVERIFY_THROWS_EXCEPTION(srp::SrpError, srp::padHex(hex.toStdString()));
    }

    // Counterpart of the 3076-bit refusal: 768 digits f are 3072 bits. The two leading zeros are
    // dropped and then added again because the top bit is set, which gives 768 + 2 = 770
    // characters.
    void largestValueAccepted() {
        // 3072 bits exactly, with leading zeros in the text.
        QCOMPARE(srp::padHex("00" + std::string(768, 'f')).size(), size_t(770));
    }

    // A public value is acceptable when it is hex, fits the group and is not zero modulo N. N
    // itself is refused while N - 1 passes, which pins the upper edge.
    void publicValueChecks_data() {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("N") << QString::fromStdString(nMinus(0)) << false;
        QTest::newRow("2N (too large)") << QString::fromStdString(nTimes(2)) << false;
        QTest::newRow("non-hex") << "g1" << false;
        QTest::newRow("two") << "2" << true;
        QTest::newRow("N - 1") << QString::fromStdString(nMinus(1)) << true;
    }
    void publicValueChecks() {
        QFETCH(QString, hex);
        QFETCH(bool, accepted);
        bool threw = false;
        try {
            srp::checkPublicValue(hex.toStdString());
        } catch (const srp::SrpError&) {
            // Only SrpError counts as a refusal; another exception type leaves the slot uncaught
            // and does not pass as the expected result.
            threw = true;
        }
        QCOMPARE(!threw, accepted);
    }

    // The public SDK's answers for the same a, B, salt, user, password, block and time.
    void knownAnswers_data() {
        QTest::addColumn<QString>("srpB");
        QTest::addColumn<QString>("salt");
        QTest::addColumn<QString>("signature");
        // N starts with a long run of one bits, so subtracting 123456789 leaves its top bit set.
        // The salt's first byte e1 has its top bit set as well, so both values exercise the extra
        // "00" byte.
        QTest::newRow("B and salt with the top bit set")
            << QString::fromStdString(nMinus(123456789)) << "e1b2c3d4e5f60718293a4b5c6d7e8f90"
            << "F9vNkG7QYHXqotlAmC/eLfNJQIq7hN8C2zxpmXN37EE=";
        // Bit 3000 is the lowest bit of its byte, so the hex starts with 01 and needs no extra
        // "00". The delta is below 2^30 and cannot disturb that bit.
        QTest::newRow("short salt with a leading zero, B with the top bit clear")
            << QString::fromStdString(powerOfTwoPlus(3000, 987654321)) << "00ab"
            << "cwl9KWCGu5hLqNpcvA+mbZKGXGRn4Le/qe+H0ZiVZPI=";
    }
    void knownAnswers() {
        QFETCH(QString, srpB);
        QFETCH(QString, salt);
        QFETCH(QString, signature);
        const auto client = srp::Client::withSecretForTesting(fixedSmallA());
        // Checked before the signature so that a wrong A shows up on its own; otherwise it would
        // appear only as a differing signature.
        QCOMPARE(client->largeAHex(), expectedLargeA());
        const std::string sig = client->passwordClaimSignature(kPool, kUser, kPassword, salt.toStdString(),
                                                               srpB.toStdString(), kBlock, kTimestamp);
        QCOMPARE(QString::fromStdString(sig), signature);
    }

    // Each row spoils one value and keeps the other two usable, so the exception can be traced to
    // that value.
    void clientRefusesBadChallenge_data() {
        QTest::addColumn<QString>("srpB");
        QTest::addColumn<QString>("salt");
        QTest::addColumn<QString>("block");
        // Inside the accepted range, so the salt and block rows get past the check on B.
        const QString goodB = QString::fromStdString(nMinus(99));
        QTest::newRow("B = 0") << "0"
                               << "ab" << kBlock;
        QTest::newRow("B = N") << QString::fromStdString(nMinus(0)) << "ab" << kBlock;
        QTest::newRow("B = 2N, oversized") << QString::fromStdString(nTimes(2)) << "ab" << kBlock;
        QTest::newRow("B not hex") << "B0Bz"
                                   << "ab" << kBlock;
        QTest::newRow("B empty") << ""
                                 << "ab" << kBlock;
        QTest::newRow("salt not hex") << goodB << "salt" << kBlock;
        QTest::newRow("block not base64") << goodB << "ab"
                                          << "***";
        QTest::newRow("block empty") << goodB << "ab"
                                     << "";
    }
    void clientRefusesBadChallenge() {
        QFETCH(QString, srpB);
        QFETCH(QString, salt);
        QFETCH(QString, block);
        // A random secret is fine here, as the refusals do not depend on it.
        srp::Client client;
        QVERIFY_THROWS_EXCEPTION(srp::SrpError, client.passwordClaimSignature(
                                                    kPool, kUser, kPassword, salt.toStdString(),
                                                    srpB.toStdString(), block.toStdString(), kTimestamp));
    }

    // The server raises A to its secret power, so an A that is zero modulo N would give a shared
    // value of zero whatever the password. Such values must end in an exception instead of a
    // comparison.
    void serverRefusesBadA_data() {
        QTest::addColumn<QString>("srpA");
        QTest::newRow("A = 0") << "0";
        QTest::newRow("A = N") << QString::fromStdString(nMinus(0));
        QTest::newRow("A = 2N, oversized") << QString::fromStdString(nTimes(2));
        QTest::newRow("A not hex") << "not-hex";
    }
    void serverRefusesBadA() {
        QFETCH(QString, srpA);
        const auto v = srp::makeVerifier(kPool, kUser, kPassword);
        srp::Server server(v.verifierHex);
        // A malformed signature only yields false, as resumedServerVerifies() shows, so the
        // exception here has to come from A.
        QVERIFY_THROWS_EXCEPTION(
            srp::SrpError,
            server.verifySignature(kPool, kUser, v.saltHex, srpA.toStdString(), kBlock, kTimestamp, "AAAA"));
    }

    // Each rejected row changes one input on the client's side only. The replacements are well
    // formed, "AAEC" being valid base64, so the client still signs and the server's comparison
    // decides.
    void clientAndServerAgree_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("block");
        QTest::addColumn<QString>("timestamp");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("right password") << kPassword << kUser << kBlock << kTimestamp << true;
        QTest::newRow("wrong password") << "Clave1234n" << kUser << kBlock << kTimestamp << false;
        QTest::newRow("other user id") << kPassword << "someone-else" << kBlock << kTimestamp << false;
        QTest::newRow("other block") << kPassword << kUser << "AAEC" << kTimestamp << false;
        // One second later than kTimestamp, enough to change the signature.
        QTest::newRow("other time") << kPassword << kUser << kBlock << "Tue Jan 2 03:04:06 UTC 2024" << false;
    }
    void clientAndServerAgree() {
        QFETCH(QString, password);
        QFETCH(QString, user);
        QFETCH(QString, block);
        QFETCH(QString, timestamp);
        QFETCH(bool, accepted);
        // The verifier is made for the right user and password in every row; only the client uses
        // the row's values.
        const auto v = srp::makeVerifier(kPool, kUser, kPassword);
        srp::Server server(v.verifierHex);
        srp::Client client;
        const std::string sig =
            client.passwordClaimSignature(kPool, user.toStdString(), password.toStdString(), v.saltHex,
                                          server.largeBHex(), block.toStdString(), timestamp.toStdString());
        // The server checks what was signed against the challenge it issued (block and time as sent back).
        QCOMPARE(server.verifySignature(kPool, kUser, v.saltHex, client.largeAHex(), kBlock, kTimestamp, sig),
                 accepted);
    }

    // A server can be rebuilt between issuing B and checking the answer. B is computed from the
    // verifier and the secret b, so these two values are enough to restore it, and the client's
    // answer to the first object verifies on the second.
    void resumedServerVerifies() {
        const auto v = srp::makeVerifier(kPool, kUser, kPassword);
        srp::Server first(v.verifierHex);
        const auto resumed = srp::Server::resume(v.verifierHex, first.secretBHex());
        QCOMPARE(resumed->largeBHex(), first.largeBHex());
        srp::Client client;
        const std::string sig = client.passwordClaimSignature(kPool, kUser, kPassword, v.saltHex,
                                                              first.largeBHex(), kBlock, kTimestamp);
        QVERIFY(
            resumed->verifySignature(kPool, kUser, v.saltHex, client.largeAHex(), kBlock, kTimestamp, sig));
        // The same object has just accepted a good signature; that must not carry over, and text
        // that is not base64 gives false instead of an exception.
        QVERIFY(!resumed->verifySignature(kPool, kUser, v.saltHex, client.largeAHex(), kBlock, kTimestamp,
                                          "not base64!"));
    }

    // The same pool, user, password and salt must give the same verifier, while another password
    // under that salt must not. Leaving out the salt draws a new random one.
    void verifierKeepsGivenSalt() {
        const auto first = srp::makeVerifier(kPool, kUser, kPassword);
        const auto again = srp::makeVerifier(kPool, kUser, kPassword, first.saltHex);
        QCOMPARE(again.saltHex, first.saltHex);
        QCOMPARE(again.verifierHex, first.verifierHex);
        const auto other = srp::makeVerifier(kPool, kUser, "OtraClave99", first.saltHex);
        QVERIFY(other.verifierHex != first.verifierHex);
        // A fresh salt each time otherwise.
        QVERIFY(srp::makeVerifier(kPool, kUser, kPassword).saltHex != first.saltHex);
    }

    // Two clients must not share a secret, which shows as different A values.
    void freshSecretEachClient() {
        srp::Client a, b;
        QVERIFY(a.largeAHex() != b.largeAHex());
        // A full-size A has 768 hex digits. The bound of 700 leaves room for values that happen to
        // start with zeros, yet catches an exponent too short to wrap around N.
        QVERIFY(a.largeAHex().size() > 700); // g^a for a of 1024 bits fills the group
    }
};

// No GUI application is created, so the test runs without a display. The .moc include below is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSrp)
#include "tst_srp.moc"
