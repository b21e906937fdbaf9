// The pages that need no account: the patient portal behind its link and the public booking by
// slug, with free times, booking rules and the per-address rate limit; the client's booking rules
// and public clients against it.

#include "RestHarness.h"
#include "rest/Ids.h"

#include "Await.h"
#include "domain/Booking.h"
#include "domain/Formats.h"
#include "domain/Portal.h"
#include "net/Errors.h"
#include "net/PublicApi.h"
#include "services/Clock.h"

#include <QScopeGuard>
#include <QTest>
#include <QTime>
#include <QTimeZone>

#include <atomic>
#include <thread>
#include <vector>

using namespace resttest;
using sanvira::server::rest::clock::setFixedNow;

// Exercises the pages open to people without an account, from issuing a portal link or reading a
// clinic's slug to the appointment that reaches the agenda. Staff requests carry owner or another
// member; visitors send no user and are known by a link token or by the slug in the path. A new
// in-memory server and a clock fixed on a Wednesday morning start each row, and tests move the
// clock to order records, expire links or free limits. Two tests drive the client's own classes
// against the same server over HTTP, so both sides are held to the same rules.
class TestRestPortal : public QObject {
    Q_OBJECT

    std::unique_ptr<Server> s;
    User owner{"sub-owner", "owner@example.pe"};
    // Belongs to the clinic of the current server. A test that replaces s has to read it again
    // before it books.
    std::string slug;

    // Books as an anonymous visitor. The calls share one address and so one request budget, which
    // a test making more than ten bookings has to reckon with. An empty dni is sent as an empty
    // document number, not left out.
    Reply book(const std::string& date, const std::string& time, const std::string& name = "Visitante",
               const std::string& phone = "987654321", const std::string& dni = "") {
        return s->post("/v1/public/booking/" + slug + "/appointments", std::nullopt,
                       Json{{"fecha", date}, {"hora", time}, {"nombre", name}, {"telefono", phone},
                            {"documentNumber", dni}, {"documentType", "DNI"}, {"motivo", ""}});
    }

    // Issues a link as the owner, so it opens the history. A refusal gives an empty string instead
    // of failing here, and the caller's next request then shows it.
    std::string portalToken(const std::string& patientId) {
        const Reply r = s->post("/v1/portal/tokens", owner, Json{{"patientId", patientId}});
        return r.status == 201 ? r.body["token"].get<std::string>() : std::string();
    }

    // A server behind a reverse proxy at 127.0.0.1, so each test visitor can have an address.
    void startBehindProxy() {
        // The server made by init() is destroyed before its replacement starts. The new one has
        // its own database, hence the slug is read again at the end.
        s.reset();
        auto options = Server::memory();
        options.trustedProxy = "127.0.0.1";
        s = std::make_unique<Server>(options);
        slug = s->get("/v1/clinic", owner).body["meta"]["slug"].get<std::string>();
    }

    // A public booking from visitor number `visitor`, as the trusted proxy forwards it.
    Reply bookAs(int visitor, const std::string& date, const std::string& time, const std::string& phone,
                 const std::string& name = "Visitante") {
        // The {} before the header list fills the argument between body and headers. The last
        // number of the forwarded address is the visitor, so different visitors draw on different
        // budgets.
        return s->send("POST", "/v1/public/booking/" + slug + "/appointments", std::nullopt,
                       Json{{"fecha", date}, {"hora", time}, {"nombre", name}, {"telefono", phone}}.dump(), {},
                       {{"X-Forwarded-For", "203.0.113." + std::to_string(visitor)}});
    }

private Q_SLOTS:
    void init() {
        // Set before the server starts, so what is created from here on is dated by the fixed
        // clock.
        setFixedNow(kFixedNow); // Wednesday 2025-03-05 10:00 in Lima
        s = std::make_unique<Server>();
        slug = s->get("/v1/clinic", owner).body["meta"]["slug"].get<std::string>();
    }
    void cleanup() {
        // The server goes first and the real clock returns after it, so it does not see time jump
        // while it is still running.
        s.reset();
        setFixedNow(std::nullopt);
    }

    // Checks the link's form, its lifetime and what the database keeps of it, then the two ways of
    // asking for one without a valid patient.
    void portalTokenIsALongRandomLinkStoredHashed() {
        const std::string p = s->createPatient(owner, "Lucía");
        const Reply r = s->post("/v1/portal/tokens", owner, Json{{"patientId", p}});
        QCOMPARE(r.status, 201);
        const std::string token = r.body["token"].get<std::string>();
        QCOMPARE(token.size(), 43u); // 256 bits in base64url
        QCOMPARE(qs(r.body["url"]), qs(s->server.context().publicUrl() + "/patient/view?token=" + token));
        // The clock stands at 15:00 UTC on 5 March. Ninety days are 26 left in March, 30 in April,
        // 31 in May and 3 in June, at the same hour.
        QCOMPARE(qs(r.body["expiresAt"]), QStringLiteral("2025-06-03T15:00:00Z")); // 90 days
        // A second link for the same patient gets a different token, so tokens are not derived
        // from the patient alone.
        QVERIFY(portalToken(p) != token);
        // Looks straight into the table, since no endpoint gives the stored value back. The plain
        // token is compared with token_hash: a count above zero would mean that the token itself
        // was written.
        const int plain = s->server.context().db->read([&](sanvira::server::store::Connection& db) {
            sanvira::server::store::Statement q(db, "SELECT COUNT(*) FROM portal_tokens WHERE token_hash = ?");
            q.bind(1, token);
            // A COUNT query yields one row even when nothing matches, so the column can be read
            // without testing the result of the step.
            q.executeStep();
            return q.getColumn(0).getInt();
        });
        QCOMPARE(plain, 0);
        // A patient that does not exist gives 404, a body that names none gives 400.
        QCOMPARE(s->post("/v1/portal/tokens", owner, Json{{"patientId", "other"}}).status, 404);
        QCOMPARE(s->post("/v1/portal/tokens", owner, Json::object()).status, 400);
    }

    void portalViewShowsThePatientsPage() {
        // One request sets both the physician's details and the clinic's name and tagline, and the
        // portal's view has to show both groups.
        s->put("/v1/profile", owner,
               Json{{"nombre", "Dra. Ana Ruiz"}, {"especialidad", "Medicina general"}, {"cmp", "045872"}, {"clinicName", "Clínica Sol"},
                    {"clinicTagline", "Salud cerca"}});
        const std::string p = s->createPatient(owner, "Lucía Paz", "12345678", "987654321");
        const std::string other = s->createPatient(owner, "Otro");
        s->post("/v1/clinical-records", owner, Json{{"pacienteId", p}, {"diagnostico", "Primera"}});
        // Moves the clock a minute so that the two consultations have different times; the check
        // that "Segunda" comes first depends on it.
        setFixedNow(kFixedNow + 60);
        s->post("/v1/clinical-records", owner, Json{{"pacienteId", p}, {"diagnostico", "Segunda"}});
        // Belongs to the second patient. The view must still count two records, so a query that
        // forgot to filter by patient would give three.
        s->post("/v1/clinical-records", owner, Json{{"pacienteId", other}, {"diagnostico", "Ajena"}});
        s->post("/v1/appointments", owner, Json{{"pacienteId", p}, {"fecha", "2025-03-10"}, {"hora", "09:00"}, {"motivo", "Control"}});

        const Reply v = s->get("/v1/portal/view?token=" + portalToken(p), std::nullopt);
        QCOMPARE(v.status, 200);
        QCOMPARE(qs(v.body["patientName"]), QStringLiteral("Lucía Paz"));
        QCOMPARE(qs(v.body["doctorName"]), QStringLiteral("Dra. Ana Ruiz"));
        QCOMPARE(qs(v.body["doctorCmp"]), QStringLiteral("045872"));
        QCOMPARE(qs(v.body["doctorSpecialty"]), QStringLiteral("Medicina general"));
        QCOMPARE(qs(v.body["clinicName"]), QStringLiteral("Clínica Sol"));
        QCOMPARE(qs(v.body["clinicTagline"]), QStringLiteral("Salud cerca"));
        QCOMPARE(js(v.body["onlineBookingEnabled"]), js(Json(true)));
        QCOMPARE(v.body["records"].size(), 2u);
        // Records come newest first, so index 0 is the consultation written a minute later.
        QCOMPARE(qs(v.body["records"][0]["diagnostico"]), QStringLiteral("Segunda"));
        QCOMPARE(v.body["appointments"].size(), 1u);
        QCOMPARE(qs(v.body["appointments"][0]["motivo"]), QStringLiteral("Control"));
    }

