// The access record of clinical data against the real server: one entry for every access to a
// clinic's consultations (staff and the patient portal, successes and refusals, lists answered
// from the cache), nothing for a request nobody signed in to, and GET /v1/audit for the clinic's
// owner and admins only, filtered, newest first and paged. Entries can be neither changed nor removed.

#include "RestHarness.h"

#include <QTest>

#include <algorithm>
#include <map>
#include <vector>

using namespace resttest;
using sanvira::server::rest::clock::setFixedNow;
namespace store = sanvira::server::store;

namespace {
// The requests of the tables below.
enum class Req {
    // Each row of everyAccessLeavesExactlyOneEntry_data() picks one of these and perform() turns
    // it into a request. The name tells what is asked for, not how it ends: `create` is expected
    // to give 201 for the doctor and 403 for reception.
    listAll,
    listOfP,
    // Sends the same request as listAll. The separate name lets the table state that an answer
    // from the cache has to be recorded too.
    listCached,
    list304,
    create,
    createNoPatient,
    createBadField,
    createOtherClinicsPatient,
    update,
    updateBadField,
    updateOtherClinicsRecord,
    erase,
    eraseNone,
    portalView,
    prescription,
    prescriptionOfAnotherPatient,
    prescriptionOtherClinic,
};
} // namespace
// Lets a Req be held in a QVariant, which is how QTest::addColumn and QFETCH keep table values.
// The macro specialises a template at global scope, so it has to stand after the anonymous
// namespace has closed.
Q_DECLARE_METATYPE(Req)

class TestRestAudit : public QObject {
    Q_OBJECT

    std::unique_ptr<Server> s;
    // The two owners belong to different clinics, so whatever one of them does must stay out of
    // the other's audit list.
    User owner{"sub-owner", "ana.owner@example.pe"};
    User owner2{"sub-owner2", "otra.clinica@example.pe"};
    // Empty until init() invites them into owner's clinic; each test gets new ones together with
    // its new server.
    User admin, medico, recepcion;
    // Besides row ids it holds two other kinds of value: "etag", the tag of the owner's list, and
    // one entry per member keyed by the user's `sub`, giving the member id that an entry reports
    // as actorId.
    std::map<std::string, std::string> ids; // symbolic names of the rows made by init()
    std::string token;                       // the portal link of patient "p"

    // Gives an empty string when no member row carries this `sub`. init() therefore calls it only
    // after each user's first profile request, and fails if the result is empty.
    std::string memberId(const User& u) {
        return s->server.context().db->read([&](store::Connection& db) {
            store::Statement q(db, "SELECT id FROM members WHERE user_sub = ?");
            q.bind(1, u.sub);
            return q.executeStep() ? q.getColumn(0).getString() : std::string();
        });
    }

    // Every entry's id, all clinics.
    std::int64_t lastEntry() {
        // COALESCE turns the NULL of an empty table into 0, so the result can serve as a lower
        // bound for entriesSince() from the start. Because it looks at the whole table, comparing
        // it before and after a request also catches an entry filed under the wrong clinic.
        return s->server.context().db->read([&](store::Connection& db) {
            store::Statement q(db, "SELECT COALESCE(MAX(id), 0) FROM access_log");
            // An aggregate without GROUP BY yields one row even for an empty table, so there is no
            // "no row" case to handle.
            q.executeStep();
            return q.getColumn(0).getInt64();
        });
    }

    // The clinical records as stored, to see that a refused action changed nothing.
    std::string storedRecords() {
        // Joins the rows into one string so that two snapshots can be compared with a single
        // QCOMPARE. ORDER BY id is needed for that: without it the database could return the same
        // rows in another order and the comparison would fail for no reason.
        return s->server.context().db->read([&](store::Connection& db) {
            store::Statement q(db, "SELECT id, patient_id, content FROM clinical_records ORDER BY id");
            std::string out;
            while (q.executeStep())
                out += q.getColumn(0).getString() + "|" + q.getColumn(1).getString() + "|" +
                       q.getColumn(2).getString() + "\n";
            return out;
        });
    }

    // The entries after `after` that `reader` sees, oldest first.
    std::vector<Json> entriesSince(std::int64_t after, const User& reader) {
        // 500 is the largest limit the route accepts (501 is refused in badQueriesAreRefused), so
        // one request covers the few entries a test makes. It goes through the real route, so
        // `reader` sees what that user's clinic and role allow.
        const Reply r = s->get("/v1/audit?limit=500", reader);
        std::vector<Json> out;
        if (r.status != 200)
            return out;
        // The route answers newest first; inserting each match at the front turns that round, so
        // entries 7, 6, 5 come out as 5, 6, 7.
        for (const Json& e : r.items())
            if (e["id"].get<std::int64_t>() > after)
                out.insert(out.begin(), e);
        return out;
    }

