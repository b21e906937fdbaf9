/*
 * Checks how the json helpers turn parsed JSON into text and Qt variants, and how variants turn
 * back into JSON. Two tables drive most of it: a row's source is parsed, passed through the
 * helpers and compared with the expected string, first for the text form of each kind of value,
 * then for the removal of control characters. The remaining tests cover input that is not an
 * object, the order of keys and the number types after a round trip. No state is shared, so each
 * test can run alone.
 */
#include "json/Json.h"

#include <QTest>

class TestJson : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void textForm_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        // A missing key, a null and an empty string all give empty text, so callers that must tell
        // them apart need json::isAbsent or the value itself.
        QTest::newRow("missing") << R"({})"
                                 << "";
        QTest::newRow("null") << R"({"v": null})"
                              << "";
        QTest::newRow("string kept as is") << R"({"v": "  Ana  Pérez "})"
                                           << "  Ana  Pérez ";
        QTest::newRow("empty string") << R"({"v": ""})"
                                      << "";
        QTest::newRow("integer") << R"({"v": 42})"
                                 << "42";
        QTest::newRow("negative integer") << R"({"v": -7})"
                                          << "-7";
        // This is 2^53 + 1, which a double cannot hold: going through one would give
        // 9007199254740992.
        QTest::newRow("big id stays exact") << R"({"v": 9007199254740993})"
                                            << "9007199254740993";
        // 2^64 - 1 does not fit a signed 64-bit integer; read as one it would come out as -1.
        QTest::newRow("unsigned 64-bit") << R"({"v": 18446744073709551615})"
                                         << "18446744073709551615";
        QTest::newRow("whole real without .0") << R"({"v": 150.0})"
                                               << "150";
        QTest::newRow("real") << R"({"v": 1234.5})"
                              << "1234.5";
        // The text uses the fewest digits that read back as the same double. A fixed 17 digits
        // would show 0.10000000000000001.
        QTest::newRow("shortest round trip") << R"({"v": 0.1})"
                                             << "0.1";
        QTest::newRow("third") << R"({"v": 0.3333333333333333})"
                               << "0.3333333333333333";
        QTest::newRow("negative real") << R"({"v": -2.25})"
                                       << "-2.25";
        QTest::newRow("true") << R"({"v": true})"
                              << "true";
        QTest::newRow("false") << R"({"v": false})"
                               << "false";
        // Containers become JSON without spaces, and strings inside them keep their quotes, unlike
        // a string that is itself the value.
        QTest::newRow("array compact") << R"({"v": [1, "a"]})"
                                       << R"([1,"a"])";
        QTest::newRow("object keeps order") << R"({"v": {"z": 1, "a": 2}})"
                                            << R"({"z":1,"a":2})";
    }
    void textForm() {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        const Json obj = Json::parse(source.toStdString());
        QCOMPARE(json::text(obj, "v"), expected);
    }

    // Received texts lose the invisible characters that reorder or hide what is around them,
    // whichever way they are read (text form, variant for QML, inside a list or a nested object).
    void displayTextDropsControls_data() {
        QTest::addColumn<QString>("source"); // a JSON string literal, escapes as sent
        QTest::addColumn<QString>("expected");
        // Only the override goes; the plain space after it stays, so the name and the amount
        // remain apart.
        QTest::newRow("right-to-left override before an amount") << R"("Ana\u202e S/. 100,00")"
                                                                 << "Ana S/. 100,00";
        QTest::newRow("embeddings, overrides and the pop") << R"("a\u202ab\u202bc\u202cd\u202de\u202ef")"
                                                           << "abcdef";
        QTest::newRow("isolates") << R"("\u2066a\u2067b\u2068c\u2069")"
                                  << "abc";
        QTest::newRow("marks and zero-width characters") << R"("a\u200bb\u200cc\u200dd\u200ee\u200ff\u061cg")"
                                                         << "abcdefg";
        QTest::newRow("word joiner and byte order mark") << R"("\ufeffAna\u2060Díaz")"
                                                         << "AnaDíaz";
        // The NUL sits after the first letter, so a conversion that stops at a terminator would
        // return just "a".
        QTest::newRow("NUL, escape, bell and DEL") << R"("a\u0000b\u001bc\u0007d\u007fe")"
                                                   << "abcde";
        QTest::newRow("C1 controls") << R"("a\u0080b\u0085c\u009fd")"
                                     << "abcd";
        // Tab, line feed and carriage return lie below U+0020 like the removed controls, so that
        // range cannot be dropped as a whole.
        QTest::newRow("tab and line breaks stay") << R"("uno\tdos\ntres\r\ncuatro")"
                                                  << "uno\tdos\ntres\r\ncuatro";
        QTest::newRow("only controls") << R"("\u202e\u200f")"
                                       << "";
        QTest::newRow("accents, ñ, emoji and markup stay")
            << R"("Ñandú \u00e1 \ud83d\ude00 <b>x</b> & 100\u00a0%")"
            << "Ñandú á 😀 <b>x</b> & 100\u00a0%";
        // Each character borders a removed one: U+200A precedes U+200B, U+2010 follows U+200F,
        // U+2029 precedes U+202A, U+2065 precedes U+2066, U+206A follows U+2069, U+061B precedes
        // U+061C and U+00A0 follows U+009F. A range one step too wide fails here.
        QTest::newRow("neighbours of the removed ranges stay")
            << R"("\u200a\u2010\u2029\u2065\u206a\u061b\u00a0")"
            << "\u200a\u2010\u2029\u2065\u206a\u061b\u00a0";
    }
    void displayTextDropsControls() {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        const Json value = Json::parse(source.toStdString());
        QCOMPARE(json::displayText(QString::fromStdString(value.get<std::string>())), expected);
        // The source already carries its own quotes and escapes, so joining it in unchanged gives
        // valid JSON.
        const Json record =
            Json::parse((QStringLiteral(R"({"v": )") + source + QStringLiteral("}")).toStdString());
        QCOMPARE(json::text(record, "v"), expected);
        QCOMPARE(json::text(record["v"]), expected);
        // QML reads records as variants: the same text at every depth.
        const Json nested = Json::parse((QStringLiteral(R"({"list": [)") + source +
                                         QStringLiteral(R"(], "o": {"v": )") + source + QStringLiteral("}}"))
                                            .toStdString());
        const QVariantMap map = json::toVariant(nested).toMap();
        QCOMPARE(map.value("list").toList().value(0).toString(), expected);
        QCOMPARE(map.value("o").toMap().value("v").toString(), expected);
    }

    void textOfNonObjectIsEmpty() {
        // Looking up a key in an array or a bare number must give empty text, not an error.
        QCOMPARE(json::text(Json::array({1}), "v"), QString());
        QCOMPARE(json::text(Json(5), "v"), QString());
        QVERIFY(json::isAbsent(Json::parse(R"({"v": null})"), "v"));
        // Zero is a real value: only null, not everything falsy, may count as absent.
        QVERIFY(!json::isAbsent(Json::parse(R"({"v": 0})"), "v"));
    }

    void keyOrderKept() {
        // The keys are deliberately not alphabetical; a sorting object type would put apellido
        // first.
        const Json obj = Json::parse(R"({"nombre": "Ana", "apellido": "Díaz", "dni": "1"})");
        QCOMPARE(QString::fromStdString(obj.dump()),
                 QStringLiteral(R"({"nombre":"Ana","apellido":"Díaz","dni":"1"})"));
    }

    void variantRoundTrip() {
        const Json obj =
            Json::parse(R"({"a": 1, "b": 2.5, "c": "x", "d": [true, null], "e": {"f": 9007199254740993}})");
        const QVariant v = json::toVariant(obj);
        const QVariantMap m = v.toMap();
        QCOMPARE(m.value("a").toLongLong(), 1);
        QCOMPARE(m.value("b").toDouble(), 2.5);
        QCOMPARE(m.value("c").toString(), QStringLiteral("x"));
        QCOMPARE(m.value("d").toList().size(), 2);
        // A null keeps its place in the list, so later items do not shift.
        QVERIFY(m.value("d").toList().at(1).isNull());
        QCOMPARE(m.value("e").toMap().value("f").toLongLong(), 9007199254740993LL);
        const Json back = json::fromVariant(v);
        QCOMPARE(back["e"]["f"].get<std::int64_t>(), 9007199254740993LL);
        // Whole and fractional numbers keep separate types on the way back. If every number passed
        // through a double, 1 would return as a float and the long id in "f" would lose its last
        // digit.
        QVERIFY(back["b"].is_number_float());
        QVERIFY(back["a"].is_number_integer());
    }
};

// No window is needed, so a core application is enough. The moc file is included below because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