    // The page and its prescription name the physician of the patient's latest consultation,
    // else the clinic's owner: never whoever made the link (reception, most often).
    void portalNamesThePhysicianNotTheLinksMaker() {
        // The owner has a signature text that differs from the name, which lets the checks below
        // tell whether a signature was taken from firmaMedico or from the name.
        QCOMPARE(s->put("/v1/profile", owner,
                        Json{{"nombre", "Dra. Ana Ruiz"}, {"especialidad", "Medicina general"}, {"cmp", "045872"},
                             {"firmaMedico", "Dra. A. Ruiz"}})
                     .status,
                 200);
        // This physician gives no signature text, so the page is expected to sign with the name
        // instead.
        const User doc = s->member(owner, "carlos", "medico");
        QCOMPARE(s->put("/v1/profile", doc, Json{{"nombre", "Dr. Carlos Paredes"}, {"especialidad", "Pediatría"}, {"cmp", "061234"}})
                     .status,
                 200);
        const User rec = s->member(owner, "rosa", "recepcion");
        QCOMPARE(s->put("/v1/profile", rec, Json{{"nombre", "Rosa Huamán Ríos"}}).status, 200);

        const std::string seen = s->createPatient(owner, "Lucía Paz", "45872136");
        const std::string fresh = s->createPatient(owner, "Sin Consultas");
        // The three patients cover three sources of the physician's name: a latest consultation
        // with an author, no consultation, and a consultation without an author.
        const std::string unsignedOnly = s->createPatient(owner, "Historia Antigua");
        s->post("/v1/clinical-records", owner, Json{{"pacienteId", seen}, {"diagnostico", "Primera"}});
        setFixedNow(kFixedNow + 60);
        // A minute after the owner's consultation and written by the other physician, which makes
        // him the author of the latest one.
        const Reply latest = s->post("/v1/clinical-records", doc, Json{{"pacienteId", seen}, {"diagnostico", "Segunda"},
                                                                       {"prescripcion", "Amoxicilina 500 mg"}});
        QCOMPARE(latest.status, 201);
        // Edited afterwards by the owner: still the physician's consultation.
        setFixedNow(kFixedNow + 120);
        // Editing must not change who signs. If the page followed the last editor, it would name
        // the owner here.
        QCOMPARE(s->put("/v1/clinical-records/" + latest.body["id"].get<std::string>(), owner, Json{{"indicaciones", "Reposo"}})
                     .status,
                 200);
        // A consultation from before authors were kept names nobody.
        s->server.context().db->write([&](sanvira::server::store::Connection& db) {
            // Written with SQL because the API would record an author. The SELECT takes the clinic
            // and patient ids from the patient's own row, and the author columns are left unset.
            sanvira::server::store::Statement ins(db, "INSERT INTO clinical_records(id, clinic_id, patient_id, fecha, content, created_at, "
                                      "updated_at) SELECT 'old-1', clinic_id, id, '2025-03-04T09:00:00', '{}', 1, 1 "
                                      "FROM patients WHERE id = ?");
            ins.bind(1, unsignedOnly);
            ins.exec();
        });

        // The expected signature is the physician's plain name, because his profile holds no
        // signature text; the owner's below is the shorter text from hers.
        const Json physician{{"doctorName", "Dr. Carlos Paredes"}, {"doctorCmp", "061234"},
                             {"doctorSpecialty", "Pediatría"}, {"doctorFirma", "Dr. Carlos Paredes"}};
        const Json clinicOwner{{"doctorName", "Dra. Ana Ruiz"}, {"doctorCmp", "045872"},
                               {"doctorSpecialty", "Medicina general"}, {"doctorFirma", "Dra. A. Ruiz"}};
        struct Case {
            std::string patient;
            User maker;
            // A reference, not a copy: the two expected objects are locals of this test and
            // outlive the loop that uses the cases.
            const Json& doctor;
        };
        // The same patient is tried with links made by reception and by the owner, and the
        // physician must be the same. The patients without an authored consultation fall back to
        // the owner, even when reception made the link.
        for (const Case& c : {Case{seen, rec, physician}, Case{seen, owner, physician}, Case{fresh, rec, clinicOwner},
                              Case{unsignedOnly, owner, clinicOwner}}) {
            const Reply link = s->post("/v1/portal/tokens", c.maker, Json{{"patientId", c.patient}});
            QCOMPARE(link.status, 201);
            const Reply v = s->get("/v1/portal/view?token=" + link.body["token"].get<std::string>(), std::nullopt);
            QCOMPARE(v.status, 200);
            // value() gives null for a key the reply lacks, so a missing field fails with the
            // message below instead of throwing.
            for (auto& [key, value] : c.doctor.items())
                QVERIFY2(v.body.value(key, Json()) == value, (c.maker.email + " " + key + ": " + v.raw).c_str());
            // The search stops before the accented letter, so it matches whether the JSON text
            // holds the accent as a letter or as an escape.
            QVERIFY(v.raw.find("Rosa Hu") == std::string::npos);
        }

        // With the history: each consultation is signed by its own author; the editor stays staff-side.
        const Reply v = s->get("/v1/portal/view?token=" + portalToken(seen), std::nullopt);
        // This link is made by the owner and so includes the history, which the link made by
        // reception would not.
        QCOMPARE(qs(v.body["patientDocumentType"]), QStringLiteral("DNI"));
        QCOMPARE(qs(v.body["patientDocumentNumber"]), QStringLiteral("45872136"));
        QCOMPARE(v.body["records"].size(), 2u);
        const Json& second = v.body["records"][0];
        QCOMPARE(qs(second["diagnostico"]), QStringLiteral("Segunda"));
        QCOMPARE(qs(second["autorNombre"]), QStringLiteral("Dr. Carlos Paredes"));
        QCOMPARE(qs(second["autorCmp"]), QStringLiteral("061234"));
        QCOMPARE(qs(second["autorEspecialidad"]), QStringLiteral("Pediatría"));
        QCOMPARE(qs(second["autorFirma"]), QStringLiteral("Dr. Carlos Paredes"));
        // The owner did edit this record, so the two keys exist for staff; here they must be
        // absent, not just empty.
        QVERIFY(!second.contains("modificadoPor") && !second.contains("modificadoEn"));
        // The older consultation keeps the owner's signature although the page as a whole names
        // the other physician.
        QCOMPARE(qs(v.body["records"][1]["autorFirma"]), QStringLiteral("Dra. A. Ruiz"));
        const Reply old = s->get("/v1/portal/view?token=" + portalToken(unsignedOnly), std::nullopt);
        QCOMPARE(old.body["records"].size(), 1u);
        // The record itself is still shown; only the author's fields are left out, so a page has
        // to test for the key.
        QVERIFY(!old.body["records"][0].contains("autorNombre"));
    }

