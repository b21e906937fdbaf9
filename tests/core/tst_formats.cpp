/*
 * Checks, character for character, how dates, times and money are rendered, and how amounts are
 * read from typed text and from JSON replies. Most tests come in pairs: a slot ending in _data
 * fills a table, and Qt Test runs the slot with the matching name once per row, where QFETCH picks
 * up columns by name and type. The formats table mixes several formatters, so its first column
 * says which one a row goes to and its input travels as a QVariant. The tests share no state, so
 * their order does not matter.
 */
#include "domain/Formats.h"
#include "domain/Money.h"

#include <QPoint>
#include <QTest>

#include <limits>

// Every date and number rendering, in one table: what the screens show, character for character.
class TestFormats : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The input column is a QVariant because rows carry a double, a QDate, a QPoint or a QString.
    // A new kind of row needs a matching branch in formats() that converts the value back to the
    // type stored here.
    void formats_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QString>("expected");

        auto money = [](const char* name, double amount, const char* expected) {
            QTest::newRow(name) << "pen" << QVariant(amount) << QString::fromUtf8(expected);
        };
        money("pen zero", 0, "S/. 0,00");
        money("pen 1234.5", 1234.5, "S/. 1.234,50");
        money("pen million", 1000000, "S/. 1.000.000,00");
        money("pen 99.999 rounds up", 99.999, "S/. 100,00");
        // Rounding has to come before grouping: 999.995 becomes 1000.00, and only then is there a
        // thousands point to place.
        money("pen 999.995 carries into a group", 999.995, "S/. 1.000,00");
        money("pen small", 0.5, "S/. 0,50");
        money("pen three digits", 100, "S/. 100,00");
        money("pen four digits", 1000, "S/. 1.000,00");
        // 0.125 is exactly representable in binary, so this is a true tie. Rounding half to even
        // would give 0,12.
        money("pen exact tie rounds away", 0.125, "S/. 0,13");
        // The nearest double to 2.675 is slightly less than 2.675, so 2,67 is the right rounding.
        // Multiplying by 100 first would land on exactly 267.5 and give 2,68.
        money("pen 2.675 is below the tie in binary", 2.675, "S/. 2,67");
        money("pen negative", -1234.5, "S/. -1.234,50");
        // The sign depends on the rounded figure, not the input: -0.001 rounds to zero and must
        // not show as "-0,00". The next row asks the same of a zero that already has its sign bit
        // set.
        money("pen negative rounding to zero", -0.001, "S/. 0,00");
        money("pen negative zero", -0.0, "S/. 0,00");
        money("pen NaN", std::numeric_limits<double>::quiet_NaN(), "S/. 0,00");
        money("pen large", 1234567890.1, "S/. 1.234.567.890,10");

        // The caller names the format, so one helper serves the formatters that take a QDate. A
        // default QDate() is invalid, and those rows expect an empty text.
        auto date = [](const char* name, const char* format, QDate d, const char* expected) {
            QTest::newRow(name) << QString::fromLatin1(format) << QVariant(d) << QString::fromUtf8(expected);
        };
        date("iso", "isoDate", QDate(2025, 3, 7), "2025-03-07");
        date("iso pads", "isoDate", QDate(987, 1, 2), "0987-01-02");
        date("iso invalid", "isoDate", QDate(), "");
        date("month year", "monthYear", QDate(2025, 4, 28), "abril 2025");
        // The month is spelled "setiembre", as is usual in Peru, so names taken from a generic
        // Spanish locale ("septiembre") would fail here.
        date("month year setiembre", "monthYear", QDate(2025, 9, 1), "setiembre 2025");
        date("month year diciembre", "monthYear", QDate(2024, 12, 30), "diciembre 2024");
        date("long date thursday", "longDate", QDate(2025, 3, 6), "jueves 6 de marzo de 2025");
        date("long date wednesday", "longDate", QDate(2025, 1, 1), "miércoles 1 de enero de 2025");
        date("long date saturday", "longDate", QDate(2025, 2, 15), "sábado 15 de febrero de 2025");
        date("long date sunday", "longDate", QDate(2025, 8, 31), "domingo 31 de agosto de 2025");
        // 3 to 9 March 2025 run from Monday to Sunday, so these rows cover the whole week. MIÉ and
        // SÁB also check that the accent survives in capitals.
        date("cell monday", "weekdayCell", QDate(2025, 3, 3), "LUN");
        date("cell tuesday", "weekdayCell", QDate(2025, 3, 4), "MAR");
        date("cell wednesday", "weekdayCell", QDate(2025, 3, 5), "MIÉ");
        date("cell thursday", "weekdayCell", QDate(2025, 3, 6), "JUE");
        date("cell friday", "weekdayCell", QDate(2025, 3, 7), "VIE");
        date("cell saturday", "weekdayCell", QDate(2025, 3, 8), "SÁB");
        date("cell sunday", "weekdayCell", QDate(2025, 3, 9), "DOM");

        // A row has a single input value, so the hour and minute are packed into a QPoint, x for
        // the hour and y for the minute. formats() unpacks them in the same order.
        auto time = [](const char* name, int h, int m, const char* expected) {
            QTest::newRow(name) << "hourMinute" << QVariant(QPoint(h, m)) << QString::fromLatin1(expected);
        };
        time("time 9:05", 9, 5, "09:05");
        time("time midnight", 0, 0, "00:00");
        time("time 23:59", 23, 59, "23:59");

        // The input stays as text because parsing is part of what is tested: text that cannot be
        // read must come back unchanged.
        auto dt = [](const char* name, const char* text, const char* expected) {
            QTest::newRow(name) << "dayMonthYearTime" << QVariant(QString::fromUtf8(text))
                                << QString::fromUtf8(expected);
        };
        dt("dt local as written", "2025-03-07T09:05:00", "7/3/2025 09:05");
        dt("dt Z in UTC", "2025-03-07T14:05:00Z", "7/3/2025 14:05");
        // Seconds and milliseconds are cut, not rounded: 14:05:59.999 stays 14:05.
        dt("dt Z with millis", "2025-03-07T14:05:59.999Z", "7/3/2025 14:05");
        dt("dt offset to UTC", "2025-03-07T09:05:00-05:00", "7/3/2025 14:05");
        // A text with an offset is converted to UTC before it is shown: 22:30 at -05:00 is 03:30
        // of the next day, so the date moves as well as the clock.
        dt("dt offset crosses midnight", "2025-03-07T22:30:00-05:00", "8/3/2025 03:30");
        // 01:00 at +02:00 is 23:00 UTC of the day before, which is 28 February because 2025 is not
        // a leap year. The offset is also written without a colon.
        dt("dt positive offset back a day", "2025-03-01T01:00:00+0200", "28/2/2025 23:00");
        dt("dt space separator", "2025-12-31 23:59", "31/12/2025 23:59");
        dt("dt date only", "2025-03-07", "7/3/2025 00:00");
        dt("dt basic form", "20250307T0905", "7/3/2025 09:05");
        dt("dt unreadable", "ayer", "ayer");
        dt("dt empty", "", "");
        dt("dt impossible day", "2025-02-30", "2025-02-30");
        // Hour 24 is not rolled over to midnight of 8 March; the text comes back as it was.
        dt("dt hour 24", "2025-03-07T24:00:00", "2025-03-07T24:00:00");
        // The whole text has to match. A valid date and time followed by anything else is not cut
        // down to its readable part.
        dt("dt trailing text", "2025-03-07T09:05:00 hrs", "2025-03-07T09:05:00 hrs");
        dt("dt one-digit month", "2025-3-7", "2025-3-7");

        date("short date", "shortDate", QDate(2026, 12, 15), "15/12/2026");
        date("short date no leading zeros", "shortDate", QDate(2025, 3, 5), "5/3/2025");
        date("short date invalid", "shortDate", QDate(), "");
        date("long date with de", "longDate", QDate(2026, 12, 15), "martes 15 de diciembre de 2026");
        date("long date setiembre", "longDate", QDate(2026, 9, 1), "martes 1 de setiembre de 2026");
        date("long date invalid", "longDate", QDate(), "");
    }

    // The two forms and the receipt's issue date of a date the backend wrote: the day and clock
    // in the text, whatever its offset and whatever the machine's zone.
    void writtenDates_data() {
        // The short form drops the clock, while the long form and the receipt add it only if the
        // text has one. The receipt pads day and month to two digits and the short form does not:
        // 05/03/2025 against 5/3/2025.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shortForm");
        QTest::addColumn<QString>("longForm");
        QTest::addColumn<QString>("receipt");
        QTest::newRow("date only") << "2026-12-15"
                                   << "15/12/2026"
                                   << "martes 15 de diciembre de 2026"
                                   << "15/12/2026";
        QTest::newRow("offset keeps its clock") << "2026-12-15T11:23:56-05:00"
                                                << "15/12/2026"
                                                << "martes 15 de diciembre de 2026, 11:23"
                                                << "15/12/2026 11:23";
        // Converting to UTC, as dayMonthYearTime does, would give 03:30 on 16 December. These
        // three functions must stay on the 15th.
        QTest::newRow("late evening with offset stays on its day") << "2026-12-15T22:30:00-05:00"
                                                                   << "15/12/2026"
                                                                   << "martes 15 de diciembre de 2026, 22:30"
                                                                   << "15/12/2026 22:30";
        QTest::newRow("Z stays on its day") << "2026-12-13T00:10:00Z"
                                            << "13/12/2026"
                                            << "domingo 13 de diciembre de 2026, 00:10"
                                            << "13/12/2026 00:10";
        // In UTC this is 23:00 on 31 December 2025, so a conversion would change even the year.
        QTest::newRow("positive offset early morning") << "2026-01-01T01:00:00+0200"
                                                       << "1/1/2026"
                                                       << "jueves 1 de enero de 2026, 01:00"
                                                       << "01/01/2026 01:00";
        QTest::newRow("local date-time") << "2026-12-13T09:20:00"
                                         << "13/12/2026"
                                         << "domingo 13 de diciembre de 2026, 09:20"
                                         << "13/12/2026 09:20";
        QTest::newRow("blanks around") << " 2025-03-05 "
                                       << "5/3/2025"
                                       << "miércoles 5 de marzo de 2025"
                                       << "05/03/2025";
        QTest::newRow("unreadable as it is") << "ayer"
                                             << "ayer"
                                             << "ayer"
                                             << "ayer";
        QTest::newRow("impossible day as it is") << "2025-02-30"
                                                 << "2025-02-30"
                                                 << "2025-02-30"
                                                 << "2025-02-30";
        QTest::newRow("empty") << ""
                               << ""
                               << ""
                               << "";
    }
    // QCOMPARE leaves the function at the first mismatch, so a failure in the short form hides the
    // results of the other two for that row.
    void writtenDates() {
        QFETCH(QString, text);
        QFETCH(QString, shortForm);
        QFETCH(QString, longForm);
        QFETCH(QString, receipt);
        QCOMPARE(formats::shortDateAsWritten(text), shortForm);
        QCOMPARE(formats::longDateAsWritten(text), longForm);
        QCOMPARE(formats::receiptDate(text), receipt);
    }

    void formats() {
        QFETCH(QString, format);
        QFETCH(QVariant, input);
        QFETCH(QString, expected);
        // A null QString equals an empty one in Qt. Without the failing last branch, a misspelled
        // format in a row that expects "" would pass without calling any formatter.
        QString actual;
        if (format == "pen")
            actual = MoneyFormat::pen(input.toDouble());
        else if (format == "isoDate")
            actual = DateFormat::isoDate(input.toDate());
        else if (format == "monthYear")
            actual = DateFormat::monthYear(input.toDate());
        else if (format == "longDate")
            actual = DateFormat::longDate(input.toDate());
        else if (format == "shortDate")
            actual = formats::shortDate(input.toDate());
        else if (format == "weekdayCell")
            actual = DateFormat::weekdayCell(input.toDate());
        else if (format == "hourMinute")
            actual = DateFormat::hourMinute(input.toPoint().x(), input.toPoint().y());
        else if (format == "dayMonthYearTime")
            actual = DateFormat::dayMonthYearTime(input.toString());
        else
            QFAIL("unknown format");
        QCOMPARE(actual, expected);
    }

    // The names are complete and in calendar order (the table above samples them).
    // What a typed amount reads as: the screens write "1.234,50", so a decimal comma reads and a
    // text that could be a grouping is refused instead of giving a figure a thousand times off.
    void typedAmount_data() {
        // An empty error means the text is accepted. On refused rows the value is only a filler,
        // because typedAmount() compares it only after a successful read.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        QTest::addColumn<double>("value");
        const QString thousands = QStringLiteral("Escriba el monto sin separador de miles, p. ej. 1234,50");
        const QString notAnAmount = QStringLiteral("Escriba un monto, p. ej. 1234,50");
        const QString decimals = QStringLiteral("Máximo dos decimales");
        QTest::newRow("point, one decimal") << "1234.5" << "" << 1234.5;
        QTest::newRow("comma, two decimals") << "1234,50" << "" << 1234.5;
        QTest::newRow("comma, one decimal") << "80,5" << "" << 80.5;
        QTest::newRow("below one") << "0,99" << "" << 0.99;
        QTest::newRow("whole") << "150" << "" << 150.0;
        QTest::newRow("negative with comma") << "-20,5" << "" << -20.5;
        // Blanks are trimmed and a separator with no digits after it is accepted, so " 7, " reads
        // as 7.
        QTest::newRow("blanks around") << " 7, " << "" << 7.0;
        QTest::newRow("leading comma") << ",5" << "" << 0.5;
        // A thousands grouping starts with one to three digits, so 1234.567 cannot be one and is
        // refused for its third decimal. The 0,999 row gets the same message because a grouped
        // figure does not start with a lone zero.
        QTest::newRow("big whole part with three decimals is not a grouping") << "1234.567" << decimals << 0.0;
        QTest::newRow("zero whole part with three decimals") << "0,999" << decimals << 0.0;
        QTest::newRow("four decimals") << "1,2345" << decimals << 0.0;
        // "1.234" could mean 1234 or a little over 1, so it is refused with a message asking for
        // no thousands separator.
        QTest::newRow("point grouping") << "1.234" << thousands << 0.0;
        QTest::newRow("comma grouping") << "12,345" << thousands << 0.0;
        QTest::newRow("point grouping, comma decimals") << "1.234,50" << thousands << 0.0;
        QTest::newRow("comma grouping, point decimals") << "1,234.50" << thousands << 0.0;
        QTest::newRow("two groups") << "1.234.567" << thousands << 0.0;
        // Several separators alone do not make a grouping. The parts after the first are not three
        // digits long, so the text gets the general message and not the one about thousands.
        QTest::newRow("separators everywhere") << "1,2,3" << notAnAmount << 0.0;
        QTest::newRow("letters") << "abc" << notAnAmount << 0.0;
        QTest::newRow("separator alone") << "," << notAnAmount << 0.0;
        QTest::newRow("sign alone") << "-" << notAnAmount << 0.0;
        QTest::newRow("currency") << "S/. 10" << notAnAmount << 0.0;
        // A general number parser would read 1e3 as 1000; a typed amount allows only digits, a
        // sign and a decimal separator.
        QTest::newRow("exponent") << "1e3" << notAnAmount << 0.0;
        // 400 nines are well formed but far above the largest double, about 1.8e308, so the text
        // is refused instead of becoming infinity.
        QTest::newRow("overflows a double") << QString(400, QLatin1Char('9')) << notAnAmount << 0.0;
        QTest::newRow("blank") << "  " << "Requerido" << 0.0;
    }
    void typedAmount() {
        QFETCH(QString, typed);
        QFETCH(QString, error);
        QFETCH(double, value);
        const money::TypedAmount read = money::parseTyped(typed);
        QCOMPARE(read.error, error);
        // ok() and the error text must agree, so a caller may rely on either one.
        QCOMPARE(read.ok(), error.isEmpty());
        if (read.ok())
            QCOMPARE(read.value, value);
    }

    // How every screen reads an amount from a reply (the cash rows and month total, the
    // receipts, the home card): a number or a number's text; everything else, NaN and the
    // infinities count as 0.
    void recordAmount_data() {
        // The records are raw JSON bytes, so each row goes through the parser as a reply would.
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<double>("amount");
        QTest::newRow("real") << QByteArray(R"({"monto":80.5})") << 80.5;
        QTest::newRow("whole") << QByteArray(R"({"monto":150})") << 150.0;
        QTest::newRow("negative") << QByteArray(R"({"monto":-20})") << -20.0;
        QTest::newRow("text") << QByteArray(R"({"monto":"99.90"})") << 99.9;
        QTest::newRow("text with blanks") << QByteArray(R"({"monto":" 12.5 "})") << 12.5;
        QTest::newRow("text not a number") << QByteArray(R"({"monto":"mucho"})") << 0.0;
        // Text in a reply uses the decimal point. The comma that parseTyped accepts from a user
        // makes the amount 0 here.
        QTest::newRow("text with a comma") << QByteArray(R"({"monto":"12,5"})") << 0.0;
        QTest::newRow("text NaN") << QByteArray(R"({"monto":"nan"})") << 0.0;
        QTest::newRow("text infinite") << QByteArray(R"({"monto":"inf"})") << 0.0;
        QTest::newRow("text beyond a double") << QByteArray(R"({"monto":"1e999"})") << 0.0;
        QTest::newRow("missing") << QByteArray(R"({"otro":5})") << 0.0;
        QTest::newRow("null") << QByteArray(R"({"monto":null})") << 0.0;
        // A boolean is not converted to 1, even though many conversions to a number would do so.
        QTest::newRow("bool") << QByteArray(R"({"monto":true})") << 0.0;
        QTest::newRow("object") << QByteArray(R"({"monto":{"v":1}})") << 0.0;
        QTest::newRow("not an object") << QByteArray(R"([1,2])") << 0.0;
    }
    void recordAmount() {
        QFETCH(QByteArray, record);
        QFETCH(double, amount);
        QCOMPARE(money::amountOf(Json::parse(record.toStdString()), "monto"), amount);
    }
    // Numbers a reply cannot carry but a record made in memory can: a month total keeps the
    // other amounts instead of turning into one of them.
    void recordAmountSkipsNonFiniteNumbers() {
        for (const double odd : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity()}) {
            // The records are built directly because JSON has no literal for NaN or infinity. Two
            // different keys are tried, since the rule belongs to the reading and not to one
            // field.
            QCOMPARE(money::amountOf(Json{{"monto", odd}}, "monto"), 0.0);
            QCOMPARE(money::amountOf(Json{{"ingresosMes", odd}}, "ingresosMes"), 0.0);
        }
    }

    // Both name functions count from 1, with Monday as day 1 as in QDate::dayOfWeek(), while the
    // lists count from 0; hence the m - 1 and d - 1. The numbers tried outside the range must give
    // an empty text, not a neighbouring name.
    void names() {
        const QStringList months{"enero", "febrero", "marzo",     "abril",   "mayo",      "junio",
                                 "julio", "agosto",  "setiembre", "octubre", "noviembre", "diciembre"};
        for (int m = 1; m <= 12; ++m)
            QCOMPARE(DateFormat::monthName(m), months[m - 1]);
        const QStringList days{"lunes", "martes", "miércoles", "jueves", "viernes", "sábado", "domingo"};
        for (int d = 1; d <= 7; ++d)
            QCOMPARE(DateFormat::weekdayName(d), days[d - 1]);
        QCOMPARE(DateFormat::monthName(0), QString());
        QCOMPARE(DateFormat::monthName(13), QString());
        QCOMPARE(DateFormat::weekdayName(8), QString());
    }

    void parseIsoKeepsZoneFlag() {
        const auto local = DateFormat::parseIso("2025-03-07T09:05:00");
        // The result is tested before its fields are read, because a text that cannot be parsed
        // gives an empty result. Without a zone the clock is shown as written; with one,
        // dayMonthYearTime converts it to UTC.
        QVERIFY(local && local->hasTime && !local->hasZone);
        const auto utc = DateFormat::parseIso("2025-03-07T09:05:00Z");
        QVERIFY(utc && utc->hasZone);
        // hasTime is what separates a bare date from a real midnight: longDateAsWritten leaves the
        // clock out for a bare date, while dayMonthYearTime shows it as 00:00.
        const auto dateOnly = DateFormat::parseIso("2025-03-07");
        QVERIFY(dateOnly && !dateOnly->hasTime);
        QCOMPARE(dateOnly->date, QDate(2025, 3, 7));
    }
};

// The guiless main creates a QCoreApplication, so the tests run without a display. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFormats)
#include "tst_formats.moc"
