// Who may do what: the bearer token check, the role table and the walls between clinics.

#include "RestHarness.h"
#include "encoding/Base64.h"

#include <QTemporaryDir>
#include <QTest>

using namespace resttest;
using sanvira::server::rest::clock::setFixedNow;

namespace {

// Drives a running REST server over its endpoints and checks the status of each reply. One table
// pairs endpoints with the roles they admit and is expanded into a test row per endpoint and role,
// all run against one shared clinic that lives through the rows. The other tests get a fresh
// server each: one lets a second clinic's user try to reach the first clinic's records, and the
// others forge or mis-issue bearer tokens and expect 401. Role numbers tie the table together: the
// same number picks the permission bit, the role name and the user.
struct Endpoint {
    const char* method;
    const char* path;
    // A null body means the request is sent with none, which differs from "{}", an empty JSON
    // object.
    const char* body;
    unsigned roles; // bit per role allowed: owner 1, admin 2, medico 4, recepcion 8
};

// Sums of the role bits: kStaff is 1+2+4, so everyone but recepcion, and kManagers is 1+2, owner
// and admin.
constexpr unsigned kAll = 15, kStaff = 7, kManagers = 3;

// The id x stands for a record nobody created, so an admitted role may well get 404 or 400. That
// is enough here, because the table tests admission and not the work behind it.
constexpr Endpoint kEndpoints[] = {
    {"GET", "/v1/patients", nullptr, kAll},
    {"POST", "/v1/patients", R"({"nombre":"Nuevo"})", kAll},
    {"PUT", "/v1/patients/x", "{}", kAll},
    {"DELETE", "/v1/patients/x", nullptr, kAll},
    {"GET", "/v1/appointments?from=2025-03-03&to=2025-03-09", nullptr, kAll},
    {"GET", "/v1/appointments/reminders-pending", nullptr, kAll},
    {"POST", "/v1/appointments", R"({"pacienteId":"x","fecha":"2025-03-06","hora":"10:00"})", kAll},
    {"PUT", "/v1/appointments/x", "{}", kAll},
    {"DELETE", "/v1/appointments/x", nullptr, kAll},
    {"POST", "/v1/appointments/x/remind", "{}", kAll},
    {"GET", "/v1/dashboard/summary", nullptr, kAll},
    {"GET", "/v1/profile", nullptr, kAll},
    {"PUT", "/v1/profile", R"({"nombre":"Yo"})", kAll},
    {"POST", "/v1/portal/tokens", R"({"patientId":"x"})", kAll},
    {"GET", "/v1/portal/tokens?patientId=x", nullptr, kAll},
    {"DELETE", "/v1/portal/tokens/x", nullptr, kAll},
    {"GET", "/v1/income", nullptr, kStaff},
    {"POST", "/v1/income", R"({"monto":10,"metodo":"yape","fecha":"2025-03-05"})", kStaff},
    {"PUT", "/v1/income/x", "{}", kStaff},
    {"DELETE", "/v1/income/x", nullptr, kStaff},
    {"GET", "/v1/clinical-records", nullptr, kStaff},
    {"POST", "/v1/clinical-records", R"({"pacienteId":"x"})", kStaff},
    {"PUT", "/v1/clinical-records/x", "{}", kStaff},
    {"DELETE", "/v1/clinical-records/x", nullptr, kStaff},
    {"GET", "/v1/invoices", nullptr, kStaff},
    {"POST", "/v1/invoices", "{}", kStaff},
    {"POST", "/v1/invoices/x/pdf", "{}", kStaff},
    {"GET", "/v1/ruc/20512345678", nullptr, kStaff},
    {"GET", "/v1/billing/config", nullptr, kManagers},
    {"PUT", "/v1/billing/config", R"({"nombreComercial":"X"})", kManagers},
    {"GET", "/v1/clinic", nullptr, kManagers},
    {"PUT", "/v1/clinic", R"({"onlineBookingEnabled":true})", kManagers},
    {"POST", "/v1/clinic/members", R"({"email":"nuevo@x.pe","role":"medico"})", kManagers},
    {"POST", "/v1/clinic/locations", R"({"nombre":"Sede"})", kManagers},
};

// The order must follow the bits in Endpoint::roles and the users in staff: recepcion is index 3
// and bit 8, which is 1 << 3.
const char* kRoles[] = {"owner", "admin", "medico", "recepcion"};

// A JWT with the given header and payload and the original signature.
std::string reassemble(const std::string& jwt, const Json& header, const Json& payload, bool keepSignature) {
    // The signature is whatever follows the last dot. Without it the result still ends in a dot,
    // so the token keeps its three parts with the third one empty.
    const auto last = jwt.rfind('.');
    return base64::encode(header.dump(), base64::kUrl) + "." + base64::encode(payload.dump(), base64::kUrl) + "." +
           (keepSignature ? jwt.substr(last + 1) : "");
}

// Decodes one dot-separated part of a token: 0 is the header, 1 the payload. A part that isn't
// valid base64url gives a null Json.
Json part(const std::string& jwt, int index) {
    std::size_t start = 0;
    // Each pass moves start just past the next dot, so index 1 starts right after the header.
    for (int i = 0; i < index; ++i)
        start = jwt.find('.', start) + 1;
    const auto end = jwt.find('.', start);
    const base64::Decoded decoded = base64::decode(jwt.substr(start, end - start), base64::kUrl);
    return decoded.ok() ? Json::parse(decoded.bytes) : Json();
}

} // namespace

