// The signed-in records of the REST interface against the real server: patients, appointments,
// reminders, income, dashboard, clinical records, clinic, profile.

#include "RestHarness.h"
#include "seed/DemoLogo.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QTemporaryDir>
#include <QTest>

#include <map>

using namespace resttest;
using sanvira::server::rest::clock::setFixedNow;

// Drives a server through HTTP-style requests and checks status, JSON body and, in a few places,
// the database itself. Qt Test runs the private slots: init() fixes the clock and builds a new
// server, the test runs, cleanup() takes both down, so tests share no stored data. Where a slot
// has a twin ending in _data, the twin fills a table and the slot runs once per row, again with
// its own server. The tests create what they need through the API as `owner`, whose clinic comes
// into being with the first request. Expected dates and times follow from the fixed clock, which
// stands at 10:00 on 2025-03-05.
class TestRestRecords : public QObject {
    Q_OBJECT

    std::unique_ptr<Server> s;
    // The capitals in the address matter: the first test expects the profile to answer it exactly
    // as written here, while the clinic's slug made from it is in lower case.
    User owner{"sub-owner", "Ana.Owner@example.pe"};

private Q_SLOTS:
    // Runs before each test and, in table-driven tests, before each row. The clock is set before
    // the server is built, so that whatever the server stamps while starting already uses the
    // fixed time.
    void init() {
        setFixedNow(kFixedNow);
        s = std::make_unique<Server>();
    }
    // Runs after a failed check too, since a failing QCOMPARE only returns from the test. The
    // server goes first and the clock is released after it, so no server is left running while the
    // time jumps back to the real one.
    void cleanup() {
        s.reset();
        setFixedNow(std::nullopt);
    }

    // No step registers the user or the clinic: the plain GET of the profile is what creates both.
    // The order of the two GETs is free in principle, but the second one must show the clinic made
    // by the first.
    void firstUseMakesTheCallerOwnerOfANewClinic() {
        const Reply p = s->get("/v1/profile", owner);
        QCOMPARE(p.status, 200);
        QCOMPARE(qs(p.body["role"]), QStringLiteral("owner"));
        QCOMPARE(qs(p.body["email"]), QStringLiteral("Ana.Owner@example.pe"));
        QVERIFY(!p.body.contains("firmaMedico")); // absent until set, so screens propose the name
        const Reply c = s->get("/v1/clinic", owner);
        QCOMPARE(c.status, 200);
        // The slug comes from the part of the address before the @, in lower case and with the dot
        // turned into a hyphen: Ana.Owner becomes ana-owner. The booking address checked below
        // ends in the same slug.
        QCOMPARE(qs(c.body["meta"]["slug"]), QStringLiteral("ana-owner"));
        QCOMPARE(js(c.body["meta"]["onlineBookingEnabled"]), js(Json(true)));
        QCOMPARE(c.body["members"].size(), 1u);
        QCOMPARE(qs(c.body["bookingUrl"]), qs(s->server.context().publicUrl() + "/reservar/ana-owner"));

        // A second user with the same mailbox name gets a slug of its own.
        const User other{"sub-other", "ana.owner@otra.pe"};
        QCOMPARE(qs(s->get("/v1/clinic", other).body["meta"]["slug"]), QStringLiteral("ana-owner-2"));
    }

    // An invitation becomes a membership at the invited person's first request. `before` must
    // therefore be read ahead of the GET made as `rec`, which turns the state from invitado to
    // activo. The owner is member 0 and the invited person member 1.
    void invitedUserJoinsTheInvitingClinic() {
        const User rec = s->member(owner, "rosa", "recepcion");
        const Reply before = s->get("/v1/clinic", owner);
        QCOMPARE(qs(before.body["members"][1]["estado"]), QStringLiteral("invitado"));
        const Reply p = s->get("/v1/profile", rec);
        QCOMPARE(qs(p.body["role"]), QStringLiteral("recepcion"));
        QCOMPARE(qs(p.body["nombre"]), QStringLiteral("rosa"));
        const Reply after = s->get("/v1/clinic", owner);
        QCOMPARE(qs(after.body["members"][1]["estado"]), QStringLiteral("activo"));
        // The address is written in capitals on purpose: inviting someone who already belongs to
        // the clinic is a conflict whatever the case of the address, and asking for another role
        // does not get round it.
        QCOMPARE(s->post("/v1/clinic/members", owner, Json{{"email", "ROSA@example.pe"}, {"role", "medico"}}).status, 409);
    }

    // The names are created out of order and chosen so that a plain byte comparison would fail: it
    // would put Zoila first, then beatriz (lower case sorts after upper case), then Álvaro (the
    // accented letter lies beyond ASCII). The expected order is Álvaro, beatriz, Zoila.
    void patientsAreListedByNameAndEdited() {
        QVERIFY(!s->createPatient(owner, "Zoila Pérez", "12345678", "987654321").empty());
        const std::string id = s->createPatient(owner, "Álvaro Quispe");
        QVERIFY(!s->createPatient(owner, "beatriz Lima").empty());
        const Reply list = s->get("/v1/patients", owner);
        QCOMPARE(list.status, 200);
        QCOMPARE(list.items().size(), 3u);
        // Accents and case do not push a name out of its place.
        QCOMPARE(qs(list.items()[0]["nombre"]), QStringLiteral("Álvaro Quispe"));
        QCOMPARE(qs(list.items()[1]["nombre"]), QStringLiteral("beatriz Lima"));
        QCOMPARE(qs(list.items()[2]["documentType"]), QStringLiteral("DNI"));

        // The document type changes along with the number, so the new number is judged by the
        // rules for CE, where letters are allowed and nine characters are enough. The answer is
        // compared as a whole, so a key added to or removed from the patient's JSON shows up here.
        const Reply up = s->put("/v1/patients/" + id, owner,
                                Json{{"nombre", "Álvaro Quispe Ramos"}, {"documentType", "CE"}, {"documentNumber", "AB1234567"},
                                     {"telefono", "912345678"}});
        QCOMPARE(up.status, 200);
        QCOMPARE(js(up.body), js(Json{{"id", id},
                                      {"nombre", "Álvaro Quispe Ramos"},
                                      {"documentType", "CE"},
                                      {"documentNumber", "AB1234567"},
                                      {"telefono", "912345678"},
                                      {"origen", "registro"},
                                      {"porConfirmar", false}}));
        // The body is acceptable, so the 404 can come only from the id.
        QCOMPARE(s->put("/v1/patients/nope", owner, Json{{"nombre", "x"}}).status, 404);
    }

