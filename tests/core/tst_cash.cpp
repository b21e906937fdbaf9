/*
 * Checks how income records become money text, list rows, action entries and the JSON body a form
 * sends. Most tests come as a pair of slots: Qt Test calls the _data slot first to fill a table,
 * then runs the test slot once for each row, where QFETCH reads the columns by name. Records are
 * written as inline JSON, and today's date comes from a fixed clock or a constructor argument, so
 * the results do not depend on the day of the run. The form tests set fields as typed text and
 * then read back either an error or the finished body.
 */
#include "TestKit.h"
#include "domain/Cash.h"
#include "domain/Income.h"

#include <QTest>

#include <limits>

namespace {

// Reads day and time in the local time zone in force at the call, so a test that switches TZ has
// to do so before calling it.
qint64 localMs(QDate day, QTime time) {
    return QDateTime(day, time).toMSecsSinceEpoch();
}

} // namespace

// There are no fields and no init or cleanup slots: each test builds its own records and forms,
// and a test that changes process state, as the TZ one does, puts it back itself.
class TestCash : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- the month total

    void monthTotal_data() {
        QTest::addColumn<QByteArray>("income");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("total");
        const QDateTime march(QDate(2025, 3, 15), QTime(10, 0));
        // In March 2025 this adds 150 + 20.5 + 30 (the text "30" reads as a number) = 200.5. Ids 5
        // and 10 are in the month but have no readable amount, so they add 0. Ids 3 and 9 belong
        // to other months, id 4 has its date day first, and ids 7 and 8 have no date.
        const QByteArray mixed = R"([
            {"id":1,"monto":150,"fecha":"2025-03-05","metodo":"yape"},
            {"id":2,"monto":20.5,"fecha":"2025-03-05T10:00:00"},
            {"id":3,"monto":1000,"fecha":"2025-02-28"},
            {"id":4,"monto":99,"fecha":"05/03/2025"},
            {"id":5,"fecha":"2025-03-31"},
            {"id":6,"monto":"30","fecha":"2025-03-01"},
            {"id":7,"monto":7},
            {"id":8,"monto":null,"fecha":null},
            {"id":9,"monto":5,"fecha":"2024-03-10"},
            {"id":10,"monto":"mucho","fecha":"2025-03-02"}
        ])";
        // A plain literal streamed into a row is stored as a QString, which suits the total
        // column; the income column needs its explicit QByteArray, as the stored type must match
        // the declared one.
        QTest::newRow("empty list") << QByteArray("[]") << march << "S/. 0,00";
        QTest::newRow("only this month, time part counted, other forms not")
            << mixed << march << "S/. 200,50";
        // The same list as above with just the clock moved one minute past March's last one:
        // nothing is dated April, so the total is zero.
        QTest::newRow("first day of the next month starts again")
            << mixed << QDateTime(QDate(2025, 4, 1), QTime(0, 0)) << "S/. 0,00";
        QTest::newRow("last minute of the month")
            << mixed << QDateTime(QDate(2025, 3, 31), QTime(23, 59)) << "S/. 200,50";
        // The year is part of the match: comparing month numbers alone would count this 5.
        QTest::newRow("same month of another year is not counted")
            << QByteArray(R"([{"monto":5,"fecha":"2024-03-10"}])") << march << "S/. 0,00";
        // -50 + 0 + 1234.5 = 1184.5, which also shows the written form: a point between thousands
        // and a comma before two decimals.
        QTest::newRow("negative and zero amounts add as they are")
            << QByteArray(R"([{"monto":-50,"fecha":"2025-03-01"},{"monto":0,"fecha":"2025-03-02"},
                              {"monto":1234.5,"fecha":"2025-03-03"}])")
            << march << "S/. 1.184,50";
    }
    void monthTotal() {
        QFETCH(QByteArray, income);
        QFETCH(QDateTime, now);
        QFETCH(QString, total);
        // The row's time is local and the month is taken from the clock in local time too, so the
        // expected totals hold whatever zone the machine is in.
        FixedClock clock(now.toMSecsSinceEpoch());
        const JsonList records = jsonList(income);
        QCOMPARE(cash::monthTotalText(records, clock), total);
    }

    // An amount no reply carries (a record made in memory) counts as 0, as on its row, so the
    // month keeps the other amounts.
    void monthTotalSkipsNonFiniteAmounts() {
        // JSON text has no way to write infinity or NaN, so these records are built directly. Once
        // added, either value would stay in the sum and hide the 10.5.
        const JsonList records{Json{{"monto", std::numeric_limits<double>::infinity()}, {"fecha", "2025-03-01"}},
                               Json{{"monto", std::numeric_limits<double>::quiet_NaN()}, {"fecha", "2025-03-02"}},
                               Json{{"monto", 10.5}, {"fecha", "2025-03-03"}}};
        QCOMPARE(cash::monthTotal(records, QStringLiteral("2025-03")), 10.5);
    }

    void monthPrefixIsTheLocalMonth() {
        // Late on the last day of a month in Lima is already the next month in UTC: the local
        // month counts.
        const QByteArray saved = qgetenv("TZ");
        // Set before localMs runs, because that call converts with the zone in force.
        qputenv("TZ", "America/Lima");
        // Lima is five hours behind UTC, so 22:00 on 31 March is 03:00 on 1 April in UTC; a prefix
        // taken from the UTC date would be "2025-04".
        FixedClock clock(localMs(QDate(2025, 3, 31), QTime(22, 0)));
        QCOMPARE(cash::currentMonthPrefix(clock), QString("2025-03"));
        // The year is padded to four digits, so the prefix keeps the shape of an ISO date's first
        // seven characters: 987 gives "0987-01".
        QCOMPARE(cash::monthPrefix(QDate(987, 1, 2)), QString("0987-01"));
        // A null value means TZ was not set at all, so it is removed again; setting it to an empty
        // text would be a different state.
        if (saved.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", saved);
    }

    // ---- rows and the actions sheet

    void rows_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        // Serves two purposes: a text starting with "Emitido: " marks the row as one with a
        // receipt, and any other text is the exact subtitle expected on the first action.
        QTest::addColumn<QString>("emitSubtitle");
        QTest::newRow("full") << QByteArray(R"({"id":7,"monto":150,"fecha":"2025-03-05","metodo":"yape",
                                               "descripcion":"Consulta"})")
                              << "S/. 150,00"
                              << "5/3/2025 · yape · Consulta"
                              << "Boleta o factura vía ApisPeru";
        // The three parts are joined even when one is empty, so a record without a description
        // keeps the last separator and the blank after it.
        QTest::newRow("without descripcion ends in the separator")
            << QByteArray(R"({"monto":20.5,"fecha":"2025-03-05","metodo":"efectivo"})") << "S/. 20,50"
            << "5/3/2025 · efectivo · "
            << "Boleta o factura vía ApisPeru";
        QTest::newRow("without monto")
            << QByteArray(R"({"fecha":"2025-03-05","metodo":"plin","descripcion":""})") << "S/. 0,00"
            << "5/3/2025 · plin · "
            << "Boleta o factura vía ApisPeru";
        // With no date, method or description both separators remain, which leaves two blanks
        // between the dots.
        QTest::newRow("nothing at all") << QByteArray("{}") << "S/. 0,00"
                                        << " ·  · "
                                        << "Boleta o factura vía ApisPeru";
        // The code "cheque" is not among the form's five methods, yet it shows as it is; likewise
        // the other rows show "yape" and not the label "Yape".
        QTest::newRow("code shown as stored, not its label")
            << QByteArray(R"({"monto":1,"fecha":"2025-03-05","metodo":"cheque","descripcion":"x"})")
            << "S/. 1,00"
            << "5/3/2025 · cheque · x"
            << "Boleta o factura vía ApisPeru";
        QTest::newRow("issued") << QByteArray(R"({"monto":150,"fecha":"2025-03-05","metodo":"yape",
                                                 "invoiceNumero":"B001-00000012"})")
                                << "S/. 150,00"
                                << "5/3/2025 · yape · "
                                << "Emitido: B001-00000012";
        // An empty invoiceNumero counts as absent. Testing just for the key would mark this income
        // as issued and stop offering a receipt.
        QTest::newRow("empty number is no receipt")
            << QByteArray(R"({"monto":1,"invoiceNumero":""})") << "S/. 1,00"
            << " ·  · "
            << "Boleta o factura vía ApisPeru";
    }
    void rows() {
        QFETCH(QByteArray, record);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, emitSubtitle);
        const Json income = Json::parse(record);
        const cash::IncomeRow row = cash::IncomeRow::from(income);
        QCOMPARE(row.title, title);
        QCOMPARE(row.subtitle, subtitle);
        QCOMPARE(row.issued, emitSubtitle.startsWith("Emitido: "));

        // An issued receipt is shown, not offered again (the backend refuses a second one).
        const auto sheet = cash::actions(income);
        // Both states give three actions in the order receipt, edit, delete. QCOMPARE leaves the
        // test on a mismatch, so the indexes below are not reached with a shorter list.
        QCOMPARE(sheet.size(), 3);
        if (row.issued) {
            QCOMPARE(sheet[0].kind, cash::IncomeAction::viewReceipt);
            QCOMPARE(sheet[0].label, "Comprobante " + row.invoiceNumber);
            QCOMPARE(sheet[0].subtitle, QString("Ver PDF"));
        } else {
            QCOMPARE(sheet[0].kind, cash::IncomeAction::emitReceipt);
            QCOMPARE(sheet[0].label, QString("Emitir comprobante SUNAT"));
            QCOMPARE(sheet[0].subtitle, emitSubtitle);
        }
        QCOMPARE(sheet[1].label, QString("Editar"));
        QCOMPARE(sheet[2].label, QString("Eliminar"));
        // The destructive mark belongs to the delete action alone, in both the issued and the not
        // issued state.
        QVERIFY(sheet[2].destructive);
        QVERIFY(!sheet[0].destructive && !sheet[1].destructive);

        // The question repeats the row's title, so the amount asked about reads the same as in the
        // list; for "{}" it is "¿Eliminar el ingreso de S/. 0,00?".
        QCOMPARE(cash::deleteMessage(income), "¿Eliminar el ingreso de " + title + "?");
    }

    // Ids may arrive as a number or as text. Both end up as plain text: 12 becomes "12", and
    // "in-3" gains no JSON quotes.
    void rowIdIsTheTextOfTheId() {
        QCOMPARE(cash::IncomeRow::from(J(R"({"id":12})")).id, QString("12"));
        QCOMPARE(cash::IncomeRow::from(J(R"({"id":"in-3"})")).id, QString("in-3"));
    }

    void messages() {
        QCOMPARE(cash::deleteTitle(), QString("Eliminar ingreso"));
        // The id of 9 is there to show that the message takes its text from numero.
        QCOMPARE(cash::emittedMessage(J(R"({"numero":"B001-00000003","id":9})")),
                 QString("Comprobante B001-00000003 emitido"));
        QCOMPARE(cash::emptyText(), QString("Sin movimientos registrados."));
        QCOMPARE(cash::monthCaption(), QString("Ingresos del mes"));
    }

    // ---- the income form

    void methodsInOrder() {
        // The order matters beyond display: the methodIndex values expected in opening_data are
        // positions in this list, such as 3 for tarjeta.
        QStringList codes, labels;
        for (const auto& m : incomeMethods()) {
            codes << m.code;
            labels << m.label;
        }
        QCOMPARE(codes, QStringList({"efectivo", "yape", "plin", "tarjeta", "transferencia"}));
        QCOMPARE(labels, QStringList({"Efectivo", "Yape", "Plin", "Tarjeta", "Transferencia"}));
        QCOMPARE(IncomeForm::methodOptions().size(), 5);
    }

    void opening_data() {
        QTest::addColumn<QByteArray>("existing"); // empty: a new entry
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("submit");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("method");
        // A position in the method options, or -1 when the record's method is not among them.
        QTest::addColumn<int>("methodIndex");
        QTest::addColumn<QString>("dateText");
        // Today is 5 March 2025.
        QTest::newRow("new") << QByteArray() << "Registrar ingreso"
                             << "Guardar"
                             << ""
                             << ""
                             << "efectivo" << 0 << "5/3/2025";
        // The amount opens with a decimal point, "150.5", although totals are written with a
        // comma; the amount field accepts both.
        QTest::newRow("edit") << QByteArray(R"({"id":1,"monto":150.5,"metodo":"tarjeta","fecha":"2024-12-24",
                                               "descripcion":"Control"})")
                              << "Editar ingreso"
                              << "Actualizar"
                              << "150.5"
                              << "Control"
                              << "tarjeta" << 3 << "24/12/2024";
        // The JSON holds the real number 150.0, but the field shows "150" without a trailing ".0".
        QTest::newRow("whole amount has no decimals")
            << QByteArray(R"({"monto":150.0,"metodo":"yape","fecha":"2025-01-09"})") << "Editar ingreso"
            << "Actualizar"
            << "150"
            << ""
            << "yape" << 1 << "9/1/2025";
        QTest::newRow("without metodo picks efectivo")
            << QByteArray(R"({"monto":10,"fecha":"2025-01-09"})") << "Editar ingreso"
            << "Actualizar"
            << "10"
            << ""
            << "efectivo" << 0 << "9/1/2025";
        // Just the date falls back to today; the amount and method of the same record are still
        // taken over.
        QTest::newRow("unreadable fecha opens on today")
            << QByteArray(R"({"monto":10,"metodo":"plin","fecha":"ayer"})") << "Editar ingreso"
            << "Actualizar"
            << "10"
            << ""
            << "plin" << 2 << "5/3/2025";
        // 30 February has the right shape but is no calendar day, so it is treated like unreadable
        // text. The absent monto leaves the field blank instead of showing 0.
        QTest::newRow("impossible day opens on today")
            << QByteArray(R"({"metodo":"plin","fecha":"2025-02-30"})") << "Editar ingreso"
            << "Actualizar"
            << ""
            << ""
            << "plin" << 2 << "5/3/2025";
        // The day is taken as written. Converting 23:30 to UTC from a zone behind it, such as
        // Lima's, would move it to 2 March.
        QTest::newRow("fecha with a time keeps its day")
            << QByteArray(R"({"fecha":"2025-03-01T23:30:00"})") << "Editar ingreso"
            << "Actualizar"
            << ""
            << ""
            << "efectivo" << 0 << "1/3/2025";
        // The method stays "cheque" while its index is -1, so a picker selects nothing and the
        // stored code is not replaced by a listed one.
        QTest::newRow("unknown method kept, listed nowhere")
            << QByteArray(R"({"metodo":"cheque","fecha":"2025-03-02"})") << "Editar ingreso"
            << "Actualizar"
            << ""
            << ""
            << "cheque" << -1 << "2/3/2025";
    }
    void opening() {
        QFETCH(QByteArray, existing);
        QFETCH(QString, title);
        QFETCH(QString, submit);
        QFETCH(QString, amount);
        QFETCH(QString, description);
        QFETCH(QString, method);
        QFETCH(int, methodIndex);
        QFETCH(QString, dateText);
        // An empty column must not reach Json::parse, which throws on empty text; it stands for a
        // form opened without a record.
        const std::optional<Json> record =
            existing.isEmpty() ? std::nullopt : std::optional(Json::parse(existing));
        const IncomeForm form(record, QDate(2025, 3, 5));
        // New or edit depends on whether a record was given and not on its id: several edit rows
        // above have no id.
        QCOMPARE(form.isNew(), !record);
        QCOMPARE(form.title(), title);
        QCOMPARE(form.submitLabel(), submit);
        QCOMPARE(form.amount, amount);
        QCOMPARE(form.description, description);
        QCOMPARE(form.method(), method);
        QCOMPARE(form.methodIndex(), methodIndex);
        QCOMPARE(form.dateText(), dateText);
    }

    void amount_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error"); // empty: accepted
        // Compared just for accepted texts; the 0.0 in the error rows is a filler.
        QTest::addColumn<double>("amountValue");
        QTest::newRow("whole") << "150"
                               << "" << 150.0;
        QTest::newRow("decimals") << "12.50"
                                  << "" << 12.5;
        QTest::newRow("blanks around") << "  80.25 \t"
                                       << "" << 80.25;
        QTest::newRow("zero") << "0"
                              << "" << 0.0;
        // The form sets no lower limit: zero and negative amounts are accepted, in line with the
        // month total, which adds them as they are.
        QTest::newRow("negative") << "-20"
                                  << "" << -20.0;
        QTest::newRow("leading point") << ".5"
                                       << "" << 0.5;
        QTest::newRow("trailing point") << "7."
                                        << "" << 7.0;
        QTest::newRow("empty") << ""
                               << "Requerido" << 0.0;
        QTest::newRow("blanks only") << "   "
                                     << "Requerido" << 0.0;
        // Comma and point both work as the decimal mark, so "80,50" and "80.50" mean the same
        // amount.
        QTest::newRow("decimal comma, as the screens write it") << "80,50"
                                                                << "" << 80.5;
        // Three digits after a single mark could mean 1234 or 1.234, so the text is refused with a
        // hint instead of being saved as one of the two.
        QTest::newRow("grouped with a point") << "1.234"
                                              << "Escriba el monto sin separador de miles, p. ej. 1234,50" << 0.0;
        QTest::newRow("grouped with a comma") << "1,234.50"
                                              << "Escriba el monto sin separador de miles, p. ej. 1234,50" << 0.0;
        // The shape is close to "1.234", but with a 0 in front a thousands reading makes no sense,
        // so the message is about the number of decimals.
        QTest::newRow("three decimals") << "0,999"
                                        << "Máximo dos decimales" << 0.0;
        QTest::newRow("letters") << "doce"
                                 << "Escriba un monto, p. ej. 1234,50" << 0.0;
        QTest::newRow("two points") << "1.2.3"
                                    << "Escriba un monto, p. ej. 1234,50" << 0.0;
        QTest::newRow("blank inside") << "1 000"
                                      << "Escriba un monto, p. ej. 1234,50" << 0.0;
        QTest::newRow("currency") << "S/ 10"
                                  << "Escriba un monto, p. ej. 1234,50" << 0.0;
        // Some number parsers, QString's own among them, accept words for NaN and infinity; here
        // they are refused like any other letters.
        QTest::newRow("NaN") << "NaN"
                             << "Escriba un monto, p. ej. 1234,50" << 0.0;
        QTest::newRow("Infinity") << "Infinity"
                                  << "Escriba un monto, p. ej. 1234,50" << 0.0;
        // 400 nines are all digits but exceed the largest double, about 1.8e308, so a check of the
        // characters alone would let an infinite amount through.
        QTest::newRow("overflows a double") << QString(400, QLatin1Char('9')) << "Escriba un monto, p. ej. 1234,50" << 0.0;
        QTest::newRow("sign alone") << "-"
                                    << "Escriba un monto, p. ej. 1234,50" << 0.0;
    }
    void amount() {
        QFETCH(QString, typed);
        QFETCH(QString, error);
        QFETCH(double, amountValue);
        IncomeForm form(std::nullopt, QDate(2025, 3, 5));
        form.amount = typed;
        QCOMPARE(form.amountError().value_or(QString()), error);
        const auto body = form.submit();
        // submit() and amountError() must agree: there is a body exactly when there is no error,
        // so a caller can rely on either.
        QCOMPARE(body.has_value(), error.isEmpty());
        if (body) {
            // Checks the JSON type as well as the value, since get<double> would also accept an
            // integer 150.
            QVERIFY((*body)["monto"].is_number_float());
            QCOMPARE((*body)["monto"].get<double>(), amountValue);
        }
    }

    // One form goes through three steps and each builds on the one before: the amount typed first
    // is still there in the second body, and the date set there is what the last check expects.
    void payload() {
        // Saving a new entry without touching anything else: the day it was opened, efectivo,
        // a blank description sent empty; keys in their order, monto a real even when whole.
        IncomeForm form(std::nullopt, QDate(2025, 3, 5));
        form.amount = "150";
        form.description = "   ";
        // Comparing the dumped text covers key order and number form together. Comparing parsed
        // values would miss both, as 150 and 150.0 are equal there.
        QCOMPARE(
            form.submit()->dump(),
            std::string(
                R"({"monto":150.0,"metodo":"efectivo","descripcion":"","fecha":"2025-03-05","pacienteId":null})"));

        // The blanks around the description are trimmed for the body: "  Consulta  " is sent as
        // "Consulta".
        form.chooseMethod("transferencia");
        form.description = "  Consulta  ";
        form.setDate(QDate(2026, 1, 31));
        QCOMPARE(
            form.submit()->dump(),
            std::string(
                R"({"monto":150.0,"metodo":"transferencia","descripcion":"Consulta","fecha":"2026-01-31","pacienteId":null})"));

        // A cleared choice falls back to efectivo; a picker closed without a day keeps the date.
        form.chooseMethod("");
        // A default QDate is invalid, and the form ignores it instead of clearing the date or
        // going back to today.
        form.setDate(QDate());
        QCOMPARE(form.method(), QString("efectivo"));
        QCOMPARE(form.date(), QDate(2026, 1, 31));
    }

    void editKeepsWhatItCannotShow() {
        // An unreadable date saves today; a method outside the five goes back unchanged; keys
        // the form does not write are not sent.
        const IncomeForm form(
            J(R"({"id":4,"monto":10,"metodo":"cheque","fecha":"ayer","invoiceNumero":"B001-1"})"),
            QDate(2025, 3, 5));
        // The id and invoiceNumero of the record are absent from the body, the integer 10 goes out
        // as 10.0, and the missing description is sent as an empty text.
        QCOMPARE(
            form.submit()->dump(),
            std::string(
                R"({"monto":10.0,"metodo":"cheque","descripcion":"","fecha":"2025-03-05","pacienteId":null})"));
    }

    // The optional patient of an income: "Sin paciente" first, then the clinic's patients; a
    // stored patient no longer listed is kept.
    void patientChoice_data() {
        QTest::addColumn<QByteArray>("existing"); // empty: a new entry
        QTest::addColumn<int>("choose");          // a position in the options; -2: no choice made
        // A position in the options, where 0 is "Sin paciente" and the patients start at 1; -1
        // means the stored patient is not listed.
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("patientId"); // JSON sent
        QTest::newRow("new, nobody") << QByteArray() << -2 << 0 << QByteArray("null");
        QTest::newRow("new, second patient") << QByteArray() << 2 << 2 << QByteArray(R"("p-2")");
        QTest::newRow("edit keeps hers")
            << QByteArray(R"({"monto":1,"pacienteId":"p-1"})") << -2 << 1 << QByteArray(R"("p-1")");
        QTest::newRow("edit to nobody")
            << QByteArray(R"({"monto":1,"pacienteId":"p-1"})") << 0 << 0 << QByteArray("null");
        // The index shows no selection, yet p-9 is still sent, so editing another field does not
        // detach the patient from the income.
        QTest::newRow("edit, patient no longer listed")
            << QByteArray(R"({"monto":1,"pacienteId":"p-9"})") << -2 << -1 << QByteArray(R"("p-9")");
        QTest::newRow("stored null") << QByteArray(R"({"monto":1,"pacienteId":null})") << -2 << 0
                                     << QByteArray("null");
        // An empty id means nobody, the same as null, and is sent as null instead of as an empty
        // text.
        QTest::newRow("stored empty")
            << QByteArray(R"({"monto":1,"pacienteId":""})") << -2 << 0 << QByteArray("null");
    }
    void patientChoice() {
        QFETCH(QByteArray, existing);
        QFETCH(int, choose);
        QFETCH(int, index);
        QFETCH(QByteArray, patientId);
        const JsonList patients{
            J(R"({"id":"p-1","nombre":"Ana Quispe","documentType":"DNI","documentNumber":"45678912"})"),
            J(R"({"id":"p-2","nombre":"Luis Rojas"})")};
        const QVariantList options = IncomeForm::patientOptions(patients);
        QCOMPARE(options.size(), 3);
        QCOMPARE(options.at(0).toMap().value("label").toString(), QString("Sin paciente"));
        // "Sin paciente" carries an empty value, so choosing it passes "" to choosePatient, which
        // clears the patient and sends null.
        QCOMPARE(options.at(0).toMap().value("value").toString(), QString());
        QCOMPARE(options.at(1).toMap().value("detail").toString(), QString("DNI: 45678912"));
        IncomeForm form(existing.isEmpty() ? std::nullopt : std::optional<Json>(Json::parse(existing)),
                        QDate(2025, 3, 5));
        // A negative position leaves the patient as the form opened with it, so those rows check
        // what is carried over from the record.
        if (choose >= 0)
            form.choosePatient(options.at(choose).toMap().value("value").toString());
        // A new form has a blank amount and submit() would then give no body, so one is needed
        // before the result is dereferenced below.
        form.amount = "1";
        QCOMPARE(form.patientIndex(patients), index);
        QCOMPARE(QByteArray::fromStdString((*form.submit())["pacienteId"].dump()), patientId);
    }

    void pickerLimits_data() {
        QTest::addColumn<QByteArray>("existing");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        // The usual range is 1 January 2020 to 1 January 2035; a stored date outside it moves the
        // nearer end so that the picker can open on that date.
        QTest::newRow("new") << QByteArray() << QDate(2020, 1, 1) << QDate(2035, 1, 1);
        QTest::newRow("stored inside")
            << QByteArray(R"({"fecha":"2022-06-01"})") << QDate(2020, 1, 1) << QDate(2035, 1, 1);
        // Just the end that was passed moves: the first day becomes 31 December 2019 and the last
        // stays in 2035.
        QTest::newRow("stored before, picker opens on it")
            << QByteArray(R"({"fecha":"2019-12-31"})") << QDate(2019, 12, 31) << QDate(2035, 1, 1);
        QTest::newRow("stored after")
            << QByteArray(R"({"fecha":"2035-01-02"})") << QDate(2020, 1, 1) << QDate(2035, 1, 2);
    }
    void pickerLimits() {
        QFETCH(QByteArray, existing);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        const std::optional<Json> record =
            existing.isEmpty() ? std::nullopt : std::optional(Json::parse(existing));
        const IncomeForm form(record, QDate(2025, 3, 5));
        QCOMPARE(form.firstPickableDate(), first);
        QCOMPARE(form.lastPickableDate(), last);
    }

    void dayMonthYear_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date"); // invalid: does not read
        QTest::newRow("no leading zeros") << "5/3/2025" << QDate(2025, 3, 5);
        QTest::newRow("two digits") << "24/12/2024" << QDate(2024, 12, 24);
        QTest::newRow("leading zeros read too") << "05/03/2025" << QDate(2025, 3, 5);
        QTest::newRow("blanks around") << " 1/1/2020 " << QDate(2020, 1, 1);
        QTest::newRow("leap day") << "29/2/2024" << QDate(2024, 2, 29);
        QTest::newRow("no such day") << "29/2/2025" << QDate();
        // Read as day 1 of month 13 and refused; the two numbers are not swapped to make it 13
        // January.
        QTest::newRow("month 13") << "1/13/2025" << QDate();
        // A two-digit year is refused instead of guessing its century.
        QTest::newRow("two-digit year") << "5/3/25" << QDate();
        QTest::newRow("iso") << "2025-03-05" << QDate();
        QTest::newRow("empty") << "" << QDate();
    }
    void dayMonthYear() {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        const auto parsed = parseDayMonthYear(text);
        // A text that does not read gives an empty optional, turned here into an invalid QDate so
        // that it matches the invalid date in the column.
        QCOMPARE(parsed.value_or(QDate()), date);
        // Writing the date and reading it back must return the same day. The leading :: is needed
        // because this slot has the same name as the free function and hides it.
        if (date.isValid())
            QCOMPARE(parseDayMonthYear(::dayMonthYear(date)), std::optional(date));
    }
};

// Supplies a main without a GUI application. The moc include after it is needed because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCash)
#include "tst_cash.moc"