// Each test works on s, except roleTable, which uses shared and leaves s null.
class TestRestAccess : public QObject {
    Q_OBJECT

    std::unique_ptr<Server> s;
    User owner{"sub-owner", "owner@a.pe"};
    // The role table runs many rows against one clinic with one member of each role.
    std::unique_ptr<Server> shared;
    // Indexed by role number, so staff[2] is the medico. Filled together with shared, whose clinic
    // these users belong to.
    std::vector<User> staff;

    // init runs before every data row, so it has to ask which test is current to choose the
    // server.
    bool isRoleTable() const { return QByteArray(QTest::currentTestFunction()) == "roleTable"; }

private Q_SLOTS:
    void init() {
        // The clock is fixed before any server is built, so dates such as 2025-03-05 in the
        // requests meet the same "now" on every run.
        setFixedNow(kFixedNow);
        if (isRoleTable()) {
            // Only the first row builds the clinic; later rows find it with whatever earlier rows
            // wrote. The POST that adds a member, for example, is sent by the owner and then again
            // by the admin with the same email.
            if (!shared) {
                shared = std::make_unique<Server>();
                // The owner comes first because the other three are added to the clinic through
                // that account.
                staff = {owner, shared->member(owner, "admin", "admin"), shared->member(owner, "medico", "medico"),
                         shared->member(owner, "recepcion", "recepcion")};
            }
            return;
        }
        s = std::make_unique<Server>();
    }
    void cleanup() {
        // The server goes before the real clock comes back, so it never sees the time jump. After
        // a roleTable row s is already null and this does nothing.
        s.reset();
        setFixedNow(std::nullopt);
    }
    // cleanup runs after each row and must leave shared alone, so it is released here, once, after
    // the last test.
    void cleanupTestCase() { shared.reset(); }

    // Rows carry only indexes, since this runs before init has filled staff. The 34 endpoints and
    // 4 roles give 136 rows.
    void roleTable_data() {
        QTest::addColumn<int>("endpoint");
        QTest::addColumn<int>("role");
        for (int e = 0; e < static_cast<int>(std::size(kEndpoints)); ++e)
            for (int r = 0; r < 4; ++r)
                QTest::addRow("%s %s as %s", kEndpoints[e].method, kEndpoints[e].path, kRoles[r]) << e << r;
    }
    void roleTable() {
        QFETCH(int, endpoint);
        QFETCH(int, role);
        const Endpoint& e = kEndpoints[endpoint];
        const User& user = staff[static_cast<std::size_t>(role)];
        const Reply r = shared->send(e.method, e.path, user, e.body ? std::optional<std::string>(e.body) : std::nullopt);
        // For kStaff, 7 >> 3 is 0, so recepcion is refused, while 7 >> 2 is 1 and medico is let
        // in.
        const bool allowed = (e.roles >> role) & 1u;
        if (allowed) {
            // Passing means getting beyond the role check: 404 for the id x or 400 for a thin body
            // is fine. 405 is ruled out because it would mean the route doesn't take this method,
            // and the row would prove nothing about roles.
            QVERIFY2(r.status != 403 && r.status != 401 && r.status != 405 && r.status < 500,
                     qPrintable(QString::number(r.status) + " " + qs(r.raw)));
        } else {
            // Exactly 403, even for an id that doesn't exist, so the role must be judged before
            // the record is looked up.
            QCOMPARE(r.status, 403);
            QVERIFY(!r.error().empty());
        }
    }