    // The names are the role strings themselves, which lets the test compare the same table cell
    // with the entry's `rol`. "portal" matches none of them and gives nullopt, and the test takes
    // that as the sign to expect a portal actor.
    std::optional<User> userNamed(const QString& name) {
        if (name == "owner")
            return owner;
        if (name == "admin")
            return admin;
        if (name == "medico")
            return medico;
        if (name == "recepcion")
            return recepcion;
        return std::nullopt;
    }

    // Creates a consultation and returns its id, or an empty string when the server does not
    // answer 201. Callers check for the empty case, since a missing record would make the later
    // requests fail for a misleading reason. Each successful call also leaves a "create" entry,
    // which the tests that count entries rely on.
    std::string recordOf(const User& u, const std::string& patient, const std::string& diagnosis) {
        const Reply r = s->post("/v1/clinical-records", u, Json{{"pacienteId", patient}, {"diagnostico", diagnosis}});
        return r.status == 201 ? r.body["id"].get<std::string>() : std::string();
    }

    // Runs one request of the table; `created` gets the id of a consultation it made.
    Reply perform(Req req, const std::optional<User>& u, std::string& created) {
        const std::string records = "/v1/clinical-records";
        switch (req) {
        case Req::listAll: return s->get(records, u);
        case Req::listOfP: return s->get(records + "?patientId=" + ids["p"], u);
        case Req::listCached: return s->get(records, u); // init() read it once already
        // A 304 carries no list, yet the table expects it to be recorded as a successful read. The
        // tag is the one init() received for the owner's unfiltered list, so the row has to use
        // that same user and path to get a match.
        case Req::list304: {
            const std::string etag = ids["etag"];
            return s->send("GET", records, u, std::nullopt, {}, httplib::Headers{{"If-None-Match", etag}});
        }
        // `created` is set only on 201. A refused creation leaves it empty, and the table rows for
        // refusals expect no record id.
        case Req::create: {
            Reply r = s->post(records, u, Json{{"pacienteId", ids["p"]}, {"subjetivo", "tos"}});
            if (r.status == 201)
                created = r.body["id"].get<std::string>();
            return r;
        }
        case Req::createNoPatient: return s->post(records, u, Json{{"subjetivo", "tos"}});
        case Req::createBadField:
            // The patient is valid and only the second field has the wrong type, so the refused
            // entry can still name patient p. createNoPatient is the counterpart where there is no
            // patient to name.
            return s->post(records, u, Json{{"pacienteId", ids["p"]}, {"cie10Secundarios", "J00"}});
        case Req::createOtherClinicsPatient: return s->post(records, u, Json{{"pacienteId", ids["x"]}});
        case Req::update: return s->put(records + "/" + seg(ids["r"]), u, Json{{"diagnostico", "Control"}});
        case Req::updateBadField: return s->put(records + "/" + seg(ids["r"]), u, Json{{"vitals", 5}});
        // rx is a real record, but of owner2's clinic. The expected 404 is the same answer as for
        // a record that does not exist, so the caller does not learn that it does.
        case Req::updateOtherClinicsRecord:
            return s->put(records + "/" + seg(ids["rx"]), u, Json{{"diagnostico", "Ajeno"}});
        case Req::erase: return s->del(records + "/" + seg(ids["r"]), u);
        // "nada" is no record's id. The table uses the same word in its record column, and
        // expectedId() hands it back unchanged because init() stores nothing under that name.
        case Req::eraseNone: return s->del(records + "/nada", u);
        // The portal requests ignore `u` and go out without a signed-in user: the token in the
        // query is what identifies the patient.
        case Req::portalView: return s->get("/v1/portal/view?token=" + token, std::nullopt);
        case Req::prescription:
            return s->get("/v1/portal/prescription?token=" + token + "&recordId=" + seg(ids["r"]), std::nullopt);
        case Req::prescriptionOfAnotherPatient:
            // The link belongs to patient p while rq belongs to patient q of the same clinic, so
            // this checks the patient boundary. The next case uses rx and checks the clinic
            // boundary.
            return s->get("/v1/portal/prescription?token=" + token + "&recordId=" + seg(ids["rq"]), std::nullopt);
        case Req::prescriptionOtherClinic:
            return s->get("/v1/portal/prescription?token=" + token + "&recordId=" + seg(ids["rx"]), std::nullopt);
        }
        // Each enumerator returns inside the switch, so this is not reached for the values of the
        // table; it gives the function a result on the remaining path.
        return {};
    }

