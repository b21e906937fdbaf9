/*
 * Tests the rules behind booking an appointment, with no window or server: which days can be
 * picked, which times are offered, what is sent and which texts appear. JSON replies go in as
 * literal text, pass through the functions and state objects, and come out as strings or flags to
 * compare. Choice holds one booking in progress and depends on call order: a day, then its times,
 * then a time, then sending. PageState does the same for the public page, moving between loading,
 * error, form and success. Clock and time zone are set by the tests, so results do not depend on
 * the day or place they run.
 */
#include "domain/Booking.h"

#include <QTest>

using namespace booking;

namespace {
Json parse(const QByteArray& text) {
    return Json::parse(text.toStdString());
}
// Comparing the dumped text checks key order and spacing as well as values, so the request
// builders must add their keys in the order the rows show.
QString js(const Json& j) {
    return QString::fromStdString(j.dump());
}
// Reads the day and time in the zone in force at the moment of the call. 10:00 in Lima is 15:00
// UTC, so calling this before the zone is switched would yield another instant.
qint64 localMs(const QDate& day, const QTime& time) {
    return QDateTime(day, time).toMSecsSinceEpoch();
}

// Runs the test under another machine time zone and puts the old one back.
class ZoneScope {
public:
    // Saves the old value before overwriting it. The variable belongs to the whole process, so the
    // object must outlive every local time computed under the new zone.
    explicit ZoneScope(const char* zone) : m_saved(qgetenv("TZ")) { qputenv("TZ", zone); }
    ~ZoneScope() {
        // Null means the variable was not set at all, while an empty value is not null. Writing
        // back an empty string in the first case would leave TZ set where it was not before.
        if (m_saved.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_saved);
    }

private:
    QByteArray m_saved;
};

// A choice with a day picked and its times answered.
Choice withTimes(const QByteArray& reply) {
    // Follows the order of a real load: the day first, since picking one discards times, then the
    // reply between the begin and finish calls. The result has times but no chosen one.
    Choice c;
    c.pickDay(QDate(2025, 3, 6));
    c.beginLoadingTimes();
    c.timesArrived(parse(reply));
    c.finishLoadingTimes();
    return c;
}
} // namespace