    void tenantsNeverSeeEachOther() {
        const User other{"sub-b", "b@b.pe"};
        // Clinic A's records of every kind.
        const std::string patient = s->createPatient(owner, "Paciente de A", "12345678", "987654321");
        const std::string appt = s->post("/v1/appointments", owner, Json{{"pacienteId", patient}, {"fecha", "2025-03-06"}, {"hora", "10:00"}})
                                     .body["id"].get<std::string>();
        const std::string income = s->post("/v1/income", owner, Json{{"monto", 50}, {"metodo", "yape"}, {"fecha", "2025-03-05"}})
                                       .body["id"].get<std::string>();
        const std::string record = s->post("/v1/clinical-records", owner, Json{{"pacienteId", patient}, {"subjetivo", "x"}})
                                       .body["id"].get<std::string>();
        // Clinic A's billing is set up first, so the ready flag that B later reads as false has to
        // come from B's own settings.
        QCOMPARE(s->put("/v1/billing/config", owner,
                        Json{{"ruc", "20601234567"}, {"razonSocial", "A"}, {"direccion", "Lima"}, {"provision", true}})
                     .status,
                 200);
        const std::string invoice =
            s->post("/v1/invoices", owner,
                    Json{{"tipoDoc", "03"}, {"monto", 10}, {"cliente", Json{{"tipoDoc", "1"}, {"numDoc", "12345678"}, {"rznSocial", "A"}}}})
                .body["id"].get<std::string>();

        // Clinic B reads nothing of it.
        for (const char* list : {"/v1/patients", "/v1/appointments", "/v1/income", "/v1/clinical-records", "/v1/invoices",
                                 "/v1/appointments/reminders-pending"}) {
            // B gets a normal, empty list and not an error: its own clinic simply has no records.
            const Reply r = s->get(list, other);
            QCOMPARE(r.status, 200);
            QVERIFY2(r.items().empty(), list);
        }
        // Filtering by a patient of another clinic gives an empty list too, so the filter doesn't
        // reveal that the id exists.
        QCOMPARE(s->get("/v1/clinical-records?patientId=" + patient, other).items().size(), 0u);
        QCOMPARE(js(s->get("/v1/dashboard/summary", other).body["totalPacientes"]), js(Json(0)));
        QCOMPARE(js(s->get("/v1/billing/config", other).body["ready"]), js(Json(false)));

        // …changes nothing of it…
        QCOMPARE(s->put("/v1/patients/" + patient, other, Json{{"nombre", "Robado"}}).status, 404);
        QCOMPARE(s->put("/v1/appointments/" + appt, other, Json{{"estado", "cancelada"}}).status, 404);
        QCOMPARE(s->post("/v1/appointments/" + appt + "/remind", other, Json::object()).status, 404);
        QCOMPARE(s->put("/v1/income/" + income, other, Json{{"monto", 1}}).status, 404);
        QCOMPARE(s->put("/v1/clinical-records/" + record, other, Json{{"subjetivo", "y"}}).status, 404);
        QCOMPARE(s->post("/v1/invoices/" + invoice + "/pdf", other, Json::object()).status, 404);
        // Here the foreign patient comes in the body, yet the answer is still 404, unlike the two
        // creations below.
        QCOMPARE(s->post("/v1/portal/tokens", other, Json{{"patientId", patient}}).status, 404);
        // A new record pointing at another clinic's patient is refused as bad input, 400, because
        // the fault lies in a field of the body.
        QCOMPARE(s->post("/v1/appointments", other, Json{{"pacienteId", patient}, {"fecha", "2025-03-06"}, {"hora", "11:00"}}).status, 400);
        QCOMPARE(s->post("/v1/clinical-records", other, Json{{"pacienteId", patient}}).status, 400);
        // …and deletes nothing of it.
        QCOMPARE(s->del("/v1/patients/" + patient, other).status, 404);
        QCOMPARE(s->del("/v1/appointments/" + appt, other).status, 404);
        QCOMPARE(s->del("/v1/income/" + income, other).status, 404);
        QCOMPARE(s->del("/v1/clinical-records/" + record, other).status, 404);

        // A 404 alone doesn't prove that nothing was written, so the owner reads the records back.
        // Each list holds the one record made above, hence items()[0].
        QCOMPARE(qs(s->get("/v1/patients", owner).items()[0]["nombre"]), QStringLiteral("Paciente de A"));
        // The estado was never sent on creation; pendiente is the server's own starting value, and
        // B's cancelada must not have replaced it.
        QCOMPARE(qs(s->get("/v1/appointments", owner).items()[0]["estado"]), QStringLiteral("pendiente"));
        QCOMPARE(s->get("/v1/income", owner).items()[0]["monto"].get<double>(), 50.0);
        QCOMPARE(qs(s->get("/v1/clinical-records", owner).items()[0]["subjetivo"]), QStringLiteral("x"));
        QCOMPARE(s->get("/v1/invoices", owner).items().size(), 1u);
    }