    // A portal link opens the clinical history only when its maker may read it, and then only
    // what the patient's page and prescription show: never the history taken by the doctor.
    void portalLinksOpenTheHistoryOnlyForThoseWhoMayReadIt_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("history");
        QTest::newRow("recepcion") << "recepcion" << false;
        QTest::newRow("medico") << "medico" << true;
        QTest::newRow("owner") << "owner" << true;
    }
    void portalLinksOpenTheHistoryOnlyForThoseWhoMayReadIt() {
        QFETCH(QString, role);
        QFETCH(bool, history);
        // The role serves as both the member's name and the role asked for. The owner exists
        // already and is not added as a member.
        const User maker = role == QLatin1String("owner") ? owner : s->member(owner, role.toStdString(), role.toStdString());
        const std::string p = s->createPatient(owner, "Lucía Paz", "", "912345678");
        // Fills the fields the page shows and those it must hold back, with texts that occur in
        // one field each so that a leak can be traced.
        QCOMPARE(s->post("/v1/clinical-records", owner,
                         Json{{"pacienteId", p}, {"antecedentes", "Asma desde la infancia"}, {"subjetivo", "Dolor de garganta"},
                              {"objetivo", "Amígdalas hipertróficas"}, {"sintomas", "Tos seca"}, {"analisis", "Faringitis"},
                              {"plan", "Reposo"}, {"diagnostico", "Faringitis aguda"}, {"tratamiento", "Paracetamol"},
                              {"prescripcion", "Paracetamol 500 mg"}, {"indicaciones", "Cada 8 horas"}, {"cie10", "J02.9"},
                              {"cie10Descripcion", "Faringitis aguda, no especificada"}, {"vitals", Json{{"fc", "80"}}}})
                     .status,
                 201);
        s->post("/v1/appointments", owner, Json{{"pacienteId", p}, {"fecha", "2025-03-10"}, {"hora", "09:00"}});
        // Reception itself may not read the records it would otherwise reach through the link.
        if (!history)
            QCOMPARE(s->get("/v1/clinical-records?patientId=" + p, maker).status, 403);

        const Reply link = s->post("/v1/portal/tokens", maker, Json{{"patientId", p}});
        QCOMPARE(link.status, 201);
        // The reply to the maker and the view opened later must agree on whether the history is
        // included, so whoever sends the link can be told.
        QCOMPARE(js(link.body["historial"]), js(Json(history)));
        const Reply v = s->get("/v1/portal/view?token=" + link.body["token"].get<std::string>(), std::nullopt);
        QCOMPARE(v.status, 200);
        QCOMPARE(js(v.body["historial"]), js(Json(history)));
        QCOMPARE(v.body["appointments"].size(), 1u); // the rest of the page stays
        QCOMPARE(qs(v.body["patientName"]), QStringLiteral("Lucía Paz"));
        // With no right to the history the page gets an empty list, not an error or a missing key.
        // The rest of the test is about the contents of a record, so the reception row ends here.
        if (!history) {
            QCOMPARE(js(v.body["records"]), js(Json::array()));
            return;
        }
        QCOMPARE(v.body["records"].size(), 1u);
        const Json& record = v.body["records"][0];
        // The keys are gathered and sorted so that the comparison does not depend on their order
        // in the reply.
        QStringList keys;
        for (auto it = record.begin(); it != record.end(); ++it)
            keys << qs(it.key());
        keys.sort();
        // The list is exact, not a minimum: a field added to the portal's record fails here until
        // someone decides that patients may see it. The four history fields posted above and the
        // patient's id are absent.
        QCOMPARE(keys, QStringList({"analisis", "autorCmp", "autorEspecialidad", "autorFirma", "autorId", "autorNombre",
                                    "cie10", "cie10Descripcion", "diagnostico", "fecha", "id", "indicaciones", "plan",
                                    "prescripcion", "tratamiento", "vitals"}));
        QCOMPARE(qs(record["prescripcion"]), QStringLiteral("Paracetamol 500 mg"));
        QCOMPARE(qs(record["vitals"]["fc"]), QStringLiteral("80"));
        // Searches the whole reply as text, which also finds a hidden value placed under another
        // key or outside the records.
        for (const char* hidden : {"Asma", "Dolor de garganta", "hipertróficas", "Tos seca"})
            QVERIFY2(v.raw.find(hidden) == std::string::npos, hidden);
    }

    // The patient's page carries the secondary diagnoses next to the principal one; a
    // consultation without them has no such key, as before.
    void portalViewCarriesSecondaryDiagnoses() {
        const std::string p = s->createPatient(owner, "Carlos Mendoza", "", "912345678");
        // Two entries, so the last comparison covers their order as well as their contents.
        const Json secondary = Json::array({Json{{"codigo", "I10"}, {"descripcion", "Hipertensión esencial (primaria)"}},
                                            Json{{"codigo", "E78.5"}, {"descripcion", "Hiperlipidemia no especificada"}}});
        QCOMPARE(s->post("/v1/clinical-records", owner,
                         Json{{"pacienteId", p}, {"diagnostico", "Diabetes mellitus tipo 2"}, {"cie10", "E11.9"},
                              {"cie10Descripcion", "Diabetes mellitus tipo 2"}, {"cie10Secundarios", secondary}})
                     .status,
                 201);
        // Puts the consultation without secondary diagnoses a minute later, so it is records[0]
        // below and the one with them is records[1].
        setFixedNow(kFixedNow + 60);
        QCOMPARE(s->post("/v1/clinical-records", owner, Json{{"pacienteId", p}, {"diagnostico", "Control"}, {"cie10", "I10"}})
                     .status,
                 201);
        const Reply v = s->get("/v1/portal/view?token=" + portalToken(p), std::nullopt);
        QCOMPARE(v.status, 200);
        QCOMPARE(v.body["records"].size(), 2u);
        const Json& latest = v.body["records"][0];
        const Json& withSecondary = v.body["records"][1];
        QCOMPARE(qs(latest["diagnostico"]), QStringLiteral("Control"));
        // The key is left out, not sent as an empty list, and a client has to allow for both forms
        // of record.
        QVERIFY(!latest.contains("cie10Secundarios"));
        QCOMPARE(qs(withSecondary["cie10"]), QStringLiteral("E11.9"));
        QCOMPARE(js(withSecondary["cie10Secundarios"]), js(secondary));
    }

    // The links of a patient can be listed (never their tokens) and revoked; a revoked link
    // answers like an unknown one.
    void portalLinksAreListedAndRevoked() {
        const User rita = s->member(owner, "rita", "recepcion");
        // Only this maker is given a name; the owner has none here, which the list's two entries
        // show further down.
        QCOMPARE(s->put("/v1/profile", rita, Json{{"nombre", "Rita Campos"}}).status, 200);
        const std::string p = s->createPatient(owner, "Lucía");
        const std::string other = s->createPatient(owner, "Otro");
        const Reply first = s->post("/v1/portal/tokens", owner, Json{{"patientId", p}});
        QCOMPARE(first.status, 201);
        // Counts the patient's links that were active before this one, so the first gives 0 and
        // the second 1. The new link is not in its own count.
        QCOMPARE(js(first.body["anterioresActivos"]), js(Json(0)));
        QVERIFY(first.body["id"].is_string() && !first.body["id"].get<std::string>().empty());
        // An hour later, so that the two links sort by age and carry different expiry times.
        setFixedNow(kFixedNow + 3600);
        const Reply second = s->post("/v1/portal/tokens", rita, Json{{"patientId", p}});
        QCOMPARE(js(second.body["anterioresActivos"]), js(Json(1)));
        QCOMPARE(js(second.body["historial"]), js(Json(false)));
        // A link for another patient, which must not turn up when this patient's links are listed.
        QCOMPARE(s->post("/v1/portal/tokens", owner, Json{{"patientId", other}}).status, 201);

        const Reply list = s->get("/v1/portal/tokens?patientId=" + p, rita);
        QCOMPARE(list.status, 200);
        QCOMPARE(list.items().size(), 2u);
        // The whole entry is compared, so an extra key such as the token would fail. Times are in
        // Lima's offset: made at 11:00 on 5 March, it expires at 11:00 on 3 June, 90 days later.
        const Json expectedNewest{{"id", second.body["id"]},
                                  {"creado", "2025-03-05T11:00:00-05:00"},
                                  {"expira", "2025-06-03T11:00:00-05:00"},
                                  {"historial", false},
                                  {"creadoPorNombre", "Rita Campos"}};
        QCOMPARE(js(list.items()[0]), js(expectedNewest));
        QCOMPARE(qs(list.items()[1]["id"]), qs(first.body["id"]));
        QCOMPARE(js(list.items()[1]["historial"]), js(Json(true)));
        // Without a name in the profile the list falls back to the maker's email.
        QCOMPARE(qs(list.items()[1]["creadoPorNombre"]), QStringLiteral("owner@example.pe")); // no name given
        // The tokens are known only from the replies that created the links; neither may appear
        // anywhere in the list's text.
        for (const Reply* r : {&first, &second})
            QVERIFY(list.raw.find(r->body["token"].get<std::string>()) == std::string::npos);

        // Another clinic neither sees nor revokes them.
        const User stranger{"sub-stranger", "otra@example.pe"};
        QCOMPARE(s->get("/v1/portal/tokens?patientId=" + p, stranger).status, 404);
        // The id is a real one from the first clinic, and a stranger gets the same 404 as for an
        // id that does not exist, so the reply does not confirm it.
        const Reply foreign = s->del("/v1/portal/tokens/" + first.body["id"].get<std::string>(), stranger);
        QCOMPARE(foreign.status, 404);
        QCOMPARE(qs(foreign.error()), QStringLiteral("Enlace no encontrado"));

        const std::string firstToken = first.body["token"].get<std::string>();
        // Opens the link after the stranger's attempt and before the revocation, which shows that
        // the attempt changed nothing and that the later 404 comes from revoking it.
        QCOMPARE(s->get("/v1/portal/view?token=" + firstToken, std::nullopt).status, 200);
        // Reception may revoke a link made by the owner: the right goes with the clinic's staff,
        // not with the maker.
        QCOMPARE(s->del("/v1/portal/tokens/" + first.body["id"].get<std::string>(), rita).status, 204);
        const Reply revoked = s->get("/v1/portal/view?token=" + firstToken, std::nullopt);
        const Reply unknown = s->get("/v1/portal/view?token=abc", std::nullopt);
        QCOMPARE(revoked.status, unknown.status);
        QCOMPARE(qs(revoked.error()), qs(unknown.error()));
        // The revoked token is refused for booking as well as for viewing, although the date and
        // time asked for are free.
        QCOMPARE(s->post("/v1/portal/appointments", std::nullopt,
                         Json{{"fecha", "2025-03-06"}, {"hora", "09:00"}, {"token", firstToken}})
                     .status,
                 404);
        // Revoking twice gives 404 the second time, even for the link's maker.
        QCOMPARE(s->del("/v1/portal/tokens/" + first.body["id"].get<std::string>(), owner).status, 404);
        QCOMPARE(s->get("/v1/portal/tokens?patientId=" + p, owner).items().size(), 1u);
        // The patient's other link still opens, so revoking works on one link and not on the
        // patient.
        QCOMPARE(s->get("/v1/portal/view?token=" + second.body["token"].get<std::string>(), std::nullopt).status, 200);

        // Expired links leave the list; a patient must be named.
        setFixedNow(kFixedNow + 3600 + 90LL * 86400);
        // The clock is now exactly at the second link's expiry, 3600 seconds plus 90 days after
        // the start. The empty list means that a link counts as active only before that instant.
        QCOMPARE(s->get("/v1/portal/tokens?patientId=" + p, owner).items().size(), 0u);
        // Leaving the patient out is a malformed request, while an unknown patient is one that was
        // not found.
        QCOMPARE(s->get("/v1/portal/tokens", owner).status, 400);
        QCOMPARE(s->get("/v1/portal/tokens?patientId=nadie", owner).status, 404);
    }

    // Separates the ways a link can fail: 400 without a token, 404 for one that is unknown or
    // whose patient is gone, 410 for one that has expired.
    void portalRefusals() {
        const std::string p = s->createPatient(owner, "Lucía");
        const std::string token = portalToken(p);
        QCOMPARE(s->get("/v1/portal/view", std::nullopt).status, 400);
        const Reply unknown = s->get("/v1/portal/view?token=abc", std::nullopt);
        QCOMPARE(unknown.status, 404);
        QCOMPARE(qs(unknown.error()), QStringLiteral("Enlace no válido. Solicite un nuevo enlace a su médico."));

        setFixedNow(kFixedNow + 91LL * 86400);
        // One day past the 90. Unlike a revoked link, an expired one is still recognised, so the
        // page can say that it ran out.
        QCOMPARE(s->get("/v1/portal/view?token=" + token, std::nullopt).status, 410);
        // Turning the clock back makes the same link open again, so the refused view above must
        // not have deleted or marked it.
        setFixedNow(kFixedNow);

        // A patient removed from the register takes the link along.
        QCOMPARE(s->get("/v1/portal/view?token=" + token, std::nullopt).status, 200);
        // Deletes the patient, not the link. The 404 that follows shows that the link has no life
        // of its own.
        QCOMPARE(s->del("/v1/patients/" + p, owner).status, 200);
        QCOMPARE(s->get("/v1/portal/view?token=" + token, std::nullopt).status, 404);
    }

    void portalBookingRequest() {
        const std::string p = s->createPatient(owner, "Lucía", "", "912345678");
        const std::string token = portalToken(p);
        const Reply slots = s->get("/v1/portal/slots?token=" + token + "&date=2025-03-06", std::nullopt);
        QCOMPARE(slots.status, 200);
        // Half-hour steps from 09:00 to 17:30 make 18 starting times; the closing hour itself is
        // not one of them.
        QCOMPARE(slots.body["available"].size(), 18u); // 09:00 to 17:30

        // The reason is a single blank, which counts as none and is replaced by "Consulta" in the
        // agenda.
        const Reply r = s->post("/v1/portal/appointments", std::nullopt,
                                Json{{"fecha", "2025-03-06"}, {"hora", "09:30"}, {"motivo", " "}, {"token", token}});
        QCOMPARE(r.status, 201);
        const Reply agenda = s->get("/v1/appointments?from=2025-03-06&to=2025-03-06", owner);
        QCOMPARE(agenda.items().size(), 1u);
        QCOMPARE(qs(agenda.items()[0]["estado"]), QStringLiteral("pendiente"));
        QCOMPARE(qs(agenda.items()[0]["motivo"]), QStringLiteral("Consulta"));
        // The visitor sent no phone: it is taken from the patient the token stands for.
        QCOMPARE(qs(agenda.items()[0]["pacienteTelefono"]), QStringLiteral("912345678"));

        const Reply taken = s->post("/v1/portal/appointments", std::nullopt,
                                    Json{{"fecha", "2025-03-06"}, {"hora", "09:30"}, {"motivo", "x"}, {"token", token}});
        // The same request again finds its time held by the first, though that one is still
        // pending and no one has confirmed it.
        QCOMPARE(taken.status, 409);
        QCOMPARE(s->post("/v1/portal/appointments", std::nullopt, Json{{"fecha", "2025-03-06"}, {"hora", "09:30"}, {"token", "bad"}}).status,
                 404);

        // Switching online booking off has to stop both the free times and new requests, even for
        // a link that was issued while it was on.
        QCOMPARE(s->put("/v1/clinic", owner, Json{{"onlineBookingEnabled", false}}).status, 200);
        QCOMPARE(s->get("/v1/portal/slots?token=" + token + "&date=2025-03-06", std::nullopt).status, 403);
        QCOMPARE(s->post("/v1/portal/appointments", std::nullopt,
                         Json{{"fecha", "2025-03-06"}, {"hora", "10:30"}, {"token", token}})
                     .status,
                 403);
        // The view itself still opens; the flag in it tells the page to hide the request form.
        QCOMPARE(js(s->get("/v1/portal/view?token=" + token, std::nullopt).body["onlineBookingEnabled"]), js(Json(false)));
    }

    void publicClinicInfo() {
        const Reply info = s->get("/v1/public/booking/" + slug, std::nullopt);
        QCOMPARE(info.status, 200);
        // The name a clinic has before anyone sets one.
        QCOMPARE(qs(info.body["clinicName"]), QStringLiteral("Mi consultorio"));
        QCOMPARE(js(info.body["bookingHours"]), js(Json{{"start", "09:00"}, {"end", "18:00"}}));
        const Reply missing = s->get("/v1/public/booking/no-existe", std::nullopt);
        QCOMPARE(missing.status, 404);
        QCOMPARE(qs(missing.error()), QStringLiteral("Clínica no encontrada"));
        // A slug that looks like a path must be looked up as a slug and not lead to another route,
        // so the answer is an ordinary 404.
        QCOMPARE(s->get("/v1/public/booking/" + seg("../v1/patients"), std::nullopt).status, 404);
        s->put("/v1/clinic", owner, Json{{"onlineBookingEnabled", false}});
        QCOMPARE(s->get("/v1/public/booking/" + slug, std::nullopt).status, 403);
        // The booking is refused on its own account, so a page opened before the switch cannot
        // still send one.
        QCOMPARE(book("2025-03-06", "09:00").status, 403);
    }

    void freeTimes_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("count");
        // Today at 10:00: past times and the booked 11:00 are gone, the cancelled 12:00 is free.
        QTest::newRow("today") << "2025-03-05" << 200 << "10:30" << 14;
        // A whole day offers 18 times, 09:00 to 17:30, none of them taken since the appointments
        // below are on the 5th.
        QTest::newRow("tomorrow") << "2025-03-06" << 200 << "09:00" << 18;
        // Sixty days from 5 March: 26 in March, 30 in April and 4 in May. That day is still
        // offered, and the next row is the first one refused.
        QTest::newRow("60 days") << "2025-05-04" << 200 << "09:00" << 18;
        QTest::newRow("61 days") << "2025-05-05" << 400 << "" << 0;
        QTest::newRow("yesterday") << "2025-03-04" << 400 << "" << 0;
        // Month and day need two digits, so a date that could be understood is refused all the
        // same.
        QTest::newRow("bad format") << "2025-3-6" << 400 << "" << 0;
        QTest::newRow("missing") << "" << 400 << "" << 0;
    }
    void freeTimes() {
        QFETCH(QString, date);
        QFETCH(int, status);
        QFETCH(QString, first);
        QFETCH(int, count);
        // Open every day: the rows are about the range (2025-05-04 is a Sunday).
        QCOMPARE(s->put("/v1/clinic", owner, Json{{"diasAtencion", {1, 2, 3, 4, 5, 6, 7}}}).status, 200);
        const std::string p = s->createPatient(owner, "Ocupado", "", "912345678");
        // One appointment holds its time and the cancelled one below gives it back. For today that
        // leaves 15 times from 10:30 to 17:30, less 11:00, which is 14; 10:00 itself has already
        // gone since the clock stands there.
        s->post("/v1/appointments", owner, Json{{"pacienteId", p}, {"fecha", "2025-03-05"}, {"hora", "11:00"}});
        s->post("/v1/appointments", owner, Json{{"pacienteId", p}, {"fecha", "2025-03-05"}, {"hora", "12:00"}, {"estado", "cancelada"}});
        const Reply r = s->get("/v1/public/booking/" + slug + "/slots?date=" + date.toStdString(), std::nullopt);
        QCOMPARE(r.status, status);
        // A refused date has no list of times, so the checks below would not apply.
        if (status != 200)
            return;
        QCOMPARE(static_cast<int>(r.body["available"].size()), count);
        QCOMPARE(qs(r.body["available"][0]), first);
        const std::string all = r.body["available"].dump();
        // The two sides are compared as truth values: 11:00 has to be missing on the 5th and
        // present on the other dates.
        QCOMPARE(all.find("\"11:00\"") == std::string::npos, date == QStringLiteral("2025-03-05"));
    }

    // Opening days: Monday to Saturday unless changed, holidays closed unless the clinic opens
    // on them. A closed day offers no time on either page and refuses a request.
    void openingDaysAreValidated_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("stored"); // diasAtencion after the request, or the error
        const QString shape = QStringLiteral("Los días de atención deben ser una lista de números del 1 (lunes) al 7 (domingo)");
        QTest::newRow("unsorted, stored ascending") << R"({"diasAtencion":[7,1,3]})" << 200 << "[1,3,7]";
        QTest::newRow("every day") << R"({"diasAtencion":[1,2,3,4,5,6,7]})" << 200 << "[1,2,3,4,5,6,7]";
        // A null is accepted and changes nothing, which sets it apart from the empty list in the
        // next row.
        QTest::newRow("null leaves them") << R"({"diasAtencion":null})" << 200 << "[1,2,3,4,5,6]";
        QTest::newRow("empty") << R"({"diasAtencion":[]})" << 400 << "Elija al menos un día de atención";
        QTest::newRow("zero") << R"({"diasAtencion":[0,1]})" << 400 << shape;
        QTest::newRow("eight") << R"({"diasAtencion":[8]})" << 400 << shape;
        QTest::newRow("a name") << R"({"diasAtencion":["lunes"]})" << 400 << shape;
        QTest::newRow("a real") << R"({"diasAtencion":[1.5]})" << 400 << shape;
        QTest::newRow("not a list") << R"({"diasAtencion":"1,2"})" << 400 << shape;
        // A repeated day is refused with the day named, not quietly merged with the first.
        QTest::newRow("repeated") << R"({"diasAtencion":[1,2,2]})" << 400 << "Día de atención repetido: 2";
        QTest::newRow("holidays not a bool") << R"({"atiendeFeriados":"si"})" << 400
                                             << "El campo \"atiendeFeriados\" debe ser verdadero o falso";
    }
    void openingDaysAreValidated() {
        QFETCH(QString, body);
        QFETCH(int, status);
        QFETCH(QString, stored);
        // Confirms the defaults first, since the rows that change nothing are later compared with
        // the same values.
        const Json before = s->get("/v1/clinic", owner).body["meta"];
        QCOMPARE(js(before["diasAtencion"]), QStringLiteral("[1,2,3,4,5,6]"));
        QCOMPARE(js(before["atiendeFeriados"]), QStringLiteral("false"));
        const Reply r = s->send("PUT", "/v1/clinic", owner, body.toStdString());
        QCOMPARE(r.status, status);
        const Json after = s->get("/v1/clinic", owner).body["meta"];
        // For success the value is checked both in the reply and in a new read; for a refusal the
        // stored days must still be the defaults.
        if (status == 200) {
            QCOMPARE(js(r.body["meta"]["diasAtencion"]), stored);
            QCOMPARE(js(after["diasAtencion"]), stored);
        } else {
            QCOMPARE(qs(r.error()), stored);
            QCOMPARE(js(after["diasAtencion"]), QStringLiteral("[1,2,3,4,5,6]"));
        }
        // No row sends a valid value for holidays, so the flag stays false throughout, also after
        // the row that sends text for it.
        QCOMPARE(js(after["atiendeFeriados"]), QStringLiteral("false"));
    }

    void closedDays_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("change"); // PUT /v1/clinic first, "" for none
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("refusal");
        const QString weekday = QStringLiteral("La clínica no atiende ese día. Elija otra fecha.");
        const QString holiday = QStringLiteral("La clínica no atiende ese día: es feriado. Elija otra fecha.");
        // Three starting dates, because a day more than 60 days ahead would be refused for its
        // distance before its opening could be tested.
        const QDate march5(2025, 3, 5), december1(2025, 12, 1), march2027(2027, 3, 1);
        QTest::newRow("Sunday") << march5 << QDate(2025, 3, 9) << "" << false << weekday;
        QTest::newRow("Saturday") << march5 << QDate(2025, 3, 8) << "" << true << "";
        QTest::newRow("Sunday, open every day") << march5 << QDate(2025, 3, 9) << R"({"diasAtencion":[1,2,3,4,5,6,7]})"
                                                << true << "";
        QTest::newRow("Monday, closed on Mondays") << march5 << QDate(2025, 3, 10) << R"({"diasAtencion":[2,3,4,5,6]})"
                                                   << false << weekday;
        // 25 December 2025 is a Thursday, a day the clinic normally opens, so the refusal can only
        // be for the holiday.
        QTest::newRow("Navidad") << december1 << QDate(2025, 12, 25) << "" << false << holiday;
        QTest::newRow("Navidad, open on holidays") << december1 << QDate(2025, 12, 25) << R"({"atiendeFeriados":true})"
                                                   << true << "";
        QTest::newRow("Viernes Santo 2027") << march2027 << QDate(2027, 3, 26) << "" << false << holiday;
        QTest::newRow("Viernes Santo 2027, open on holidays")
            << march2027 << QDate(2027, 3, 26) << R"({"atiendeFeriados":true})" << true << "";
        QTest::newRow("the Monday after Easter 2027") << march2027 << QDate(2027, 3, 29) << "" << true << "";
        // Opening on holidays does not open a closed weekday: 2027-03-28 is Easter Sunday.
        QTest::newRow("Easter Sunday, open on holidays") << march2027 << QDate(2027, 3, 28) << R"({"atiendeFeriados":true})"
                                                         << false << weekday;
    }
    void closedDays() {
        QFETCH(QDate, today);
        QFETCH(QDate, day);
        QFETCH(QString, change);
        QFETCH(bool, open);
        QFETCH(QString, refusal);
        // Takes 10:00 in Lima on the row's date and turns it into the seconds the server's clock
        // is given, whatever zone the machine running the test is in.
        setFixedNow(QDateTime(today, QTime(10, 0), QTimeZone("America/Lima")).toSecsSinceEpoch());
        if (!change.isEmpty())
            QCOMPARE(s->send("PUT", "/v1/clinic", owner, change.toStdString()).status, 200);
        const std::string date = day.toString(Qt::ISODate).toStdString();
        // The link is made after the clock is moved. One issued in March 2025 would have expired
        // long before the dates in 2027.
        const std::string token = portalToken(s->createPatient(owner, "Lucía", "", "912345678"));

        const Reply pub = s->get("/v1/public/booking/" + slug + "/slots?date=" + date, std::nullopt);
        const Reply portal = s->get("/v1/portal/slots?token=" + token + "&date=" + date, std::nullopt);
        // Asking for a closed day is a valid question with an empty answer; it is the booking that
        // gets an error.
        QCOMPARE(pub.status, 200);
        QCOMPARE(portal.status, 200);
        QCOMPARE(int(pub.body["available"].size()), open ? 18 : 0);
        QCOMPARE(int(portal.body["available"].size()), open ? 18 : 0);

        // The public booking takes 09:00 and the portal request 10:00, so on an open day the
        // second does not clash with the first.
        const Reply booked = book(date, "09:00");
        const Reply requested = s->post("/v1/portal/appointments", std::nullopt,
                                        Json{{"fecha", date}, {"hora", "10:00"}, {"motivo", ""}, {"token", token}});
        QCOMPARE(booked.status, open ? 201 : 400);
        QCOMPARE(requested.status, open ? 201 : 400);
        // Open days have an empty refusal in the table, so this also checks that a successful
        // booking carries no error text.
        QCOMPARE(qs(booked.error()), refusal);
        QCOMPARE(qs(requested.error()), refusal);
        // Counts what reached the agenda: both requests on an open day, none on a closed one.
        QCOMPARE(s->get("/v1/appointments?from=" + date + "&to=" + date, owner).items().size(), open ? 2u : 0u);
    }

    // What the booking pages grey their calendar with: the opening days and the holidays within
    // the 60 days offered, in the public page's info and the portal's view alike.
    void theCalendarKnowsTheClosedDays() {
        setFixedNow(QDateTime(QDate(2025, 12, 1), QTime(10, 0), QTimeZone("America/Lima")).toSecsSinceEpoch());
        const std::string token = portalToken(s->createPatient(owner, "Lucía", "", "912345678"));
        // 1 December to 30 January: the two December holidays, Navidad and Año Nuevo.
        const QString closed = QStringLiteral(R"(["2025-12-08","2025-12-09","2025-12-25","2026-01-01"])");
        // The public page and the portal must give the same three fields, so one loop checks both
        // paths. The token was issued after the clock moved to December and is valid for it.
        for (const std::string& path : {"/v1/public/booking/" + slug, "/v1/portal/view?token=" + token}) {
            const Reply r = s->get(path, std::nullopt);
            QCOMPARE(r.status, 200);
            QCOMPARE(js(r.body["diasAtencion"]), QStringLiteral("[1,2,3,4,5,6]"));
            QCOMPARE(js(r.body["atiendeFeriados"]), QStringLiteral("false"));
            // The list holds the four holidays and no Sundays, although the clinic is closed on
            // them. A calendar has to combine it with diasAtencion to know which days to grey.
            QCOMPARE(js(r.body["diasCerrados"]), closed);
        }
        QCOMPARE(s->put("/v1/clinic", owner, Json{{"atiendeFeriados", true}, {"diasAtencion", {1, 3, 5}}}).status, 200);
        for (const std::string& path : {"/v1/public/booking/" + slug, "/v1/portal/view?token=" + token}) {
            const Reply r = s->get(path, std::nullopt);
            QCOMPARE(js(r.body["diasAtencion"]), QStringLiteral("[1,3,5]"));
            QCOMPARE(js(r.body["atiendeFeriados"]), QStringLiteral("true"));
            // Opening on holidays empties the list even though Tuesdays, Thursdays and weekends
            // are now closed: those still come from diasAtencion alone.
            QCOMPARE(js(r.body["diasCerrados"]), QStringLiteral("[]"));
        }
    }

    void bookingFindsOrRegistersThePatient() {
        const std::string known = s->createPatient(owner, "Ya Registrada", "45872136", "955555555");
        // The name and phone differ from the register and only the document matches, so the
        // document is enough to find the patient.
        const Reply a = book("2025-03-06", "09:00", "Otro nombre", "912 345 678", "45872136");
        QCOMPARE(a.status, 201);
        QVERIFY(a.body["message"].get<std::string>().find("09:00") != std::string::npos);
        // No document and an unknown phone, written with country code and spaces. This one
        // registers a new patient.
        const Reply b = book("2025-03-06", "10:00", "Nuevo Paciente", "+51 987 654 321");
        QCOMPARE(b.status, 201);
        // The same number in its plain form must lead to the patient just registered, so phones
        // are compared after they are reduced to one form.
        const Reply c = book("2025-03-06", "11:00", "Mismo Celular", "987654321");
        QCOMPARE(c.status, 201);

        const Reply patients = s->get("/v1/patients", owner);
        // One patient registered beforehand and one new, from three bookings.
        QCOMPARE(patients.items().size(), 2u); // the DNI and the phone found their patients
        const Reply agenda = s->get("/v1/appointments?from=2025-03-06&to=2025-03-06", owner);
        QCOMPARE(agenda.items().size(), 3u);
        // The agenda runs by time, so the entries stand in the order 09:00, 10:00 and 11:00.
        QCOMPARE(qs(agenda.items()[0]["pacienteId"]), qs(known));
        QCOMPARE(qs(agenda.items()[0]["motivo"]), QStringLiteral("Consulta online"));
        // The phone is stored as its nine digits, without the prefix and spaces the visitor typed.
        QCOMPARE(qs(agenda.items()[1]["pacienteTelefono"]), QStringLiteral("987654321"));
        QCOMPARE(qs(agenda.items()[1]["pacienteId"]), qs(agenda.items()[2]["pacienteId"]));
    }

    void bookingRefusals_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<int>("status");
        QTest::newRow("taken") << "2025-03-06" << "09:00" << "B" << "912345678" << 409;
        // The neighbouring time is free: a booking at 09:00 takes its own half hour and does not
        // reach into the next.
        QTest::newRow("near a taken time") << "2025-03-06" << "09:30" << "B" << "912345678" << 201;
        QTest::newRow("off the grid") << "2025-03-06" << "09:15" << "B" << "912345678" << 400;
        // 18:00 is the closing hour. The last start is 17:30, so the end of the opening hours is
        // outside them.
        QTest::newRow("after hours") << "2025-03-06" << "18:00" << "B" << "912345678" << 400;
        QTest::newRow("past today") << "2025-03-05" << "09:30" << "B" << "912345678" << 400;
        // 6 May is a Tuesday 62 days ahead, so the refusal is for the distance and not for a
        // closed weekday.
        QTest::newRow("beyond 60 days") << "2025-05-06" << "09:00" << "B" << "912345678" << 400;
        // A name made of a blank counts as missing.
        QTest::newRow("no name") << "2025-03-06" << "10:00" << " " << "912345678" << 400;
        QTest::newRow("no phone") << "2025-03-06" << "10:00" << "B" << "" << 400;
        QTest::newRow("landline") << "2025-03-06" << "10:00" << "B" << "014445555" << 400;
    }
    void bookingRefusals() {
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(int, status);
        // Takes 09:00 for another person with another phone, so the row's own request meets a
        // clash of times and not the limit per phone.
        QCOMPARE(book("2025-03-06", "09:00", "A", "987654321").status, 201);
        const Reply r = book(date.toStdString(), time.toStdString(), name.toStdString(), phone.toStdString());
        QCOMPARE(r.status, status);
        if (status != 201)
            QVERIFY(!r.error().empty());
    }

    // A time inside the opening hours but off the 30-minute grid was never offered; one outside
    // the hours is refused as such. The portal request and the public booking share the check.
    void timeRefusalMessages_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("message");
        const QString offGrid = QStringLiteral("La hora %1 no es uno de los horarios ofrecidos. Elija otro.");
        const QString closed = QStringLiteral("La hora %1 no está dentro del horario de atención");
        QTest::newRow("public 10:15") << "public" << "10:15" << offGrid.arg("10:15");
        QTest::newRow("portal 10:15") << "portal" << "10:15" << offGrid.arg("10:15");
        QTest::newRow("opening minute after") << "public" << "09:01" << offGrid.arg("09:01");
        // After the last offered start, 17:30, but before closing at 18:00, so it counts as off
        // the grid and not as out of hours.
        QTest::newRow("last half hour") << "public" << "17:45" << offGrid.arg("17:45");
        // On a half hour but before opening, which gives the other message.
        QTest::newRow("before opening") << "public" << "08:30" << closed.arg("08:30");
        QTest::newRow("at closing") << "public" << "18:00" << closed.arg("18:00");
        // 18:15 is both off the grid and past closing. The expected message is the one about the
        // hours, so they are checked first.
        QTest::newRow("portal after closing") << "portal" << "18:15" << closed.arg("18:15");
    }
    void timeRefusalMessages() {
        QFETCH(QString, route);
        QFETCH(QString, time);
        QFETCH(QString, message);
        Reply r;
        // The portal needs a patient and a link before it can ask; the public page needs just the
        // slug. After that both expect the same status and text.
        if (route == QLatin1String("portal")) {
            const std::string token = portalToken(s->createPatient(owner, "Lucía", "", "912345678"));
            r = s->post("/v1/portal/appointments", std::nullopt,
                        Json{{"fecha", "2025-03-06"}, {"hora", time.toStdString()}, {"motivo", ""}, {"token", token}});
        } else {
            r = book("2025-03-06", time.toStdString());
        }
        QCOMPARE(r.status, 400);
        QCOMPARE(qs(r.error()), message);
        // A refused time must leave nothing in the agenda, whichever page it came from.
        QCOMPARE(s->get("/v1/appointments?from=2025-03-06&to=2025-03-06", owner).items().size(), 0u);
    }

    // The client's booking rules and its unauthenticated clients against the real server: the
    // picker's last day is the server's, a booking lands in the agenda, and a time chosen from
    // an earlier reply is dropped when the next reply no longer offers it.
    void clientBooksThroughThePublicPage() {
        // Kept so that the zone can be put back. A null result means that the variable was not
        // set, which is different from set to an empty value.
        const QByteArray savedZone = qgetenv("TZ");
        // The client works out dates in the machine's zone. Without this the picker's first and
        // last day could differ from the server's, depending on where the test runs.
        qputenv("TZ", "America/Lima");
        // A failing QCOMPARE returns from the function at once, so the zone is restored by a guard
        // and not by a line at the end.
        const auto restoreZone = qScopeGuard([&] {
            if (savedZone.isNull())
                qunsetenv("TZ");
            else
                qputenv("TZ", savedZone);
        });
        // The client's clock counts milliseconds and the server's counts seconds, hence the
        // factor. Both then stand at the same moment.
        const FixedClock clock(kFixedNow * 1000);
        PublicBookingApi api(QStringLiteral("http://127.0.0.1:%1").arg(s->port));
        const QString clinicSlug = QString::fromStdString(slug);

        // The page state is driven in the order a page would use: beginLoad(), then clinicLoaded()
        // or loadFailed(), then loadFinished(). Its getters are read after that.
        publicbooking::PageState page;
        page.beginLoad();
        try {
            // A 404 from the server comes out of await() as an exception, so clinicLoaded() is not
            // reached and the handler gives the page its error text.
            page.clinicLoaded(await(api.clinicInfo(QStringLiteral("no-existe"))));
        } catch (const std::exception& e) {
            page.loadFailed(errorText(e));
        }
        page.loadFinished();
        QCOMPARE(page.error().value_or(""), QStringLiteral("Exception: Clínica no encontrada"));
        // The same page object loads again after its failure and has to end up showing the form,
        // so the earlier error must not stick.
        page.beginLoad();
        page.clinicLoaded(await(api.clinicInfo(clinicSlug)));
        page.loadFinished();
        // The enum values are compared as int so that QCOMPARE can print them when they differ.
        QCOMPARE(int(page.body()), int(publicbooking::PageState::Body::Form));
        QCOMPARE(page.header().hoursLine, QStringLiteral("Horario: 09:00 – 18:00"));

        // The last day, 2025-05-04, is a Sunday: open every day so it offers times.
        QCOMPARE(s->put("/v1/clinic", owner, Json{{"diasAtencion", {1, 2, 3, 4, 5, 6, 7}}}).status, 200);
        const booking::PickerRange range = booking::pickerRange(clock);
        QCOMPARE(range.first, QDate(2025, 3, 5));
        // The picker's last day still has times on the server. The next line asks for one day more
        // and must be refused, so the two limits meet exactly.
        QCOMPARE(booking::offeredTimes(await(api.slots(clinicSlug, DateFormat::isoDate(range.last)))).size(), 18);
        QVERIFY_THROWS_EXCEPTION(ClientException, await(api.slots(clinicSlug, DateFormat::isoDate(range.last.addDays(1)))));

        const QDate day = range.first.addDays(1);
        booking::Choice first;
        booking::Choice second; // a second visitor with the same times on screen
        // Both visitors pick the day, receive the same list and choose 09:30 while it is free.
        // Choosing holds nothing on the server.
        for (booking::Choice* c : {&first, &second}) {
            c->pickDay(day);
            c->timesArrived(await(api.slots(clinicSlug, DateFormat::isoDate(day))));
            QVERIFY(c->chooseTime(QStringLiteral("09:30")));
        }
        // Marks the choice as being sent, and the test requires that this is allowed;
        // finishSending() ends it after the reply has come.
        QVERIFY(first.beginSending());
        // The blanks around the name are deliberate: the agenda must show it trimmed. The last two
        // fields are empty, as a visitor may leave them.
        const booking::Contact contact{QStringLiteral(" Ana Ruiz "), QStringLiteral("987654321"), QString(), QString()};
        const Json reply = await(api.book(clinicSlug, booking::publicRequest(day, *first.time(), contact)));
        first.finishSending();
        page.booked(reply);
        // The server's reply alone turns the page from the form to the success view, with the
        // booked time in its message.
        QCOMPARE(int(page.body()), int(publicbooking::PageState::Body::Success));
        QVERIFY(page.message() && page.message()->contains(QStringLiteral("09:30")));

        const Reply agenda = s->get("/v1/appointments?from=2025-03-06&to=2025-03-06", owner);
        QCOMPARE(agenda.items().size(), 1u);
        QCOMPARE(qs(agenda.items()[0]["hora"]), QStringLiteral("09:30"));
        QCOMPARE(qs(agenda.items()[0]["estado"]), QStringLiteral("pendiente"));
        QCOMPARE(qs(agenda.items()[0]["pacienteNombre"]), QStringLiteral("Ana Ruiz"));
        // No reason was given, so the entry gets the text used for online bookings.
        QCOMPARE(qs(agenda.items()[0]["motivo"]), QStringLiteral("Consulta online"));

        // A fresh list arrives for the second visitor. As 09:30 is no longer in it, the choice has
        // to be dropped so that it cannot be sent.
        second.timesArrived(await(api.slots(clinicSlug, DateFormat::isoDate(day))));
        QVERIFY(!second.time());
        QVERIFY(!second.times().contains(QStringLiteral("09:30")));

        try {
            // Built directly from a time that was not offered, passing by Choice, which would not
            // let it be chosen. The refusal therefore comes from the server.
            await(api.book(clinicSlug, booking::publicRequest(day, QStringLiteral("10:15"), contact)));
            QFAIL("an off-grid time was booked");
        } catch (const std::exception& e) {
            QCOMPARE(errorText(e), QStringLiteral("Exception: La hora 10:15 no es uno de los horarios ofrecidos. Elija otro."));
        }
    }

    // The portal's request through its client appears in the patient's own view as "pendiente".
    void clientRequestsThroughThePortal() {
        // The phone is given because a request through the portal is stored with the patient's own
        // number.
        const std::string p = s->createPatient(owner, "Lucía Paz", "", "912345678");
        s->post("/v1/clinical-records", owner, Json{{"pacienteId", p}, {"diagnostico", "Faringitis"}, {"analisis", "Viral"}});
        PortalApi api(QStringLiteral("http://127.0.0.1:%1").arg(s->port));
        portal::PageState page(QString::fromStdString(portalToken(p)));

        // The false here and in the two calls below marks an ordinary load; the later reload
        // passes true to all three. The flag must be the same within one load.
        QVERIFY(page.beginLoad(false));
        // False means that there is nothing new to announce: on the first load every consultation
        // is simply shown.
        QVERIFY(!page.loadSucceeded(await(api.view(page.token())), false));
        page.loadFinished(false);
        QCOMPARE(page.title(), QStringLiteral("Mi consultorio"));
        QVERIFY(portal::offersRequests(*page.view()));
        // The record is read through the same card the page draws, so this also covers the
        // client's reading of the server's field names.
        QCOMPARE(portal::RecordCard::from(portal::records(*page.view()).at(0)).diagnosis, QStringLiteral("Faringitis"));

        // The steps follow the same order as on the public page: day, times, choice, sending. A
        // time can be chosen only once the list has arrived, since it must be one of those
        // offered.
        booking::Choice choice;
        choice.pickDay(QDate(2025, 3, 6));
        choice.timesArrived(await(api.slots(page.token(), QStringLiteral("2025-03-06"))));
        QVERIFY(choice.chooseTime(QStringLiteral("11:00")));
        QVERIFY(choice.beginSending());
        // A reason of blanks counts as none, which is why the card further down reads "Consulta".
        await(api.requestAppointment(page.token(), booking::portalRequest(*choice.day(), *choice.time(), QStringLiteral("  "))));
        choice.finishSending();

        // The completion's silent reload; a consultation written meanwhile is announced.
        s->post("/v1/clinical-records", owner, Json{{"pacienteId", p}, {"diagnostico", "Control"}});
        QVERIFY(page.beginLoad(true));
        // True this time, because the reply holds a consultation that the previous view did not.
        QVERIFY(page.loadSucceeded(await(api.view(page.token())), true));
        page.loadFinished(true);
        const JsonList appointments = portal::appointments(*page.view());
        QCOMPARE(appointments.size(), 1u);
        const portal::AppointmentCard card = portal::AppointmentCard::from(appointments[0]);
        // The card writes day before month and without leading zeros: 2025-03-06 becomes 6/3/2025.
        QCOMPARE(card.title, QStringLiteral("6/3/2025 · 11:00"));
        QCOMPARE(card.subtitle, QStringLiteral("Consulta"));
        QCOMPARE(card.status, QStringLiteral("pendiente"));
    }

    // Eight clients ask for one time at once. Exactly one may win and the others must be told of
    // the conflict, so finding the time free and taking it has to be one step on the server.
    void oneTimeCannotBeBookedTwiceConcurrently() {
        // Atomic because the threads add to them at the same time. QtTest's checks stay on the
        // main thread, after the joins.
        std::atomic<int> created{0}, conflicts{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i) {
            threads.emplace_back([&, i] {
                httplib::Client c("127.0.0.1", s->port);
                // The phones run from 900000000 to 900000007, so no request is refused for the
                // limit per phone. Eight requests also stay within the ten that one address may
                // send.
                const Json body{{"fecha", "2025-03-07"}, {"hora", "15:00"}, {"nombre", "Concurrente " + std::to_string(i)},
                                {"telefono", "9" + std::string(7, '0') + std::to_string(i)}};
                auto res = c.Post(("/v1/public/booking/" + slug + "/appointments").c_str(), body.dump(), "application/json");
                // A failed connection leaves res empty and is counted in neither total, so the
                // totals below would fall short and show it.
                if (res && res->status == 201)
                    ++created;
                else if (res && res->status == 409)
                    ++conflicts;
            });
        }
        // Every thread is joined before the counters are read and before the locals that the
        // threads use by reference go out of scope.
        for (auto& t : threads)
            t.join();
        QCOMPARE(created.load(), 1);
        QCOMPARE(conflicts.load(), 7);
    }

    // Behind the trusted proxy each visitor has a budget of its own: the right-most entry of
    // X-Forwarded-For is the address the proxy saw. From anyone else the header is ignored.
    void forwardedAddressCountsOnlyFromTheTrustedProxy_data() {
        QTest::addColumn<QString>("proxy");
        QTest::addColumn<QString>("visitorA");
        QTest::addColumn<QString>("visitorB");
        QTest::addColumn<bool>("separate");
        // With no proxy set the header is ignored, so both visitors count as the one address that
        // really connects.
        QTest::newRow("no proxy configured") << "" << "203.0.113.1" << "203.0.113.2" << false;
        QTest::newRow("trusted proxy") << "127.0.0.1" << "203.0.113.1" << "203.0.113.2" << true;
        QTest::newRow("another proxy") << "10.0.0.9" << "203.0.113.1" << "203.0.113.2" << false;
        // The entries to the left differ but the last one is the same, so the two share a budget.
        // Anything a client types in front does not win it a new one.
        QTest::newRow("typed entries ignored") << "127.0.0.1" << "198.51.100.7, 203.0.113.1" << "198.51.100.8,203.0.113.1" << false;
        // Both lists hold the same two addresses; it is their order that makes these visitors
        // different.
        QTest::newRow("right-most entry") << "127.0.0.1" << "203.0.113.2, 203.0.113.1" << "203.0.113.1, 203.0.113.2" << true;
        // Text that is not an address gives neither visitor a budget of its own, so inventing
        // words does not help either.
        QTest::newRow("not an address") << "127.0.0.1" << "nadie" << "tampoco" << false;
        // An IPv6 address is accepted with or without brackets, and the two here are different
        // addresses.
        QTest::newRow("ipv6") << "127.0.0.1" << "2001:db8::1" << "[2001:db8::2]" << true;
    }
    void forwardedAddressCountsOnlyFromTheTrustedProxy() {
        QFETCH(QString, proxy);
        QFETCH(QString, visitorA);
        QFETCH(QString, visitorB);
        QFETCH(bool, separate);
        // The server from init() has no proxy configured, so it is replaced. The slug is not read
        // again, as the attempts below use one that does not exist.
        s.reset();
        auto options = Server::memory();
        options.trustedProxy = proxy.toStdString();
        s = std::make_unique<Server>(options);
        // An empty request spends the booking budget before it is read (and answers 400).
        auto attempt = [&](const QString& forwarded) {
            return s->send("POST", "/v1/public/booking/nadie/appointments", std::nullopt, "{}", {},
                           {{"X-Forwarded-For", forwarded.toStdString()}})
                .status;
        };
        for (int i = 0; i < 10; ++i)
            QVERIFY(attempt(visitorA) != 429);
        // The eleventh attempt is the first to be refused. It has to come before the other
        // visitor's, whose answer then shows whether the budget is shared.
        QCOMPARE(attempt(visitorA), 429);
        // The left side is true when the second visitor still gets through, which must be the case
        // exactly in the rows marked separate.
        QCOMPARE(attempt(visitorB) != 429, separate);
    }

    // Online requests are capped per phone (pending, still to come) and per clinic and day,
    // whatever addresses they come from.
    void onlineRequestsAreCapped() {
        startBehindProxy();
        QCOMPARE(bookAs(1, "2025-03-06", "09:00", "912345678").status, 201);
        // The same phone in another form, from another address. It counts as the second request
        // for that number.
        QCOMPARE(bookAs(2, "2025-03-06", "10:00", "+51 912 345 678").status, 201);
        const Reply third = bookAs(3, "2025-03-06", "11:00", "912345678");
        // Two pending requests are the most one phone may have, so the third is refused even
        // though its address is new and the time is free.
        QCOMPARE(third.status, 429);
        QCOMPARE(qs(third.error()), QStringLiteral("Este celular ya tiene 2 solicitudes de cita pendientes. Espere la "
                                                   "confirmación de la clínica o comuníquese con recepción."));
        // The refused request left 11:00 free, and the same visitor can book it with another
        // phone.
        QCOMPARE(bookAs(3, "2025-03-06", "11:00", "987654321").status, 201);
        // A request the clinic confirmed is no longer pending.
        const Reply agenda = s->get("/v1/appointments?from=2025-03-06&to=2025-03-06", owner);
        // The first entry is the 09:00 request of the limited phone. Confirming it leaves that
        // phone one pending request, so the next booking passes and the one after it is refused
        // again.
        QCOMPARE(s->put("/v1/appointments/" + agenda.items()[0]["id"].get<std::string>(), owner,
                        Json{{"estado", "confirmada"}})
                     .status,
                 200);
        QCOMPARE(bookAs(4, "2025-03-07", "09:00", "912345678").status, 201);
        QCOMPARE(bookAs(5, "2025-03-07", "10:00", "912345678").status, 429);

        // Twenty requests a day in all: 4 so far.
        for (int i = 0; i < 16; ++i)
            QCOMPARE(bookAs(10 + i, "2025-03-08", validate_hhmm(9 * 60 + 30 * i), "9000000" + std::to_string(10 + i)).status,
                     201);
        // The phone, the address and the day asked for are all new, so the refusal is for the
        // clinic's total. The cap counts requests received today, not appointments on one day.
        const Reply full = bookAs(40, "2025-03-10", "09:00", "955555555");
        QCOMPARE(full.status, 429);
        QCOMPARE(qs(full.error()), QStringLiteral("La clínica ya recibió hoy todas las solicitudes de cita online que "
                                                  "puede atender. Intente mañana o comuníquese con recepción."));
        // Staff keep booking; the next day the page takes requests again, and requests whose
        // time has passed no longer hold the phone's share.
        const std::string p = s->createPatient(owner, "En recepción", "", "955555555");
        // The same day and the same phone as the refused request, but sent by staff, so the online
        // limits do not apply.
        QCOMPARE(s->post("/v1/appointments", owner, Json{{"pacienteId", p}, {"fecha", "2025-03-10"}, {"hora", "11:00"}}).status,
                 201);
        // The next day the clinic's count starts afresh, and the request refused above now goes
        // through.
        setFixedNow(kFixedNow + 86400);
        QCOMPARE(bookAs(40, "2025-03-10", "09:00", "955555555").status, 201);
        // The clock is now at 10:00 on 8 March. The limited phone's requests for the 6th and the
        // 7th were not confirmed but have passed, so they no longer count against it.
        setFixedNow(kFixedNow + 3 * 86400);
        QCOMPARE(bookAs(41, "2025-03-10", "10:00", "912345678").status, 201);
    }

    // A patient registered by an online request is marked until staff save its details.
    void onlinePatientsWaitForConfirmation() {
        // Registered by staff beforehand. The second booking uses this phone and has to join this
        // patient without marking it for confirmation.
        const std::string registered = s->createPatient(owner, "Registrada", "", "955555555");
        QCOMPARE(book("2025-03-06", "09:00", "Nueva Persona", "912345678").status, 201);
        QCOMPARE(book("2025-03-06", "10:00", "Registrada", "955555555").status, 201);
        Reply patients = s->get("/v1/patients", owner);
        // One from staff and one from the first booking; the second booking added none.
        QCOMPARE(patients.items().size(), 2u);
        const Json& online = patients.items()[0];
        QCOMPARE(qs(online["nombre"]), QStringLiteral("Nueva Persona"));
        QCOMPARE(qs(online["origen"]), QStringLiteral("online"));
        QCOMPARE(js(online["porConfirmar"]), js(Json(true)));
        QCOMPARE(qs(patients.items()[1]["origen"]), QStringLiteral("registro"));
        QCOMPARE(js(patients.items()[1]["porConfirmar"]), js(Json(false)));

        // Saving one detail is enough to confirm the patient; there is no separate step. The
        // origin stays "online", since it records where the entry came from and not its state.
        const Reply saved = s->put("/v1/patients/" + online["id"].get<std::string>(), owner, Json{{"documentNumber", "45872136"}});
        QCOMPARE(saved.status, 200);
        QCOMPARE(js(saved.body["porConfirmar"]), js(Json(false)));
        QCOMPARE(qs(saved.body["origen"]), QStringLiteral("online"));
        // Read again from the list, so the change is known to be stored and not just shown in the
        // reply.
        QCOMPARE(js(s->get("/v1/patients", owner).items()[0]["porConfirmar"]), js(Json(false)));
    }

    // Anyone may type a known document or phone. The request joins that patient, keeps the
    // patient's own name and phone (reminders use them) and is marked when what was typed differs.
    void bookingForAKnownPatientIsVerified_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("dni");
        QTest::addColumn<bool>("unverified");
        // Case, repeated blanks and a missing accent do not make another name, nor does the
        // country code make another phone, so this request is not marked.
        QTest::newRow("same person typed otherwise") << "  jose  PEREZ ñahui " << "+51 955 555 555" << "45872136" << false;
        QTest::newRow("same phone and name") << "José Pérez Ñahui" << "955555555" << "" << false;
        QTest::newRow("document with another name") << "Carlos Ruiz" << "955555555" << "45872136" << true;
        // The document decides which patient it is even though the phone is unknown. The
        // difference in the phone alone is enough to mark the request.
        QTest::newRow("document with another phone") << "José Pérez Ñahui" << "912345678" << "45872136" << true;
        // Without a document the phone finds the patient, and the other name marks the request.
        QTest::newRow("phone with another name") << "Carlos Ruiz" << "955555555" << "" << true;
    }
    void bookingForAKnownPatientIsVerified() {
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(QString, dni);
        QFETCH(bool, unverified);
        const std::string p = s->createPatient(owner, "José Pérez Ñahui", "45872136", "955555555");
        QCOMPARE(book("2025-03-06", "09:00", name.toStdString(), phone.toStdString(), dni.toStdString()).status, 201);
        const Reply agenda = s->get("/v1/appointments?from=2025-03-06&to=2025-03-06", owner);
        QCOMPARE(agenda.items().size(), 1u);
        const Json& a = agenda.items()[0];
        QCOMPARE(qs(a["pacienteId"]), qs(p));
        // The name and phone come from the register in all rows, whatever was typed.
        QCOMPARE(qs(a["pacienteNombre"]), QStringLiteral("José Pérez Ñahui"));
        QCOMPARE(qs(a["pacienteTelefono"]), QStringLiteral("955555555"));
        QCOMPARE(js(a["noVerificado"]), js(Json(unverified)));
        // What the visitor typed is kept just for marked requests; for the others the key is
        // absent.
        QCOMPARE(a.contains("solicitanteNombre"), unverified);
        if (unverified) {
            QCOMPARE(qs(a["solicitanteNombre"]), name.trimmed());
            // The last nine digits are compared, so a prefix on either side does not matter.
            // remove() changes the local copy of the phone, which is not used after this.
            QCOMPARE(qs(a["solicitanteTelefono"]).right(9), phone.remove(' ').right(9));
        }
        // The reminder goes to the patient's own phone, greeting the patient's own name.
        const Reply due = s->get("/v1/appointments/reminders-pending", owner);
        // The appointment is for the next day and so appears among the reminders, although the
        // visitor's details were not confirmed.
        QCOMPARE(due.items().size(), 1u);
        QCOMPARE(qs(due.items()[0]["pacienteTelefono"]), QStringLiteral("955555555"));
        QCOMPARE(qs(due.items()[0]["pacienteNombre"]), QStringLiteral("José Pérez Ñahui"));
        // Still one patient: a request that differs from the register is marked, not split off
        // into a second entry.
        QCOMPARE(s->get("/v1/patients", owner).items().size(), 1u);
        // The patient's page shows the request without the staff-side marks.
        const Json view = s->get("/v1/portal/view?token=" + portalToken(p), std::nullopt).body;
        QVERIFY(!view["appointments"][0].contains("noVerificado"));
        QVERIFY(!view["appointments"][0].contains("solicitanteTelefono"));
    }

    void publicEndpointsAreRateLimited() {
        int limitedAt = 0;
        // Stops at the first 429 and keeps its number. If none came within 80 requests, limitedAt
        // would stay 0 and fail the range below.
        for (int i = 1; i <= 80 && !limitedAt; ++i)
            if (s->get("/v1/public/booking/" + slug, std::nullopt).status == 429)
                limitedAt = i;
        // A range and not one number: between 50 and 61 requests may pass before the first
        // refusal.
        QVERIFY2(limitedAt > 50 && limitedAt <= 62, qPrintable(QString::number(limitedAt)));
        const Reply r = s->get("/v1/public/booking/" + slug, std::nullopt);
        QCOMPARE(r.status, 429);
        QCOMPARE(qs(r.error()), QStringLiteral("Demasiadas solicitudes. Intente de nuevo en unos minutos."));
        // Signed-in work is not slowed by it.
        QCOMPARE(s->get("/v1/patients", owner).status, 200);
    }

    void bookingsHaveATighterBudget() {
        int created = 0, limited = 0;
        for (int i = 0; i < 14; ++i) {
            // Fourteen different times from 09:00 to 15:30. The phones end in 0 to 9 and then
            // start again at 0, so none has more than two requests and the limit per phone does
            // not interfere.
            const int status = book("2025-03-08", validate_hhmm(9 * 60 + 30 * i), "V", "98765432" + std::to_string(i % 10)).status;
            // The comparison gives 0 or 1, so the sum counts matching replies. A status other than
            // 201 or 429 is counted nowhere and would leave the totals short of 14.
            created += status == 201;
            limited += status == 429;
        }
        // The first ten bookings use up the address's budget and the other four are refused. The
        // total also stays below the clinic's twenty a day, which would answer 429 as well.
        QCOMPARE(created, 10);
        QCOMPARE(limited, 4);
    }

private:
    // Turns minutes after midnight into HH:mm: 9 * 60 + 30 * 15 = 990 gives 16:30. The value must
    // stay below 1440, since QTime wraps round at midnight. Being outside the private slots, it is
    // not run as a test.
    static std::string validate_hhmm(int minutes) {
        return QTime(0, 0).addSecs(minutes * 60).toString(QStringLiteral("HH:mm")).toStdString();
    }
};

QTEST_GUILESS_MAIN(TestRestPortal)
#include "tst_rest_portal.moc"