    // A symbolic id of the table: "" is null, "new" the consultation the request made, a name of
    // init()'s rows that row's id, anything else itself.
    Json expectedId(const QString& symbol, const std::string& created) {
        // For example "p" becomes the patient id made by init(), "nada" stays "nada", and ""
        // becomes JSON null, which is how an entry shows that it names no patient or no record.
        const std::string name = symbol.toStdString();
        if (name.empty())
            return Json();
        if (name == "new")
            return created;
        const auto it = ids.find(name);
        return it == ids.end() ? Json(name) : Json(it->second);
    }

private Q_SLOTS:
    void init() {
        // Fixed before the server starts, so that everything it stamps during setup and in the
        // test carries a known moment; the table test compares `fecha` with an exact string.
        setFixedNow(kFixedNow);
        s = std::make_unique<Server>();
        admin = s->member(owner, "adela", "admin");
        medico = s->member(owner, "mario", "medico");
        recepcion = s->member(owner, "rosa", "recepcion");
        // This has to come before memberId() is called below, because the members looked up there
        // are the ones who have joined. A failed QCOMPARE in init() also keeps the test itself
        // from running on a half-built clinic.
        for (const User& u : {owner, admin, medico, recepcion, owner2})
            QCOMPARE(s->get("/v1/profile", u).status, 200); // invited members join
        ids["p"] = s->createPatient(owner, "Rosa Quispe", "12345678");
        ids["q"] = s->createPatient(owner, "Juan Pérez", "87654321");
        ids["x"] = s->createPatient(owner2, "Paciente Ajeno", "11223344");
        // These creations are recorded like any other: two entries in owner's clinic and one in
        // owner2's. With the list read at the end of init(), owner's clinic starts each test with
        // three entries, a number later tests count on.
        ids["r"] = recordOf(owner, ids["p"], "Faringitis");
        ids["rq"] = recordOf(owner, ids["q"], "Lumbalgia");
        ids["rx"] = recordOf(owner2, ids["x"], "Ajena");
        // The owner makes this link, so its view includes the consultations. A link made by
        // reception shows none, as aViewWithoutHistoryLeavesNothing() checks.
        const Reply link = s->post("/v1/portal/tokens", owner, Json{{"patientId", ids["p"]}});
        QCOMPARE(link.status, 201);
        token = link.body["token"].get<std::string>();
        // Keyed by `sub` so that the table test can go from the user who sent a request to the
        // actorId its entry must carry.
        for (const User& u : {owner, admin, medico, recepcion}) {
            ids[u.sub] = memberId(u);
            QVERIFY(!ids[u.sub].empty());
        }
        // The list read once, so the next read of it is answered from the cache.
        const Reply first = s->get("/v1/clinical-records", owner);
        QCOMPARE(first.status, 200);
        // Kept for the list304 request, which sends it back as If-None-Match.
        ids["etag"] = first.header("ETag");
        // Stops here, naming the missing value, rather than letting an empty id slip into a URL
        // and turn up later as an unexpected 404.
        for (const char* name : {"p", "q", "x", "r", "rq", "rx", "etag"})
            QVERIFY2(!ids[name].empty(), name);
    }
    // The server is destroyed first, so it does not see the clock jump from the fixed moment back
    // to the real time.
    void cleanup() {
        s.reset();
        setFixedNow(std::nullopt);
    }