class TestBooking : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The window runs from today to 60 calendar days later: from 5 March, 26 days reach the 31st,
    // 30 more reach 30 April and 4 more reach 4 May.
    void pickerRange_data() {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDate>("chosen"); // invalid: none chosen
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QDate>("initial");
        const QString lima = QStringLiteral("America/Lima");
        QTest::newRow("morning") << lima << QDateTime(QDate(2025, 3, 5), QTime(10, 0)) << QDate()
                                 << QDate(2025, 3, 5) << QDate(2025, 5, 4) << QDate(2025, 3, 5);
        // In UTC it is already 6 March at this moment. The window must start from the local date,
        // or today would vanish from the picker every evening.
        QTest::newRow("just before midnight")
            << lima << QDateTime(QDate(2025, 3, 5), QTime(23, 59, 59)) << QDate() << QDate(2025, 3, 5)
            << QDate(2025, 5, 4) << QDate(2025, 3, 5);
        // 21 days to the end of January, 29 in February and 10 in March make 60. In a common year
        // the window would end on 11 March.
        QTest::newRow("leap February") << lima << QDateTime(QDate(2024, 1, 10), QTime(8, 0)) << QDate()
                                       << QDate(2024, 1, 10) << QDate(2024, 3, 10) << QDate(2024, 1, 10);
        QTest::newRow("across the year") << lima << QDateTime(QDate(2025, 12, 20), QTime(8, 0)) << QDate()
                                         << QDate(2025, 12, 20) << QDate(2026, 2, 18) << QDate(2025, 12, 20);
        // A chosen day inside the window becomes the one the picker opens on, and the limits do
        // not move.
        QTest::newRow("chosen day") << lima << QDateTime(QDate(2025, 3, 5), QTime(10, 0))
                                    << QDate(2025, 3, 20) << QDate(2025, 3, 5) << QDate(2025, 5, 4)
                                    << QDate(2025, 3, 20);
        // Midnight has passed since the day was chosen, so it now lies before the first day. The
        // picker falls back to today rather than open on a day outside its own range.
        QTest::newRow("chosen day now past")
            << lima << QDateTime(QDate(2025, 3, 5), QTime(0, 5)) << QDate(2025, 3, 4) << QDate(2025, 3, 5)
            << QDate(2025, 5, 4) << QDate(2025, 3, 5);
        // 60 × 24 hours from 00:30 would end at 23:30 of the 59th day where clocks go back, and
        // from 23:30 at 00:30 of the 61st where they go forward.
        const QString madrid = QStringLiteral("Europe/Madrid");
        QTest::newRow("clocks go back") << madrid << QDateTime(QDate(2025, 10, 1), QTime(0, 30)) << QDate()
                                        << QDate(2025, 10, 1) << QDate(2025, 11, 30) << QDate(2025, 10, 1);
        QTest::newRow("clocks go forward") << madrid << QDateTime(QDate(2025, 3, 5), QTime(23, 30)) << QDate()
                                           << QDate(2025, 3, 5) << QDate(2025, 5, 4) << QDate(2025, 3, 5);
    }
    void pickerRange() {
        QFETCH(QString, zone);
        QFETCH(QDateTime, now);
        QFETCH(QDate, chosen);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QDate, initial);
        // Must come before localMs and pickerRange, as both depend on the zone. The row's
        // QDateTime was built under the machine's own zone, so only its date and time of day are
        // taken from it and read anew in this one.
        const ZoneScope scope(zone.toLatin1().constData());
        const FixedClock clock(localMs(now.date(), now.time()));
        // The table marks "none chosen" with an invalid date, while the function expects an empty
        // optional.
        const PickerRange r =
            booking::pickerRange(clock, chosen.isValid() ? std::optional(chosen) : std::nullopt);
        QCOMPARE(r.first, first);
        QCOMPARE(r.last, last);
        QCOMPARE(r.initial, initial);
    }

    // The full form joins its parts with "de" and has the year, the short one has neither. Names
    // are in lower case and the day has no leading zero.
    void dayTexts_data() {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("dayMonth");
        QTest::newRow("monday") << QDate(2024, 6, 3) << "lunes 3 de junio de 2024"
                                << "lunes 3 junio";
        QTest::newRow("accents") << QDate(2025, 3, 1) << "sábado 1 de marzo de 2025"
                                 << "sábado 1 marzo";
        // The expected spelling is "setiembre", without the p, in both forms.
        QTest::newRow("Peru's September") << QDate(2025, 9, 17) << "miércoles 17 de setiembre de 2025"
                                          << "miércoles 17 setiembre";
        QTest::newRow("two-digit day") << QDate(2025, 12, 28) << "domingo 28 de diciembre de 2025"
                                       << "domingo 28 diciembre";
    }
    void dayTexts() {
        QFETCH(QDate, day);
        QFETCH(QString, full);
        QFETCH(QString, dayMonth);
        QCOMPARE(dayText(day), full);
        QCOMPARE(dayMonthText(day), dayMonth);
        // The button shows the full form once there is a day, and a prompt until then.
        QCOMPARE(dayButtonLabel(day), full);
        QCOMPARE(dayButtonLabel(std::nullopt), QString("Seleccionar fecha"));
    }

    void offered_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("times");
        // 10:00 stays ahead of 09:30: the list is shown as the server sent it and not sorted.
        QTest::newRow("in reply order")
            << QByteArray(R"({"date":"2025-03-06","available":["10:00","09:30","14:00"]})")
            << "10:00,09:30,14:00";
        // This row and the next three all mean "no times". A missing key, null or a value of the
        // wrong type must not throw, since the person could do nothing about it.
        QTest::newRow("missing") << QByteArray(R"({})") << "";
        QTest::newRow("empty") << QByteArray(R"({"available":[]})") << "";
        QTest::newRow("null") << QByteArray(R"({"available":null})") << "";
        QTest::newRow("not a list") << QByteArray(R"({"available":"09:00"})") << "";
        // Unusable elements are dropped one by one, and the good time after them survives.
        QTest::newRow("elements without text") << QByteArray(R"({"available":[null,"","09:00"]})") << "09:00";
    }
    void offered() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, times);
        QCOMPARE(offeredTimes(parse(reply)).join(QLatin1Char(',')), times);
        const Choice c = withTimes(reply);
        // "No times" appears exactly when nothing usable was offered. The times section itself is
        // shown either way once the load has finished, and the details wait for a chosen time.
        QCOMPARE(c.showsNoTimes(), times.isEmpty());
        QVERIFY(c.showsTimes());
        QVERIFY(!c.showsDetails());
    }

    // A time chosen from one reply, then another reply for the same form: the time stays only
    // while it is still offered.
    void staleTime_data() {
        QTest::addColumn<QByteArray>("later");
        QTest::addColumn<QString>("time"); // "" when cleared
        QTest::newRow("still offered") << QByteArray(R"({"available":["09:00","09:30"]})") << "09:30";
        QTest::newRow("taken meanwhile") << QByteArray(R"({"available":["09:00","10:00"]})") << "";
        QTest::newRow("no times") << QByteArray(R"({"available":[]})") << "";
        QTest::newRow("no available") << QByteArray(R"({})") << "";
    }
    // Reloads the times without picking the day again, so what happens to the chosen time depends
    // only on the second reply.
    void staleTime() {
        QFETCH(QByteArray, later);
        QFETCH(QString, time);
        Choice c = withTimes(R"({"available":["09:00","09:30"]})");
        QVERIFY(c.chooseTime(QStringLiteral("09:30")));
        QVERIFY(c.showsDetails());
        c.beginLoadingTimes();
        c.timesArrived(parse(later));
        c.finishLoadingTimes();
        QCOMPARE(c.time().value_or(""), time);
        // The details follow the time: losing it hides them again, so the form cannot go on with a
        // time that is gone.
        QCOMPARE(c.showsDetails(), !time.isEmpty());
        // The day survives even when its times do not.
        QCOMPARE(*c.day(), QDate(2025, 3, 6));
    }

    void newDayStartsOver() {
        Choice c = withTimes(R"({"available":["09:00","09:30"]})");
        // A refused time returns false and leaves the choice without a time.
        QVERIFY(!c.chooseTime(QStringLiteral("11:00"))); // never offered
        QVERIFY(!c.time());
        QVERIFY(c.chooseTime(QStringLiteral("09:00")));
        QVERIFY(c.showsDetails());
        // Another day drops both the chosen time and the old list at once, before any reply, so
        // that times of the previous day cannot be chosen for this one.
        c.pickDay(QDate(2025, 3, 7));
        QVERIFY(!c.time());
        QVERIFY(c.times().isEmpty());
        QVERIFY(!c.showsDetails());
        QCOMPARE(c.dayButtonLabel(), QString("viernes 7 de marzo de 2025"));
        c.beginLoadingTimes();
        QVERIFY(!c.showsNoTimes()); // a spinner, not "no times", while they load
        c.timesArrived(parse(R"({"available":["09:00"]})"));
        c.finishLoadingTimes();
        QVERIFY(!c.showsDetails()); // the old choice does not come back with its time
    }

    // Sending can begin only with a day, a time and no request already under way. Each refusal is
    // tried in turn.
    void sending() {
        Choice c;
        QVERIFY(!c.beginSending()); // no day
        c = withTimes(R"({"available":["09:00"]})");
        QVERIFY(!c.beginSending()); // no time
        QVERIFY(c.chooseTime(QStringLiteral("09:00")));
        QVERIFY(c.beginSending());
        QVERIFY(c.sending());
        // The refused second call is what keeps a double press from booking twice.
        QVERIFY(!c.beginSending()); // second press while sending
        c.finishSending();          // a failure: everything chosen stays
        QCOMPARE(*c.day(), QDate(2025, 3, 6));
        QCOMPARE(c.time().value_or(""), QString("09:00"));
        // Finishing clears only the sending mark, so a retry needs no new choices.
        QVERIFY(c.beginSending());
    }

    // A reason that is empty or made only of blanks, tabs and line breaks is replaced by
    // "Consulta". Otherwise just the ends are trimmed.
    void portalPayload_data() {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("body");
        QTest::newRow("empty") << ""
                               << R"({"fecha":"2025-03-06","hora":"09:30","motivo":"Consulta"})";
        QTest::newRow("blanks") << " \t\n "
                                << R"({"fecha":"2025-03-06","hora":"09:30","motivo":"Consulta"})";
        QTest::newRow("trimmed") << "  Dolor de garganta \n"
                                 << R"({"fecha":"2025-03-06","hora":"09:30","motivo":"Dolor de garganta"})";
    }
    void portalPayload() {
        QFETCH(QString, reason);
        QFETCH(QString, body);
        QCOMPARE(js(portalRequest(QDate(2025, 3, 6), QStringLiteral("09:30"), reason)), body);
    }

    // The public form has its own default reason, "Consulta online". A blank document number is
    // still sent, as an empty string, and documentType stays "DNI" with or without a number.
    void publicPayload_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("dni");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("body");
        QTest::newRow("blank DNI and reason")
            << " Ana Ruiz "
            << " 987 654 321 "
            << "  "
            << ""
            << R"({"fecha":"2025-03-06","hora":"09:30","nombre":"Ana Ruiz","telefono":"987 654 321","documentNumber":"","documentType":"DNI","motivo":"Consulta online"})";
        QTest::newRow("everything")
            << "Ana"
            << "987654321"
            << " 45872136 "
            << " Control\n"
            << R"({"fecha":"2025-03-06","hora":"09:30","nombre":"Ana","telefono":"987654321","documentNumber":"45872136","documentType":"DNI","motivo":"Control"})";
    }
    void publicPayload() {
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(QString, dni);
        QFETCH(QString, reason);
        QFETCH(QString, body);
        const Contact contact{name, phone, dni, reason};
        // The contact is checked before the body is built. The first row shows that an empty DNI
        // and reason are no obstacle.
        QVERIFY(!contactError(contact));
        QCOMPARE(js(publicRequest(QDate(2025, 3, 6), QStringLiteral("09:30"), contact)), body);
    }

    // Name and phone are both required, and a field of nothing but blanks or a tab counts as
    // empty, just as it would after trimming.
    void requiredContact_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("refused");
        QTest::newRow("name without phone") << "Ana"
                                            << "" << true;
        QTest::newRow("phone of blanks") << "Ana"
                                         << "   " << true;
        QTest::newRow("phone without name") << ""
                                            << "987654321" << true;
        QTest::newRow("name of blanks") << "\t"
                                        << "987654321" << true;
        QTest::newRow("both") << "Ana"
                              << "987654321" << false;
    }
    void requiredContact() {
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(bool, refused);
        // The message is the same whichever of the two is missing, as it names both.
        const auto error = contactError(Contact{name, phone, {}, {}});
        QCOMPARE(error.has_value(), refused);
        if (refused)
            QCOMPARE(*error, QString("Nombre y teléfono son obligatorios"));
    }

    // The days the calendar offers: the clinic's weekdays minus its closed dates. An info
    // without the keys (an older backend) or with nothing usable closes nothing.
    void openDays_data() {
        QTest::addColumn<QByteArray>("info");
        QTest::addColumn<QString>("open"); // 2025-03-08 (Sat) to 2025-03-10 (Mon), '+' open
        // Weekdays count from 1 for Monday to 7 for Sunday. With 1 to 6 listed, Saturday and
        // Monday are open and Sunday is not, hence "+-+".
        QTest::newRow("Monday to Saturday") << QByteArray(R"({"diasAtencion":[1,2,3,4,5,6],"diasCerrados":[]})") << "+-+";
        // A closed date overrides its weekday: Monday is listed, but 10 March itself is shut.
        QTest::newRow("a holiday closed") << QByteArray(R"({"diasAtencion":[1,2,3,4,5,6],"diasCerrados":["2025-03-10"]})")
                                          << "+--";
        QTest::newRow("Sundays only") << QByteArray(R"({"diasAtencion":[7]})") << "-+-";
        QTest::newRow("no keys") << QByteArray("{}") << "+++";
        // An empty list counts as no information. Taken literally it would close every day and
        // leave nothing to book.
        QTest::newRow("empty list") << QByteArray(R"({"diasAtencion":[]})") << "+++";
        // 0 and 9 are out of range, "1" is a string and 1.5 is not whole. None is converted or
        // rounded: reading either of the last two as 1 would give "--+".
        QTest::newRow("nothing valid") << QByteArray(R"({"diasAtencion":[0,"1",9,1.5]})") << "+++";
        // Monday is closed here because only 6 is listed. The bad entries, a date in another
        // format, a null and a number, are passed over without an error and without losing the
        // valid weekday.
        QTest::newRow("a bad date ignored") << QByteArray(R"({"diasAtencion":[6],"diasCerrados":["10/03/2025",null,3]})")
                                            << "+--";
    }
    void openDays() {
        QFETCH(QByteArray, info);
        QFETCH(QString, open);
        const OpenDays days = OpenDays::from(Json::parse(info.toStdString()));
        QString got;
        for (QDate d(2025, 3, 8); d <= QDate(2025, 3, 10); d = d.addDays(1))
            got += days.isOpen(d) ? QLatin1Char('+') : QLatin1Char('-');
        QCOMPARE(got, open);
        // An invalid date is closed in every row, including those where all real days are open.
        QVERIFY(!days.isOpen(QDate()));
    }

    void noTimesTexts() {
        QCOMPARE(portalNoTimesText(), QString("Sin horarios disponibles."));
        QCOMPARE(publicNoTimesText(), QString("No hay horarios disponibles para esta fecha."));
    }

    // Title and name part ways when the clinic has no name: the title falls back to "Reservar
    // cita", while the header's name stays empty.
    void publicHeader_data() {
        QTest::addColumn<QByteArray>("info");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tagline");
        QTest::addColumn<QString>("hours");
        QTest::newRow("full") << QByteArray(R"({"clinicName":"Clínica Sol","clinicTagline":"Salud cerca",
                "bookingHours":{"start":"08:00","end":"13:30"}})")
                              << "Clínica Sol"
                              << "Clínica Sol"
                              << "Salud cerca"
                              << "Horario: 08:00 – 13:30";
        QTest::newRow("no bookingHours") << QByteArray(R"({"clinicName":"Clínica Sol"})") << "Clínica Sol"
                                         << "Clínica Sol"
                                         << ""
                                         << "Horario: 09:00 – 18:00";
        // Each end of the hours has its own default, so a given start of 07:30 is kept and joined
        // to the default end, 18:00.
        QTest::newRow("only start") << QByteArray(R"({"bookingHours":{"start":"07:30"}})") << "Reservar cita"
                                    << ""
                                    << ""
                                    << "Horario: 07:30 – 18:00";
        QTest::newRow("hours not an object") << QByteArray(R"({"bookingHours":"9 a 6"})") << "Reservar cita"
                                             << ""
                                             << ""
                                             << "Horario: 09:00 – 18:00";
        // Null and the empty string count as absent, so they get the defaults and are never shown
        // as they are.
        QTest::newRow("nulls and blanks")
            << QByteArray(R"({"clinicName":null,"bookingHours":{"start":null,"end":""}})") << "Reservar cita"
            << ""
            << ""
            << "Horario: 09:00 – 18:00";
    }
    void publicHeader() {
        QFETCH(QByteArray, info);
        QFETCH(QString, title);
        QFETCH(QString, name);
        QFETCH(QString, tagline);
        QFETCH(QString, hours);
        const Json i = parse(info);
        QCOMPARE(publicbooking::pageTitle(i), title);
        const auto h = publicbooking::Header::from(i);
        QCOMPARE(h.clinicName, name);
        QCOMPARE(h.tagline, tagline);
        QCOMPARE(h.hoursLine, hours);
        // No info at all, as before the clinic has loaded, gives the same title as a clinic
        // without a name.
        QCOMPARE(publicbooking::pageTitle(std::nullopt), QString("Reservar cita"));
    }

    void success_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("with message")
            << QByteArray(R"({"message":"Su cita quedó registrada."})") << "Su cita quedó registrada.";
        QTest::newRow("without message") << QByteArray(R"({})") << "La clínica confirmará su reserva.";
        QTest::newRow("null message")
            << QByteArray(R"({"message":null})") << "La clínica confirmará su reserva.";
    }
    // Walks the page through a normal visit: load, form, then the booking reply, which alone
    // switches the body from form to success.
    void success() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        publicbooking::PageState page;
        page.beginLoad();
        page.clinicLoaded(parse(R"({"clinicName":"Clínica Sol"})"));
        page.loadFinished();
        QCOMPARE(int(page.body()), int(publicbooking::PageState::Body::Form));
        page.booked(parse(reply));
        QCOMPARE(int(page.body()), int(publicbooking::PageState::Body::Success));
        // The server's own words win. A reply with no message, or a null one, gets the default
        // sentence.
        QCOMPARE(publicbooking::successMessage(page.message()), message);
        QCOMPARE(publicbooking::successTitle(), QString("¡Cita solicitada!"));
        // Uses the short day form, without "de" or year, then the time after a middle dot.
        QCOMPARE(publicbooking::successWhen(QDate(2024, 6, 3), QStringLiteral("09:30")),
                 QString("lunes 3 junio · 09:30"));
        // Without a time the whole line is empty, rather than a day with a dangling separator.
        QCOMPARE(publicbooking::successWhen(QDate(2024, 6, 3), std::nullopt), QString());
    }

    void unknownSlugAndRetry() {
        publicbooking::PageState page;
        // A new page already counts as loading, so neither an empty form nor an error shows before
        // the first request starts.
        QCOMPARE(int(page.body()), int(publicbooking::PageState::Body::Loading));
        page.beginLoad();
        page.loadFailed(QStringLiteral("Exception: Clínica no encontrada"));
        page.loadFinished();
        QCOMPARE(int(page.body()), int(publicbooking::PageState::Body::Error));
        // The error text is kept word for word, including its "Exception: " prefix.
        QCOMPARE(page.error().value_or(""), QString("Exception: Clínica no encontrada"));
        QCOMPARE(page.title(), QString("Reservar cita"));
        page.beginLoad(); // "Reintentar"
        QCOMPARE(int(page.body()), int(publicbooking::PageState::Body::Loading));
        // Starting a new load must drop the old error, or the retry would show it instead of the
        // spinner.
        QVERIFY(!page.error());
        page.clinicLoaded(parse(R"({"clinicName":"Clínica Sol"})"));
        page.loadFinished();
        QCOMPARE(int(page.body()), int(publicbooking::PageState::Body::Form));
        QCOMPARE(page.title(), QString("Clínica Sol"));
        // This reply has no bookingHours, so the header carries the default hours after the retry.
        QCOMPARE(page.header().hoursLine, QString("Horario: 09:00 – 18:00"));
        QCOMPARE(publicbooking::footerText(),
                 QString("Reserva segura con Sanvira. La clínica confirmará su cita."));
    }
};

// A main without a GUI is enough, since the states and texts are tested apart from any widget.
QTEST_GUILESS_MAIN(TestBooking)
#include "tst_booking.moc"
