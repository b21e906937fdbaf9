#include "json/Json.h"

#include <QTest>

class TestJson : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void textForm_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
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
        QTest::newRow("big id stays exact") << R"({"v": 9007199254740993})"
                                            << "9007199254740993";
        QTest::newRow("unsigned 64-bit") << R"({"v": 18446744073709551615})"
                                         << "18446744073709551615";
        QTest::newRow("whole real without .0") << R"({"v": 150.0})"
                                               << "150";
        QTest::newRow("real") << R"({"v": 1234.5})"
                              << "1234.5";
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

    void textOfNonObjectIsEmpty() {
        QCOMPARE(json::text(Json::array({1}), "v"), QString());
        QCOMPARE(json::text(Json(5), "v"), QString());
        QVERIFY(json::isAbsent(Json::parse(R"({"v": null})"), "v"));
        QVERIFY(!json::isAbsent(Json::parse(R"({"v": 0})"), "v"));
    }

    void keyOrderKept() {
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
        QVERIFY(m.value("d").toList().at(1).isNull());
        QCOMPARE(m.value("e").toMap().value("f").toLongLong(), 9007199254740993LL);
        const Json back = json::fromVariant(v);
        QCOMPARE(back["e"]["f"].get<std::int64_t>(), 9007199254740993LL);
        QVERIFY(back["b"].is_number_float());
        QVERIFY(back["a"].is_number_integer());
    }
};

QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
