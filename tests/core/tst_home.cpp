/*
 * Checks how the home page's JSON summary turns into display text, how the card grid follows the
 * page width, what a failed load says and which download chips appear. Qt Test runs each `_data`
 * function first to fill a table, then calls the slot of the same name once per row, where QFETCH
 * reads the columns by name. The slots share no state, so they can run singly or in another order.
 * No GUI application is started.
 */
#include "config/AppConfig.h"
#include "domain/HomeSummary.h"

#include <QTest>

class TestHome : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void summary_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("appointmentsToday");
        QTest::addColumn<QString>("totalPatients");
        QTest::addColumn<QString>("monthIncome");
        QTest::addColumn<QString>("next");
        QTest::newRow("empty object") << QByteArray("{}") << "0"
                                      << "0"
                                      << "S/. 0,00"
                                      << "Sin citas próximas";
        // Valid JSON of the wrong shape has to give the same texts as an empty object instead of
        // raising.
        QTest::newRow("not an object") << QByteArray("[]") << "0"
                                       << "0"
                                       << "S/. 0,00"
                                       << "Sin citas próximas";
        // Money and counts are written differently: 1234.5 becomes 1.234,50, with a grouping point
        // and two decimals, while 1250 stays ungrouped.
        QTest::newRow("full") << QByteArray(R"({"citasHoy":5,"totalPacientes":1250,"ingresosMes":1234.5,
                "proximaCita":{"id":3,"pacienteNombre":"Ana","fecha":"2025-03-07","hora":"09:30"}})")
                              << "5"
                              << "1250"
                              << "S/. 1.234,50"
                              << "Próxima: Ana · 2025-03-07 09:30";
        QTest::newRow("nulls")
            << QByteArray(R"({"citasHoy":null,"totalPacientes":null,"ingresosMes":null,"proximaCita":null})")
            << "0"
            << "0"
            << "S/. 0,00"
            << "Sin citas próximas";
        QTest::newRow("whole income") << QByteArray(R"({"ingresosMes":1000000})") << "0"
                                      << "0"
                                      << "S/. 1.000.000,00"
                                      << "Sin citas próximas";
        // An amount sent as text is still read as a number, and rounding carries over: 99.999
        // shows as 100,00.
        QTest::newRow("income as text") << QByteArray(R"({"ingresosMes":"99.999"})") << "0"
                                        << "0"
                                        << "S/. 100,00"
                                        << "Sin citas próximas";
        QTest::newRow("income not a number") << QByteArray(R"({"ingresosMes":"mucho"})") << "0"
                                             << "0"
                                             << "S/. 0,00"
                                             << "Sin citas próximas";
        QTest::newRow("next not an object") << QByteArray(R"({"proximaCita":"mañana"})") << "0"
                                            << "0"
                                            << "S/. 0,00"
                                            << "Sin citas próximas";
        // A missing name is replaced by a dash, whereas a missing date and time also take the
        // separator with them, as the next row shows.
        QTest::newRow("next without name")
            << QByteArray(R"({"proximaCita":{"fecha":"2025-03-07","hora":"09:30"}})") << "0"
            << "0"
            << "S/. 0,00"
            << "Próxima: — · 2025-03-07 09:30";
        QTest::newRow("next without date and time")
            << QByteArray(R"({"proximaCita":{"pacienteNombre":"Ana"}})") << "0"
            << "0"
            << "S/. 0,00"
            << "Próxima: Ana";
    }
    void summary() {
        QFETCH(QByteArray, record);
        QFETCH(QString, appointmentsToday);
        QFETCH(QString, totalPatients);
        QFETCH(QString, monthIncome);
        QFETCH(QString, next);
        const HomeSummary s = HomeSummary::from(Json::parse(record));
        QCOMPARE(s.appointmentsToday, appointmentsToday);
        QCOMPARE(s.totalPatients, totalPatients);
        QCOMPARE(s.monthIncome, monthIncome);
        QCOMPARE(s.nextAppointment, next);
        QCOMPARE(s.appointmentsTodayLine, "Citas hoy: " + appointmentsToday);
        const auto figures = s.figures();
        // The size is compared before indexing because a failed QCOMPARE leaves the function, so
        // the lines below never read past the end.
        QCOMPARE(figures.size(), 3);
        QCOMPARE(figures[0].value, appointmentsToday);
        QCOMPARE(figures[0].label, QString("Citas hoy"));
        QCOMPARE(figures[1].label, QString("Pacientes"));
        QCOMPARE(figures[2].value, monthIncome);
        QCOMPARE(figures[2].label, QString("Ingresos del mes"));
        QCOMPARE(s.figures(false).size(), 2);
        // This searches the raw record text, so incomeGiven must be true even for a null or
        // unreadable income. Only an absent key makes it false, which tells "no income sent" from
        // an income of zero.
        QCOMPARE(s.incomeGiven, record.contains("ingresosMes"));
    }

    void gridColumns_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("aspect");
        QTest::newRow("1280") << 1280.0 << 3 << 1.5;
        QTest::newRow("901") << 901.0 << 3 << 1.5;
        // The width is compared as a double: cut to 900, it would fall into the two-column range.
        QTest::newRow("900.5") << 900.5 << 3 << 1.5;
        // Both limits belong to the narrower layout, so exactly 900 gives two columns and exactly
        // 500 gives one.
        QTest::newRow("900") << 900.0 << 2 << 1.5;
        QTest::newRow("501") << 501.0 << 2 << 1.5;
        QTest::newRow("500") << 500.0 << 1 << 2.4;
        QTest::newRow("0") << 0.0 << 1 << 2.4;
    }
    void gridColumns() {
        QFETCH(double, width);
        QFETCH(int, columns);
        QFETCH(double, aspect);
        QCOMPARE(homeGridColumns(width), columns);
        // The ratio depends on the number of columns, not on the width: three and two share 1.5,
        // one gets 2.4.
        QCOMPARE(homeCardAspectRatio(columns), aspect);
    }

    void failureMessage_data() {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("shown");
        const QString hint = "No se pudo cargar el resumen. Actualice la página o contacte soporte.";
        QTest::newRow("exact") << "Ruta no encontrada" << hint;
        // The known text is looked for anywhere in the error, so a prefix and suffix around it
        // still lead to the hint.
        QTest::newRow("contained") << "Error 404: Ruta no encontrada (GET)" << hint;
        QTest::newRow("other") << "Sesión expirada"
                               << "Sesión expirada";
        // The match is case-sensitive, and an error that doesn't match is shown unchanged.
        QTest::newRow("other case") << "ruta no encontrada"
                                    << "ruta no encontrada";
    }
    void failureMessage() {
        QFETCH(QString, error);
        QFETCH(QString, shown);
        QCOMPARE(homeLoadFailureMessage(error), shown);
    }

    void downloadChips() {
        AppConfig config = AppConfig::defaults();
        // The addresses are set here so that the expected chips don't depend on the defaults.
        config.webAppUrl = "https://web.example.pe";
        config.storeUrl = "https://store.example.pe/app";
        config.windowsDownloadUrl = "https://dl.example.pe/win";
        const auto chips = homeDownloadChips(config);
        QCOMPARE(chips.size(), 3);
        QCOMPARE(chips[0].label, QString("Usar en navegador"));
        QCOMPARE(chips[0].url, config.webAppUrl);
        QCOMPARE(chips[1].label, QString("Google Play"));
        QCOMPARE(chips[1].url, config.storeUrl);
        QCOMPARE(chips[2].label, QString("Windows"));
        QCOMPARE(chips[2].url, config.windowsDownloadUrl);
    }
};

QTEST_GUILESS_MAIN(TestHome)
#include "tst_home.moc"
