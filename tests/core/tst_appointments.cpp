/*
 * Checks the appointment rules that turn stored JSON records into what the user sees: status
 * labels, the weekly agenda, reminder links and the edit form. Most cases hand a small JSON
 * literal to the domain code and compare the texts, dates or payload that come back. A method
 * ending in _data fills the table for the method of the same name, which Qt Test then runs once
 * per row. The cases share no mutable state and need no order among themselves; their dates come
 * from arguments or a fixed clock. The time zone case alone changes the process environment, and
 * it puts TZ back as its last step.
 */
#include "TestKit.h"
#include "config/AppConfig.h"
#include "domain/AppointmentForm.h"
#include "domain/Appointments.h"

#include <QTest>

namespace {

// Has no trailing slash, so the expected links append "/" and the digits to it.
// reminderBaseFromConfig passes a base that does end in a slash and still expects a single one.
const QString kBase = QStringLiteral("https://wa.me");

} // namespace

class TestAppointments : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- statuses and the chip

    void statuses_data() {
        // Raw JSON bytes, not a parsed value, so that a row can tell apart an absent key, a null
        // and an empty text.
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("code"); // the one the theme colours
        QTest::newRow("pendiente") << QByteArray(R"({"estado":"pendiente"})") << "Pendiente"
                                   << "pendiente";
        QTest::newRow("confirmada") << QByteArray(R"({"estado":"confirmada"})") << "Confirmada"
                                    << "confirmada";
        QTest::newRow("en_sala") << QByteArray(R"({"estado":"en_sala"})") << "En sala de espera"
                                 << "en_sala";
        QTest::newRow("en_consulta") << QByteArray(R"({"estado":"en_consulta"})") << "En consulta"
                                     << "en_consulta";
        QTest::newRow("completada") << QByteArray(R"({"estado":"completada"})") << "Completada"
                                    << "completada";
        QTest::newRow("cancelada") << QByteArray(R"({"estado":"cancelada"})") << "Cancelada"
                                   << "cancelada";
        QTest::newRow("no_asistio") << QByteArray(R"({"estado":"no_asistio"})") << "No asistió"
                                    << "no_asistio";
        // The comparison is case-sensitive: "No_asistio" is not the code "no_asistio", so it falls
        // through to the default like an unknown word.
        QTest::newRow("capital N") << QByteArray(R"({"estado":"No_asistio"})") << "Pendiente"
                                   << "pendiente";
        // From here down, an empty, absent, null or unknown estado has to read as pendiente rather
        // than raise an error. Such a record still gets a chip with a valid label and colour code.
        QTest::newRow("empty") << QByteArray(R"({"estado":""})") << "Pendiente"
                               << "pendiente";
        QTest::newRow("absent") << QByteArray(R"({})") << "Pendiente"
                                << "pendiente";
        QTest::newRow("null") << QByteArray(R"({"estado":null})") << "Pendiente"
                              << "pendiente";
        QTest::newRow("unknown") << QByteArray(R"({"estado":"reprogramada"})") << "Pendiente"
                                 << "pendiente";
    }
    void statuses() {
        QFETCH(QByteArray, record);
        QFETCH(QString, label);
        QFETCH(QString, code);
        const AppointmentRow row = AppointmentRow::from(Json::parse(record));
        QCOMPARE(row.statusLabel, label);
        QCOMPARE(row.statusCode, code);
        // The row carries the status as a value and also as two ready texts. Turning the value
        // back into its code and label must give the same pair, otherwise the chip and the logic
        // that uses row.status would disagree.
        QCOMPARE(AppointmentStatuses::codeOf(row.status), code);
        QCOMPARE(AppointmentStatuses::label(row.status), label);
    }

    // Positions matter here, not just contents. The form reports its status as an index into this
    // order: formEditKeepsStoredPatient expects 2 for en_sala, the third code. Moving a status
    // shifts that index for the ones after it.
    void statusOrderIsTheFormsOrder() {
        QStringList codes;
        for (const auto& s : AppointmentStatuses::all())
            codes << s.code;
        QCOMPARE(codes, QStringList({"pendiente", "confirmada", "en_sala", "en_consulta", "completada",
                                     "cancelada", "no_asistio"}));
        QCOMPARE(AppointmentStatuses::options().size(), 7);
        // Index 6 is the last of the seven options. The size check has to come first, because
        // reading past the end of the list is not allowed and a failed QCOMPARE leaves the method
        // before this line.
        QCOMPARE(AppointmentStatuses::options().at(6).toMap().value("label").toString(),
                 QString("No asistió"));
    }

    void rowTexts() {
        const AppointmentRow bare = AppointmentRow::from(J(R"({"id":7})"));
        // A numeric id comes out as text, so later comparisons do not depend on whether the record
        // stored 7 or "7".
        QCOMPARE(bare.id, QString("7"));
        QCOMPARE(bare.patientName, QString("—"));
        QCOMPARE(bare.time, QString());
        QCOMPARE(bare.reason, QString());
        QVERIFY(!bare.hasPhone);
        // A phone of separators only still offers the chat button; pressing it does nothing.
        QVERIFY(AppointmentRow::from(J(R"({"pacienteTelefono":"--"})")).hasPhone);
        // An empty phone counts the same as an absent one. The test is on the text being empty,
        // not on it holding digits, which is why "--" above passes while reminderLink expects no
        // link for it.
        QVERIFY(!AppointmentRow::from(J(R"({"pacienteTelefono":""})")).hasPhone);
    }

    // The reminder goes only to an appointment still to come and a phone to send it to.
    void reminderOffer_data() {
        QTest::addColumn<QByteArray>("appointment");
        QTest::addColumn<bool>("offered");
        QTest::newRow("pendiente") << QByteArray(R"({"estado":"pendiente","pacienteTelefono":"987"})")
                                   << true;
        QTest::newRow("confirmada") << QByteArray(R"({"estado":"confirmada","pacienteTelefono":"987"})")
                                    << true;
        // The default status is applied before the offer is decided: no estado reads as pendiente,
        // which is still to come, and there is a phone, so the reminder is offered.
        QTest::newRow("no estado is pendiente") << QByteArray(R"({"pacienteTelefono":"987"})") << true;
        QTest::newRow("completada") << QByteArray(R"({"estado":"completada","pacienteTelefono":"987"})")
                                    << false;
        QTest::newRow("cancelada") << QByteArray(R"({"estado":"cancelada","pacienteTelefono":"987"})")
                                   << false;
        QTest::newRow("no_asistio") << QByteArray(R"({"estado":"no_asistio","pacienteTelefono":"987"})")
                                    << false;
        // In the waiting room or in the consultation the patient has already arrived, so these two
        // are refused just like the finished and cancelled states, even with a phone present.
        QTest::newRow("en_sala") << QByteArray(R"({"estado":"en_sala","pacienteTelefono":"987"})") << false;
        QTest::newRow("en_consulta") << QByteArray(R"({"estado":"en_consulta","pacienteTelefono":"987"})")
                                     << false;
        // Both conditions are needed: a status that qualifies is not enough when there is no
        // number to write to.
        QTest::newRow("confirmada without phone") << QByteArray(R"({"estado":"confirmada"})") << false;
    }
    void reminderOffer() {
        QFETCH(QByteArray, appointment);
        QFETCH(bool, offered);
        QCOMPARE(AppointmentRow::from(J(appointment.constData())).offersReminder, offered);
    }

    // An online booking whose name or phone differ from the patient: only `noVerificado`
    // exactly true marks it.
    void unverifiedMark_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("mark");
        QTest::newRow("unverified") << QByteArray(R"({"pacienteNombre":"Ana","noVerificado":true})") << "No verificado";
        QTest::newRow("verified") << QByteArray(R"({"noVerificado":false})") << "";
        QTest::newRow("absent") << QByteArray(R"({"pacienteNombre":"Ana"})") << "";
        QTest::newRow("null") << QByteArray(R"({"noVerificado":null})") << "";
        // The text "true" is not the JSON boolean. A reader that converted it would put the
        // warning on this record.
        QTest::newRow("text") << QByteArray(R"({"noVerificado":"true"})") << "";
    }
    void unverifiedMark() {
        QFETCH(QByteArray, record);
        QFETCH(QString, mark);
        const AppointmentRow row = AppointmentRow::from(Json::parse(record));
        QCOMPARE(row.mark, mark);
        // The tone has to follow the mark: a warning tone with an empty mark, or a mark with no
        // tone, fails here. The table therefore needs no column of its own for it.
        QCOMPARE(row.markTone, mark.isEmpty() ? QString() : QStringLiteral("warning"));
    }

    void deleteDialog() {
        QCOMPARE(AppointmentDeleteDialog::title(), QString("Eliminar cita"));
        QCOMPARE(AppointmentDeleteDialog::message(J(R"({"pacienteNombre":"Ana Pérez"})")),
                 QString("¿Eliminar la cita de Ana Pérez?"));
        // With no name the question changes its wording; it does not reuse the dash that rowTexts
        // expects in the list.
        QCOMPARE(AppointmentDeleteDialog::message(J("{}")), QString("¿Eliminar esta cita?"));
    }

    // ---- the week

    void week_data() {
        // Each row gives some day and the Monday its week starts on. The from and to texts are
        // that Monday and the Sunday six days later in ISO form, and the title names the month of
        // the Monday.
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QDate>("monday");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("title");
        // 9 March 2025 is a Sunday. Weeks run from Monday to Sunday, so the start lies six days
        // back on 3 March, not one day ahead on the 10th.
        QTest::newRow("sunday belongs to the week before")
            << QDate(2025, 3, 9) << QDate(2025, 3, 3) << "2025-03-03"
            << "2025-03-09"
            << "marzo 2025";
        QTest::newRow("monday") << QDate(2025, 3, 3) << QDate(2025, 3, 3) << "2025-03-03"
                                << "2025-03-09"
                                << "marzo 2025";
        // 2 May 2025 is a Friday, so the week starts four days earlier on 28 April. The title says
        // April although the day asked for lies in May.
        QTest::newRow("across months titled by its monday")
            << QDate(2025, 5, 2) << QDate(2025, 4, 28) << "2025-04-28"
            << "2025-05-04"
            << "abril 2025";
        // 1 January 2025 is a Wednesday; two days back is 30 December 2024, so the title takes its
        // year from the Monday as well as its month.
        QTest::newRow("across years") << QDate(2025, 1, 1) << QDate(2024, 12, 30) << "2024-12-30"
                                      << "2025-01-05"
                                      << "diciembre 2024";
        // Weeks in which clocks change elsewhere: calendar days, never 24-hour periods.
        QTest::newRow("European autumn change") << QDate(2025, 10, 26) << QDate(2025, 10, 20) << "2025-10-20"
                                                << "2025-10-26"
                                                << "octubre 2025";
        QTest::newRow("European spring change") << QDate(2025, 3, 30) << QDate(2025, 3, 24) << "2025-03-24"
                                                << "2025-03-30"
                                                << "marzo 2025";
        // The week has to count the leap day: 26, 27, 28 and 29 February, then 1, 2 and 3 March.
        // Leaving out the 29th would end the range on 4 March.
        QTest::newRow("leap day") << QDate(2024, 2, 29) << QDate(2024, 2, 26) << "2024-02-26"
                                  << "2024-03-03"
                                  << "febrero 2024";
    }
    void week() {
        QFETCH(QDate, day);
        QFETCH(QDate, monday);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, title);
        // The other agenda calls below work from this Monday, so a wrong start would also show up
        // in the range, the title and the seven days.
        const QDate start = agenda::startOfWeek(day);
        QCOMPARE(start, monday);
        QCOMPARE(agenda::weekRange(start).from, from);
        QCOMPARE(agenda::weekRange(start).to, to);
        QCOMPARE(agenda::weekTitle(start), title);
        const auto days = agenda::weekDays(start);
        for (int i = 0; i < 7; ++i) {
            // QDate numbers Monday as 1 and Sunday as 7, so i + 1 proves that the days come in
            // order with none skipped or repeated.
            QCOMPARE(days[std::size_t(i)].dayOfWeek(), i + 1);
            QCOMPARE(days[std::size_t(i)], monday.addDays(i));
        }
    }

    void weekUnderDaylightSavingZone() {
        // The machine's zone must not matter: the same days under a zone that changes its clocks.
        const QByteArray saved = qgetenv("TZ");
        // TZ belongs to the whole process, which is why the old value is read first. On 26 October
        // 2025 Madrid sets its clocks back, so that Sunday lasts 25 hours: adding 7 × 24 hours to
        // the Monday's midnight would give Sunday 23:00. Counting in calendar days avoids this.
        qputenv("TZ", "Europe/Madrid");
        const auto days = agenda::weekDays(agenda::startOfWeek(QDate(2025, 10, 26)));
        QCOMPARE(days[6], QDate(2025, 10, 26));
        // Half past midnight sits close to the edge of the day. In Madrid, still two hours ahead
        // of UTC at that time, it is 22:30 UTC on the 25th, so a "today" taken from UTC would be
        // one day behind.
        FixedClock clock(QDateTime(QDate(2025, 10, 26), QTime(0, 30)).toMSecsSinceEpoch());
        QCOMPARE(agenda::today(clock), QDate(2025, 10, 26));
        // A null result means that TZ was not set at all, so it must be removed again. Writing an
        // empty value instead would leave a variable that was not there before.
        if (saved.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", saved);
    }

    void shiftWeek() {
        const QDate monday(2025, 3, 3);
        QCOMPARE(agenda::shiftWeek(monday, 1), QDate(2025, 3, 10));
        // One week back from 3 March crosses the end of a 28-day February and lands on the 24th.
        QCOMPARE(agenda::shiftWeek(monday, -1), QDate(2025, 2, 24));
        // In a zone that changes its clocks on the 26th, these seven days last 169 hours. The
        // shift still has to land on the next Monday.
        QCOMPARE(agenda::shiftWeek(QDate(2025, 10, 20), 1), QDate(2025, 10, 27));
    }

    void dayListSortedByTimeText() {
        const JsonList week = jsonList(R"([
            {"id":1,"fecha":"2025-03-07","hora":"09:00","estado":"cancelada"},
            {"id":2,"fecha":"2025-03-07","hora":"08:30"},
            {"id":3,"fecha":"2025-03-08","hora":"07:00"},
            {"id":4,"fecha":"2025-03-07","hora":"14:15"},
            {"id":5,"fecha":"2025-03-07"},
            {"id":6,"fecha":"2025-03-07","hora":"9:00"},
            {"id":7,"fecha":"2025-03-07T10:00:00","hora":"10:00"},
            {"id":8,"hora":"11:00"}
        ])");
        // The date must match as exact text, so id 7, whose fecha carries a time, and id 8, which
        // has none, are left out along with id 3 from another day.
        const JsonList day = agenda::dayItems(week, QDate(2025, 3, 7));
        QCOMPARE(textsOf(day, "id"), QStringList({"5", "2", "1", "4", "6"}));
        // The hours are compared as text, not as times. The missing hour sorts first, and "9:00"
        // comes after "14:15" because "9" is greater than "1". Only zero-padded hours therefore
        // sort as a clock would.
        QCOMPARE(textsOf(day, "hora"), QStringList({"", "08:30", "09:00", "14:15", "9:00"}));
        // The week view must show the same list in the same order as dayItems gives on its own for
        // the selected day.
        QCOMPARE(agenda::buildWeek(week, QDate(2025, 3, 7), QDate(2025, 3, 7)).dayItems, day);
        QVERIFY(agenda::dayItems(week, QDate(2025, 3, 9)).empty());
    }

    void groupsAndBadges() {
        const JsonList week = jsonList(R"([
            {"id":1,"fecha":"2025-03-03","estado":"cancelada"},
            {"id":2,"fecha":"2025-03-05","estado":"no_asistio"},
            {"id":3,"fecha":"2025-03-03"},
            {"id":4},
            {"id":5,"fecha":"2025-03-09"},
            {"id":6,"fecha":"2025-03-03","estado":"completada"}
        ])");
        const auto groups = agenda::groupByDate(week);
        // The groups hold positions in the loaded list, not ids: 0, 2 and 5 are the records with
        // ids 1, 3 and 6. They are valid only for that list in that order.
        QCOMPARE(groups.value("2025-03-03"), QList<int>({0, 2, 5})); // load order kept
        // A record with no fecha is kept under the empty key. It belongs to no cell of the week,
        // so the counts below add up to five for six records.
        QCOMPARE(groups.value(""), QList<int>({3}));

        // The second argument is the selected day and the third is today. The selected day need
        // not be a Monday, since the view works out the start of the week itself.
        const auto view = agenda::buildWeek(week, QDate(2025, 3, 5), QDate(2025, 3, 7));
        QCOMPARE(view.weekStart, QDate(2025, 3, 3));
        QCOMPARE(view.title, QString("marzo 2025"));
        QList<int> counts;
        QStringList names;
        for (const auto& c : view.cells) {
            counts << c.count;
            names << c.weekday;
        }
        QCOMPARE(counts, QList<int>({3, 0, 1, 0, 0, 0, 1})); // every status counts; none drawn at 0
        QCOMPARE(names, QStringList({"LUN", "MAR", "MIÉ", "JUE", "VIE", "SÁB", "DOM"}));
        // 5 March is the Wednesday in cell 2 and 7 March the Friday in cell 4. Selected and today
        // are separate marks, and neither may imply the other.
        QVERIFY(view.cells[2].selected && !view.cells[2].today);
        QVERIFY(view.cells[4].today && !view.cells[4].selected);
        QCOMPARE(view.cells[6].dayOfMonth, 9);
        QCOMPARE(view.cells[0].toVariantMap().value("iso").toString(), QString("2025-03-03"));
        // The list follows the selected day, not today: 5 March holds only record 2.
        QCOMPARE(textsOf(view.dayItems, "id"), QStringList({"2"}));
    }

    void pendingTitle() {
        QCOMPARE(agenda::pendingRemindersTitle(3), QString("3 recordatorio(s) pendiente(s)"));
    }

    // ---- WhatsApp reminders

    void reminderLink_data() {
        // The link is built from the digits found in this text, with 51 put in front of them.
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("path"); // what follows the base URL up to "?text="; empty: no link
        QTest::newRow("bare digits") << "987654321"
                                     << "/51987654321";
        QTest::newRow("blanks") << "987 654 321"
                                << "/51987654321";
        QTest::newRow("hyphens") << "987-654-321"
                                 << "/51987654321";
        QTest::newRow("plus 51 in front") << "+51 987 654 321"
                                          << "/5151987654321";
        // With no digits left there must be no link at all, rather than one that consists of the
        // prefix alone.
        QTest::newRow("separators only") << "--"
                                         << "";
        QTest::newRow("empty") << ""
                               << "";
        // Everything that is not a digit is dropped, including words, so a label typed in front of
        // the number does no harm.
        QTest::newRow("letters and digits") << "tel: 987654321"
                                            << "/51987654321";
        // These are Arabic-Indic digits, which QChar::isDigit() accepts. The filter has to test
        // for '0' to '9' itself; here nothing remains, so no link is given.
        QTest::newRow("non-ASCII digits are not digits") << "٩٨٧"
                                                         << "";
    }
    void reminderLink() {
        QFETCH(QString, phone);
        QFETCH(QString, path);
        Json appt = J(R"({"id":"a1","pacienteNombre":"Ana","fecha":"2025-03-07","hora":"09:30"})");
        // The phone is set on the parsed record rather than pasted into the literal, so the text
        // of a row needs no JSON escaping and reaches the record as UTF-8.
        appt["pacienteTelefono"] = phone.toStdString();
        const auto url = reminders::link(appt, "Clínica Sol", kBase);
        // An empty path stands for "no link expected". The method has to stop here, because the
        // checks below read the link's value.
        if (path.isEmpty()) {
            QVERIFY(!url);
            return;
        }
        QVERIFY(url);
        // Only the part up to "?text=" is compared here; the message behind it is covered by
        // reminderMessageAndLink.
        QVERIFY2(url->startsWith(kBase + path + "?text="), qPrintable(*url));
    }

    void reminderMessageAndLink() {
        const Json ana = J(
            R"({"id":"a1","pacienteNombre":"Ana","pacienteTelefono":"987654321","fecha":"2025-03-07","hora":"09:30"})");
        QCOMPARE(reminders::message(ana, "Clínica Sol"),
                 QString("Hola Ana, le recordamos su cita en Clínica Sol el 2025-03-07 a las 09:30. "
                         "Confirme su asistencia. Gracias."));
        // The message goes into the query fully encoded: blanks become %20 and not "+", the comma
        // %2C, the colon of the hour %3A, and "í" its two UTF-8 bytes C3 AD. Full stops and
        // hyphens stay as they are.
        QCOMPARE(*reminders::link(ana, "Clínica Sol", kBase),
                 QString("https://wa.me/51987654321?text=Hola%20Ana%2C%20le%20recordamos%20su%20cita%20en%20"
                         "Cl%C3%ADnica%20Sol%20el%202025-03-07%20a%20las%2009%3A30.%20Confirme%20su%20"
                         "asistencia.%20Gracias."));
        const Json nameless = J(R"({"pacienteTelefono":"987654321"})");
        // Missing fields leave gaps in the sentence instead of a dash or an error, and the blanks
        // around the gaps stay, as in "Hola ,".
        QCOMPARE(
            reminders::message(nameless, "Sanvira"),
            QString("Hola , le recordamos su cita en Sanvira el  a las . Confirme su asistencia. Gracias."));
    }

    void reminderBaseFromConfig() {
        const Json ana = J(R"({"pacienteNombre":"Ana","pacienteTelefono":"987654321"})");
        AppConfig config = AppConfig::defaults();
        // This base ends in a slash, yet the expected link has only one between the host and the
        // digits. The join must cope with both forms of the setting.
        config.whatsappBaseUrl = "https://chat.example.pe/";
        const auto url = reminders::link(ana, "Sol", config);
        QVERIFY(url);
        QVERIFY2(url->startsWith("https://chat.example.pe/51987654321?text=Hola%20Ana"), qPrintable(*url));
    }

    void encodeUriComponent_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("blank") << "a b"
                               << "a%20b";
        // The result has to match JavaScript's encodeURIComponent, which leaves these marks alone.
        // QUrl::toPercentEncoding() by default would also encode the ! * ' ( ) among them, so they
        // need to be excluded explicitly.
        QTest::newRow("unreserved marks stay") << "-_.!~*'()"
                                               << "-_.!~*'()";
        QTest::newRow("reserved go") << "&=?/#+,:;@$"
                                     << "%26%3D%3F%2F%23%2B%2C%3A%3B%40%24";
        QTest::newRow("utf-8") << "ñá"
                               << "%C3%B1%C3%A1";
        // The percent sign must itself be encoded: "50%" becomes "50%25". Left bare, it would be
        // taken for the start of an escape sequence.
        QTest::newRow("newline and percent") << "50%\n"
                                             << "50%25%0A";
        // A QString holds this character as two UTF-16 units. They must be encoded together as one
        // four-byte UTF-8 sequence; encoding each half separately would not give valid UTF-8.
        QTest::newRow("emoji") << "😀"
                               << "%F0%9F%98%80";
    }
    void encodeUriComponent() {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(reminders::encodeUriComponent(text), encoded);
    }

    void allRemindersSkipPhoneless() {
        const JsonList pending = jsonList(R"([
            {"id":"a1","pacienteNombre":"Ana","pacienteTelefono":"987654321","fecha":"2025-03-07","hora":"09:30"},
            {"id":"a2","pacienteNombre":"Luis","fecha":"2025-03-07","hora":"10:00"},
            {"id":3,"pacienteNombre":"Rosa","pacienteTelefono":"912 345 678","fecha":"2025-03-08","hora":"08:00"}
        ])");
        // Record a2 has no phone, so two of the three remain, in their loaded order. Positions no
        // longer agree with the pending list (open[1] is pending[2]), which is why each entry
        // carries its appointment id.
        const auto open = reminders::toOpen(pending, "Clínica Sol", kBase);
        QCOMPARE(open.size(), 2);
        QCOMPARE(open[0].appointmentId, QString("a1"));
        // The numeric id comes out as text, as in rowTexts.
        QCOMPARE(open[1].appointmentId, QString("3"));
        QVERIFY(open[1].url.startsWith(kBase + "/51912345678?text=Hola%20Rosa"));
        QCOMPARE(reminders::allSentMessage(), QString("Recordatorios enviados por WhatsApp"));
        QVERIFY(reminders::toOpen({}, "Sol", kBase).isEmpty());
    }

    // ---- the appointment form

    void formInitialValues_data() {
        QTest::addColumn<QByteArray>("existing"); // empty: a new appointment
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("dateText");
        // The same day that formInitialValues passes to the form as the selected one. Rows whose
        // fecha is absent or unreadable expect this date, so the two must be changed together.
        const QDate thursday(2025, 3, 6);
        QTest::newRow("new on the selected thursday") << QByteArray() << thursday << "09:00"
                                                      << "pendiente"
                                                      << "jueves 6 de marzo de 2025";
        QTest::newRow("seconds ignored")
            << QByteArray(R"({"fecha":"2025-03-10","hora":"14:30:00","estado":"confirmada"})")
            << QDate(2025, 3, 10) << "14:30"
            << "confirmada"
            << "lunes 10 de marzo de 2025";
        // An hour on its own gets minute 0 and a leading zero: "7" becomes "07:00".
        QTest::newRow("hour without colon")
            << QByteArray(R"({"fecha":"2025-03-10","hora":"7"})") << QDate(2025, 3, 10) << "07:00"
            << "pendiente"
            << "lunes 10 de marzo de 2025";
        // Each field falls back on its own: the unreadable date becomes the selected day while the
        // readable hour 10:15 is kept.
        QTest::newRow("unreadable fecha")
            << QByteArray(R"({"fecha":"ayer","hora":"10:15"})") << thursday << "10:15"
            << "pendiente"
            << "jueves 6 de marzo de 2025";
        // The form reads the date part of such a value, whereas dayItems leaves the same record
        // out of its list.
        QTest::newRow("fecha with a time")
            << QByteArray(R"({"fecha":"2025-03-07T10:00:00"})") << QDate(2025, 3, 7) << "09:00"
            << "pendiente"
            << "viernes 7 de marzo de 2025";
        QTest::newRow("absent fecha and hora") << QByteArray(R"({"estado":null})") << thursday << "09:00"
                                               << "pendiente"
                                               << "jueves 6 de marzo de 2025";
        QTest::newRow("not numbers") << QByteArray(R"({"hora":"ab:cd"})") << thursday << "09:00"
                                     << "pendiente"
                                     << "jueves 6 de marzo de 2025";
        // Only the minute is lost here, so the hour stays and the time becomes 11:00. In the row
        // above the hour itself cannot be read, and the whole time falls back to 09:00.
        QTest::newRow("minute not a number") << QByteArray(R"({"hora":"11:xx"})") << thursday << "11:00"
                                             << "pendiente"
                                             << "jueves 6 de marzo de 2025";
        // Both parts are numbers, but together they are no time of day. Neither is clamped: the
        // whole value gives way to 09:00.
        QTest::newRow("off the clock") << QByteArray(R"({"hora":"25:61"})") << thursday << "09:00"
                                       << "pendiente"
                                       << "jueves 6 de marzo de 2025";
        // The form keeps a status it does not know just as it was stored, while AppointmentRow
        // reads the same value as pendiente.
        QTest::newRow("unknown status kept")
            << QByteArray(R"({"estado":"reprogramada"})") << thursday << "09:00"
            << "reprogramada"
            << "jueves 6 de marzo de 2025";
    }
    void formInitialValues() {
        QFETCH(QByteArray, existing);
        QFETCH(QDate, date);
        QFETCH(QString, time);
        QFETCH(QString, status);
        QFETCH(QString, dateText);
        // Empty bytes stand for a new appointment and must become nullopt before any parsing,
        // because an empty text is not valid JSON.
        const AppointmentForm form(existing.isEmpty() ? std::nullopt
                                                      : std::optional<Json>(Json::parse(existing)),
                                   QDate(2025, 3, 6));
        QCOMPARE(form.isNew(), existing.isEmpty());
        QCOMPARE(form.date(), date);
        QCOMPARE(form.timeText(), time);
        QCOMPARE(form.status(), status);
        QCOMPARE(form.dateText(), dateText);
        QCOMPARE(form.title(), QString(existing.isEmpty() ? "Nueva cita" : "Editar cita"));
        QCOMPARE(form.submitLabel(), QString(existing.isEmpty() ? "Guardar" : "Actualizar"));
    }

    void formNewAppointmentPayload() {
        const JsonList patients = jsonList(R"([
            {"id":11,"nombre":"Ana","telefono":"987654321"},
            {"id":"p2"}
        ])");
        AppointmentForm form(std::nullopt, QDate(2025, 3, 6));
        // A new form has no patient yet. It reports that as an error text, and submit() gives back
        // no payload until a patient has been chosen.
        QCOMPARE(form.patientError(), std::optional<QString>("Seleccione paciente"));
        QVERIFY(!form.submit());
        // The choice is made by id as text, and "11" has to find the record whose id is the number
        // 11.
        form.choosePatient("11", patients);
        form.setReason("   ");
        QVERIFY(!form.patientError());
        const auto payload = form.submit();
        QVERIFY(payload);
        // Exactly seven string keys, in this order; a reason of blanks is sent empty.
        QCOMPARE(QString::fromStdString(payload->dump()),
                 QString(R"({"pacienteId":"11","pacienteNombre":"Ana","pacienteTelefono":"987654321",)"
                         R"("fecha":"2025-03-06","hora":"09:00","motivo":"","estado":"pendiente"})"));
    }

    void formPatientChoice() {
        // Not const, because the test later changes a phone in the list to see whether the form
        // copies it again.
        JsonList patients = jsonList(R"([{"id":"p1","nombre":"Ana","telefono":"987654321"},{"id":"p2"}])");
        AppointmentForm form(std::nullopt, QDate(2025, 3, 6));
        const auto options = AppointmentForm::patientOptions(patients);
        QCOMPARE(options.size(), 2);
        QCOMPARE(options[0].toMap().value("label").toString(), QString("Ana"));
        // The dash is only a label for the picker. Once this patient is chosen, the form's own
        // name is empty, so the dash does not end up in the appointment.
        QCOMPARE(options[1].toMap().value("label").toString(), QString("—"));
        QCOMPARE(options[1].toMap().value("value").toString(), QString("p2"));

        form.choosePatient("p2", patients); // no name nor phone: empty
        QCOMPARE(form.patientName(), QString());
        QCOMPARE(form.patientIndex(patients), 1);
        form.choosePatient("p1", patients);
        QCOMPARE(form.patientName(), QString("Ana"));
        // Choosing the same patient again copies the current record anew.
        patients[0]["telefono"] = "912345678";
        form.choosePatient("p1", patients);
        QCOMPARE(form.patientPhone(), QString("912345678"));
        // An id that is not in the list is still kept as the choice, but the name copied earlier
        // is cleared and the index becomes -1. Without the clearing, one patient's name would stay
        // beside another's id.
        form.choosePatient("gone", patients);
        QCOMPARE(form.patientId(), std::optional<QString>("gone"));
        QCOMPARE(form.patientName(), QString());
        QCOMPARE(form.patientIndex(patients), -1);
    }

    // The list holds a newer name and phone for p1 than the appointment does. Opening and saving
    // must keep the stored copy, since only choosePatient() takes the data from the list.
    void formEditKeepsStoredPatient() {
        const JsonList patients = jsonList(R"([{"id":"p1","nombre":"Ana María","telefono":"900000000"}])");
        const Json existing =
            J(R"({"id":"c9","pacienteId":"p1","pacienteNombre":"Ana","pacienteTelefono":"987654321",
            "fecha":"2025-03-10","hora":"7","motivo":"  Control  ","estado":"en_sala","recordatorioEnviado":true})");
        AppointmentForm form(existing, QDate(2025, 3, 6));
        QCOMPARE(form.patientIndex(patients), 0);
        QCOMPARE(form.statusIndex(), 2);
        // An empty code selects the default status rather than leaving the previous one, en_sala,
        // in place.
        form.chooseStatus("");
        QCOMPARE(form.status(), QString("pendiente"));
        form.chooseStatus("completada");
        const auto payload = form.submit();
        QVERIFY(payload);
        // The payload is compared as text, so the order and type of the keys count too. The stored
        // id and recordatorioEnviado must not appear, the hour "7" is sent as "07:00", and the
        // reason loses its outer blanks.
        QCOMPARE(QString::fromStdString(payload->dump()),
                 QString(R"({"pacienteId":"p1","pacienteNombre":"Ana","pacienteTelefono":"987654321",)"
                         R"("fecha":"2025-03-10","hora":"07:00","motivo":"Control","estado":"completada"})"));
    }

    void formDateAndTime() {
        AppointmentForm form(std::nullopt, QDate(2025, 3, 6));
        form.setTime(9, 5);
        QCOMPARE(form.timeText(), QString("09:05"));
        form.setTime(24, 0); // the picker cannot answer this; it is refused
        QCOMPARE(form.timeText(), QString("09:05"));
        form.setDate(QDate(2025, 12, 31));
        QCOMPARE(form.dateText(), QString("miércoles 31 de diciembre de 2025"));
        // The picker normally runs from 1 January 2020 to 1 January 2035. The older record below
        // moves the start back to its own date, so the date shown always lies within the range.
        QCOMPARE(form.firstPickableDate(), QDate(2020, 1, 1));
        QCOMPARE(form.lastPickableDate(), QDate(2035, 1, 1));
        const AppointmentForm old(J(R"({"fecha":"2019-05-01"})"), QDate(2025, 3, 6));
        QCOMPARE(old.firstPickableDate(), QDate(2019, 5, 1));
        QVERIFY(!old.submit()); // no pacienteId stored: the patient must be chosen
    }
};

// Runs the tests on a QCoreApplication, so nothing here may need a window or a display. The
// include below is needed because the Q_OBJECT class is declared in a .cpp file, where its moc
// output has to be compiled in by hand.
QTEST_GUILESS_MAIN(TestAppointments)
#include "tst_appointments.moc"