    // The last two columns are symbols resolved by expectedId(), since the real ids exist only
    // once init() has run. An empty cell means the entry must hold null there.
    void everyAccessLeavesExactlyOneEntry_data() {
        QTest::addColumn<Req>("req");
        QTest::addColumn<QString>("user"); // a member, or "portal" for the patient's link
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("patient");
        QTest::addColumn<QString>("record");
        QTest::newRow("list") << Req::listAll << "owner" << 200 << "list" << "ok" << "" << "";
        QTest::newRow("list of a patient") << Req::listOfP << "medico" << 200 << "list" << "ok" << "p" << "";
        QTest::newRow("list from the cache") << Req::listCached << "owner" << 200 << "list" << "ok" << "" << "";
        QTest::newRow("list answered 304") << Req::list304 << "owner" << 304 << "list" << "ok" << "" << "";
        QTest::newRow("create") << Req::create << "medico" << 201 << "create" << "ok" << "p" << "new";
        QTest::newRow("update") << Req::update << "admin" << 200 << "update" << "ok" << "p" << "r";
        QTest::newRow("delete") << Req::erase << "owner" << 204 << "delete" << "ok" << "p" << "r";
        QTest::newRow("portal view") << Req::portalView << "portal" << 200 << "portal_view" << "ok" << "p" << "";
        QTest::newRow("prescription") << Req::prescription << "portal" << 200 << "prescription" << "ok" << "p" << "r";

        // The patient comes from the query string, so it is recorded even though reception may not
        // read the list.
        QTest::newRow("403 list") << Req::listOfP << "recepcion" << 403 << "list" << "refused" << "p" << "";
        // The body names patient p, but the entry is expected without a patient: a role refusal
        // does not report what the body said. Compare "400 create with a bad field", where the
        // role is allowed and the patient is recorded.
        QTest::newRow("403 create") << Req::create << "recepcion" << 403 << "create" << "refused" << "" << "";
        // The record id is taken from the path and so is known, but the entry does not name the
        // record's patient. The same update refused for a bad field, sent by an admin, does name
        // p.
        QTest::newRow("403 update") << Req::update << "recepcion" << 403 << "update" << "refused" << "" << "r";
        QTest::newRow("403 delete") << Req::erase << "recepcion" << 403 << "delete" << "refused" << "" << "r";
        QTest::newRow("404 update of another clinic's record")
            << Req::updateOtherClinicsRecord << "owner" << 404 << "update" << "refused" << "" << "rx";
        QTest::newRow("404 delete of no record") << Req::eraseNone << "medico" << 404 << "delete" << "refused" << ""
                                                 << "nada";
        // The patient recorded is the link's own, p, because that is who acted; the record is the
        // one asked for, which belongs to someone else.
        QTest::newRow("404 prescription of another patient")
            << Req::prescriptionOfAnotherPatient << "portal" << 404 << "prescription" << "refused" << "p" << "rq";
        QTest::newRow("404 prescription of another clinic")
            << Req::prescriptionOtherClinic << "portal" << 404 << "prescription" << "refused" << "p" << "rx";
        QTest::newRow("400 create without patient")
            << Req::createNoPatient << "medico" << 400 << "create" << "refused" << "" << "";
        QTest::newRow("400 create with a bad field")
            << Req::createBadField << "medico" << 400 << "create" << "refused" << "p" << "";
        // The id is recorded as it was sent, although it belongs to another clinic, so the entry
        // shows what the member tried to reach.
        QTest::newRow("400 create for another clinic's patient")
            << Req::createOtherClinicsPatient << "owner" << 400 << "create" << "refused" << "x" << "";
        QTest::newRow("400 update with a bad field")
            << Req::updateBadField << "admin" << 400 << "update" << "refused" << "p" << "r";
    }
    void everyAccessLeavesExactlyOneEntry() {
        QFETCH(Req, req);
        QFETCH(QString, user);
        QFETCH(int, status);
        QFETCH(QString, action);
        QFETCH(QString, outcome);
        QFETCH(QString, patient);
        QFETCH(QString, record);
        const std::optional<User> member = userNamed(user);
        const std::string storedBefore = storedRecords();
        // Taken after init() has made its own entries and just before the request, so that only
        // the tested request can lie above this mark.
        const std::int64_t before = lastEntry();

        std::string created;
        QCOMPARE(perform(req, member, created).status, status);

        // Read as the owner whoever acted, since doctors, reception and portal patients cannot
        // read the record. Reading it adds no entry, so the check does not disturb the count.
        const std::vector<Json> entries = entriesSince(before, owner);
        // Both failures matter here: zero means the access went unrecorded, two means it was
        // recorded at more than one place on its way through the server.
        QCOMPARE(entries.size(), 1u);
        const Json& e = entries.front();
        QCOMPARE(qs(e["accion"]), action);
        QCOMPARE(qs(e["resultado"]), outcome);
        // Compared as JSON text so that null, the expected value for an empty cell, goes through
        // the same check as a real id.
        QCOMPARE(js(e["pacienteId"]), js(expectedId(patient, created)));
        QCOMPARE(js(e["registroId"]), js(expectedId(record, created)));
        QCOMPARE(qs(e["fecha"]), QStringLiteral("2025-03-05T15:00:00Z"));
        // The test client connects over loopback and no proxy is configured, so the peer address
        // is the one recorded.
        QCOMPARE(qs(e["ip"]), QStringLiteral("127.0.0.1"));
        if (member) {
            QCOMPARE(qs(e["tipoActor"]), QStringLiteral("member"));
            QCOMPARE(qs(e["actorId"]), qs(ids[member->sub]));
            QCOMPARE(qs(e["rol"]), user);
        } else {
            // A portal visitor has no membership: the patient is the actor, so actorId holds the
            // patient id and the role is null.
            QCOMPARE(qs(e["tipoActor"]), QStringLiteral("portal"));
            QCOMPARE(qs(e["actorId"]), qs(ids["p"]));
            QVERIFY(e["rol"].is_null());
        }
        // A refusal leaves the records as they were: the action's transaction was rolled back.
        if (outcome == "refused")
            QCOMPARE(qs(storedRecords()), qs(storedBefore));
        // The other clinic's owner sees none of it.
        QVERIFY(entriesSince(before, owner2).empty());
    }

