// Lists answered from the server's cache: an ETag on every list, 304 for a client that already
// holds the current one, and a fresh reply after any write to what the list is built from, also
// when the write did not go through this server process.

#include "RestHarness.h"

#include <QTest>

#include <functional>

using namespace resttest;
using sanvira::server::rest::clock::setFixedNow;

namespace {
// The kinds of write the table below makes between two reads of a list.
enum class Write { newPatient, renamePatient, deletePatient, newAppointment, newIncome, newRecord, renameMember, sqlPatient };
}
// Needed so that the enum can travel through a test table column as a QVariant. The macro has to
// stand at global scope, so it comes after the unnamed namespace closes.
Q_DECLARE_METATYPE(Write)

class TestRestCache : public QObject {
    Q_OBJECT

    std::unique_ptr<Server> s;
    User owner{"sub-owner", "ana.owner@example.pe"};
    std::string patient;
    std::string passing; // a patient without history, whom deleting removes

    // The tag goes out exactly as given, quotes included, so a caller can also pass a list, a star
    // or a malformed value. The query string has to be part of the path already.
    Reply getIfNoneMatch(const std::string& path, const User& u, const std::string& etag) {
        return s->send("GET", path, u, std::nullopt, {}, httplib::Headers{{"If-None-Match", etag}});
    }

    // A failed check in here records the failure and returns from this helper only, so by default
    // the calling test runs on after it. init() uses the same helper for its starting data, which
    // means a table row repeating one of those writes adds a second, identical entry and still
    // expects 201.
    void write(Write w) {
        switch (w) {
        case Write::newPatient: QVERIFY(!s->createPatient(owner, "Nuevo Paciente", "44556677").empty()); break;
        case Write::renamePatient:
            QCOMPARE(s->put("/v1/patients/" + seg(patient), owner, Json{{"nombre", "Rosa Renombrada"}}).status, 200);
            break;
        case Write::deletePatient: QCOMPARE(s->del("/v1/patients/" + seg(passing), owner).status, 200); break;
        // The date lies inside the agenda week the table asks for, 2025-03-03 to 2025-03-09, so
        // this write must show up there.
        case Write::newAppointment:
            QCOMPARE(s->post("/v1/appointments", owner,
                             Json{{"pacienteId", patient}, {"fecha", "2025-03-07"}, {"hora", "11:00"}, {"motivo", "Control"}})
                         .status,
                     201);
            break;
        case Write::newIncome:
            QCOMPARE(s->post("/v1/income", owner, Json{{"monto", 80}, {"metodo", "yape"}, {"fecha", "2025-03-05"}}).status, 201);
            break;
        case Write::newRecord:
            QCOMPARE(s->post("/v1/clinical-records", owner, Json{{"pacienteId", patient}, {"subjetivo", "cefalea"}}).status, 201);
            break;
        case Write::renameMember:
            QCOMPARE(s->put("/v1/profile", owner, Json{{"nombre", "Dra. Ana Owner"}}).status, 200);
            break;
        case Write::sqlPatient:
            // What another server process on the same database does: no request reaches this one.
            s->server.context().db->write([&](sanvira::server::store::Connection& db) {
                // The number differs from the 987654321 given in init(), so the row really
                // changes. Setting the same value again would leave the list as it was and the
                // table row would fail.
                sanvira::server::store::Statement up(db, "UPDATE patients SET telefono = ? WHERE id = ?");
                up.bind(1, std::string("999888777"));
                up.bind(2, patient);
                up.exec();
                return 0;
            });
            break;
        }
    }

private Q_SLOTS:
    // Qt runs this before each test function and again before each table row, so no row sees the
    // writes of another. The clock is fixed before the server is built, so that the server starts
    // under the fixed time too.
    void init() {
        setFixedNow(kFixedNow);
        s = std::make_unique<Server>();
        patient = s->createPatient(owner, "Rosa Quispe", "12345678", "987654321");
        passing = s->createPatient(owner, "De Paso", "11112222");
        QVERIFY(!patient.empty() && !passing.empty());
        // With these three writes the agenda, income and records lists each hold an entry before
        // the first read, so the tests compare lists with content.
        write(Write::newAppointment);
        write(Write::newIncome);
        write(Write::newRecord);
    }
    void cleanup() {
        // The server goes first, while the clock is still fixed; releasing the clock earlier would
        // let a live server see the time jump.
        s.reset();
        setFixedNow(std::nullopt);
    }

