// Peru's national holidays: Easter by the Gregorian computation and the year's table.

#include "rest/Holidays.h"

#include <QTest>

using namespace sanvira::server::rest;

// Qt Test pairs a slot with the one of the same name plus _data, and runs it once for each row, so
// a row's columns must match the QFETCH names and types.
class TestHolidays : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void easter_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<QDate>("sunday");
        QTest::newRow("2024") << 2024 << QDate(2024, 3, 31);
        QTest::newRow("2025") << 2025 << QDate(2025, 4, 20);
        QTest::newRow("2026") << 2026 << QDate(2026, 4, 5);
        QTest::newRow("2027") << 2027 << QDate(2027, 3, 28);
        // The earliest and the latest dates the computation can give.
        QTest::newRow("2285, 22 March") << 2285 << QDate(2285, 3, 22);
        QTest::newRow("2038, 25 April") << 2038 << QDate(2038, 4, 25);
    }
    void easter() {
        QFETCH(int, year);
        QFETCH(QDate, sunday);
        QCOMPARE(holidays::easter(year), sunday);
        // Qt counts Sunday as 7, so this catches a wrong date in the rows as well as a wrong
        // computation.
        QCOMPARE(holidays::easter(year).dayOfWeek(), 7);
    }

    void theYearsTable() {
        // The whole vector is compared, so order and duplicates count too. Easter 2027 is 28
        // March, which puts the Thursday and Friday before it on 25 and 26 March.
        const std::vector<QDate> year = holidays::ofYear(2027);
        const std::vector<QDate> expected{
            QDate(2027, 1, 1),  QDate(2027, 3, 25), QDate(2027, 3, 26), QDate(2027, 5, 1),  QDate(2027, 6, 7),
            QDate(2027, 6, 29), QDate(2027, 7, 23), QDate(2027, 7, 28), QDate(2027, 7, 29), QDate(2027, 8, 6),
            QDate(2027, 8, 30), QDate(2027, 10, 8), QDate(2027, 11, 1), QDate(2027, 12, 8), QDate(2027, 12, 9),
            QDate(2027, 12, 25)};
        QCOMPARE(year, expected);
    }

    void isHoliday_data() {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("holiday");
        QTest::newRow("Navidad") << QDate(2026, 12, 25) << true;
        QTest::newRow("Nochebuena") << QDate(2026, 12, 24) << false;
        QTest::newRow("Jueves Santo 2025") << QDate(2025, 4, 17) << true;
        QTest::newRow("Viernes Santo 2025") << QDate(2025, 4, 18) << true;
        // Easter 2025 is 20 April: the days three and two before it are holidays, the day between
        // them and Easter is not.
        QTest::newRow("Sábado de Gloria 2025") << QDate(2025, 4, 19) << false;
        QTest::newRow("Viernes Santo 2027") << QDate(2027, 3, 26) << true;
        // Easter 2024 was 31 March, so its Friday fell on the 29th. Holy Week has to be worked out
        // for the year of the date asked about.
        QTest::newRow("Viernes Santo 2024 on a 2027 date") << QDate(2027, 3, 29) << false;
        QTest::newRow("Fiestas Patrias, second day") << QDate(2025, 7, 29) << true;
        QTest::newRow("Año Nuevo") << QDate(2030, 1, 1) << true;
        QTest::newRow("an ordinary day") << QDate(2025, 3, 5) << false;
        // A default QDate is null and has no year to compute from; the answer must still be false.
        QTest::newRow("no date") << QDate() << false;
    }
    void isHoliday() {
        QFETCH(QDate, day);
        QFETCH(bool, holiday);
        QCOMPARE(holidays::isHoliday(day), holiday);
    }
};

QTEST_GUILESS_MAIN(TestHolidays)
#include "tst_holidays.moc"