    // The missing kind has no branch in the test, so its bearer stays an empty string.
    void bearerTokenIsVerified_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("garbage") << "garbage";
        QTest::newRow("tampered payload") << "tampered";
        QTest::newRow("expired") << "expired";
        QTest::newRow("alg none") << "none";
        QTest::newRow("alg HS256") << "hs256";
        QTest::newRow("access token") << "access";
    }
    void bearerTokenIsVerified() {
        QFETCH(QString, kind);
        // The same request succeeds with a proper token, so each 401 below can only come from the
        // token.
        QCOMPARE(s->get("/v1/profile", owner).status, 200); // the account is fine
        const std::string good = s->token(owner);
        std::string bearer;
        if (kind == "garbage")
            bearer = "not.a.jwt";
        else if (kind == "tampered") {
            // Only sub changes and the old signature stays, so the signature no longer covers the
            // payload.
            Json payload = part(good, 1);
            payload["sub"] = "sub-someone-else";
            bearer = reassemble(good, part(good, 0), payload, true);
        } else if (kind == "expired")
            bearer = s->token(owner, static_cast<std::int64_t>(std::time(nullptr)) - 7200);
        else if (kind == "none")
            bearer = reassemble(good, Json{{"alg", "none"}, {"typ", "JWT"}}, part(good, 1), false);
        else if (kind == "hs256") {
            // The payload is untouched; the header now names a symmetric algorithm. The server
            // must not let the token choose how it is verified.
            Json header = part(good, 0);
            header["alg"] = "HS256";
            bearer = reassemble(good, header, part(good, 1), true);
        } else if (kind == "access")
            bearer = s->server.context().tokens->issueAccessToken(owner.sub, owner.email, std::time(nullptr));
        // No user is passed, so the harness has only the handmade bearer to send.
        const Reply r = s->send("GET", "/v1/profile", std::nullopt, std::nullopt, bearer);
        QCOMPARE(r.status, 401);
        QVERIFY(!r.error().empty());
    }

    // Three servers run in turn on one database file. The first two each issue a token with one
    // setting changed, and the last, with the usual settings, must refuse both.
    void tokenForAnotherAudienceOrIssuerIsRefused() {
        QTemporaryDir dir;
        auto options = Server::memory();
        // A file and not memory, so that the signing key outlasts each server.
        testdb::named(options, dir.filePath(QStringLiteral("a.db")).toStdString());
        options.clientId = "otra-aplicacion";
        s = std::make_unique<Server>(options);
        const int port = s->port;
        const std::string otherAudience = s->token(owner);
        // The old server must be gone before the next one is built, as the next takes over its
        // port and database file.
        s.reset();

        options.port = port;
        // The client id goes back to normal before the pool changes, so each foreign token differs
        // in one claim only.
        options.clientId = Server::memory().clientId;
        options.userPoolId = "us-east-1_OtroPool";
        s = std::make_unique<Server>(options);
        const std::string otherIssuer = s->token(owner);
        s.reset();

        options.userPoolId = Server::memory().userPoolId;
        s = std::make_unique<Server>(options); // same key, same address: only aud or iss differ
        QCOMPARE(s->send("GET", "/v1/profile", std::nullopt, std::nullopt, otherAudience).status, 401);
        QCOMPARE(s->send("GET", "/v1/profile", std::nullopt, std::nullopt, otherIssuer).status, 401);
        // The control: a token from this server passes, so the two refusals come from the audience
        // and the issuer, not from the setup.
        QCOMPARE(s->send("GET", "/v1/profile", std::nullopt, std::nullopt, s->token(owner)).status, 200);
    }
};

// Runs the tests with an event loop but no display. The moc include below is needed because the
// Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestRestAccess)
#include "tst_rest_access.moc"