    // No one to name: no entry at all.
    void requestsWithoutAKnownActorLeaveNothing_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("bearer");
        QTest::addColumn<int>("status");
        QTest::newRow("list without sign-in") << "GET" << "/v1/clinical-records" << "" << 401;
        // Three dot-separated parts give the value the outward shape of a signed token, so the
        // refusal does not hang on the header being empty.
        QTest::newRow("list with a forged token") << "GET" << "/v1/clinical-records" << "x.y.z" << 401;
        QTest::newRow("create without sign-in") << "POST" << "/v1/clinical-records" << "" << 401;
        QTest::newRow("delete with a forged token") << "DELETE" << "/v1/clinical-records/r" << "x.y.z" << 401;
        QTest::newRow("portal view of an unknown link") << "GET" << "/v1/portal/view?token=desconocido" << "" << 404;
        // A missing token is a malformed request (400), while an unknown one is a link that cannot
        // be found (404). Neither identifies a patient, so neither leaves an entry.
        QTest::newRow("portal view without a link") << "GET" << "/v1/portal/view" << "" << 400;
        QTest::newRow("prescription of an unknown link")
            << "GET" << "/v1/portal/prescription?token=desconocido&recordId=r" << "" << 404;
    }
    void requestsWithoutAKnownActorLeaveNothing() {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, bearer);
        QFETCH(int, status);
        const std::int64_t before = lastEntry();
        // No user is passed; the bearer text from the table goes in its own argument, which lets a
        // row send a token no real user holds.
        QCOMPARE(s->send(method.toStdString(), path.toStdString(), std::nullopt, std::nullopt, bearer.toStdString()).status,
                 status);
        QCOMPARE(lastEntry(), before);
    }

    void anExpiredLinkLeavesNothing() {
        // The link was made at kFixedNow, so moving the clock 91 days of 86400 seconds ahead makes
        // it expired without waiting. Both portal routes must then answer 410 before reading
        // anything worth recording.
        setFixedNow(kFixedNow + 91LL * 86400);
        const std::int64_t before = lastEntry();
        QCOMPARE(s->get("/v1/portal/view?token=" + token, std::nullopt).status, 410);
        QCOMPARE(s->get("/v1/portal/prescription?token=" + token + "&recordId=" + seg(ids["r"]), std::nullopt).status, 410);
        QCOMPARE(lastEntry(), before);
    }

    // A link made by reception shows no history: its view reads no clinical data and leaves nothing.
    void aViewWithoutHistoryLeavesNothing() {
        const Reply link = s->post("/v1/portal/tokens", recepcion, Json{{"patientId", ids["p"]}});
        QCOMPARE(link.status, 201);
        // Read after the link has been made, so the comparison covers the view alone.
        const std::int64_t before = lastEntry();
        const Reply v = s->get("/v1/portal/view?token=" + link.body["token"].get<std::string>(), std::nullopt);
        QCOMPARE(v.status, 200);
        QVERIFY(v.body["records"].empty());
        QCOMPARE(lastEntry(), before);
    }

    // The address is the one the rate limit counts: behind the trusted proxy, the one it saw.
    void theAddressIsTheClients_data() {
        QTest::addColumn<QString>("proxy");
        QTest::addColumn<QString>("forwarded");
        QTest::addColumn<QString>("address");
        QTest::newRow("no proxy") << "" << "203.0.113.7" << "127.0.0.1";
        QTest::newRow("trusted proxy") << "127.0.0.1" << "203.0.113.7" << "203.0.113.7";
        QTest::newRow("right-most entry") << "127.0.0.1" << "198.51.100.1, 203.0.113.8" << "203.0.113.8";
        // Brackets are dropped and a mapped IPv4 address is reduced to its plain form in the next
        // row, so one client is recorded under one spelling.
        QTest::newRow("ipv6") << "127.0.0.1" << "[2001:db8::5]" << "2001:db8::5";
        QTest::newRow("ipv4-mapped") << "127.0.0.1" << "::ffff:203.0.113.9" << "203.0.113.9";
        QTest::newRow("not an address") << "127.0.0.1" << "nadie" << "127.0.0.1";
        QTest::newRow("another proxy") << "10.0.0.9" << "203.0.113.7" << "127.0.0.1";
    }
    void theAddressIsTheClients() {
        QFETCH(QString, proxy);
        QFETCH(QString, forwarded);
        QFETCH(QString, address);
        // The proxy is an option given when the server is built, so the one from init() is
        // replaced. `ids` and `token` belong to that earlier server and must not be used from here
        // on; the test makes its own patient, record and link.
        s.reset();
        auto options = Server::memory();
        options.trustedProxy = proxy.toStdString();
        s = std::make_unique<Server>(options);
        const std::string p = s->createPatient(owner, "Rosa Quispe");
        // The view of the link is recorded only if it has consultations to show, so a record must
        // exist before the link is opened.
        QVERIFY(!recordOf(owner, p, "Faringitis").empty());
        const std::string link = s->post("/v1/portal/tokens", owner, Json{{"patientId", p}}).body["token"].get<std::string>();
        const httplib::Headers headers{{"X-Forwarded-For", forwarded.toStdString()}};
        QCOMPARE(s->send("GET", "/v1/clinical-records", owner, std::nullopt, {}, headers).status, 200);
        QCOMPARE(s->send("GET", "/v1/portal/view?token=" + link, std::nullopt, std::nullopt, {}, headers).status, 200);
        // Takes just the two newest entries, the list and the portal view. The creation before
        // them was sent without the header, so its address would not match the expected one.
        const Reply r = s->get("/v1/audit?limit=2", owner);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.items().size(), 2u);
        for (const Json& e : r.items())
            QCOMPARE(qs(e["ip"]), address);
    }

    void onlyOwnersAndAdminsReadTheRecord_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("status");
        QTest::newRow("owner") << "owner" << 200;
        QTest::newRow("admin") << "admin" << 200;
        QTest::newRow("medico") << "medico" << 403;
        QTest::newRow("recepcion") << "recepcion" << 403;
    }
    void onlyOwnersAndAdminsReadTheRecord() {
        QFETCH(QString, user);
        QFETCH(int, status);
        const std::int64_t before = lastEntry();
        // The rows name only members, so the optional has a value here; "portal" would not fit
        // this table.
        const Reply r = s->get("/v1/audit", *userNamed(user));
        QCOMPARE(r.status, status);
        QCOMPARE(lastEntry(), before); // reading the record is not itself recorded
        if (status == 403) {
            QCOMPARE(qs(r.error()), QStringLiteral("Solo el dueño o un administrador puede ver el registro de accesos"));
            return;
        }
        // init()'s two creations in this clinic and its read of the list, newest first.
        QCOMPARE(r.items().size(), 3u);
        // The list was read last in init(), so finding it at the front confirms the newest-first
        // order.
        QCOMPARE(qs(r.items()[0]["accion"]), QStringLiteral("list"));
        QVERIFY(r.body["siguiente"].is_null());
    }

    // Each clinic reads its own entries only, whatever it asks for.
    void anotherClinicSeesNoneOfTheEntries() {
        QCOMPARE(s->get("/v1/clinical-records?patientId=" + ids["p"], owner).status, 200);
        const Reply own = s->get("/v1/audit?limit=500", owner2);
        QCOMPARE(own.status, 200);
        QCOMPARE(own.items().size(), 1u); // its own creation
        QCOMPARE(qs(own.items()[0]["registroId"]), qs(ids["rx"]));
        // Asking for another clinic's patient gives an empty list rather than an error, so the
        // answer does not tell whether that id exists.
        QCOMPARE(s->get("/v1/audit?patientId=" + ids["p"], owner2).items().size(), 0u);
        for (const Json& e : s->get("/v1/audit?limit=500", owner).items())
            QVERIFY(e["registroId"] != Json(ids["rx"]) && e["pacienteId"] != Json(ids["x"]));
    }

    // Entries made on several Lima days, read back with the filters; the table names them by number.
    void filtersAndOrder_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("expected");
        QTest::addColumn<bool>("more"); // older matching entries remain
        QTest::newRow("all") << "" << QList<int>{5, 4, 3, 2, 1} << false;
        QTest::newRow("one patient") << "patientId=A" << QList<int>{5, 3, 1} << false;
        QTest::newRow("from") << "from=2025-03-04" << QList<int>{5, 4, 3, 2} << false;
        // Entry 3 was made at 23:30 in Lima on the 4th, which is 04:30 UTC on the 5th. It must
        // count for the 4th; cutting the days at UTC midnight would drop it here and from "one
        // day".
        QTest::newRow("to, the Lima day's end") << "to=2025-03-04" << QList<int>{3, 2, 1} << false;
        QTest::newRow("one day") << "from=2025-03-04&to=2025-03-04" << QList<int>{3, 2} << false;
        QTest::newRow("day and patient") << "from=2025-03-05&patientId=B" << QList<int>{4} << false;
        QTest::newRow("no such days") << "from=2025-03-06" << QList<int>{} << false;
        QTest::newRow("a page") << "limit=2" << QList<int>{5, 4} << true;
        // `before` is exclusive: with before=4 the page starts at entry 3. It is the value the
        // previous page hands back, so together the two rows walk from 5 down to 2 without a
        // repeat.
        QTest::newRow("the next page") << "limit=2&before=4" << QList<int>{3, 2} << true;
        QTest::newRow("the last page") << "limit=2&before=2" << QList<int>{1} << false;
        // The page is full (three entries for limit=3) and still nothing older remains, so
        // `siguiente` must be null. A server that judged by a full page alone would offer an empty
        // next page.
        QTest::newRow("a full last page") << "limit=3&before=4" << QList<int>{3, 2, 1} << false;
        // After the filter, entry 3 is the newest of A's entries below 5, and entry 1 still
        // remains, so there is more. Entry 4 belongs to B and must not count either way.
        QTest::newRow("filtered page") << "patientId=A&limit=1&before=5" << QList<int>{3} << true;
    }
    void filtersAndOrder() {
        QFETCH(QString, query);
        QFETCH(QList<int>, expected);
        QFETCH(bool, more);
        // A user of their own, with a clinic that has no entries yet, so the ones init() made do
        // not mix with the five below.
        const User own{"sub-filtros", "filtros@example.pe"};
        const std::map<std::string, std::string> patient{{"A", s->createPatient(own, "Ana")},
                                                         {"B", s->createPatient(own, "Beto")}};
        // Entry n: patient, and the moment in UTC (Lima is 5 hours behind).
        const std::vector<std::pair<std::string, std::int64_t>> made{
            {"A", 1741014000}, // 2025-03-03 10:00 Lima
            {"B", 1741096800}, // 2025-03-04 09:00 Lima
            {"A", 1741149000}, // 2025-03-04 23:30 Lima, already 2025-03-05 in UTC
            {"B", 1741186800}, // 2025-03-05 10:00 Lima
            {"A", 1741190400}, // 2025-03-05 11:00 Lima
        };
        // The 0 fills index 0, so that idOf[n] is the id of entry n, with n counted from 1 as in
        // the table.
        std::vector<std::int64_t> idOf{0};
        for (const auto& [who, at] : made) {
            // The clock moves before each request because the entry takes its moment from it. The
            // newest entry is then read back with limit=1 to learn its id; that read is not
            // recorded, so the numbering stays in step.
            setFixedNow(at);
            QCOMPARE(s->get("/v1/clinical-records?patientId=" + patient.at(who), own).status, 200);
            idOf.push_back(s->get("/v1/audit?limit=1", own).items()[0]["id"].get<std::int64_t>());
        }
        // The symbolic names of the query: A and B the patients, "before=n" entry n.
        std::string q = query.toStdString();
        // 10 is the length of "patientId=", so the single letter after it is replaced by the id.
        // In "from=2025-03-05&patientId=B" the name starts at 16 and the B stands at 26.
        for (const auto& [name, id] : patient)
            if (auto at = q.find("patientId=" + name); at != std::string::npos)
                q.replace(at + 10, 1, id);
        // 7 is the length of "before=". In "limit=2&before=4" the digit 4 picks idOf[4]. Only one
        // character is read and replaced, so the table can name entries 1 to 9 at most.
        if (auto at = q.find("before="); at != std::string::npos)
            q.replace(at + 7, 1, std::to_string(idOf[static_cast<std::size_t>(q[at + 7] - '0')]));

        const Reply r = s->get("/v1/audit" + (q.empty() ? std::string() : "?" + q), own);
        QCOMPARE(r.status, 200);
        QList<int> got;
        for (const Json& e : r.items()) {
            // Turns the id back into its entry number, the inverse of idOf[n]. `made` counts from
            // 0 and idOf from 1, hence the n - 1 in the date check.
            const auto n = std::find(idOf.begin(), idOf.end(), e["id"].get<std::int64_t>()) - idOf.begin();
            got.push_back(static_cast<int>(n));
            QCOMPARE(qs(e["fecha"]),
                     QDateTime::fromSecsSinceEpoch(made[static_cast<std::size_t>(n - 1)].second, Qt::UTC).toString(Qt::ISODate));
        }
        QCOMPARE(got, expected);
        QCOMPARE(r.body["siguiente"].is_null(), !more);
        // The cursor is the id of the last entry shown, not of the first one left out: for "a
        // page", which shows 5 and 4, it is the id of entry 4.
        if (more)
            QCOMPARE(r.body["siguiente"].get<std::int64_t>(), idOf[static_cast<std::size_t>(expected.back())]);
    }

    // Pages of any size, followed by `siguiente`, give the whole list once, newest first.
    void pagesCoverTheWholeRecord_data() {
        // Sizes chosen around the six entries the test has: 1, 2 and 3 divide them evenly, 5
        // leaves one over, 6 fits exactly, 7 and 500 exceed them.
        QTest::addColumn<int>("limit");
        for (int limit : {1, 2, 3, 5, 6, 7, 500})
            QTest::newRow(qPrintable(QString::number(limit))) << limit;
    }
    void pagesCoverTheWholeRecord() {
        QFETCH(int, limit);
        // Three more reads on top of the three entries from init() make the six expected below.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(s->get("/v1/clinical-records", medico).status, 200);
        const Json all = s->get("/v1/audit?limit=500", owner).items();
        QCOMPARE(all.size(), 6u);
        Json walked = Json::array();
        std::string next;
        // The bound keeps a cursor that never becomes null from looping for ever. Ten is enough,
        // since even limit=1 needs only six pages.
        for (int page = 0; page < 10; ++page) {
            const Reply r = s->get("/v1/audit?limit=" + std::to_string(limit) + next, owner);
            QCOMPARE(r.status, 200);
            QVERIFY(r.items().size() <= static_cast<std::size_t>(limit));
            for (const Json& e : r.items())
                walked.push_back(e);
            if (r.body["siguiente"].is_null())
                break;
            next = "&before=" + std::to_string(r.body["siguiente"].get<std::int64_t>());
        }
        // Comparing the joined pages with the single full answer catches a skipped entry, a
        // repeated one and a changed order at once.
        QCOMPARE(js(walked), js(all));
        // Strictly falling ids: equal neighbours would mean the same entry was listed twice.
        for (std::size_t i = 1; i < all.size(); ++i)
            QVERIFY(all[i - 1]["id"].get<std::int64_t>() > all[i]["id"].get<std::int64_t>());
        QCOMPARE(s->get("/v1/audit", owner).items().size(), 6u); // 100 unless asked
    }

    void badQueriesAreRefused_data() {
        QTest::addColumn<QString>("query");
        QTest::newRow("limit 0") << "limit=0";
        QTest::newRow("limit over 500") << "limit=501";
        QTest::newRow("limit not a number") << "limit=diez";
        QTest::newRow("negative limit") << "limit=-5";
        QTest::newRow("before not a number") << "before=x";
        QTest::newRow("before 0") << "before=0";
        // Has the right shape but a month 13, so the check must look at the date itself and not
        // just at the pattern.
        QTest::newRow("from not a date") << "from=2025-13-01";
        QTest::newRow("to in another format") << "to=05/03/2025";
    }
    void badQueriesAreRefused() {
        QFETCH(QString, query);
        const Reply r = s->get("/v1/audit?" + query.toStdString(), owner);
        QCOMPARE(r.status, 400);
        // The part before "=" is the field at fault, and the message must quote it: for "limit=0"
        // the error has to contain "limit" in double quotes.
        const QString field = query.left(query.indexOf('='));
        QVERIFY2(qs(r.error()).contains("\"" + field + "\""), r.error().c_str());
    }

    // No route changes the record, and the database itself refuses to.
    void entriesCannotBeChanged_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        // 405 means the path exists but not with this method; the 404 rows further down show that
        // no path exists for a single entry.
        QTest::newRow("POST") << "POST" << "/v1/audit" << 405;
        QTest::newRow("PUT") << "PUT" << "/v1/audit" << 405;
        QTest::newRow("PATCH") << "PATCH" << "/v1/audit" << 405;
        QTest::newRow("DELETE") << "DELETE" << "/v1/audit" << 405;
        QTest::newRow("one entry") << "DELETE" << "/v1/audit/1" << 404;
        QTest::newRow("one entry's PUT") << "PUT" << "/v1/audit/1" << 404;
    }
    void entriesCannotBeChanged() {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        // The raw answer is kept so that a change to any field the route shows would be noticed,
        // not only a change in the number of entries.
        const std::string before = s->get("/v1/audit?limit=500", owner).raw;
        // Sent by the owner, who may read the record, so the refusal cannot be put down to the
        // role.
        QCOMPARE(s->send(method.toStdString(), path.toStdString(), owner, std::string("{}")).status, status);
        QCOMPARE(qs(s->get("/v1/audit?limit=500", owner).raw), qs(before));
    }

    void theDatabaseRefusesToChangeAnEntry_data() {
        QTest::addColumn<QString>("sql");
        QTest::newRow("update") << "UPDATE access_log SET outcome = 'refused'";
        QTest::newRow("update one") << "UPDATE access_log SET actor_id = 'nadie' WHERE id = 1";
        QTest::newRow("delete") << "DELETE FROM access_log";
        QTest::newRow("delete one") << "DELETE FROM access_log WHERE id = 1";
        // SQLite has no TRUNCATE, so there the statement would fail as a syntax error and prove
        // nothing about the table's protection.
        if (testdb::onPostgres())
            QTest::newRow("truncate") << "TRUNCATE access_log";
    }
    void theDatabaseRefusesToChangeAnEntry() {
        QFETCH(QString, sql);
        const std::string before = s->get("/v1/audit?limit=500", owner).raw;
        bool refused = false;
        // The statement goes straight to the database through the server's own connection, past
        // the routes. The exception is caught here because one that escaped a test slot would end
        // the whole run.
        try {
            s->server.context().db->write([&](store::Connection& db) { db.exec(sql.toStdString()); });
        } catch (const std::exception&) {
            refused = true;
        }
        QVERIFY(refused);
        QCOMPARE(qs(s->get("/v1/audit?limit=500", owner).raw), qs(before));
    }
};

// Starts a QCoreApplication without a GUI, so no display is needed. The .moc include after it has
// to stay, because the Q_OBJECT class is defined in a source file rather than a header.
QTEST_GUILESS_MAIN(TestRestAudit)
#include "tst_rest_audit.moc"
