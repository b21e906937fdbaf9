/*
 * Checks how the patient portal turns loosely filled backend JSON into the texts, flags and lists
 * the page shows. Most tests come in pairs: a _data slot lists rows of JSON text with the expected
 * results, and the slot named without _data parses that text, calls the portal function and
 * compares. The loads test instead drives a PageState through beginLoad, then loadSucceeded or
 * loadFailed, then loadFinished, and checks what is announced and which body is left standing.
 * Rows share no state, since each run builds its own values from its own text.
 */
#include "domain/Portal.h"

#include <QTest>

using namespace portal;

namespace {
// Malformed text makes the parser throw, so every row has to hold valid JSON, even those that
// stand for wrongly shaped data such as [1].
Json parse(const QByteArray& text) {
    return Json::parse(text.toStdString());
}
// dump() without arguments writes compact text with no blanks or line breaks. Expected texts
// compared through this must match it character by character, including the order of the keys.
QString js(const Json& j) {
    return QString::fromStdString(j.dump());
}
} // namespace

// Qt Test runs each private slot as a test and calls a slot once per row of its _data partner. A
// renamed slot must keep that pairing, or its QFETCH calls find no columns.
class TestPortal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Values are streamed in the order of the addColumn calls, and the count must match. Plain
    // literals are fine for the QString columns, since Qt Test stores them as QString from UTF-8,
    // whereas the JSON needs the explicit QByteArray.
    void header_data() {
        QTest::addColumn<QByteArray>("view");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("patient");
        QTest::addColumn<QString>("clinic");
        QTest::addColumn<QString>("doctor");
        QTest::addColumn<QString>("tagline");
        // clinicName feeds two results, the page title and the header's clinic, and the doctor's
        // name gains the "Dr(a). " prefix.
        QTest::newRow("full") << QByteArray(R"({"patientName":"Lucía Paz","doctorName":"Ana Ruiz",
                "clinicName":"Clínica Sol","clinicTagline":"Salud cerca"})")
                              << "Clínica Sol"
                              << "Lucía Paz"
                              << "Clínica Sol"
                              << "Dr(a). Ana Ruiz"
                              << "Salud cerca";
        // The two uses of a missing clinicName fall back differently: the page title becomes the
        // general portal title while the header shows a built-in clinic text. Doctor line and
        // tagline have no fall-back and stay empty.
        QTest::newRow("empty view") << QByteArray("{}") << "Portal del paciente"
                                    << "Paciente"
                                    << "Sanvira"
                                    << ""
                                    << "";
        // A missing clinicName changes the title and the clinic but leaves the patient and doctor
        // as sent, so each key falls back on its own.
        QTest::newRow("no clinicName")
            << QByteArray(R"({"patientName":"Lucía","doctorName":"Ana"})") << "Portal del paciente"
            << "Lucía"
            << "Sanvira"
            << "Dr(a). Ana"
            << "";
        // An explicit null gives the same result as a missing key; it must not reach the page as
        // the word "null".
        QTest::newRow("nulls") << QByteArray(R"({"patientName":null,"clinicName":null,"doctorName":null,
                "clinicTagline":null})")
                               << "Portal del paciente"
                               << "Paciente"
                               << "Sanvira"
                               << ""
                               << "";
        // Both a lone blank and an empty text count as no name. The empty doctor gives an empty
        // line, not a prefix with nothing after it.
        QTest::newRow("blank names, empty doctor")
            << QByteArray(R"({"patientName":" ","clinicName":"","doctorName":"","clinicTagline":""})")
            << "Portal del paciente"
            << "Paciente"
            << "Sanvira"
            << ""
            << "";
        // The title is not doubled before a name that carries one.
        QTest::newRow("name already titled Dr.")
            << QByteArray(R"({"doctorName":"Dr. Luis Rojas"})") << "Portal del paciente" << "Paciente" << "Sanvira"
            << "Dr. Luis Rojas" << "";
        // The title is recognised in lower case too. The blanks around the name go, but its own
        // spelling is kept: "  dra. X " becomes "dra. X", not "Dra. X".
        QTest::newRow("name already titled dra., blanks around")
            << QByteArray(R"({"doctorName":"  dra. Ana Ruiz "})") << "Portal del paciente" << "Paciente" << "Sanvira"
            << "dra. Ana Ruiz" << "";
        // The dot is optional: "DR" followed by a blank is already a title, so no prefix is added.
        QTest::newRow("name already titled DR without a dot")
            << QByteArray(R"({"doctorName":"DR Luis Rojas"})") << "Portal del paciente" << "Paciente" << "Sanvira"
            << "DR Luis Rojas" << "";
        // The title has to be a word of its own. Here "Dr" runs on into more letters, so a bare
        // test of the first two letters would wrongly drop the prefix.
        QTest::newRow("name that only begins with Dr letters")
            << QByteArray(R"({"doctorName":"Drago Ruiz"})") << "Portal del paciente" << "Paciente" << "Sanvira"
            << "Dr(a). Drago Ruiz" << "";
        // The name is trimmed before the test for emptiness: three blanks give no line at all
        // rather than the prefix alone.
        QTest::newRow("blank doctor name: no line")
            << QByteArray(R"({"doctorName":"   "})") << "Portal del paciente" << "Paciente" << "Sanvira" << "" << "";
        // A view that parses but is an array behaves like an empty object. Each lookup must cope
        // with a value that has no keys.
        QTest::newRow("not an object") << QByteArray("[1]") << "Portal del paciente"
                                       << "Paciente"
                                       << "Sanvira"
                                       << ""
                                       << "";
    }
    // Checks one view through both entry points, pageTitle and Header::from, because they treat a
    // missing clinic differently.
    void header() {
        QFETCH(QByteArray, view);
        QFETCH(QString, title);
        QFETCH(QString, patient);
        QFETCH(QString, clinic);
        QFETCH(QString, doctor);
        QFETCH(QString, tagline);
        const Json v = parse(view);
        QCOMPARE(pageTitle(v), title);
        const Header h = Header::from(v);
        QCOMPARE(h.patientName, patient);
        QCOMPARE(h.clinicName, clinic);
        QCOMPARE(h.doctorLine, doctor);
        QCOMPARE(h.tagline, tagline);
        // With no view at all the title is the general one. This does not depend on the row and is
        // simply repeated for each.
        QCOMPARE(pageTitle(std::nullopt), QString("Portal del paciente"));
    }

    // Online requests are on by default. Among these rows just the JSON boolean false turns them
    // off; missing, null and values of another type leave them on.
    void onlineRequests_data() {
        QTest::addColumn<QByteArray>("view");
        QTest::addColumn<bool>("offered");
        QTest::newRow("missing") << QByteArray("{}") << true;
        QTest::newRow("true") << QByteArray(R"({"onlineBookingEnabled":true})") << true;
        QTest::newRow("false") << QByteArray(R"({"onlineBookingEnabled":false})") << false;
        QTest::newRow("null") << QByteArray(R"({"onlineBookingEnabled":null})") << true;
        // The text "false" is not the boolean false, so the offer stays. Zero in the next row is
        // likewise not converted to a boolean.
        QTest::newRow("text false") << QByteArray(R"({"onlineBookingEnabled":"false"})") << true;
        QTest::newRow("zero") << QByteArray(R"({"onlineBookingEnabled":0})") << true;
    }
    // Also pins the message for a clinic without online requests, which takes no view and so is
    // the same for every row.
    void onlineRequests() {
        QFETCH(QByteArray, view);
        QFETCH(bool, offered);
        QCOMPARE(offersRequests(parse(view)), offered);
        QCOMPARE(onlineRequestsDisabledText(),
                 QString("La clínica no tiene solicitud de citas online habilitada. Contacte recepción."));
    }

    // The title joins fecha and hora with " · ", the subtitle is motivo, and estado yields two
    // values: the code kept in status and the readable label.
    void appointmentCard_data() {
        QTest::addColumn<QByteArray>("appointment");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        // The date is printed day first and without leading zeros, so "2025-03-10" becomes
        // "10/3/2025", while hora is shown as sent.
        QTest::newRow("confirmada")
            << QByteArray(R"({"fecha":"2025-03-10","hora":"09:00","motivo":"Control","estado":"confirmada"})")
            << "10/3/2025 · 09:00"
            << "Control"
            << "confirmada"
            << "Confirmada";
        // A missing motivo gives an empty subtitle, not a placeholder.
        QTest::newRow("cancelada") << QByteArray(
                                          R"({"fecha":"2025-03-10","hora":"09:00","estado":"cancelada"})")
                                   << "10/3/2025 · 09:00"
                                   << ""
                                   << "cancelada"
                                   << "Cancelada";
        // The label is not derived from the code by swapping the underscore for a blank: "en_sala"
        // reads "En sala de espera".
        QTest::newRow("en_sala with the agenda's label")
            << QByteArray(R"({"fecha":"2025-03-10","hora":"09:00","estado":"en_sala"})")
            << "10/3/2025 · 09:00"
            << ""
            << "en_sala"
            << "En sala de espera";
        // The code has no accent but its label does. With neither fecha nor hora the title is
        // empty, so the separator must not appear alone.
        QTest::newRow("no_asistio with its accent") << QByteArray(R"({"estado":"no_asistio"})") << ""
                                                    << ""
                                                    << "no_asistio"
                                                    << "No asistió";
        // A code in another letter case is unknown. The status keeps the text received, while the
        // label falls back to the pending one, so the two may disagree.
        QTest::newRow("codes compare exactly") << QByteArray(R"({"estado":"Confirmada"})") << ""
                                               << ""
                                               << "Confirmada"
                                               << "Pendiente";
        // Without estado the status itself becomes "pendiente", unlike an unknown code, which
        // stays in status as received.
        QTest::newRow("no estado") << QByteArray(
                                          R"({"fecha":"2025-03-10","hora":"09:00","motivo":"Control"})")
                                   << "10/3/2025 · 09:00"
                                   << "Control"
                                   << "pendiente"
                                   << "Pendiente";
        QTest::newRow("null estado") << QByteArray(R"({"estado":null,"motivo":null})") << ""
                                     << ""
                                     << "pendiente"
                                     << "Pendiente";
        // With one half missing, the title is the other half alone with no separator; the next row
        // shows the same for a missing fecha.
        QTest::newRow("no hora") << QByteArray(R"({"fecha":"2025-03-10"})") << "10/3/2025"
                                 << ""
                                 << "pendiente"
                                 << "Pendiente";
        QTest::newRow("no fecha") << QByteArray(R"({"hora":"09:00"})") << "09:00"
                                  << ""
                                  << "pendiente"
                                  << "Pendiente";
    }
    void appointmentCard() {
        QFETCH(QByteArray, appointment);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, status);
        QFETCH(QString, label);
        const AppointmentCard c = AppointmentCard::from(parse(appointment));
        QCOMPARE(c.title, title);
        QCOMPARE(c.subtitle, subtitle);
        QCOMPARE(c.status, status);
        QCOMPARE(c.statusLabel, label);
    }

    // The portal lists the soonest appointment first, whatever order the backend sends.
    void appointmentOrder_data() {
        // Each appointment has a short id, so the expected order can be written as a list of ids.
        QTest::addColumn<QByteArray>("appointments");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("by fecha") << QByteArray(R"([{"id":"a","fecha":"2025-12-19","hora":"09:00"},
                {"id":"b","fecha":"2025-12-15","hora":"10:00"}])")
                                  << QStringList{"b", "a"};
        // Compared as text, "14:15" would come before "9:00" and the result would be c, a, b. Read
        // as times, 08:30, 9:00 and 14:15 give c, b, a.
        QTest::newRow("same day by hora, not by text")
            << QByteArray(
                   R"([{"id":"a","fecha":"2025-12-15","hora":"14:15"},{"id":"b","fecha":"2025-12-15","hora":"9:00"},
                {"id":"c","fecha":"2025-12-15","hora":"08:30"}])")
            << QStringList{"c", "b", "a"};
        QTest::newRow("across months and years")
            << QByteArray(
                   R"([{"id":"a","fecha":"2026-01-02","hora":"08:00"},{"id":"b","fecha":"2025-12-31","hora":"18:00"},
                {"id":"c","fecha":"2025-11-30","hora":"18:00"}])")
            << QStringList{"c", "b", "a"};
        // As written, 22:30 on the 15th comes before 01:00 on the 16th. Converted to UTC the first
        // would be 03:30 on the 16th and the order would turn round.
        QTest::newRow("offset in fecha read as written")
            << QByteArray(
                   R"([{"id":"a","fecha":"2025-12-15T22:30:00-05:00"},{"id":"b","fecha":"2025-12-16T01:00:00Z"}])")
            << QStringList{"a", "b"};
        // The entry without hora counts as 00:00 and so precedes the one at 08:00.
        QTest::newRow("no hora is the start of the day")
            << QByteArray(
                   R"([{"id":"a","fecha":"2025-12-15","hora":"08:00"},{"id":"b","fecha":"2025-12-15"}])")
            << QStringList{"b", "a"};
        // The dated entries are sorted first, b then a. Both "pronto" and a missing fecha count as
        // unreadable, and x stays before y because it came first.
        QTest::newRow("unreadable fecha last, in the order received")
            << QByteArray(
                   R"([{"id":"x","fecha":"pronto"},{"id":"a","fecha":"2025-12-19","hora":"09:00"},{"id":"y"},
                {"id":"b","fecha":"2025-12-15","hora":"09:00"}])")
            << QStringList{"b", "a", "x", "y"};
        // The sort has to be stable: with equal date and time, a must stay in front of b.
        QTest::newRow("equal keys keep their order")
            << QByteArray(
                   R"([{"id":"a","fecha":"2025-12-15","hora":"09:00"},{"id":"b","fecha":"2025-12-15","hora":"09:00"}])")
            << QStringList{"a", "b"};
        // The number and the null are kept rather than dropped, and go behind the dated entry.
        // Their id reads as empty text, hence the two empty strings.
        QTest::newRow("not objects") << QByteArray(R"([3,{"id":"a","fecha":"2025-12-15"},null])")
                                     << QStringList{"a", "", ""};
    }
    void appointmentOrder() {
        QFETCH(QByteArray, appointments);
        QFETCH(QStringList, ids);
        Json view = Json::object();
        view["appointments"] = parse(appointments);
        QStringList shown;
        // The namespace is needed because the local variable fetched above has the same name and
        // would hide the function.
        for (const Json& a : portal::appointments(view))
            shown << json::text(a, "id");
        QCOMPARE(shown, ids);
    }

    // The pdf column is whether the card offers the prescription document. It follows prescripcion
    // and tratamiento, not the text shown as treatment.
    void recordCard_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("pdf");
        QTest::addColumn<QString>("diagnosis");
        QTest::addColumn<QString>("treatment");
        QTest::addColumn<QString>("indications");
        // diagnostico and tratamiento are the older names for analisis and plan and win when both
        // are sent. The time is shown to the minute, so the seconds are dropped.
        QTest::newRow("older keys win")
            << QByteArray(R"({"fecha":"2025-03-05T10:07:00","diagnostico":"Faringitis",
                "analisis":"Cuadro viral","tratamiento":"Reposo","plan":"Control en 7 días","indicaciones":"Líquidos"})")
            << "5/3/2025 10:07" << true << "Faringitis"
            << "Reposo"
            << "Líquidos";
        // prescripcion alone is enough to offer the PDF, but it is not shown as treatment, which
        // comes from plan here.
        QTest::newRow("SOAP keys when the older are missing")
            << QByteArray(R"({"analisis":"Cuadro viral","plan":"Control","prescripcion":"Paracetamol"})")
            << "" << true << "Cuadro viral"
            << "Control"
            << "";
        // A null older key counts as missing, so A and P are shown. The PDF is not offered,
        // because plan does not count as a prescription.
        QTest::newRow("null older keys fall back")
            << QByteArray(R"({"diagnostico":null,"analisis":"A","tratamiento":null,"plan":"P"})") << ""
            << false << "A"
            << "P"
            << "";
        // Present but empty is not missing: no fall-back, no block.
        QTest::newRow("empty older keys")
            << QByteArray(R"({"diagnostico":"","analisis":"A","tratamiento":"","plan":"P"})") << "" << false
            << ""
            << ""
            << "";
        QTest::newRow("prescription from tratamiento alone")
            << QByteArray(R"({"tratamiento":"Amoxicilina 500 mg"})") << "" << true << ""
            << "Amoxicilina 500 mg"
            << "";
        // A blank between date and time is accepted as well as the "T". The card has a treatment
        // from plan and still offers no PDF.
        QTest::newRow("neither prescripcion nor tratamiento")
            << QByteArray(R"({"fecha":"2025-03-05 08:00","plan":"Control"})") << "5/3/2025 08:00" << false
            << ""
            << "Control"
            << "";
        // The offer looks at prescripcion first. Being present, even empty, it ends the search,
        // although tratamiento is still shown as the treatment.
        QTest::newRow("empty prescripcion hides tratamiento")
            << QByteArray(R"({"prescripcion":"","tratamiento":"Reposo"})") << "" << false << ""
            << "Reposo"
            << "";
        // A fecha that cannot be read is not hidden: the raw text is shown.
        QTest::newRow("unreadable fecha as written")
            << QByteArray(R"({"fecha":"ayer"})") << "ayer" << false << ""
            << ""
            << "";
        // Another backend may send the clinic's own offset: the clock as written, never UTC.
        QTest::newRow("offset shows the time as written")
            << QByteArray(R"({"fecha":"2025-12-15T22:30:00-05:00"})") << "15/12/2025 22:30" << false << ""
            << ""
            << "";
        QTest::newRow("Z shows the time as written")
            << QByteArray(R"({"fecha":"2025-12-15T23:45:00Z"})") << "15/12/2025 23:45" << false << ""
            << ""
            << "";
        // In UTC this would be 20:10 on the 15th. Both the day and the hour must stay as sent, and
        // the missing seconds do not matter.
        QTest::newRow("positive offset across midnight")
            << QByteArray(R"({"fecha":"2025-12-16T01:10+05:00"})") << "16/12/2025 01:10" << false << ""
            << ""
            << "";
        // A date without a time is read as midnight and the card prints that 00:00.
        QTest::newRow("date alone") << QByteArray(R"({"fecha":"2025-12-15"})") << "15/12/2025 00:00" << false
                                    << ""
                                    << ""
                                    << "";
        // An offset of 25 hours makes the whole value unreadable, so the raw text is shown instead
        // of the otherwise valid date before it.
        QTest::newRow("impossible offset as written")
            << QByteArray(R"({"fecha":"2025-12-15T22:30:00-25:00"})") << "2025-12-15T22:30:00-25:00" << false
            << ""
            << ""
            << "";
    }
    void recordCard() {
        QFETCH(QByteArray, record);
        QFETCH(QString, date);
        QFETCH(bool, pdf);
        QFETCH(QString, diagnosis);
        QFETCH(QString, treatment);
        QFETCH(QString, indications);
        const RecordCard c = RecordCard::from(parse(record));
        QCOMPARE(c.date, date);
        QCOMPARE(c.offersPrescription, pdf);
        QCOMPARE(c.diagnosis, diagnosis);
        QCOMPARE(c.treatment, treatment);
        QCOMPARE(c.indications, indications);
    }

    // The secondary diagnoses one a line under the diagnosis; none for a record without them.
    void recordCardSecondaryDiagnoses_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("text");
        // Each line is code, dash and description; the second entry has an empty description and
        // must end after its code.
        QTest::newRow("two") << QByteArray(R"({"cie10Secundarios":[{"codigo":"E11.9","descripcion":"Diabetes tipo 2"},
                                               {"codigo":"E78.5","descripcion":""}]})")
                             << "E11.9 — Diabetes tipo 2\nE78.5";
        QTest::newRow("older record") << QByteArray(R"({"diagnostico":"Gripe"})") << "";
        QTest::newRow("empty list") << QByteArray(R"({"cie10Secundarios":[]})") << "";
        // A text in place of the list is ignored, not printed as if it were a code.
        QTest::newRow("not a list") << QByteArray(R"({"cie10Secundarios":"E11.9"})") << "";
    }
    void recordCardSecondaryDiagnoses() {
        QFETCH(QByteArray, record);
        QFETCH(QString, text);
        QCOMPARE(RecordCard::from(parse(record)).secondaryDiagnoses, text);
    }

    // These are the values handed to the prescription document. The objects are compared as dumped
    // text, so the rows pin the key order as well as the values.
    void prescriptionInputs_data() {
        QTest::addColumn<QByteArray>("view");
        QTest::addColumn<QString>("patient");
        QTest::addColumn<QString>("doctor");
        QTest::addColumn<QString>("clinic"); // "-" for none
        QTest::newRow("full")
            << QByteArray(R"({"clinicName":"Clínica Sol","patientName":"Lucía","doctorName":"Ana Ruiz",
                "doctorCmp":"045872","doctorSpecialty":"Medicina general"})")
            << R"({"nombre":"Lucía"})"
            << R"({"nombre":"Ana Ruiz","cmp":"045872","especialidad":"Medicina general","clinicName":"Clínica Sol"})"
            << "Clínica Sol";
        // Optional keys are added after the fixed ones. The missing clinic shows up in two ways:
        // an empty clinicName within the doctor and no value from prescriptionClinicName.
        QTest::newRow("patient's document and the doctor's signature name")
            << QByteArray(R"({"patientName":"Lucía","patientDocumentType":"DNI","patientDocumentNumber":"12345678",
                "doctorName":"Ana Ruiz","doctorFirma":"Dra. Ana Ruiz Paz"})")
            << R"({"nombre":"Lucía","documentType":"DNI","documentNumber":"12345678"})"
            << R"({"nombre":"Ana Ruiz","cmp":"","especialidad":"","clinicName":"","firmaMedico":"Dra. Ana Ruiz Paz"})"
            << "-";
        // The document number stays text, so its leading zeros survive. A null type and a blank
        // signature name leave their keys out altogether instead of sending empty texts.
        QTest::newRow("document number without a type; null and blank keys left out")
            << QByteArray(R"({"patientDocumentType":null,"patientDocumentNumber":"001234567","doctorFirma":" "})")
            << R"({"nombre":"Paciente","documentNumber":"001234567"})"
            << R"({"nombre":"Médico","cmp":"","especialidad":"","clinicName":""})"
            << "-";
        QTest::newRow("no clinicName") << QByteArray("{}") << R"({"nombre":"Paciente"})"
                                       << R"({"nombre":"Médico","cmp":"","especialidad":"","clinicName":""})"
                                       << "-";
    }
    void prescriptionInputs() {
        QFETCH(QByteArray, view);
        QFETCH(QString, patient);
        QFETCH(QString, doctor);
        QFETCH(QString, clinic);
        const Json v = parse(view);
        QCOMPARE(js(prescriptionPatient(v)), patient);
        QCOMPARE(js(prescriptionDoctor(v)), doctor);
        QCOMPARE(prescriptionClinicName(v).value_or("-"), clinic);
    }

    // An announcement needs all three: a silent load, a view already held, and more records than
    // before. Each refused row breaks at least one of them.
    void announcement_data() {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("held");
        QTest::addColumn<int>("previous");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("announced");
        QTest::newRow("silent, held, more") << true << true << 2 << 3 << true;
        QTest::newRow("silent, held, as many") << true << true << 3 << 3 << false;
        QTest::newRow("silent, held, fewer") << true << true << 3 << 2 << false;
        // Three is more than zero, yet with no earlier view there is nothing to compare with, so
        // the existing records are not reported as new.
        QTest::newRow("silent, first view") << true << false << 0 << 3 << false;
        QTest::newRow("not silent, more") << false << true << 2 << 3 << false;
        QTest::newRow("first load") << false << false << 0 << 3 << false;
    }
    void announcement() {
        QFETCH(bool, silent);
        QFETCH(bool, held);
        QFETCH(int, previous);
        QFETCH(int, current);
        QFETCH(bool, announced);
        QCOMPARE(announcesNewConsultations(silent, held, previous, current), announced);
    }

    // A run of loads through the page state: "n3" a non-silent load answering three records,
    // "s3" a silent one, "nx"/"sx" failing ones. `announced` lists the message per step.
    void loads_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("announced");
        QTest::addColumn<int>("body");
        QTest::newRow("first load never announces") << "n3"
                                                    << "0" << int(PageState::Body::Content);
        // Each step is compared with the one before, not with the first: 2 to 3 announces, 3 to 3
        // does not, 3 to 4 does.
        QTest::newRow("silent refresh with more") << "n2 s3 s3 s4"
                                                  << "0 1 0 1" << int(PageState::Body::Content);
        // The loud load announces nothing but still moves the count to 3, which is why the silent
        // 3 after it is not news.
        QTest::newRow("non-silent with more") << "n2 n3 s3"
                                              << "0 0 0" << int(PageState::Body::Content);
        // The count also follows downwards: after 3 and 2, a return to 3 is one more than last
        // time.
        QTest::newRow("fewer then more again") << "n3 s2 s3"
                                               << "0 0 1" << int(PageState::Body::Content);
        // The failed silent load must leave the held count at 2, or the next 3 would not be
        // announced.
        QTest::newRow("failed silent changes nothing") << "n2 sx s3"
                                                       << "0 0 1" << int(PageState::Body::Content);
        // The silent success updates the data and announces, but does not clear the error left by
        // the loud failure.
        QTest::newRow("error survives silent success") << "n2 nx s3 s3"
                                                       << "0 0 1 0" << int(PageState::Body::Error);
        // The failure leaves no view held, so the three records count as a first view. The error
        // stays up, as in the row above.
        QTest::newRow("failed first load, silent success") << "nx s3"
                                                           << "0 0" << int(PageState::Body::Error);
        QTest::newRow("non-silent brings content back") << "n2 nx s3 n3"
                                                        << "0 0 1 0" << int(PageState::Body::Content);
    }
    void loads() {
        QFETCH(QString, steps);
        QFETCH(QString, announced);
        QFETCH(int, body);
        // A page with a token starts out as loading, before the first beginLoad.
        PageState page(QStringLiteral("tok"));
        QVERIFY(page.loading());
        QStringList shown;
        for (const QString& step : steps.split(QLatin1Char(' '))) {
            const bool silent = step.startsWith(QLatin1Char('s'));
            QVERIFY(page.beginLoad(silent));
            bool announce = false;
            // A trailing "x" means failure; otherwise what follows the first letter is the record
            // count, so "s3" answers three.
            if (step.endsWith(QLatin1Char('x'))) {
                page.loadFailed(QStringLiteral("Exception: Enlace no válido"), silent);
            } else {
                Json view = Json::object();
                view["records"] = Json::array();
                // Empty objects are enough, because the announcement depends on how many records
                // there are, not on what they hold.
                for (int i = 0; i < step.mid(1).toInt(); ++i)
                    view["records"].push_back(Json::object());
                announce = page.loadSucceeded(std::move(view), silent);
            }
            // Called after success and failure alike, with the same silent flag that was passed to
            // beginLoad.
            page.loadFinished(silent);
            shown << (announce ? QStringLiteral("1") : QStringLiteral("0"));
        }
        QCOMPARE(shown.join(QLatin1Char(' ')), announced);
        QCOMPARE(int(page.body()), body);
        QCOMPARE(page.showsTabs(), body == int(PageState::Body::Content));
        // In each row that ends in an error some load also succeeded, so a view must still be held
        // behind the message.
        if (body == int(PageState::Body::Error)) {
            QCOMPARE(page.error().value_or(""), QString("Exception: Enlace no válido"));
            QVERIFY(page.view()); // kept in memory, not shown
            QVERIFY(page.offersRetry());
        }
    }

    void missingToken_data() {
        QTest::addColumn<bool>("silent");
        QTest::newRow("first load") << false;
        QTest::newRow("timer") << true;
    }
    void missingToken() {
        QFETCH(bool, silent);
        // The braces matter: with round brackets this line would declare a function instead of an
        // object.
        PageState page{QString()};
        // Without a token beginLoad itself refuses and sets the error, so the caller must stop
        // there. It does so for a timer load too, unlike a failed silent request, which shows
        // nothing.
        QVERIFY(!page.beginLoad(silent)); // no request
        QCOMPARE(int(page.body()), int(PageState::Body::Error));
        QCOMPARE(page.error().value_or(""),
                 QString("Falta el código de acceso. Solicite el enlace a su médico."));
        // A retry cannot supply the token, so it is not offered, in contrast to the failed loads
        // above.
        QVERIFY(!page.offersRetry());
        QVERIFY(!page.showsTabs());
        QCOMPARE(page.title(), QString("Portal del paciente"));
    }

    // A list of the wrong type, such as the text given for appointments or a null for records, is
    // read as empty rather than raising an error.
    void lists() {
        const Json v = parse(R"({"records":[{"diagnostico":"A"},{"diagnostico":"B"}],"appointments":"x"})");
        QCOMPARE(recordCount(v), 2);
        QCOMPARE(records(v).size(), 2u);
        QCOMPARE(json::text(records(v)[1], "diagnostico"), QString("B"));
        QVERIFY(appointments(v).empty());
        QCOMPARE(recordCount(parse(R"({"records":null})")), 0);
        QCOMPARE(tabLabel(Tab::appointments), QString("Citas"));
        QCOMPARE(tabLabel(Tab::history), QString("Historial"));
        QCOMPARE(tabLabel(Tab::request), QString("Solicitar"));
    }
};

// Runs without a GUI application, so no display is needed. The moc output has to be included below
// because the Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(TestPortal)
#include "tst_portal.moc"
