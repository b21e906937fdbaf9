// Nothing is lost: data survives a restart on the same file, concurrent writers all land, and
// the demo clinic is seeded once and completely.

#include "IdpHarness.h"
#include "RestHarness.h"
#include "idp/IdpStore.h"
#include "rest/RestApi.h"

#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

using namespace resttest;
using sanvira::server::rest::clock::setFixedNow;

// Each test uses its own file name in one temporary directory, which is removed with the test
// object, so no data passes from one test to another.
class TestRestDurability : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // The same name gives the same path, so two servers started from one result open the same
    // database.
    sanvira::server::ServerOptions onFile(const char* name) {
        auto o = Server::memory();
        testdb::named(o, dir.filePath(QString::fromLatin1(name)).toStdString());
        return o;
    }

private Q_SLOTS:
    // Runs after each test, also when a check fails and returns early, so the fixed clock of the
    // demo test can't leak into the next one.
    void cleanup() { setFixedNow(std::nullopt); }

    void dataSurvivesARestart() {
        const User owner{"sub-owner", "owner@a.pe"};
        const auto options = onFile("restart.db");
        // Declared outside the block so that the id outlives the first server and can be compared
        // after the restart.
        std::string patient;
        {
            // This server is destroyed at the end of the block, before `again` starts. What the
            // second one returns must therefore come from the file and not from memory.
            Server s(options);
            patient = s.createPatient(owner, "Persistente", "12345678", "987654321");
            QVERIFY(!patient.empty());
            QCOMPARE(s.post("/v1/income", owner, Json{{"monto", 42.5}, {"metodo", "plin"}, {"fecha", "2025-03-01"}}).status, 201);
            QCOMPARE(s.put("/v1/profile", owner, Json{{"clinicName", "Clínica Durable"}}).status, 200);
        }
        Server again(options);
        const Reply patients = again.get("/v1/patients", owner);
        QCOMPARE(patients.status, 200);
        QCOMPARE(patients.items().size(), 1u);
        QCOMPARE(qs(patients.items()[0]["id"]), qs(patient));
        // 42.5 has an exact binary form, so comparing for equality is sound here; an amount like
        // 42.1 could differ by rounding.
        QCOMPARE(again.get("/v1/income", owner).items()[0]["monto"].get<double>(), 42.5);
        QCOMPARE(qs(again.get("/v1/profile", owner).body["clinicName"]), QStringLiteral("Clínica Durable"));
        QCOMPARE(qs(again.get("/v1/profile", owner).body["role"]), QStringLiteral("owner"));
    }

    void concurrentWritersLoseNothing() {
        const User owner{"sub-owner", "owner@a.pe"};
        Server s(onFile("concurrent.db"));
        // The first request sets up the owner's clinic before the threads start, so this test
        // measures writes alone. The race on first use has its own test below.
        QCOMPARE(s.get("/v1/profile", owner).status, 200);
        // 8 clients with 25 rounds make 200 patients and 200 income entries.
        constexpr int kClients = 8, kEach = 25;
        // A failed QCOMPARE just returns from the function it is in, so in a worker it wouldn't
        // stop the test. The threads count failures, and the main thread checks the total after
        // joining.
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        for (int c = 0; c < kClients; ++c) {
            // `c` is copied because the loop changes it. The rest is taken by reference, which
            // holds because the threads are joined before those variables go out of scope.
            threads.emplace_back([&, c] {
                // A client of its own gives each thread its own connection, so the requests can
                // overlap on the server.
                httplib::Client http("127.0.0.1", s.port);
                const httplib::Headers auth{{"Authorization", "Bearer " + s.token(owner)}};
                for (int i = 0; i < kEach; ++i) {
                    const Json body{{"nombre", "Cliente " + std::to_string(c) + "-" + std::to_string(i)}};
                    auto res = http.Post("/v1/patients", auth, body.dump(), "application/json");
                    // An empty result means that no answer came at all; it has to be tested before
                    // the status is read through it.
                    if (!res || res->status != 201)
                        ++failures;
                    auto inc = http.Post("/v1/income", auth, Json{{"monto", 1}, {"metodo", "yape"}, {"fecha", "2025-03-01"}}.dump(),
                                         "application/json");
                    if (!inc || inc->status != 201)
                        ++failures;
                }
            });
        }
        for (auto& t : threads)
            t.join();
        QCOMPARE(failures.load(), 0);
        const Reply list = s.get("/v1/patients", owner);
        QCOMPARE(static_cast<int>(list.items().size()), kClients * kEach);
        std::set<std::string> names;
        for (const Json& p : list.items())
            names.insert(p["nombre"].get<std::string>());
        // The total alone would miss one patient stored twice in place of another. The names,
        // "Cliente 0-0" to "Cliente 7-24", are distinct, so 200 different ones prove that each
        // arrived.
        QCOMPARE(static_cast<int>(names.size()), kClients * kEach);
        QCOMPARE(static_cast<int>(s.get("/v1/income", owner).items().size()), kClients * kEach);
    }

    void concurrentFirstUseMakesOneClinic() {
        Server s(onFile("firstuse.db"));
        const User newcomer{"sub-new", "new@a.pe"};
        std::vector<std::thread> threads;
        for (int c = 0; c < 8; ++c)
            threads.emplace_back([&] {
                httplib::Client http("127.0.0.1", s.port);
                // The answers are ignored: what counts is how many clinics exist once the eight
                // simultaneous first requests are done.
                http.Get("/v1/patients", httplib::Headers{{"Authorization", "Bearer " + s.token(newcomer)}});
            });
        for (auto& t : threads)
            t.join();
        // Counts in the database itself, because a surplus clinic might not show up in this user's
        // answers.
        const int clinics = s.server.context().db->read([](sanvira::server::store::Connection& db) {
            sanvira::server::store::Statement q(db, "SELECT COUNT(*) FROM clinics");
            // The step must come before the column is read. COUNT(*) yields one row even for an
            // empty table, so its result needs no check.
            q.executeStep();
            return q.getColumn(0).getInt();
        });
        QCOMPARE(clinics, 1);
    }

    void demoClinicIsBelievable() {
        // Must come before the server starts, since the demo data is seeded during the start and
        // its dates hang on the current time.
        setFixedNow(kFixedNow); // Wednesday 10:00: part of the day is done, the rest and tomorrow are due
        auto options = onFile("demo.db");
        options.demo = true;
        Server s(options);
        sanvira::server::idp::IdpStore accounts(*s.server.context().db);
        const auto ownerAccount = accounts.findByUsername("demo@sanvira.pe");
        QVERIFY(ownerAccount && ownerAccount->confirmed);
        QVERIFY(ownerAccount->verifierHex.size() > 100);
        QVERIFY(accounts.findByUsername("recepcion@sanvira.pe").has_value());

        // Uses the seeded account's own sub. With another one the server would see a newcomer and
        // not the owner of the demo clinic.
        const User owner{ownerAccount->sub, "demo@sanvira.pe"};
        const Reply profile = s.get("/v1/profile", owner);
        QCOMPARE(qs(profile.body["role"]), QStringLiteral("owner"));
        QCOMPARE(qs(profile.body["clinicName"]), QStringLiteral("Clínica Sol"));
        QVERIFY(qs(profile.body["logoData"]).startsWith(QStringLiteral("data:image/png;base64,")));
        QVERIFY(!qs(profile.body["cmp"]).isEmpty());

        const Reply clinic = s.get("/v1/clinic", owner);
        QCOMPARE(qs(clinic.body["meta"]["slug"]), QStringLiteral("clinica-sol"));
        QCOMPARE(clinic.body["locations"].size(), 2u);
        QCOMPARE(clinic.body["members"].size(), 3u);
        QCOMPARE(s.get("/v1/patients", owner).items().size(), 12u);
        // The range runs from Monday to Saturday of the fixed week. Lower bounds leave room for
        // changes in the seeded agenda, while the exact counts around it must be updated along
        // with the seed.
        QVERIFY(s.get("/v1/appointments?from=2025-03-03&to=2025-03-08", owner).items().size() >= 15);
        QVERIFY(!s.get("/v1/appointments/reminders-pending", owner).items().empty());
        const Reply records = s.get("/v1/clinical-records", owner);
        QCOMPARE(records.items().size(), 28u);
        QVERIFY(!records.items()[0]["cie10"].get<std::string>().empty());
        QVERIFY(records.items()[0]["vitals"]["imc"].is_number());
        const Reply dash = s.get("/v1/dashboard/summary", owner);
        // "Today" is the fixed Wednesday, so this doesn't depend on the day the test runs.
        QVERIFY(dash.body["citasHoy"].get<int>() >= 3);
        QVERIFY(dash.body["ingresosMes"].get<double>() > 0);
        QVERIFY(s.get("/v1/income", owner).items().size() >= 12);
        const Reply billing = s.get("/v1/billing/config", owner);
        QCOMPARE(js(billing.body["ready"]), js(Json(true)));
        QCOMPARE(js(billing.body["hasSolCredentials"]), js(Json(true)));
        const Reply invoices = s.get("/v1/invoices", owner);
        QCOMPARE(invoices.items().size(), 3u);
        QCOMPARE(s.post("/v1/invoices/" + invoices.items()[0]["id"].get<std::string>() + "/pdf", owner, Json::object()).status, 200);
        QCOMPARE(s.get("/v1/public/booking/clinica-sol", std::nullopt).status, 200);

        // The second account, again identified by its seeded sub, must land in the same clinic
        // with a different role, not in a clinic of its own.
        const User reception{accounts.findByUsername("recepcion@sanvira.pe")->sub, "recepcion@sanvira.pe"};
        QCOMPARE(qs(s.get("/v1/profile", reception).body["role"]), QStringLiteral("recepcion"));
        QCOMPARE(qs(s.get("/v1/profile", reception).body["clinicName"]), QStringLiteral("Clínica Sol"));

        // Seeding again (a restart with --demo) adds nothing.
        sanvira::server::rest::seedDemo(s.server.context());
        // The same 12 patients and 3 invoices as before: a second seeding that repeated its
        // inserts would double them.
        QCOMPARE(s.get("/v1/patients", owner).items().size(), 12u);
        QCOMPARE(s.get("/v1/invoices", owner).items().size(), 3u);
    }

    void demoOwnerSignsInWithThePrintedPassword() {
        // Uses the identity harness because the password has to pass through a real sign-in; the
        // other tests here get their tokens straight from the server harness.
        auto options = idptest::Harness::defaults();
        options.demo = true;
        options.quiet = true;
        idptest::Harness idp(options);
        // A near miss is tried first, so the success that follows can't come from a sign-in that
        // accepts whatever it is given.
        const idptest::Reply wrong = idp.signIn("demo@sanvira.pe", "Sanvira2025");
        QCOMPARE(qs(wrong.type()), QStringLiteral("NotAuthorizedException"));
        const idptest::Reply signedIn = idp.signIn("demo@sanvira.pe", "Sanvira2026");
        QCOMPARE(signedIn.status, 200);
        const std::string idToken = signedIn.body["AuthenticationResult"]["IdToken"].get<std::string>();
        // The real ID token from the sign-in opens the owner's clinic.
        auto res = idp.http->Get("/v1/profile", httplib::Headers{{"Authorization", "Bearer " + idToken}});
        // Guards the lines below: without a response there is nothing to read a status or body
        // from.
        QVERIFY(res);
        QCOMPARE(res->status, 200);
        const Json profile = Json::parse(res->body);
        QCOMPARE(qs(profile["role"]), QStringLiteral("owner"));
        QCOMPARE(qs(profile["clinicName"]), QStringLiteral("Clínica Sol"));
    }
};

QTEST_GUILESS_MAIN(TestRestDurability)
#include "tst_rest_durability.moc"