    // Rows with true name a write that must give the list a new tag and body. Rows with false name
    // a write to something the list does not show, after which the old tag must still earn a 304.
    void aListIsAnsweredAgainOnlyWhenWhatItShowsChanged_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Write>("write");
        QTest::addColumn<bool>("changes");
        const QString patients = "/v1/patients", agenda = "/v1/appointments?from=2025-03-03&to=2025-03-09",
                      records = "/v1/clinical-records", income = "/v1/income";
        QTest::newRow("patients: a new patient") << patients << Write::newPatient << true;
        QTest::newRow("patients: a renamed patient") << patients << Write::renamePatient << true;
        QTest::newRow("patients: a deleted patient") << patients << Write::deletePatient << true;
        QTest::newRow("patients: a change made by another process") << patients << Write::sqlPatient << true;
        QTest::newRow("patients: an appointment") << patients << Write::newAppointment << false;
        QTest::newRow("patients: an income") << patients << Write::newIncome << false;
        QTest::newRow("agenda: a new appointment") << agenda << Write::newAppointment << true;
        QTest::newRow("agenda: an income") << agenda << Write::newIncome << false;
        QTest::newRow("records: a new consultation") << records << Write::newRecord << true;
        // The owner wrote the record made in init(), so the new profile name has to appear in the
        // records list although no record was touched.
        QTest::newRow("records: the author renamed") << records << Write::renameMember << true;
        QTest::newRow("records: an appointment") << records << Write::newAppointment << false;
        QTest::newRow("income: a new income") << income << Write::newIncome << true;
        QTest::newRow("income: an appointment") << income << Write::newAppointment << false;
    }
    void aListIsAnsweredAgainOnlyWhenWhatItShowsChanged() {
        QFETCH(QString, path);
        QFETCH(Write, write);
        QFETCH(bool, changes);
        const std::string p = path.toStdString();

        const Reply first = s->get(p, owner);
        QCOMPARE(first.status, 200);
        const std::string etag = first.header("ETag");
        // Requires a strong tag with at least one character between the quotes: a bare pair of
        // quotes has size 2 and fails, and a weak tag fails because it starts with W.
        QVERIFY(etag.size() > 2 && etag.front() == '"' && etag.back() == '"');
        // The browser may keep the reply but has to ask again before using it, and shared caches
        // may not store it. Without that second question the conditional requests tested here
        // would not happen.
        QCOMPARE(qs(first.header("Cache-Control")), QStringLiteral("private, no-cache"));

        // The same list again, from the cache: the same bytes and tag; asked conditionally, nothing.
        const Reply again = s->get(p, owner);
        QCOMPARE(again.status, 200);
        QCOMPARE(qs(again.raw), qs(first.raw));
        QCOMPARE(qs(again.header("ETag")), qs(etag));
        const Reply same = getIfNoneMatch(p, owner, etag);
        QCOMPARE(same.status, 304);
        QVERIFY(same.raw.empty());
        QCOMPARE(qs(same.header("ETag")), qs(etag));

        // The qualifier is needed because QFETCH declared a local variable named write, which
        // hides the member function.
        this->write(write);
        // Presents the tag from before the write, as a client with an old copy would.
        const Reply after = getIfNoneMatch(p, owner, etag);
        if (!changes) {
            QCOMPARE(after.status, 304);
            return;
        }
        QCOMPARE(after.status, 200);
        QVERIFY(after.header("ETag") != etag);
        // Checked besides the tag, so a row cannot pass on a new tag alone while the body still
        // shows the old data.
        QVERIFY(after.raw != first.raw);
        // What the cache answers is what a fresh read of the database answers.
        const Reply fresh = s->get(p, owner);
        QCOMPARE(qs(fresh.raw), qs(after.raw));
        QCOMPARE(qs(fresh.header("ETag")), qs(after.header("ETag")));
    }

    void aTagIsOnlyEverTheAskersOwn() {
        const Reply mine = s->get("/v1/patients", owner);
        const std::string etag = mine.header("ETag");
        // Another clinic presenting the owner's tag gets its own (empty) list, never a 304.
        const User stranger{"sub-stranger", "otra@example.pe"};
        const Reply theirs = getIfNoneMatch("/v1/patients", stranger, etag);
        QCOMPARE(theirs.status, 200);
        QVERIFY(theirs.items().empty());
        QVERIFY(theirs.header("ETag") != etag);
        // A colleague in the same clinic sees the same patients under a tag of her own.
        const User rec = s->member(owner, "rosa", "recepcion");
        // The body equals the owner's and yet the answer must be 200, so a tag computed from the
        // body alone would fail here.
        const Reply colleague = getIfNoneMatch("/v1/patients", rec, etag);
        QCOMPARE(colleague.status, 200);
        QCOMPARE(qs(colleague.raw), qs(s->get("/v1/patients", owner).raw));
        // Another query of the same list is another reply.
        const Reply week = s->get("/v1/appointments?from=2025-03-03&to=2025-03-09", owner);
        // Both ranges hold just the appointment of 2025-03-07, so the two replies may list the
        // same thing. The week's tag must still not match the month, which means the query has to
        // count towards the tag.
        const Reply month = getIfNoneMatch("/v1/appointments?from=2025-03-01&to=2025-03-31", owner, week.header("ETag"));
        QCOMPARE(month.status, 200);
        const Reply none = getIfNoneMatch("/v1/appointments?from=2025-04-01&to=2025-04-30", owner, week.header("ETag"));
        QCOMPARE(none.status, 200);
        QVERIFY(none.items().empty());
    }

    // The real tag is known only at run time, so TAG and UNQUOTED are placeholders that the test
    // fills in. A weak form matches because If-None-Match compares weakly, and a star matches
    // whatever is current.
    void ifNoneMatchIsReadAsHttpWritesIt_data() {
        QTest::addColumn<QString>("header");
        QTest::addColumn<int>("status");
        QTest::newRow("the tag") << "TAG" << 304;
        QTest::newRow("weak") << "W/TAG" << 304;
        QTest::newRow("in a list") << "\"other\", TAG" << 304;
        QTest::newRow("any") << "*" << 304;
        QTest::newRow("another tag") << "\"0000\"" << 200;
        QTest::newRow("unquoted") << "UNQUOTED" << 200;
        QTest::newRow("empty") << "" << 200;
    }
    void ifNoneMatchIsReadAsHttpWritesIt() {
        QFETCH(QString, header);
        QFETCH(int, status);
        const std::string etag = s->get("/v1/patients", owner).header("ETag");
        std::string value = header.toStdString();
        // Drops the first and last character: a tag "abc" of five characters gives substr(1, 3),
        // which is abc without quotes. The 8 is the length of the placeholder.
        if (auto at = value.find("UNQUOTED"); at != std::string::npos)
            value.replace(at, 8, etag.substr(1, etag.size() - 2));
        // With the tag "abc", the list row "other", TAG becomes "other", "abc". Rows without a
        // placeholder are sent unchanged.
        if (auto at = value.find("TAG"); at != std::string::npos)
            value.replace(at, 3, etag);
        const Reply r = getIfNoneMatch("/v1/patients", owner, value);
        QCOMPARE(r.status, status);
        // The two patients are those from init(). A 304 has no body, so items are counted for full
        // replies only.
        if (status == 200)
            QCOMPARE(r.items().size(), 2u);
    }

    void failuresAreNeverKeptOrTagged() {
        const Reply bad = s->get("/v1/appointments?from=ayer", owner);
        QCOMPARE(bad.status, 400);
        QVERIFY(bad.header("ETag").empty());
        const User rec = s->member(owner, "rosa", "recepcion");
        // The owner can read this list, so the refusal comes from the member's role and not from
        // the path.
        const Reply refused = s->get("/v1/clinical-records", rec);
        QCOMPARE(refused.status, 403);
        QVERIFY(refused.header("ETag").empty());
        // The same bad request a second time must fail again, which shows that the first failure
        // did not leave a reply that now counts as good.
        QCOMPARE(s->get("/v1/appointments?from=ayer", owner).status, 400);
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRestCache)
#include "tst_rest_cache.moc"