    // Each row breaks one rule and gives the exact message the user should read. Lengths sit one
    // step outside the limit where there is one: 7 digits for a DNI of at least 8, 8 characters
    // for a CE of at least 9, 13 for a passport of at most 12.
    void patientValidation_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("no name") << R"({"documentNumber":"12345678"})" << "El nombre del paciente es obligatorio";
        QTest::newRow("blank name") << R"({"nombre":"   "})" << "El nombre del paciente es obligatorio";
        // No documentType is sent here, nor in the next row, and the message still speaks of DNI:
        // a number without a type is checked as a DNI.
        QTest::newRow("dni short") << R"({"nombre":"A","documentNumber":"1234567"})" << "Número de DNI: mínimo 8 caracteres";
        QTest::newRow("dni letters") << R"({"nombre":"A","documentNumber":"1234567A"})" << "Número de DNI: solo números";
        // The same eight digits pass as a DNI, as the first patient of the listing test shows, and
        // fail as a CE. The limit depends on the type and not on the number alone.
        QTest::newRow("ce short") << R"({"nombre":"A","documentType":"CE","documentNumber":"12345678"})"
                                  << "Número de CE: mínimo 9 caracteres";
        QTest::newRow("pas long") << R"({"nombre":"A","documentType":"PAS","documentNumber":"1234567890123"})"
                                  << "Número de pasaporte: máximo 12 caracteres";
        QTest::newRow("otro hyphen") << R"({"nombre":"A","documentType":"OTRO","documentNumber":"12-34"})"
                                     << "Número de documento: solo letras y números, sin espacios ni guiones";
        // The type is matched with its case: "dni" is refused although "DNI" is valid, and the
        // message lists the accepted spellings.
        QTest::newRow("unknown type") << R"({"nombre":"A","documentType":"dni","documentNumber":"12345678"})"
                                      << "Tipo de documento no válido: use DNI, CE, PAS, PTP u OTRO";
        QTest::newRow("phone 8 digits") << R"({"nombre":"A","telefono":"98765432"})" << "Teléfono: celular peruano de 9 dígitos";
        // Nine digits, so the length is right and only the first digit is wrong. The row before
        // has the right first digit and one digit too few, which keeps the two messages apart.
        QTest::newRow("phone not 9") << R"({"nombre":"A","telefono":"887654321"})" << "Teléfono: debe empezar con 9";
        QTest::newRow("name number") << R"({"nombre":42})" << "El campo \"nombre\" debe ser texto";
    }
    // Sends the row's text as the raw request body. The list is read afterwards because a 400
    // alone does not prove that nothing was stored: the clinic must still have no patients.
    void patientValidation() {
        QFETCH(QString, body);
        QFETCH(QString, error);
        const Reply r = s->send("POST", "/v1/patients", owner, body.toStdString());
        QCOMPARE(r.status, 400);
        QCOMPARE(qs(r.error()), error);
        QCOMPARE(s->get("/v1/patients", owner).items().size(), 0u);
    }

    // Deleting has two outcomes, told apart by `archived` in the answer: a patient without
    // consultations gives false, one with a consultation gives true. From the outside both are
    // gone alike, from the list, from the dashboard's count and for a second delete, which gets
    // 404.
    void patientWithHistoryIsArchivedNotErased() {
        const std::string plain = s->createPatient(owner, "Sin historia");
        const std::string withRecord = s->createPatient(owner, "Con historia");
        QCOMPARE(s->post("/v1/clinical-records", owner,
                         Json{{"pacienteId", withRecord}, {"subjetivo", "tos"}, {"analisis", "resfrío"}})
                     .status,
                 201);
        const Reply a = s->del("/v1/patients/" + plain, owner);
        QCOMPARE(a.status, 200);
        QCOMPARE(js(a.body["archived"]), js(Json(false)));
        const Reply b = s->del("/v1/patients/" + withRecord, owner);
        QCOMPARE(js(b.body["archived"]), js(Json(true)));
        QCOMPARE(s->get("/v1/patients", owner).items().size(), 0u);
        QCOMPARE(js(s->get("/v1/dashboard/summary", owner).body["totalPacientes"]), js(Json(0)));
        QCOMPARE(s->del("/v1/patients/" + withRecord, owner).status, 404);
        // Kept in storage: the record is still there, just out of the lists.
        const int stored = s->server.context().db->read([&](sanvira::server::store::Connection& db) {
            sanvira::server::store::Statement q(db, "SELECT COUNT(*) FROM clinical_records WHERE patient_id = ?");
            q.bind(1, withRecord);
            q.executeStep();
            return q.getColumn(0).getInt();
        });
        QCOMPARE(stored, 1);
    }

    // An archived patient's consultations are the clinic's medical record: they stay in the
    // history, whole and filtered, and each record names its patient.
    void archivedPatientsRecordsStayInTheHistory() {
        // Two patients, one of them archived later, so the test can tell "the archived one's
        // record is kept" from "the list returns only one patient's records".
        const std::string kept = s->createPatient(owner, "Rosa Díaz");
        const std::string gone = s->createPatient(owner, "Luis Rojas");
        const Reply mine = s->post("/v1/clinical-records", owner, Json{{"pacienteId", kept}, {"subjetivo", "tos"}});
        QCOMPARE(mine.status, 201);
        QCOMPARE(qs(mine.body["pacienteNombre"]), QStringLiteral("Rosa Díaz"));
        // Moves the clock on by a minute so that the second consultation has a later date than the
        // first. With equal times the newest-first order checked below would not be settled.
        setFixedNow(kFixedNow + 60);
        const Reply theirs = s->post("/v1/clinical-records", owner, Json{{"pacienteId", gone}, {"analisis", "gripe"}});
        QCOMPARE(theirs.status, 201);
        const std::string id = theirs.body["id"].get<std::string>();
        QCOMPARE(js(s->del("/v1/patients/" + gone, owner).body["archived"]), js(Json(true)));
        QCOMPARE(s->get("/v1/patients", owner).items().size(), 1u);

        const Reply all = s->get("/v1/clinical-records", owner);
        QCOMPARE(all.status, 200);
        QCOMPARE(all.items().size(), 2u);
        const Json& newest = all.items()[0];
        QCOMPARE(qs(newest["id"]), qs(id));
        QCOMPARE(qs(newest["pacienteNombre"]), QStringLiteral("Luis Rojas"));
        QCOMPARE(qs(newest["analisis"]), QStringLiteral("gripe"));
        // Looks at the order of the keys and not just at their presence: the patient's name has to
        // follow the ids. The loop stops after three keys, so fields added further down do not
        // disturb this check.
        QStringList firstKeys;
        for (auto it = newest.begin(); it != newest.end() && firstKeys.size() < 3; ++it)
            firstKeys << qs(it.key());
        QCOMPARE(firstKeys, QStringList({"id", "pacienteId", "pacienteNombre"}));
        QCOMPARE(qs(all.items()[1]["pacienteNombre"]), QStringLiteral("Rosa Díaz"));

        const Reply filtered = s->get("/v1/clinical-records?patientId=" + seg(gone), owner);
        QCOMPARE(filtered.items().size(), 1u);
        QCOMPARE(qs(filtered.items()[0]["id"]), qs(id));

        // Still correctable and removable, but no new consultation for a patient who left the list.
        const Reply up = s->put("/v1/clinical-records/" + id, owner,
                                Json{{"pacienteId", gone}, {"pacienteNombre", "ignored"}, {"plan", "reposo"}});
        QCOMPARE(up.status, 200);
        QCOMPARE(qs(up.body["pacienteNombre"]), QStringLiteral("Luis Rojas"));
        QCOMPARE(qs(up.body["plan"]), QStringLiteral("reposo"));
        // The same patient id that the update accepted is refused for a new record, with 400 and
        // not 404, because the fault lies in the body and not in the address of the request.
        QCOMPARE(s->post("/v1/clinical-records", owner, Json{{"pacienteId", gone}, {"subjetivo", "x"}}).status, 400);
        QCOMPARE(s->del("/v1/clinical-records/" + id, owner).status, 204);
        QCOMPARE(s->get("/v1/clinical-records?patientId=" + seg(gone), owner).items().size(), 0u);
    }

    // The range includes both its ends and the order is by date, then time. The four appointments
    // are created in a different order, and the one on the 12th lies outside the week from the 3rd
    // to the 9th, which leaves three.
    void appointmentsByRangeInDateAndTimeOrder() {
        const std::string p = s->createPatient(owner, "Rosa Díaz", "", "987654321");
        // Only the first entry spells out std::pair; the list takes its element type from it and
        // the remaining braces are converted to that type. Removing the name from the first entry
        // would leave the compiler nothing to deduce from.
        for (const auto& [date, time] : {std::pair{"2025-03-06", "11:00"}, {"2025-03-05", "16:00"}, {"2025-03-05", "09:30"},
                                          {"2025-03-12", "10:00"}}) {
            const Reply r = s->post("/v1/appointments", owner,
                                    Json{{"pacienteId", p}, {"pacienteNombre", "Rosa Díaz"}, {"pacienteTelefono", "987654321"},
                                         {"fecha", date}, {"hora", time}, {"motivo", "Control"}, {"estado", "pendiente"}});
            QCOMPARE(r.status, 201);
        }
        const Reply week = s->get("/v1/appointments?from=2025-03-03&to=2025-03-09", owner);
        QCOMPARE(week.status, 200);
        QCOMPARE(week.items().size(), 3u);
        QCOMPARE(qs(week.items()[0]["hora"]), QStringLiteral("09:30"));
        QCOMPARE(qs(week.items()[1]["hora"]), QStringLiteral("16:00"));
        QCOMPARE(qs(week.items()[2]["fecha"]), QStringLiteral("2025-03-06"));
        const Json& first = week.items()[0];
        for (const char* key : {"id", "pacienteId", "pacienteNombre", "pacienteTelefono", "fecha", "hora", "motivo", "estado"})
            QVERIFY2(first.contains(key), key);
        // With the same day at both ends, the two appointments of the 5th are found. If `to` were
        // exclusive this would be empty.
        QCOMPARE(s->get("/v1/appointments?from=2025-03-05&to=2025-03-05", owner).items().size(), 2u);
        QCOMPARE(s->get("/v1/appointments?from=5/3/2025&to=2025-03-05", owner).status, 400);
    }

    // The quoted "P" stands for a real patient, put in by the test below. That way the rows about
    // dates, times and status fail for their own reason and not for an unknown patient. The last
    // row is the same request with nothing wrong in it, which shows the others are refused for the
    // one thing they change.
    void appointmentValidation_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        // The text has the right shape, but February has no 30th day: the date must exist in the
        // calendar and not merely match the pattern.
        QTest::newRow("bad date") << R"({"pacienteId":"P","fecha":"2025-02-30","hora":"10:00"})" << 400;
        QTest::newRow("date with time") << R"({"pacienteId":"P","fecha":"2025-03-07T10:00:00","hora":"10:00"})" << 400;
        // Hours need two digits, so 9:30 is refused where 09:30 is taken. The next row covers the
        // upper end: 24:00 is not a time of the day.
        QTest::newRow("bad time") << R"({"pacienteId":"P","fecha":"2025-03-07","hora":"9:30"})" << 400;
        QTest::newRow("time 24") << R"({"pacienteId":"P","fecha":"2025-03-07","hora":"24:00"})" << 400;
        QTest::newRow("unknown status") << R"({"pacienteId":"P","fecha":"2025-03-07","hora":"10:00","estado":"reprogramada"})" << 400;
        QTest::newRow("no patient") << R"({"fecha":"2025-03-07","hora":"10:00"})" << 400;
        QTest::newRow("unknown patient") << R"({"pacienteId":"nobody","fecha":"2025-03-07","hora":"10:00"})" << 400;
        QTest::newRow("ok") << R"({"pacienteId":"P","fecha":"2025-03-07","hora":"10:00"})" << 201;
    }
    void appointmentValidation() {
        QFETCH(QString, body);
        QFETCH(int, status);
        const std::string p = s->createPatient(owner, "Paciente", "", "912345678");
        const std::string b = body.toStdString();
        // The quotes are part of what is replaced, so only a whole value "P" is hit and not a
        // letter P inside another text. Rows without it, such as the one naming "nobody", go out
        // unchanged.
        const std::string withId = QString::fromStdString(b).replace("\"P\"", qs("\"" + p + "\"")).toStdString();
        const Reply r = s->send("POST", "/v1/appointments", owner, withId);
        QCOMPARE(r.status, status);
        if (status == 201) {
            // Name, phone and status default from the patient and the agenda.
            QCOMPARE(qs(r.body["pacienteNombre"]), QStringLiteral("Paciente"));
            QCOMPARE(qs(r.body["pacienteTelefono"]), QStringLiteral("912345678"));
            QCOMPARE(qs(r.body["estado"]), QStringLiteral("pendiente"));
        } else {
            QVERIFY(!r.error().empty());
        }
    }

    // Now is the 5th at 10:00. Due are appointments still ahead today or at any hour tomorrow,
    // with a phone, and pending or confirmed. The window goes by calendar day and not by 24 hours:
    // the one tomorrow at 18:30 is 32.5 hours away and still counts, while the 7th at 09:00 does
    // not.
    void remindersPendingAndRecorded() {
        const std::string p = s->createPatient(owner, "Con celular", "", "987654321");
        const std::string q = s->createPatient(owner, "Sin celular");
        // Returns the id of the new appointment. The calls below that ignore it create the ones
        // that must not come up; they are checked by their absence, through the size of the list.
        auto make = [&](const std::string& pid, const char* date, const char* time, const char* status) {
            return s->post("/v1/appointments", owner,
                           Json{{"pacienteId", pid}, {"fecha", date}, {"hora", time}, {"estado", status}})
                .body["id"]
                .get<std::string>();
        };
        make(p, "2025-03-05", "09:00", "pendiente");                  // already past (now is 10:00)
        const std::string later = make(p, "2025-03-05", "15:00", "confirmada");
        const std::string tomorrow = make(p, "2025-03-06", "18:30", "pendiente");
        make(p, "2025-03-07", "09:00", "pendiente");                  // after tomorrow
        make(p, "2025-03-06", "10:00", "cancelada");
        make(p, "2025-03-06", "11:00", "completada");
        make(q, "2025-03-06", "12:00", "pendiente");                  // no phone

        Reply pending = s->get("/v1/appointments/reminders-pending", owner);
        QCOMPARE(pending.status, 200);
        QCOMPARE(pending.items().size(), 2u);
        QCOMPARE(qs(pending.items()[0]["id"]), qs(later));
        QCOMPARE(qs(pending.items()[1]["id"]), qs(tomorrow));

        // Recording the reminder is what takes the appointment off the pending list; the
        // appointment itself has not changed in date or status.
        const Reply r = s->post("/v1/appointments/" + later + "/remind", owner, Json::object());
        QCOMPARE(r.status, 200);
        QCOMPARE(js(r.body["recordatorioEnviado"]), js(Json(true)));
        pending = s->get("/v1/appointments/reminders-pending", owner);
        QCOMPARE(pending.items().size(), 1u);
        QCOMPARE(s->post("/v1/appointments/unknown/remind", owner, Json::object()).status, 404);

        // Moving a reminded appointment makes it due again.
        QCOMPARE(s->put("/v1/appointments/" + later, owner, Json{{"hora", "16:00"}}).status, 200);
        QCOMPARE(s->get("/v1/appointments/reminders-pending", owner).items().size(), 2u);
    }

    // An update changes just the fields it names: date and time are not sent and are not required.
    // The second patient exists so that the change of patient can be seen in the answer.
    void appointmentUpdateAndDelete() {
        const std::string p = s->createPatient(owner, "Uno", "", "987654321");
        const std::string p2 = s->createPatient(owner, "Dos", "", "912345678");
        const std::string id = s->post("/v1/appointments", owner, Json{{"pacienteId", p}, {"fecha", "2025-03-07"}, {"hora", "10:00"}})
                                   .body["id"]
                                   .get<std::string>();
        // Only the id of the new patient is sent, yet the name in the answer becomes "Dos". The
        // appointment carries a copy of the name in its JSON, and it has to follow the patient.
        const Reply up = s->put("/v1/appointments/" + id, owner, Json{{"pacienteId", p2}, {"estado", "en_sala"}});
        QCOMPARE(up.status, 200);
        QCOMPARE(qs(up.body["pacienteNombre"]), QStringLiteral("Dos"));
        QCOMPARE(qs(up.body["estado"]), QStringLiteral("en_sala"));
        // Status values are matched with their case, so the capital P makes this an unknown
        // status.
        QCOMPARE(s->put("/v1/appointments/" + id, owner, Json{{"estado", "Pendiente"}}).status, 400);
        // A successful delete answers 204 with an empty body, unlike the delete of a patient,
        // which answers 200 because it has something to tell. Repeating it gives 404.
        const Reply d = s->del("/v1/appointments/" + id, owner);
        QCOMPARE(d.status, 204);
        QVERIFY(d.raw.empty());
        QCOMPARE(s->del("/v1/appointments/" + id, owner).status, 404);
    }

    // The list goes by the date of the income and not by the moment it was entered: the one of
    // February 27th is created last and must come out last. A whole number, an empty description
    // and a missing description are all accepted.
    void incomeNewestFirstAndValidated() {
        auto add = [&](Json body) { return s->post("/v1/income", owner, body); };
        QCOMPARE(add(Json{{"monto", 150.0}, {"metodo", "yape"}, {"descripcion", "Consulta"}, {"fecha", "2025-03-01"}}).status, 201);
        QCOMPARE(add(Json{{"monto", 80}, {"metodo", "efectivo"}, {"descripcion", ""}, {"fecha", "2025-03-04"}}).status, 201);
        const Reply old = add(Json{{"monto", 99.5}, {"metodo", "plin"}, {"fecha", "2025-02-27"}});
        QCOMPARE(old.status, 201);
        QVERIFY(!old.body.contains("invoiceNumero"));
        const Reply list = s->get("/v1/income", owner);
        QCOMPARE(list.items().size(), 3u);
        QCOMPARE(qs(list.items()[0]["fecha"]), QStringLiteral("2025-03-04"));
        QCOMPARE(qs(list.items()[2]["fecha"]), QStringLiteral("2025-02-27"));

        // An amount in quotes is refused, not converted. The three requests after it fail for an
        // unknown method, a date in another format and a missing amount.
        QCOMPARE(add(Json{{"monto", "150"}, {"metodo", "yape"}, {"fecha", "2025-03-01"}}).status, 400);
        QCOMPARE(qs(add(Json{{"monto", 10}, {"metodo", "bitcoin"}, {"fecha", "2025-03-01"}}).error()),
                 QStringLiteral("Método de pago no válido: use efectivo, yape, plin, tarjeta o transferencia"));
        QCOMPARE(add(Json{{"monto", 10}, {"metodo", "yape"}, {"fecha", "01/03/2025"}}).status, 400);
        QCOMPARE(add(Json{{"metodo", "yape"}, {"fecha", "2025-03-01"}}).status, 400);

        const std::string id = old.body["id"].get<std::string>();
        const Reply up = s->put("/v1/income/" + id, owner, Json{{"monto", 100}, {"metodo", "tarjeta"}, {"descripcion", "x"}, {"fecha", "2025-03-02"}});
        QCOMPARE(up.status, 200);
        QCOMPARE(up.body["monto"].get<double>(), 100.0);
        QCOMPARE(s->del("/v1/income/" + id, owner).status, 204);
        // Three incomes were accepted and one of them was deleted. Two are left, so the four
        // refused requests above stored nothing.
        QCOMPARE(s->get("/v1/income", owner).items().size(), 2u);
    }

    // An income may name the patient who paid: one of the caller's clinic, or none.
    void incomePatientIsOneOfTheClinic_data() {
        // The column holds JSON text and not a plain string, so that a row can send a number or a
        // boolean as the id.
        QTest::addColumn<QByteArray>("patientId"); // JSON; "OTHER" is a patient of another clinic
        QTest::addColumn<QString>("error");
        // A patient of another clinic and one that does not exist get the same message. The answer
        // therefore does not reveal that the id is in use elsewhere.
        const QString unknown = QStringLiteral("El paciente del ingreso no existe en esta clínica");
        QTest::newRow("another clinic's patient") << QByteArray("\"OTHER\"") << unknown;
        QTest::newRow("unknown id") << QByteArray("\"no-existe\"") << unknown;
        // A number gets as far as the lookup and is merely not found, while `true` in the next row
        // is refused for its type. The different messages keep the two cases apart.
        QTest::newRow("unknown number") << QByteArray("12") << unknown;
        QTest::newRow("not an id") << QByteArray("true")
                                   << QStringLiteral("El campo \"pacienteId\" debe ser un identificador");
    }
    // Tries the row's id first on a new income and then on an existing one, expecting the same
    // status and message both times. The foreign patient is created in rows that do not use it
    // too; that does no harm, as it belongs to another user's clinic.
    void incomePatientIsOneOfTheClinic() {
        QFETCH(QByteArray, patientId);
        QFETCH(QString, error);
        const User other{"sub-other", "otra@clinica.pe"};
        const std::string foreign = s->createPatient(other, "Paciente de otra clínica", "87654321");
        Json id = Json::parse(patientId.toStdString());
        // The id of the foreign patient is known only at run time, so the marker from the table is
        // swapped for it here. The number and the boolean do not equal this text and stay as they
        // are.
        if (id == Json("OTHER"))
            id = foreign;
        const Json body{{"monto", 50}, {"metodo", "yape"}, {"fecha", "2025-03-05"}, {"pacienteId", id}};

        const Reply created = s->post("/v1/income", owner, body);
        QCOMPARE(created.status, 400);
        QCOMPARE(qs(created.error()), error);
        QVERIFY(s->get("/v1/income", owner).items().empty());

        // Nor can an existing income be pointed at it.
        const std::string income =
            s->post("/v1/income", owner, Json{{"monto", 50}, {"metodo", "yape"}, {"fecha", "2025-03-05"}})
                .body["id"]
                .get<std::string>();
        const Reply changed = s->put("/v1/income/" + income, owner, Json{{"pacienteId", id}});
        QCOMPARE(changed.status, 400);
        QCOMPARE(qs(changed.error()), error);
        // Checks the stored income and not the refused answer: the failed update must have left it
        // without a patient.
        QVERIFY(s->get("/v1/income", owner).items()[0]["pacienteId"].is_null());
    }

    void incomePatientRoundTrip() {
        const std::string ana = s->createPatient(owner, "Ana Quispe", "45678912");
        const std::string luis = s->createPatient(owner, "Luis Rojas", "11223344");
        // Reads the income back through the list, as a copy that outlives the reply. It takes the
        // first entry, which is the right one only while the clinic has a single income; that is
        // why the two trial incomes below are deleted before the real one is created.
        auto stored = [&] { return s->get("/v1/income", owner).items()[0]; };

        // Without the key, and with null, the income names nobody.
        const Reply none =
            s->post("/v1/income", owner, Json{{"monto", 20}, {"metodo", "yape"}, {"fecha", "2025-03-05"}});
        QCOMPARE(none.status, 201);
        QVERIFY(none.body["pacienteId"].is_null());
        QCOMPARE(s->del("/v1/income/" + none.body["id"].get<std::string>(), owner).status, 204);
        const Reply nul = s->post(
            "/v1/income", owner,
            Json{{"monto", 20}, {"metodo", "yape"}, {"fecha", "2025-03-05"}, {"pacienteId", nullptr}});
        QCOMPARE(nul.status, 201);
        QVERIFY(nul.body["pacienteId"].is_null());
        QCOMPARE(s->del("/v1/income/" + nul.body["id"].get<std::string>(), owner).status, 204);

        const Reply created =
            s->post("/v1/income", owner,
                    Json{{"monto", 80}, {"metodo", "yape"}, {"fecha", "2025-03-05"}, {"pacienteId", ana}});
        QCOMPARE(created.status, 201);
        QCOMPARE(qs(created.body["pacienteId"]), qs(ana));
        QCOMPARE(qs(stored()["pacienteId"]), qs(ana));
        const std::string id = created.body["id"].get<std::string>();

        // An edit without the key keeps her; another patient replaces her; null unlinks.
        QCOMPARE(s->put("/v1/income/" + id, owner, Json{{"monto", 90}}).status, 200);
        QCOMPARE(qs(stored()["pacienteId"]), qs(ana));
        QCOMPARE(qs(s->put("/v1/income/" + id, owner, Json{{"pacienteId", luis}}).body["pacienteId"]),
                 qs(luis));
        QCOMPARE(qs(stored()["pacienteId"]), qs(luis));
        QVERIFY(
            s->put("/v1/income/" + id, owner, Json{{"pacienteId", nullptr}}).body["pacienteId"].is_null());
        QVERIFY(stored()["pacienteId"].is_null());

        // Deleting the patient keeps the income and drops the link.
        QCOMPARE(s->put("/v1/income/" + id, owner, Json{{"pacienteId", ana}}).status, 200);
        QCOMPARE(s->del("/v1/patients/" + ana, owner).status, 200);
        QCOMPARE(s->get("/v1/income", owner).items().size(), 1u);
        QVERIFY(stored()["pacienteId"].is_null());
        // The 90 comes from the edit further up, so the deletion touched the link and left the
        // rest of the income alone.
        QCOMPARE(stored()["monto"].get<double>(), 90.0);
    }

    // With the clock at 10:00 on the 5th, four appointments fall today. The two cancelled ones are
    // left out and the completed one at 08:00 counts although it is over, which gives citasHoy 2.
    // The next appointment is the first one ahead that is not cancelled.
    void dashboardSummary() {
        const std::string p = s->createPatient(owner, "Paciente", "", "987654321");
        s->createPatient(owner, "Otro");
        for (const auto& [date, time, status] :
             {std::tuple{"2025-03-05", "08:00", "completada"}, {"2025-03-05", "09:00", "cancelada"},
              {"2025-03-05", "11:00", "cancelada"}, {"2025-03-05", "12:30", "pendiente"}, {"2025-03-06", "09:00", "pendiente"}})
            s->post("/v1/appointments", owner, Json{{"pacienteId", p}, {"fecha", date}, {"hora", time}, {"estado", status}});
        // The amounts sit at the edges of the month: 100.25 on March 1st and 50 today add up to
        // 150.25, while the 999 of February 28th would show at once if the previous month slipped
        // in.
        s->post("/v1/income", owner, Json{{"monto", 100.25}, {"metodo", "yape"}, {"fecha", "2025-03-01"}});
        s->post("/v1/income", owner, Json{{"monto", 50}, {"metodo", "yape"}, {"fecha", "2025-03-05"}});
        s->post("/v1/income", owner, Json{{"monto", 999}, {"metodo", "yape"}, {"fecha", "2025-02-28"}});

        const Reply d = s->get("/v1/dashboard/summary", owner);
        QCOMPARE(d.status, 200);
        QCOMPARE(js(d.body["citasHoy"]), js(Json(2)));
        QCOMPARE(js(d.body["totalPacientes"]), js(Json(2)));
        QCOMPARE(d.body["ingresosMes"].get<double>(), 150.25);
        QCOMPARE(qs(d.body["proximaCita"]["hora"]), QStringLiteral("12:30")); // the cancelled 11:00 is skipped

        // Reception sees the day but not the cash register.
        const User rec = s->member(owner, "rec", "recepcion");
        const Reply r = s->get("/v1/dashboard/summary", rec);
        QCOMPARE(r.status, 200);
        QVERIFY(!r.body.contains("ingresosMes"));

        // A user nobody has seen gets a new clinic with the first request, so this is the summary
        // of an empty one: the counts and the sum are zero, and proximaCita is present with null.
        const User fresh{"sub-fresh", "fresh@example.pe"};
        const Reply empty = s->get("/v1/dashboard/summary", fresh);
        QCOMPARE(js(empty.body), js(Json{{"citasHoy", 0}, {"totalPacientes", 0}, {"ingresosMes", 0.0}, {"proximaCita", nullptr}}));
    }

    // Sends a record with nearly every field filled, among them both subjetivo and sintomas, both
    // analisis and diagnostico. Each is stored and answered under its own key; unknown keys are
    // dropped.
    void clinicalRecordsRoundTrip() {
        const std::string p = s->createPatient(owner, "María");
        const std::string other = s->createPatient(owner, "Otra");
        const Json record{{"pacienteId", p},
                          {"templateType", "soap"},
                          {"antecedentes", ""},
                          {"subjetivo", "Tos"},
                          {"objetivo", ""},
                          {"analisis", "Resfrío"},
                          {"plan", "reposo"},
                          {"sintomas", "Tos"},
                          {"diagnostico", "Resfrío"},
                          {"tratamiento", "reposo"},
                          {"prescripcion", "reposo"},
                          {"indicaciones", ""},
                          {"cie10", "J00"},
                          {"cie10Descripcion", "Rinofaringitis aguda"},
                          {"vitals", Json{{"pesoKg", "70,5"}, {"tallaCm", "170"}, {"imc", 24.4}}},
                          {"extra", "ignored"}};
        const Reply c = s->post("/v1/clinical-records", owner, record);
        QCOMPARE(c.status, 201);
        QCOMPARE(qs(c.body["fecha"]), QStringLiteral("2025-03-05T10:00:00"));
        QVERIFY(!c.body.contains("extra"));
        QCOMPARE(c.body["vitals"]["imc"].get<double>(), 24.4);
        QCOMPARE(qs(c.body["vitals"]["pesoKg"]), QStringLiteral("70,5"));
        // Comparing with what was sent, less the unknown key, covers new fields as soon as they
        // are added to `record`.
        Json expected = record;
        expected.erase("extra");
        for (auto& [k, v] : expected.items())
            QCOMPARE(js(c.body[k]), js(v));

        // An hour later, so the second record is the newer one and comes first in the list. It
        // fills only diagnostico and sends no vitals, which are then answered as an empty object.
        setFixedNow(kFixedNow + 3600);
        QCOMPARE(s->post("/v1/clinical-records", owner, Json{{"pacienteId", other}, {"diagnostico", "Legacy"}}).status, 201);
        const Reply all = s->get("/v1/clinical-records", owner);
        QCOMPARE(all.items().size(), 2u);
        QCOMPARE(qs(all.items()[0]["diagnostico"]), QStringLiteral("Legacy")); // newest first
        QCOMPARE(js(all.items()[0]["vitals"]), QStringLiteral("{}"));
        const Reply mine = s->get("/v1/clinical-records?patientId=" + p, owner);
        QCOMPARE(mine.items().size(), 1u);

        const std::string id = c.body["id"].get<std::string>();
        // By now the clock reads 11:00, but the record keeps 10:00 as its date: an edit does not
        // move it in the history. Fields that are not named, such as subjetivo, keep their values
        // as well.
        const Reply up = s->put("/v1/clinical-records/" + id, owner, Json{{"analisis", "Faringitis"}, {"vitals", Json::object()}});
        QCOMPARE(up.status, 200);
        QCOMPARE(qs(up.body["analisis"]), QStringLiteral("Faringitis"));
        QCOMPARE(qs(up.body["subjetivo"]), QStringLiteral("Tos"));
        QCOMPARE(qs(up.body["fecha"]), QStringLiteral("2025-03-05T10:00:00")); // kept from creation

        // Vitals must be an object, and inside it the index must be a number, so "24" in quotes
        // fails in the next line. The line after that leaves out the patient, which a new record
        // needs.
        QCOMPARE(s->post("/v1/clinical-records", owner, Json{{"pacienteId", p}, {"vitals", "alto"}}).status, 400);
        QCOMPARE(s->post("/v1/clinical-records", owner, Json{{"pacienteId", p}, {"vitals", Json{{"imc", "24"}}}}).status, 400);
        QCOMPARE(s->post("/v1/clinical-records", owner, Json{{"subjetivo", "x"}}).status, 400);
        QCOMPARE(s->del("/v1/clinical-records/" + id, owner).status, 204);
        QCOMPARE(s->put("/v1/clinical-records/" + id, owner, Json::object()).status, 404);
    }

    // `cie10Secundarios`: what a create or an update accepts, and the message of what it refuses,
    // which names the field. The principal code of every case is I10.
    void secondaryDiagnosesAreChecked_data() {
        QTest::addColumn<QByteArray>("value"); // the JSON of `cie10Secundarios`
        QTest::addColumn<QString>("stored");   // as answered; "<none>" for no key; else the 400's message
        QTest::addColumn<bool>("accepted");
        // The two helpers fill the same three columns. The middle one has two uses, the stored
        // JSON for accepted rows and the error message for refused ones, and the last column tells
        // the test which it is.
        const auto ok = [](const char* name, QByteArray value, QString stored) {
            QTest::newRow(name) << value << stored << true;
        };
        const auto refused = [](const char* name, QByteArray value, QString message) {
            QTest::newRow(name) << value << message << false;
        };
        ok("one", R"([{"codigo": "E11.9", "descripcion": "Diabetes mellitus tipo 2 sin mención de complicación"}])",
           R"([{"codigo":"E11.9","descripcion":"Diabetes mellitus tipo 2 sin mención de complicación"}])");
        // The expected text shows the stored form: spaces around the code are gone, `extra` is
        // gone, and a missing description has become an empty one.
        ok("code trimmed, unknown members dropped, description optional",
           R"([{"codigo": " E78.5 ", "extra": 1}, {"codigo": "E66.9", "descripcion": ""}])",
           R"([{"codigo":"E78.5","descripcion":""},{"codigo":"E66.9","descripcion":""}])");
        ok("empty list stores nothing", "[]", "<none>");
        ok("null stores nothing", "null", "<none>");
        ok("ten", R"([{"codigo":"A00"},{"codigo":"A01"},{"codigo":"A02"},{"codigo":"A03"},{"codigo":"A04"},
                      {"codigo":"A05"},{"codigo":"A06"},{"codigo":"A07"},{"codigo":"A08"},{"codigo":"A09"}])",
           R"([{"codigo":"A00","descripcion":""},{"codigo":"A01","descripcion":""},{"codigo":"A02","descripcion":""},)"
           R"({"codigo":"A03","descripcion":""},{"codigo":"A04","descripcion":""},{"codigo":"A05","descripcion":""},)"
           R"({"codigo":"A06","descripcion":""},{"codigo":"A07","descripcion":""},{"codigo":"A08","descripcion":""},)"
           R"({"codigo":"A09","descripcion":""}])");
        // Both values are exactly at their limits: E11.9ABCDE has ten characters and the
        // description 300. The refused rows "code of eleven" and "description of 301" go one past
        // them.
        ok("code of ten characters, description of 300", "[{\"codigo\": \"E11.9ABCDE\", \"descripcion\": \"" +
                                                          QByteArray(300, 'x') + "\"}]",
           "[{\"codigo\":\"E11.9ABCDE\",\"descripcion\":\"" + QString(300, 'x') + "\"}]");
        refused("eleven", R"([{"codigo":"A00"},{"codigo":"A01"},{"codigo":"A02"},{"codigo":"A03"},{"codigo":"A04"},
                             {"codigo":"A05"},{"codigo":"A06"},{"codigo":"A07"},{"codigo":"A08"},{"codigo":"A09"},
                             {"codigo":"B00"}])",
                "El campo \"cie10Secundarios\" admite hasta 10 diagnósticos");
        refused("not a list", R"({"codigo": "E11.9"})", "El campo \"cie10Secundarios\" debe ser una lista");
        refused("a text", R"("E11.9")", "El campo \"cie10Secundarios\" debe ser una lista");
        refused("entry not an object", R"(["E11.9"])",
                "El campo \"cie10Secundarios[0]\" debe ser un objeto con \"codigo\" y \"descripcion\"");
        // The index in the message counts from zero, so the second entry is [1]. The first entry
        // is valid, which shows that the message points to the entry at fault and not to the start
        // of the list.
        refused("no code", R"([{"codigo": "E11.9"}, {"descripcion": "Obesidad"}])",
                "El campo \"cie10Secundarios[1].codigo\" es obligatorio");
        // An empty code is treated as a missing one, while a code made of spaces has a message of
        // its own in the next row.
        refused("empty code", R"([{"codigo": ""}])", "El campo \"cie10Secundarios[0].codigo\" es obligatorio");
        refused("blank code", R"([{"codigo": "   "}])", "El campo \"cie10Secundarios[0].codigo\" está en blanco");
        refused("code a number", R"([{"codigo": 250}])", "El campo \"cie10Secundarios[0].codigo\" debe ser texto");
        refused("code of eleven", R"([{"codigo": "E11.9ABCDEF"}])",
                "El campo \"cie10Secundarios[0].codigo\" admite hasta 10 caracteres");
        refused("description of 301", "[{\"codigo\": \"E11.9\", \"descripcion\": \"" + QByteArray(301, 'x') + "\"}]",
                "El campo \"cie10Secundarios[0].descripcion\" admite hasta 300 caracteres");
        refused("description not text", R"([{"codigo": "E11.9", "descripcion": ["x"]}])",
                "El campo \"cie10Secundarios[0].descripcion\" debe ser texto");
        // In a raw string the \n stays as two characters, which the JSON parser then turns into a
        // line break. The code that reaches the server therefore contains a real one.
        refused("line break in the code", R"([{"codigo": "E11\n.9"}])",
                "El campo \"cie10Secundarios[0].codigo\" contiene caracteres no permitidos en un nombre (saltos de "
                "línea, controles o caracteres invisibles)");
        // An ordinary literal and not a raw one, because the \x escapes have to become UTF-8
        // bytes. Such an escape takes in the hex digits that follow it, so what comes right after
        // must not be one: here it is a quote, two rows down a dot. The message differs from the
        // one for codes, which are held to stricter rules than descriptions.
        refused("bidi override in the description", "[{\"codigo\": \"E11.9\", \"descripcion\": \"Diabetes \xE2\x80\xAE\"}]",
                "El campo \"cie10Secundarios[0].descripcion\" contiene caracteres no permitidos (nulos o de control de "
                "dirección del texto)");
        refused("zero-width space in the code", "[{\"codigo\": \"E11\xE2\x80\x8B.9\"}]",
                "El campo \"cie10Secundarios[0].codigo\" contiene caracteres no permitidos en un nombre (saltos de "
                "línea, controles o caracteres invisibles)");
        // Codes are compared trimmed and without regard to case: "i10 " is the principal I10. The
        // message gives the code as the caller wrote it, less the space. The next row does the
        // same inside the list, where e11.9 repeats E11.9.
        refused("the principal again", R"([{"codigo": "E11.9"}, {"codigo": "i10 "}])",
                "El campo \"cie10Secundarios\" repite el diagnóstico principal i10");
        refused("twice", R"([{"codigo": "E11.9"}, {"codigo": "E78.5"}, {"codigo": "e11.9"}])",
                "El campo \"cie10Secundarios\" repite el diagnóstico e11.9");
    }
    // Sends the row's value twice, in a new record and in an update of a record that has no list
    // yet, and expects the same verdict from both.
    void secondaryDiagnosesAreChecked() {
        QFETCH(QByteArray, value);
        QFETCH(QString, stored);
        QFETCH(bool, accepted);
        const std::string p = s->createPatient(owner, "María");
        const Json base{{"pacienteId", p}, {"analisis", "HTA"}, {"cie10", "I10"},
                        {"cie10Descripcion", "Hipertensión esencial (primaria)"}};
        const auto answered = [](const Json& record) {
            return record.contains("cie10Secundarios") ? qs(record["cie10Secundarios"].dump()) : QStringLiteral("<none>");
        };
        Json body = base;
        body["cie10Secundarios"] = Json::parse(value.toStdString());
        // The same rules on create and on update.
        const Reply created = s->post("/v1/clinical-records", owner, body);
        // This record is valid in itself and is created in refused rows as well. That is why
        // exactly one record is expected after a refusal: the first request stored nothing, and
        // this one is still without the list.
        const std::string id = s->post("/v1/clinical-records", owner, base).body["id"].get<std::string>();
        const Reply updated = s->put("/v1/clinical-records/" + id, owner, Json{{"cie10Secundarios", body["cie10Secundarios"]}});
        if (!accepted) {
            QCOMPARE(created.status, 400);
            QCOMPARE(qs(created.error()), stored);
            QCOMPARE(updated.status, 400);
            QCOMPARE(qs(updated.error()), stored);
            // Nothing refused was written.
            const Reply list = s->get("/v1/clinical-records", owner);
            QCOMPARE(list.items().size(), 1u);
            QVERIFY(!list.items()[0].contains("cie10Secundarios"));
            return;
        }
        QCOMPARE(created.status, 201);
        QCOMPARE(answered(created.body), stored);
        QCOMPARE(updated.status, 200);
        QCOMPARE(answered(updated.body), stored);
        for (const Json& r : s->get("/v1/clinical-records", owner).items())
            QCOMPARE(answered(r), stored);
    }

    // The list travels whole: kept by an update that does not name it, replaced by one that does,
    // cleared by an empty one; a new principal code may not repeat one of it. Records from before
    // the list (no key in the stored content) are answered and edited as ever.
    void secondaryDiagnosesRoundTrip() {
        const std::string p = s->createPatient(owner, "José Ramírez");
        const Json hta{{"codigo", "I10"}, {"descripcion", "Hipertensión esencial (primaria)"}};
        const Json dm2{{"codigo", "E11.9"}, {"descripcion", "Diabetes mellitus tipo 2 sin mención de complicación"}};
        const Json obesity{{"codigo", "E66.9"}, {"descripcion", "Obesidad, no especificada"}};
        const Reply c = s->post("/v1/clinical-records", owner,
                                Json{{"pacienteId", p}, {"analisis", "Control"}, {"cie10", "I10"},
                                     {"cie10Descripcion", "Hipertensión esencial (primaria)"},
                                     {"cie10Secundarios", Json::array({dm2, obesity})}});
        QCOMPARE(c.status, 201);
        const std::string id = c.body["id"].get<std::string>();
        QCOMPARE(js(c.body["cie10Secundarios"]), js(Json::array({dm2, obesity})));
        // Answered right after the principal diagnosis.
        QStringList keys;
        for (auto it = c.body.begin(); it != c.body.end(); ++it)
            keys << qs(it.key());
        QCOMPARE(keys.indexOf("cie10Secundarios"), keys.indexOf("cie10Descripcion") + 1);

        const auto listed = [&] { return s->get("/v1/clinical-records?patientId=" + seg(p), owner).items()[0]; };
        QCOMPARE(js(listed()["cie10Secundarios"]), js(Json::array({dm2, obesity})));
        QCOMPARE(s->put("/v1/clinical-records/" + id, owner, Json{{"indicaciones", "Dieta"}}).status, 200);
        QCOMPARE(js(listed()["cie10Secundarios"]), js(Json::array({dm2, obesity})));
        QCOMPARE(s->put("/v1/clinical-records/" + id, owner, Json{{"cie10Secundarios", Json::array({obesity})}}).status, 200);
        QCOMPARE(js(listed()["cie10Secundarios"]), js(Json::array({obesity})));

        // The principal moved onto a listed code: refused, and the record stays as it was.
        const Reply clash = s->put("/v1/clinical-records/" + id, owner, Json{{"cie10", "E66.9"}});
        QCOMPARE(clash.status, 400);
        QCOMPARE(qs(clash.error()), QStringLiteral("El campo \"cie10Secundarios\" repite el diagnóstico principal E66.9"));
        QCOMPARE(qs(listed()["cie10"]), QStringLiteral("I10"));
        // Swapping them in one update is fine.
        const Reply swapped = s->put("/v1/clinical-records/" + id, owner,
                                     Json{{"cie10", "E66.9"}, {"cie10Descripcion", "Obesidad, no especificada"},
                                          {"cie10Secundarios", Json::array({hta})}});
        QCOMPARE(swapped.status, 200);
        QCOMPARE(js(listed()["cie10Secundarios"]), js(Json::array({hta})));

        // An empty list is not stored as such: the key disappears from the record, as it is with
        // records that never had a list. The principal code stays.
        QCOMPARE(s->put("/v1/clinical-records/" + id, owner, Json{{"cie10Secundarios", Json::array()}}).status, 200);
        QVERIFY(!listed().contains("cie10Secundarios"));
        QCOMPARE(qs(listed()["cie10"]), QStringLiteral("E66.9"));

        // A record stored before the list: no key, and an update naming the list adds it.
        const std::string old = s->post("/v1/clinical-records", owner, Json{{"pacienteId", p}, {"diagnostico", "Antigua"}})
                                    .body["id"]
                                    .get<std::string>();
        // Overwrites the content column directly to get exactly the JSON of an older record, with
        // no key for the list. It runs through the server's own database object, so the server
        // need not be restarted.
        s->server.context().db->write([&](sanvira::server::store::Connection& db) {
            db.exec("UPDATE clinical_records SET content = '{\"diagnostico\":\"Antigua\",\"cie10\":\"I10\",\"vitals\":{}}' "
                    "WHERE id = '" + old + "'");
        });
        const Reply before = s->get("/v1/clinical-records", owner);
        for (const Json& r : before.items())
            if (r["id"] == old) {
                QVERIFY(!r.contains("cie10Secundarios"));
                QCOMPARE(qs(r["diagnostico"]), QStringLiteral("Antigua"));
            }
        // Editing another field must not bring an empty list into the old record. The key appears
        // only with the next update, which names it.
        const Reply edited = s->put("/v1/clinical-records/" + old, owner, Json{{"indicaciones", "Reposo"}});
        QCOMPARE(edited.status, 200);
        QVERIFY(!edited.body.contains("cie10Secundarios"));
        const Reply added = s->put("/v1/clinical-records/" + old, owner, Json{{"cie10Secundarios", Json::array({dm2})}});
        QCOMPARE(added.status, 200);
        QCOMPARE(js(added.body["cie10Secundarios"]), js(Json::array({dm2})));
        QCOMPARE(qs(added.body["diagnostico"]), QStringLiteral("Antigua"));
    }

    // A consultation is signed by the member who wrote it: its prescription carries that
    // physician whoever edits or prints it later.
    void clinicalRecordsKeepTheirAuthor_data() {
        // Null and blank are separate rows: with null the profile request has no firmaMedico at
        // all, with blank it has one of two spaces. In both cases the signature falls back to the
        // member's name.
        QTest::addColumn<QString>("typedSignature");  // null: never set
        QTest::addColumn<QString>("signature"); // what `autorFirma` answers
        QTest::newRow("signature set") << "Dr. C. Paredes S." << "Dr. C. Paredes S.";
        QTest::newRow("signature never set") << QString() << "Dr. Carlos Paredes";
        QTest::newRow("signature blank") << "  " << "Dr. Carlos Paredes";
    }
    void clinicalRecordsKeepTheirAuthor() {
        QFETCH(QString, typedSignature);
        QFETCH(QString, signature);
        // The owner gets a name and no signature, which is needed at the end, where the owner's
        // own record must be signed with that name.
        QCOMPARE(s->put("/v1/profile", owner, Json{{"nombre", "Dra. Ana Owner"}, {"cmp", "045872"}}).status, 200);
        const User doc = s->member(owner, "carlos", "medico");
        Json profile{{"nombre", "Dr. Carlos Paredes"}, {"cmp", "061234"}, {"especialidad", "Pediatría"}};
        // Tests for null and not for empty, so the row with the blank signature still sends its
        // value.
        if (!typedSignature.isNull())
            profile["firmaMedico"] = typedSignature.toStdString();
        QCOMPARE(s->put("/v1/profile", doc, profile).status, 200);
        // Member ids are not known beforehand and are taken from the clinic's list. Using the role
        // as the key works because this clinic has one owner and one medico; a second member of
        // either role would overwrite the first.
        std::map<std::string, std::string> memberIds; // by role
        const Reply clinic = s->get("/v1/clinic", owner);
        for (const Json& m : clinic.body["members"])
            memberIds[m["role"].get<std::string>()] = m["id"].get<std::string>();
        const std::string docId = memberIds["medico"];
        const std::string ownerId = memberIds["owner"];
        QVERIFY(!docId.empty() && !ownerId.empty());

        const Json author{{"autorId", docId},
                          {"autorNombre", "Dr. Carlos Paredes"},
                          {"autorCmp", "061234"},
                          {"autorEspecialidad", "Pediatría"},
                          {"autorFirma", signature.toStdString()}};
        // Checks only the keys in `expected` and ignores the record's others. A missing key reads
        // as null, which equals none of the expected values, so it counts as a mismatch.
        auto signedBy = [](const Json& record, const Json& expected) {
            for (auto& [key, value] : expected.items())
                if (record.value(key, Json()) != value)
                    return false;
            return true;
        };
        const std::string p = s->createPatient(owner, "Lucía Paz");
        const Reply c = s->post("/v1/clinical-records", doc, Json{{"pacienteId", p}, {"prescripcion", "Amoxicilina"}});
        QCOMPARE(c.status, 201);
        QVERIFY2(signedBy(c.body, author), c.raw.c_str());
        QVERIFY(!c.body.contains("modificadoPor"));
        QCOMPARE(qs(c.body["prescripcion"]), QStringLiteral("Amoxicilina")); // the record's own keys stay
        const std::string id = c.body["id"].get<std::string>();

        // The owner corrects it: the author stays, the editor is kept apart.
        setFixedNow(kFixedNow + 120);
        const Reply up = s->put("/v1/clinical-records/" + id, owner, Json{{"prescripcion", "Amoxicilina 500 mg"}});
        QCOMPARE(up.status, 200);
        QVERIFY2(signedBy(up.body, author), up.raw.c_str());
        QCOMPARE(qs(up.body["modificadoPor"]), qs(ownerId));
        QCOMPARE(qs(up.body["modificadoEn"]), QStringLiteral("2025-03-05T10:02:00-05:00"));
        // Even a body naming another author does not move the signature.
        QVERIFY(signedBy(s->put("/v1/clinical-records/" + id, owner, Json{{"autorId", ownerId}, {"autorNombre", "x"}}).body,
                         author));

        // The owner's own consultation is signed by the owner (no signature set: the name).
        const std::string ownersOwn = s->post("/v1/clinical-records", owner, Json{{"pacienteId", p}, {"diagnostico", "Control"}})
                                          .body["id"]
                                          .get<std::string>();
        // Runs the same checks on the full list and on the list of one patient. Both records
        // belong to this patient, so the two answers must agree.
        for (const std::string& query : {std::string(), "?patientId=" + seg(p)}) {
            const Reply list = s->get("/v1/clinical-records" + query, doc);
            QCOMPARE(list.status, 200);
            QCOMPARE(list.items().size(), 2u);
            QCOMPARE(qs(list.items()[0]["id"]), qs(ownersOwn));
            QCOMPARE(qs(list.items()[0]["autorId"]), qs(ownerId));
            QCOMPARE(qs(list.items()[0]["autorFirma"]), QStringLiteral("Dra. Ana Owner"));
            QVERIFY(!list.items()[0].contains("modificadoPor"));
            QCOMPARE(qs(list.items()[1]["id"]), qs(id));
            QVERIFY2(signedBy(list.items()[1], author), list.raw.c_str());
            QCOMPARE(qs(list.items()[1]["modificadoPor"]), qs(ownerId));
            QCOMPARE(qs(list.items()[1]["prescripcion"]), QStringLiteral("Amoxicilina 500 mg"));
        }
    }

    // Consultations stored before authors were kept: an upgraded database lists them without
    // author keys, beside signed ones, and they can still be edited.
    void recordsWithoutAnAuthorSurviveTheUpgrade() {
        SKIP_ON_POSTGRES("an upgrade of an older SQLite file");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        auto options = Server::memory();
        options.dbPath = dir.filePath(QStringLiteral("clinic.db")).toStdString();
        std::string p, signedId;
        {
            s = std::make_unique<Server>(options);
            p = s->createPatient(owner, "Lucía Paz");
            signedId = s->post("/v1/clinical-records", owner, Json{{"pacienteId", p}, {"diagnostico", "Nueva"}})
                           .body["id"]
                           .get<std::string>();
            // The server must have let go of the file before it is opened and altered directly.
            // The next block likewise ends before the new server starts, which closes that
            // connection.
            s.reset();
        }
        {
            // Back to the schema before the editor was kept, with a consultation nobody signed.
            SQLite::Database db(options.dbPath, SQLite::OPEN_READWRITE);
            // Removing the row for rest-3 along with its columns makes the next start take the
            // file for an older one and apply that step again. The INSERT copies clinic and
            // patient from the one existing record and leaves out the author; with more than one
            // record the fixed id would clash.
            db.exec("ALTER TABLE clinical_records DROP COLUMN modified_by_member_id;"
                    "ALTER TABLE clinical_records DROP COLUMN modified_at;"
                    "DELETE FROM schema_migrations WHERE name = 'rest-3';"
                    "INSERT INTO clinical_records(id, clinic_id, patient_id, fecha, content, created_at, updated_at) "
                    "SELECT 'old-1', clinic_id, patient_id, '2024-01-10T09:00:00', "
                    "'{\"diagnostico\":\"Antigua\",\"vitals\":{}}', 1, 1 FROM clinical_records");
        }
        s = std::make_unique<Server>(options);
        const Reply list = s->get("/v1/clinical-records?patientId=" + seg(p), owner);
        QCOMPARE(list.status, 200);
        QCOMPARE(list.items().size(), 2u);
        // The unsigned record is dated 2024, so it comes second behind the one made today.
        const Json& signedOne = list.items()[0];
        QCOMPARE(qs(signedOne["id"]), qs(signedId));
        QVERIFY(signedOne.contains("autorId") && signedOne.contains("autorFirma"));
        const Json& old = list.items()[1];
        QCOMPARE(qs(old["diagnostico"]), QStringLiteral("Antigua"));
        // The keys must be absent, not empty, so that a reader can tell "no known author" from an
        // author without, say, a speciality.
        for (const char* key : {"autorId", "autorNombre", "autorCmp", "autorEspecialidad", "autorFirma", "modificadoPor"})
            QVERIFY2(!old.contains(key), key);

        // Editing it records the editor, never makes them its author.
        const Reply up = s->put("/v1/clinical-records/old-1", owner, Json{{"indicaciones", "Reposo"}});
        QCOMPARE(up.status, 200);
        QVERIFY(!up.body.contains("autorId"));
        QVERIFY(up.body.contains("modificadoPor"));
        // The temporary directory is deleted when this function returns, before cleanup() runs, so
        // the server that holds the file open is ended here.
        s.reset();
    }

    void clinicSettingsMembersAndLocations() {
        const Reply sw = s->put("/v1/clinic", owner, Json{{"onlineBookingEnabled", false}});
        QCOMPARE(sw.status, 200);
        QCOMPARE(js(sw.body["meta"]["onlineBookingEnabled"]), js(Json(false)));
        // The switch takes a boolean and nothing that resembles one. The two lines below it try
        // opening hours that end before they start, which are refused, and a valid pair, which the
        // last check of this test expects to find stored.
        QCOMPARE(s->put("/v1/clinic", owner, Json{{"onlineBookingEnabled", "no"}}).status, 400);
        QCOMPARE(s->put("/v1/clinic", owner, Json{{"bookingHours", Json{{"start", "18:00"}, {"end", "09:00"}}}}).status, 400);
        QCOMPARE(s->put("/v1/clinic", owner, Json{{"bookingHours", Json{{"start", "08:00"}, {"end", "13:00"}}}}).status, 200);

        // The first location of a clinic becomes the default without being asked to; the second
        // does not take that over. An address may be empty, a name may not be missing.
        const Reply l1 = s->post("/v1/clinic/locations", owner, Json{{"nombre", "Sede Centro"}, {"direccion", "Jr. Lima 1"}});
        QCOMPARE(l1.status, 201);
        QCOMPARE(js(l1.body["isDefault"]), js(Json(true)));
        const Reply l2 = s->post("/v1/clinic/locations", owner, Json{{"nombre", "Sede Norte"}, {"direccion", ""}});
        QCOMPARE(js(l2.body["isDefault"]), js(Json(false)));
        QCOMPARE(s->post("/v1/clinic/locations", owner, Json{{"direccion", "x"}}).status, 400);

        // The invited address is stored trimmed and in lower case. This differs from the profile,
        // which answers the user's address with its capitals.
        const Reply m = s->post("/v1/clinic/members", owner, Json{{"email", " Nuevo@Example.pe "}, {"nombre", "Nuevo"}, {"role", "medico"}});
        QCOMPARE(m.status, 201);
        QCOMPARE(qs(m.body["email"]), QStringLiteral("nuevo@example.pe"));
        QCOMPARE(s->post("/v1/clinic/members", owner, Json{{"email", "sin-arroba"}, {"role", "medico"}}).status, 400);
        // An invitation cannot make anyone an owner, even when the owner sends it.
        QCOMPARE(s->post("/v1/clinic/members", owner, Json{{"email", "x@y.pe"}, {"role", "owner"}}).status, 400);

        // Two locations and two members, the owner and the one accepted invitation, so the refused
        // requests above left nothing behind.
        const Reply c = s->get("/v1/clinic", owner);
        QCOMPARE(c.body["locations"].size(), 2u);
        QCOMPARE(c.body["members"].size(), 2u);
        QCOMPARE(js(c.body["meta"]["bookingHours"]), js(Json{{"start", "08:00"}, {"end", "13:00"}}));
    }

    // The owner sets the branding and a doctor of the same clinic then tries to change it. An
    // email in the body is ignored: the profile keeps the address the user signed in with.
    void profileBrandingBelongsToOwnerAndAdmin() {
        const std::string logo = sanvira::server::seed::kDemoLogoDataUri;
        const Reply o = s->put("/v1/profile", owner,
                               Json{{"nombre", "Dra. Ana"}, {"especialidad", "Pediatría"}, {"clinicName", "Clínica Ana"},
                                    {"clinicTagline", "Salud"}, {"cmp", "12345"}, {"firmaMedico", ""}, {"logoData", logo},
                                    {"email", "ignored@x.pe"}});
        QCOMPARE(o.status, 200);
        QCOMPARE(qs(o.body["clinicName"]), QStringLiteral("Clínica Ana"));
        QCOMPARE(qs(o.body["logoData"]), qs(logo));
        QCOMPARE(qs(o.body["firmaMedico"]), QString()); // set, even if empty
        QCOMPARE(qs(o.body["email"]), QStringLiteral("Ana.Owner@example.pe"));

        const User doc = s->member(owner, "doc", "medico");
        // The request succeeds as a whole: the doctor's own name is saved and the clinic's fields
        // are passed over without an error. The empty logoData matters, since it would wipe the
        // logo if it were applied.
        const Reply d = s->put("/v1/profile", doc, Json{{"nombre", "Dr. Doc"}, {"clinicName", "Hackeada"}, {"logoData", ""}});
        QCOMPARE(d.status, 200);
        QCOMPARE(qs(d.body["nombre"]), QStringLiteral("Dr. Doc"));
        QCOMPARE(qs(d.body["clinicName"]), QStringLiteral("Clínica Ana")); // stored branding, unchanged
        QCOMPARE(qs(d.body["logoData"]), qs(logo));
        QCOMPARE(qs(d.body["role"]), QStringLiteral("medico"));

        // The logo must come inside the request as a data URI, so a link is refused; in the next
        // line the URI has the right start but its content is not base64.
        QCOMPARE(s->put("/v1/profile", owner, Json{{"logoData", "https://example.com/logo.png"}}).status, 400);
        QCOMPARE(s->put("/v1/profile", owner, Json{{"logoData", "data:image/png;base64,@@@"}}).status, 400);
        // Four base64 characters make three bytes: 382,300 / 4 * 3 = 286,725, just five over 280 *
        // 1024 = 286,720. The length is a multiple of four, so the text is valid without padding
        // and is refused for its size alone.
        const std::string big = "data:image/png;base64," + std::string(382300, 'A') /* 286,725 bytes */;
        QCOMPARE(qs(s->put("/v1/profile", owner, Json{{"logoData", big}}).error()),
                 QStringLiteral("El logo es muy grande. Use una imagen menor a 280 KB."));
        QCOMPARE(s->put("/v1/profile", owner, Json{{"cmp", 123}}).status, 400);
    }
};

// Runs the tests with a QCoreApplication and no graphical interface, so no display is needed.
// Because the Q_OBJECT class is declared in a .cpp, its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestRestRecords)
#include "tst_rest_records.moc"
