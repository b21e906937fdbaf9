// The demo clinic shows what each screen does on first sight: every patient has a history with
// vitals, codes and prescriptions (some in the older keys), income lies in this month and the last,
// and this week's agenda holds every status, whatever the weekday it is seeded on.

#include "RestHarness.h"
#include "idp/IdpStore.h"
#include "rest/RestApi.h"

#include <QRegularExpression>
#include <QTest>

#include <map>
#include <set>

using namespace resttest;
using sanvira::server::rest::clock::setFixedNow;

class TestDemoClinic : public QObject {
    Q_OBJECT

    static Server demo() {
        auto options = Server::memory();
        options.demo = true;
        return Server(options);
    }
    static User owner(Server& s) {
        sanvira::server::idp::IdpStore accounts(*s.server.context().db);
        const auto account = accounts.findByUsername("demo@sanvira.pe");
        return account ? User{account->sub, "demo@sanvira.pe"} : User{};
    }

private Q_SLOTS:
    void cleanup() { setFixedNow(std::nullopt); }

    void everyPatientHasAHistory() {
        setFixedNow(kFixedNow);
        Server s = demo();
        const User u = owner(s);
        QVERIFY(!u.sub.empty());
        const Json patients = s.get("/v1/patients", u).items();
        QCOMPARE(patients.size(), 12u);
        const Json records = s.get("/v1/clinical-records", u).items();

        static const QRegularExpression icd10(QStringLiteral("^[A-Z][0-9]{2}(\\.[0-9])?$"));
        std::map<std::string, int> perPatient;
        int legacy = 0;
        int withSecondary = 0;
        for (const Json& r : records) {
            const QString what = qs(r["id"].get<std::string>());
            ++perPatient[r["pacienteId"].get<std::string>()];
            QVERIFY2(icd10.match(qs(r["cie10"].get<std::string>())).hasMatch(), qPrintable(what));
            QVERIFY2(!r["cie10Descripcion"].get<std::string>().empty(), qPrintable(what));
            if (r.contains("cie10Secundarios")) {
                // A few consultations carry a secondary diagnosis: a real code, never the principal one.
                ++withSecondary;
                for (const Json& d : r["cie10Secundarios"]) {
                    QVERIFY2(icd10.match(qs(d["codigo"].get<std::string>())).hasMatch(), qPrintable(what));
                    QVERIFY2(d["codigo"] != r["cie10"], qPrintable(what));
                    QVERIFY2(!d["descripcion"].get<std::string>().empty(), qPrintable(what));
                }
            }
            QVERIFY2(!r["prescripcion"].get<std::string>().empty(), qPrintable(what));
            QVERIFY2(!r["sintomas"].get<std::string>().empty() &&
                         !r["diagnostico"].get<std::string>().empty(),
                     qPrintable(what));
            const Json& v = r["vitals"];
            for (const char* key :
                 {"pesoKg", "tallaCm", "presionArterial", "fc", "fr", "temperatura", "spo2"})
                QVERIFY2(v.contains(key) && v[key].is_string() && !v[key].get<std::string>().empty(),
                         qPrintable(what + QLatin1Char(' ') + QLatin1String(key)));
            QVERIFY2(v["imc"].is_number(), qPrintable(what));
            if (!r.contains("subjetivo")) {
                // The older generation: no SOAP key at all, the texts under the older names.
                ++legacy;
                for (const char* key : {"templateType", "antecedentes", "objetivo", "analisis", "plan"})
                    QVERIFY2(!r.contains(key), qPrintable(what + QLatin1Char(' ') + QLatin1String(key)));
                QVERIFY(!r["tratamiento"].get<std::string>().empty());
            } else {
                QCOMPARE(qs(r["templateType"].get<std::string>()), QStringLiteral("soap"));
                QCOMPARE(js(r["sintomas"]), js(r["subjetivo"]));
            }
        }
        for (const Json& p : patients)
            QVERIFY2(perPatient[p["id"].get<std::string>()] >= 2, p["nombre"].get<std::string>().c_str());
        QVERIFY(legacy >= 3);
        QVERIFY(withSecondary >= 1);
        QVERIFY(legacy < int(records.size()) - 3);

        // Income in this month (March 2025) and the last.
        std::set<std::string> months;
        const Json income = s.get("/v1/income", u).items();
        for (const Json& i : income)
            months.insert(i["fecha"].get<std::string>().substr(0, 7));
        QVERIFY(months.count("2025-03"));
        QVERIFY(months.count("2025-02"));

        // Seeding again (a restart with --demo) adds nothing.
        sanvira::server::rest::seedDemo(s.server.context());
        QCOMPARE(s.get("/v1/clinical-records", u).items().size(), records.size());
    }

