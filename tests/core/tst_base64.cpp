/*
 * Pins down Base64 encoding and decoding for five rule sets that differ in alphabet, padding,
 * blanks and leftover bits. The first table runs both ways: bytes to text, then text back to bytes
 * from narrow and UTF-16 input, with Qt's own encoder as a second opinion on the standard
 * alphabet. The second table only decodes, and compares the fault, its position and the bytes.
 * Together they show which inputs one variant takes and another refuses, so loosening a rule for
 * one reader shows if it leaks into the rest.
 */
#include "domain/Base64.h" // the client's face of it, whose messages tst_invoices reads
#include "encoding/Base64.h"

#include <QTest>

#include <string>

// QTest keeps table cells in QVariant, which needs the metatype declared at global scope before
// addColumn and QFETCH use the type.
Q_DECLARE_METATYPE(base64::Rules)
Q_DECLARE_METATYPE(base64::Fault)

namespace {

// Copies by length, so bytes above 0x7f come through unchanged and a zero byte would not end the
// string.
std::string bytes(const QByteArray& b) {
    return b.toStdString();
}

} // namespace

// The one Base64 of the tree in each of its variants: what every wire format writes, and what
// each reader refuses and where.
class TestBase64 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Lengths of one, two and three bytes cover each possible tail. For "f", 01100110 splits into
    // 011001 (25, Z) and 10 filled up to 100000 (32, g), and the standard form adds two padding
    // signs to complete the group of four.
    void roundTrips_data() {
        QTest::addColumn<base64::Rules>("rules");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("text");
        const base64::Rules standard = base64::kStandard;
        const base64::Rules url = base64::kUrl;
        QTest::newRow("standard empty") << standard << QByteArray() << QByteArray();
        QTest::newRow("standard one byte") << standard << QByteArray("f") << QByteArray("Zg==");
        QTest::newRow("standard two bytes") << standard << QByteArray("fo") << QByteArray("Zm8=");
        QTest::newRow("standard three bytes") << standard << QByteArray("foo") << QByteArray("Zm9v");
        QTest::newRow("standard foobar") << standard << QByteArray("foobar") << QByteArray("Zm9vYmFy");
        // The bytes fb ff bf split into 62, 63, 62, 63, the two values whose characters differ
        // between the alphabets: + and / here, - and _ in the url row below.
        QTest::newRow("standard high bits") << standard << QByteArray("\xfb\xff\xbf", 3) << QByteArray("+/+/");
        QTest::newRow("url empty") << url << QByteArray() << QByteArray();
        QTest::newRow("url one byte") << url << QByteArray("f") << QByteArray("Zg");
        QTest::newRow("url two bytes") << url << QByteArray("fo") << QByteArray("Zm8");
        QTest::newRow("url high bits") << url << QByteArray("\xfb\xff\xbf", 3) << QByteArray("-_-_");
        QTest::newRow("url JWT header") << url << QByteArray(R"({"alg":"RS256"})") << QByteArray("eyJhbGciOiJSUzI1NiJ9");
    }
    void roundTrips() {
        QFETCH(base64::Rules, rules);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, text);
        QCOMPARE(base64::encode(bytes(plain), rules), bytes(text));
        const base64::Decoded d = base64::decode(bytes(text), rules);
        QVERIFY(d.ok());
        QCOMPARE(d.bytes, bytes(plain));
        // The same in UTF-16, as the client reads typed text.
        const std::u16string wide(text.begin(), text.end());
        // The row texts are plain ASCII, so widening them character by character gives the same
        // characters in UTF-16.
        QCOMPARE(base64::decode(wide, rules).bytes, bytes(plain));
        // Of the two rule sets in this table only the standard one matches the default of
        // toBase64, which uses + and / and writes padding.
        if (rules.alphabet == base64::Alphabet::standard) {
            QCOMPARE(bytes(plain.toBase64()), bytes(text)); // Qt writes the same
            QCOMPARE(base64::encode(plain), QString::fromLatin1(text));
        }
    }

    // Each variant's reading of texts written other ways: the bytes, or the fault and its place.
    void variants_data() {
        // The position counts from 1 and names the offending character: the blank in "Zm9v Zm8="
        // is at 5. It is 0 when there is no fault, and also for length and stray bits, which
        // belong to the text as a whole. A refused text gives no bytes at all, even when whole
        // groups came before the fault.
        QTest::addColumn<base64::Rules>("rules");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<base64::Fault>("fault");
        QTest::addColumn<int>("at");
        QTest::addColumn<QByteArray>("plain");
        const base64::Rules strict = base64::kStandard;
        const base64::Rules srp = base64::kStandardOptionalPadding;
        const base64::Rules pasted = base64::kStandardBlanksIgnored;
        const base64::Rules url = base64::kUrl;
        const base64::Rules jwt = base64::kUrlOptionalPadding;
        using F = base64::Fault;
        QTest::newRow("strict: padded") << strict << QByteArray("Zm8=") << F::none << 0 << QByteArray("fo");
        QTest::newRow("strict: padding missing") << strict << QByteArray("Zm8") << F::length << 0 << QByteArray();
        QTest::newRow("strict: a blank") << strict << QByteArray("Zm9v Zm8=") << F::character << 5 << QByteArray();
        QTest::newRow("strict: url alphabet") << strict << QByteArray("-_-_") << F::character << 1 << QByteArray();
        // Reported as padding at the third sign, though the text is four characters long and would
        // pass a check of length alone.
        QTest::newRow("strict: third padding") << strict << QByteArray("Z===") << F::padding << 4 << QByteArray();
        QTest::newRow("strict: data after padding") << strict << QByteArray("Zg=a") << F::afterPadding << 4
                                                    << QByteArray();
        // Z is 011001 and h is 100001: the first eight bits make "f" and the last four, 0001, are
        // dropped. The strict url rules refuse the same leftover further down.
        QTest::newRow("strict: stray bits taken") << strict << QByteArray("Zh==") << F::none << 0 << QByteArray("f");
        QTest::newRow("srp: padding left out") << srp << QByteArray("Zm8") << F::none << 0 << QByteArray("fo");
        QTest::newRow("srp: padded") << srp << QByteArray("Zg==") << F::none << 0 << QByteArray("f");
        // Optional padding means all of it or none: one sign where two belong is a length fault.
        QTest::newRow("srp: half padded") << srp << QByteArray("Zg=") << F::length << 0 << QByteArray();
        // A fifth character brings six bits, too few for a byte, so no padding rule can rescue it.
        QTest::newRow("srp: one character over") << srp << QByteArray("Zm9vZ") << F::length << 0 << QByteArray();
        QTest::newRow("srp: a blank") << srp << QByteArray("Zm 8") << F::character << 3 << QByteArray();
        QTest::newRow("pasted: line breaks") << pasted << QByteArray("Zm9v\r\nYmFy\n") << F::none << 0
                                             << QByteArray("foobar");
        QTest::newRow("pasted: blanks in the padding") << pasted << QByteArray("Zg= =") << F::none << 0
                                                       << QByteArray("f");
        // Blanks are skipped before the length is judged: three characters remain, and this
        // variant still demands padding.
        QTest::newRow("pasted: padding missing") << pasted << QByteArray("Zm8 ") << F::length << 0 << QByteArray();
        QTest::newRow("pasted: a comma") << pasted << QByteArray("Zm,8") << F::character << 3 << QByteArray();
        QTest::newRow("url: token") << url << QByteArray("-_-_") << F::none << 0 << QByteArray("\xfb\xff\xbf", 3);
        // With no padding in this variant, the sign is just a character outside the alphabet, so
        // the fault is character and not padding.
        QTest::newRow("url: padding") << url << QByteArray("Zg==") << F::character << 3 << QByteArray();
        QTest::newRow("url: standard alphabet") << url << QByteArray("+/+/") << F::character << 1 << QByteArray();
        QTest::newRow("url: one character over") << url << QByteArray("Zm9vZ") << F::length << 0 << QByteArray();
        // The same leftover bits 0001 as in the strict row, refused here, so that one value has a
        // single accepted spelling.
        QTest::newRow("url: stray bits") << url << QByteArray("Zh") << F::strayBits << 0 << QByteArray();
        // The values 62, 63, 60 give fb, ff and two zero bits left over.
        QTest::newRow("jwt: padding left out") << jwt << QByteArray("-_8") << F::none << 0 << QByteArray("\xfb\xff");
        QTest::newRow("jwt: padded") << jwt << QByteArray("Zg==") << F::none << 0 << QByteArray("f");
        QTest::newRow("jwt: half padded") << jwt << QByteArray("Zg=") << F::length << 0 << QByteArray();
        QTest::newRow("jwt: one character over") << jwt << QByteArray("Zm9vZ") << F::length << 0 << QByteArray();
        QTest::newRow("jwt: standard alphabet") << jwt << QByteArray("Zm+8") << F::character << 3 << QByteArray();
        QTest::newRow("jwt: stray bits taken") << jwt << QByteArray("Zh") << F::none << 0 << QByteArray("f");
    }
    void variants() {
        QFETCH(base64::Rules, rules);
        QFETCH(QByteArray, text);
        QFETCH(base64::Fault, fault);
        QFETCH(int, at);
        QFETCH(QByteArray, plain);
        const base64::Decoded d = base64::decode(bytes(text), rules);
        // The fault is compared first because a failed QCOMPARE ends the row, and the kind of
        // fault says more than a wrong position.
        QCOMPARE(d.fault, fault);
        QCOMPARE(int(d.at), at);
        QCOMPARE(d.bytes, bytes(plain));
        QCOMPARE(d.ok(), fault == base64::Fault::none);
    }
};

// The class is declared in a .cpp file, so its moc output has to be included after it for the
// slots to be found.
QTEST_GUILESS_MAIN(TestBase64)
#include "tst_base64.moc"