    // The demo's consultations are the owner's, so its prescriptions are signed; a portal link
    // made by reception names that physician, not the receptionist.
    void prescriptionsAreSignedByTheirPhysician() {
        setFixedNow(kFixedNow);
        Server s = demo();
        const User u = owner(s);
        QVERIFY(!u.sub.empty());
        const Json author{{"autorNombre", "Dra. Lucía Mendoza Quispe"},
                          {"autorCmp", "045872"},
                          {"autorEspecialidad", "Medicina general"},
                          {"autorFirma", "Dra. Lucía Mendoza Q."}};
        const Json records = s.get("/v1/clinical-records", u).items();
        QVERIFY(!records.empty());
        for (const Json& r : records)
            for (auto& [key, value] : author.items())
                QVERIFY2(r.value(key, Json()) == value, key.c_str());

        sanvira::server::idp::IdpStore accounts(*s.server.context().db);
        const auto account = accounts.findByUsername("recepcion@sanvira.pe");
        QVERIFY(account);
        const User reception{account->sub, "recepcion@sanvira.pe"};
        const std::string patient = records[0]["pacienteId"].get<std::string>();
        const Reply link = s.post("/v1/portal/tokens", reception, Json{{"patientId", patient}});
        QCOMPARE(link.status, 201);
        const Reply v = s.get("/v1/portal/view?token=" + link.body["token"].get<std::string>(), std::nullopt);
        QCOMPARE(v.status, 200);
        QCOMPARE(qs(v.body["doctorName"]), QStringLiteral("Dra. Lucía Mendoza Quispe"));
        QCOMPARE(qs(v.body["doctorFirma"]), QStringLiteral("Dra. Lucía Mendoza Q."));
        // The document as the patient endpoints answer it, for the prescription's "DNI: …".
        const Json patients = s.get("/v1/patients", u).items();
        for (const Json& p : patients) {
            if (p["id"] != patient)
                continue;
            QVERIFY(!p["documentNumber"].get<std::string>().empty());
            QCOMPARE(js(v.body["patientDocumentType"]), js(p["documentType"]));
            QCOMPARE(js(v.body["patientDocumentNumber"]), js(p["documentNumber"]));
        }
        QVERIFY(v.body.contains("patientDocumentNumber"));
    }

    // Seeded during the working day, the week shows every status.
    void everyStatusThisWeek_data() {
        QTest::addColumn<qint64>("now");
        QTest::newRow("Monday 11:30") << qint64(1741019400);   // 2025-03-03 11:30 Lima
        QTest::newRow("Wednesday 10:00") << qint64(kFixedNow); // 2025-03-05 10:00 Lima
        QTest::newRow("Saturday 09:30") << qint64(1741444200); // 2025-03-08 09:30 Lima
    }
    void everyStatusThisWeek() {
        QFETCH(qint64, now);
        setFixedNow(now);
        Server s = demo();
        const User u = owner(s);
        std::set<QString> statuses;
        std::map<std::string, std::set<std::string>> timesByDay;
        const Json week = s.get("/v1/appointments?from=2025-03-03&to=2025-03-09", u).items();
        for (const Json& a : week) {
            statuses.insert(qs(a["estado"].get<std::string>()));
            // Never two appointments at the same time of a day.
            QVERIFY(timesByDay[a["fecha"].get<std::string>()].insert(a["hora"].get<std::string>()).second);
        }
        const std::set<QString> all{"pendiente",  "confirmada", "en_sala",   "en_consulta",
                                    "completada", "cancelada",  "no_asistio"};
        QCOMPARE(statuses, all);
        QVERIFY(!s.get("/v1/appointments/reminders-pending", u).items().empty());
    }
};

QTEST_GUILESS_MAIN(TestDemoClinic)
#include "tst_demo_clinic.moc"
