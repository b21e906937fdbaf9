/*
 * Drives the API client, and the services built on it, against a test HTTP server, then compares
 * the requests it recorded and the decoded replies or failure texts. Tests that expect an answer
 * queue it before awaiting the call, and several count on the last queued reply being served again
 * when more requests arrive. Tokens come from a scripted source that logs whether each request for
 * one was forced. The data tables cover decoding, addresses and ids; the later tests cover lists
 * held by tag, clients destroyed mid-request and long lists.
 */
#include "Await.h"
#include "ApiClientFixture.h"
#include "services/BillingService.h"
#include "services/ClinicService.h"
#include "services/SanviraRepository.h"

#include <QTest>
#include <qcoro/qcorotask.h>

#include <functional>

namespace {
using Reply = TestHttpServer::Reply;
} // namespace

using FacadeCall = std::function<QCoro::Task<>(SanviraRepository&, BillingService&, ClinicService&)>;
// Lets the call travel through Qt Test's data table, which stores its cells by metatype; QFETCH in
// catalogue() reads it back under the same type.
Q_DECLARE_METATYPE(FacadeCall)

class TestApiClient : public QObject, ApiClientFixture {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each data row as well as before each plain test, so rows can count
    // requests from zero and read the first one at index 0.
    void init() { startClient(); }
    void cleanup() { stopClient(); }

    // The body is parsed from text with blanks and expected back without them, so the client sends
    // a compact dump. "nombre" still comes before "dni", which a map sorted by key would have
    // swapped.
    void sendsTheTwoHeadersAndJsonBody() {
        server->enqueueJson(201, R"({"id": "a1", "nombre": "Ana"})");
        Json body = Json::parse(R"({"nombre": "Ana Pérez", "dni": "12345678", "monto": 150.5})");
        const Json reply = await(api->post("/v1/patients", body));
        QCOMPARE(json::text(reply, "id"), QStringLiteral("a1"));

        const auto& req = server->requests().at(0);
        QCOMPARE(req.method, QByteArray("POST"));
        QCOMPARE(req.path, QByteArray("/v1/patients"));
        QCOMPARE(req.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(req.header("Authorization"), QByteArray("Bearer token-1"));
        // Key order and UTF-8 as the caller built them.
        QCOMPARE(req.body, QByteArray(R"({"nombre":"Ana Pérez","dni":"12345678","monto":150.5})"));
        // One token request, not forced: a call that succeeds first time doesn't ask for a
        // refresh.
        QCOMPARE(tokens.calls, QList<bool>{false});
    }

    void methods_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("expectedBody");
        QTest::newRow("GET has no body") << QByteArray("GET") << QByteArray();
        QTest::newRow("DELETE has no body") << QByteArray("DELETE") << QByteArray();
        QTest::newRow("PUT sends {} for an absent body") << QByteArray("PUT") << QByteArray("{}");
        QTest::newRow("POST sends {} for an absent body") << QByteArray("POST") << QByteArray("{}");
    }
    // Calls _request with only a method and a path, so the body is truly absent rather than an
    // empty object. PUT and POST must then still send valid JSON, while GET and DELETE send no
    // bytes.
    void methods() {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, expectedBody);
        server->enqueueJson(200, R"({"ok": true})");
        await(api->_request(QString::fromLatin1(method), "/v1/clinic"));
        QCOMPARE(server->requests().size(), 1);
        QCOMPARE(server->requests().at(0).method, method);
        QCOMPARE(server->requests().at(0).body, expectedBody);
    }

    // The method is turned down inside the client: the failure has its own text and the server
    // sees no request.
    void unsupportedMethod() {
        QCOMPARE(failureOf(api->_request("PATCH", "/v1/clinic")), QStringLiteral("Método no soportado"));
        QVERIFY(server->requests().isEmpty());
    }

    // With the script emptied there is no token to send. Both a read and a delete must fail with
    // the session text before anything reaches the server, rather than going out without
    // credentials.
    void noTokenSendsNothing() {
        tokens.tokens.clear();
        QCOMPARE(failureOf(api->get("/v1/profile")),
                 QStringLiteral("Sesión expirada. Inicie sesión de nuevo."));
        QCOMPARE(failureOf(api->del("/v1/patients/1")),
                 QStringLiteral("Sesión expirada. Inicie sesión de nuevo."));
        QVERIFY(server->requests().isEmpty());
    }

    // Each row is one raw reply read twice, as an object and as a list, because the two readings
    // differ in what they tolerate. A leading '!' in expectedObject marks the rest as the start of
    // a failure text.
    void replies_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expectedObject"); // dump of get(), or the failure text
        QTest::addColumn<int>("expectedListSize");   // -1: getList fails too
        QTest::newRow("204 empty") << 204 << QByteArray() << QByteArray() << "{}" << 0;
        // A top-level array isn't an object, so get() gives {}. getList() gives 0 and not 1,
        // because items are taken from the "items" member alone.
        QTest::newRow("bare array") << 200 << QByteArray("application/json") << QByteArray("[{\"a\":1}]")
                                    << "{}" << 0;
        QTest::newRow("number") << 200 << QByteArray("application/json") << QByteArray("42") << "{}" << 0;
        // The object reading keeps "items" as it came; the list reading takes anything but an
        // array there as no items.
        QTest::newRow("items null") << 200 << QByteArray("application/json")
                                    << QByteArray(R"({"items":null})") << R"({"items":null})" << 0;
        QTest::newRow("items object") << 200 << QByteArray("application/json")
                                      << QByteArray(R"({"items":{"a":1}})") << R"({"items":{"a":1}})" << 0;
        QTest::newRow("items two") << 200 << QByteArray("application/json")
                                   << QByteArray(R"({"items":[{"id":"1"},{"id":"2"}]})")
                                   << R"({"items":[{"id":"1"},{"id":"2"}]})" << 2;
        // One element that isn't an object fails the whole list instead of being skipped, so a
        // caller never gets a list that is silently short. The object reading doesn't look inside
        // and still succeeds.
        QTest::newRow("items with a number")
            << 200 << QByteArray("application/json") << QByteArray(R"({"items":[{"id":"1"},7]})")
            << R"({"items":[{"id":"1"},7]})" << -1;
        QTest::newRow("3xx counts as success")
            << 302 << QByteArray("application/json") << QByteArray(R"({"x":1})") << R"({"x":1})" << 0;
        QTest::newRow("404 with error")
            << 404 << QByteArray("application/json") << QByteArray(R"({"error":"Paciente no encontrado"})")
            << "!Paciente no encontrado" << -1;
        // Without a usable "error" member the text is built from the status. The same fallback
        // serves a null "error" and a body that isn't an object.
        QTest::newRow("500 empty") << 500 << QByteArray() << QByteArray() << "!Error 500" << -1;
        QTest::newRow("400 error null")
            << 400 << QByteArray("application/json") << QByteArray(R"({"error":null})") << "!Error 400" << -1;
        // A number in "error" is shown as its text, "12", and doesn't fall back to the status.
        QTest::newRow("400 error number")
            << 400 << QByteArray("application/json") << QByteArray(R"({"error":12})") << "!12" << -1;
        QTest::newRow("409 array body")
            << 409 << QByteArray("application/json") << QByteArray(R"(["x"])") << "!Error 409" << -1;
        // 20e02000 is 20 times ten to the 2000th, far above the largest double (about 1.8e308). It
        // has to fail as malformed instead of turning into infinity; 1e400 inside a member is held
        // to the same rule.
        QTest::newRow("number beyond a double")
            << 200 << QByteArray("application/json") << QByteArray("20e02000") << "!FormatException:" << -1;
        QTest::newRow("member beyond a double")
            << 200 << QByteArray("application/json") << QByteArray(R"({"items":[{"monto":1e400}]})")
            << "!FormatException:" << -1;
        QTest::newRow("not JSON") << 200 << QByteArray("text/html") << QByteArray("<html>")
                                  << "!FormatException:" << -1;
        // The body is decoded even for an error status, so here the parse failure is reported and
        // not "Error 502".
        QTest::newRow("not JSON on error")
            << 502 << QByteArray("text/html") << QByteArray("Bad gateway") << "!FormatException:" << -1;
    }
    void replies() {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, expectedObject);
        QFETCH(int, expectedListSize);
        // Queued once though the row makes at least two requests; the later ones rely on the
        // server repeating its last reply.
        server->enqueue(Reply::json(status, body, contentType));

        // Only the start is compared, because a decoder failure goes on with details after
        // "FormatException:". mid(1) drops the '!' marker.
        if (expectedObject.startsWith('!')) {
            QVERIFY2(failureOf(api->get("/v1/x")).startsWith(expectedObject.mid(1)),
                     qPrintable(failureOf(api->get("/v1/x"))));
        } else {
            const Json obj = await(api->get("/v1/x"));
            QCOMPARE(QString::fromStdString(obj.dump()), expectedObject);
        }
        // For a failing list any non-empty text will do; the exact wording is checked by the
        // object reading above.
        if (expectedListSize < 0) {
            QVERIFY(!failureOf(api->getList("/v1/x")).isEmpty());
        } else {
            QCOMPARE(int(await(api->getList("/v1/x")).size()), expectedListSize);
        }
    }

    // The same name is sent in two encodings: é is the bytes C3 A9 in UTF-8 and the single byte E9
    // in Latin-1. A declared charset decides, quoted or not; without one, JSON is read as UTF-8
    // and everything else as Latin-1.
    void charsets_data() {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        const QByteArray utf8 = QStringLiteral("{\"n\":\"José Núñez\"}").toUtf8();
        const QByteArray latin1 = QStringLiteral("{\"n\":\"José Núñez\"}").toLatin1();
        QTest::newRow("json without charset is UTF-8")
            << QByteArray("application/json") << utf8 << "José Núñez";
        QTest::newRow("declared utf-8")
            << QByteArray("application/json; charset=UTF-8") << utf8 << "José Núñez";
        QTest::newRow("declared latin-1")
            << QByteArray("application/json; charset=iso-8859-1") << latin1 << "José Núñez";
        QTest::newRow("quoted charset")
            << QByteArray("application/json; charset=\"utf-8\"") << utf8 << "José Núñez";
        QTest::newRow("text without charset is Latin-1")
            << QByteArray("text/plain") << latin1 << "José Núñez";
        QTest::newRow("no content type is Latin-1") << QByteArray() << latin1 << "José Núñez";
        // The content isn't sniffed: C3 A9 under text/plain becomes two characters, "Ã©", even
        // though the bytes are valid UTF-8. The expected value is made by the same misreading.
        QTest::newRow("UTF-8 bytes read as Latin-1")
            << QByteArray("text/plain") << utf8 << QString::fromLatin1(QStringLiteral("José Núñez").toUtf8());
    }
    void charsets() {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        server->enqueue(Reply::json(200, body, contentType));
        const Json obj = await(api->get("/v1/x"));
        QCOMPARE(json::text(obj, "n"), expected);
    }

    // The bytes FF and FE can't occur in UTF-8. The reply must fail instead of arriving with
    // replacement characters, which could later be saved back as if they were the real name.
    void invalidUtf8IsADecoderFailure() {
        server->enqueue(Reply::json(200, QByteArray("{\"n\":\"\xff\xfe\"}"), "application/json"));
        QVERIFY(failureOf(api->get("/v1/x")).startsWith("FormatException:"));
    }

    // A 401 leads to one forced token request and one repeat with the new token. The repeat must
    // carry the same body bytes, or a create would be retried with different content, and the
    // caller sees only the second answer.
    void unauthorizedRefreshesOnceAndRepeats() {
        tokens.tokens = {"old", "new"};
        server->enqueueJson(401, R"({"error":"Token vencido"})");
        server->enqueueJson(200, R"({"nombre":"Ana"})");
        const Json obj = await(api->post("/v1/patients", Json::parse(R"({"nombre":"Ana"})")));
        QCOMPARE(json::text(obj, "nombre"), QStringLiteral("Ana"));
        QCOMPARE(server->requests().size(), 2);
        QCOMPARE(server->requests().at(0).header("Authorization"), QByteArray("Bearer old"));
        QCOMPARE(server->requests().at(1).header("Authorization"), QByteArray("Bearer new"));
        QCOMPARE(server->requests().at(1).body, server->requests().at(0).body);
        // false is the ordinary token request, true the forced one after the 401.
        QCOMPARE(tokens.calls, (QList<bool>{false, true}));
    }

    // The single queued 401 answers the repeat too, so a client that retried without a limit would
    // never finish. Two requests, the original and one repeat, is the bound, and the second
    // answer's text is what the caller gets.
    void secondUnauthorizedIsNotRepeated() {
        server->enqueueJson(401, R"({"error":"No autorizado"})");
        QCOMPARE(failureOf(api->get("/v1/profile")), QStringLiteral("No autorizado"));
        QCOMPARE(server->requests().size(), 2);
        // Empties the record so that the next count starts from zero; the second half repeats the
        // check with a 401 that has no body.
        server->clear();
        server->enqueue(Reply::json(401, {}, {}));
        QCOMPARE(failureOf(api->get("/v1/profile")), QStringLiteral("Error 401"));
        QCOMPARE(server->requests().size(), 2);
    }

    void refreshThatEndsTheSession() {
        tokens.tokens = {"old"};
        server->enqueueJson(401, R"({"error":"x"})");
        // The forced refresh finds no session.
        struct EndsOnForce : ScriptedTokenSource {
            QCoro::Task<std::optional<QString>> getValidIdToken(bool force) override {
                calls.append(force);
                if (force)
                    co_return std::nullopt;
                co_return QStringLiteral("old");
            }
        } ending;
        // Needs a client of its own, as the fixture's one is tied to the shared token source. The
        // source is declared first and so outlives the client that points to it.
        ApiClient client(&ending, server->baseUrl());
        QCOMPARE(failureOf(client.get("/v1/profile")),
                 QStringLiteral("Sesión expirada. Inicie sesión de nuevo."));
        // With no new token there is nothing to repeat with, so the 401 isn't retried, and the
        // caller gets the session text instead of the server's "x".
        QCOMPARE(server->requests().size(), 1);
    }

    // Blanks become %20 and not '+', accents are encoded from their UTF-8 bytes (ú is %C3%BA), and
    // '&', '=', '+' and '#' are escaped in names and values so that none can split the query or
    // cut it short. The pairs stay in the order given, "q" before "a&b".
    void queryEncoding() {
        server->enqueueJson(200, R"({"items":[]})");
        await(api->getList("/v1/x", {{"q", "Ana María Núñez"}, {"a&b", "1=2+3#4"}}));
        const auto& req = server->requests().at(0);
        QCOMPARE(req.path, QByteArray("/v1/x"));
        QCOMPARE(req.query, QByteArray("q=Ana%20Mar%C3%ADa%20N%C3%BA%C3%B1ez&a%26b=1%3D2%2B3%234"));
    }

    // Relies on nothing listening on port 1 of the loopback address, so the connection is refused
    // at once. No server takes part, so the text can only come from the network layer.
    void networkFailureIsTheClientsOwnText() {
        ApiClient dead(&tokens, QStringLiteral("http://127.0.0.1:1"));
        const QString text = failureOf(dead.get("/v1/profile"));
        QVERIFY(!text.isEmpty());
        QVERIFY2(text.contains("refused", Qt::CaseInsensitive), qPrintable(text));
    }

    // Plain http to another host is turned down by the client's own check, with its own text. The
    // loopback address in the test above gets past that check and fails only at the connection.
    void plainHttpOnlyToLoopback() {
        ApiClient remote(&tokens, QStringLiteral("http://example.com"));
        QVERIFY(failureOf(remote.get("/v1/profile")).startsWith("Exception: Conexión no segura"));
    }

    // Every façade operation: method, path, query and body as the backend expects them.
    void catalogue_data() {
        QTest::addColumn<std::function<QCoro::Task<>(SanviraRepository&, BillingService&, ClinicService&)>>(
            "call");
        QTest::addColumn<QByteArray>("method");
        // The target is the path together with its query, so one column covers both.
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("body");
        using Call = FacadeCall;
        // A small marker body shared by the writing operations; finding it unchanged in the
        // request shows that the service passes on what it was given.
        const Json b = Json::parse(R"({"k":"v"})");
        auto row = [](const char* name, Call c, const char* m, const char* t, const char* body) {
            QTest::newRow(name) << c << QByteArray(m) << QByteArray(t) << QByteArray(body);
        };
        // Wrap each operation into a Task<> that discards the reply.
        auto obj = [](auto f) -> Call {
            // The captured f lives in this lambda object and not in the coroutine's frame, so the
            // object has to outlive the task. catalogue() keeps it in a local variable until
            // await() returns; calling a temporary copy and awaiting later would read freed
            // memory.
            return [f](SanviraRepository& r, BillingService& bs, ClinicService& cs) -> QCoro::Task<> {
                co_await f(r, bs, cs);
            };
        };
        row("patients", obj([](auto& r, auto&, auto&) { return r.patients(); }), "GET", "/v1/patients", "");
        row("createPatient", obj([b](auto& r, auto&, auto&) { return r.createPatient(b); }), "POST",
            "/v1/patients", R"({"k":"v"})");
        row("updatePatient", obj([b](auto& r, auto&, auto&) { return r.updatePatient("p1", b); }), "PUT",
            "/v1/patients/p1", R"({"k":"v"})");
        row("deletePatient", obj([](auto& r, auto&, auto&) { return r.deletePatient("42"); }), "DELETE",
            "/v1/patients/42", "");
        row("createPortalToken", obj([b](auto& r, auto&, auto&) { return r.createPortalToken(b); }), "POST",
            "/v1/portal/tokens", R"({"k":"v"})");
        // Both ends of the range are sent even when they are the same day.
        row("appointments",
            obj([](auto& r, auto&, auto&) { return r.appointments("2024-06-03", "2024-06-03"); }), "GET",
            "/v1/appointments?from=2024-06-03&to=2024-06-03", "");
        row("pendingReminders", obj([](auto& r, auto&, auto&) { return r.pendingReminders(); }), "GET",
            "/v1/appointments/reminders-pending", "");
        row("createAppointment", obj([b](auto& r, auto&, auto&) { return r.createAppointment(b); }), "POST",
            "/v1/appointments", R"({"k":"v"})");
        row("updateAppointment", obj([b](auto& r, auto&, auto&) { return r.updateAppointment("a1", b); }),
            "PUT", "/v1/appointments/a1", R"({"k":"v"})");
        row("deleteAppointment", obj([](auto& r, auto&, auto&) { return r.deleteAppointment("a1"); }),
            "DELETE", "/v1/appointments/a1", "");
        // The caller gives no body here, and the POST still carries "{}"; invoicePdf below does
        // the same.
        row("markReminderSent", obj([](auto& r, auto&, auto&) { return r.markReminderSent("a1"); }), "POST",
            "/v1/appointments/a1/remind", "{}");
        row("income", obj([](auto& r, auto&, auto&) { return r.income(); }), "GET", "/v1/income", "");
        row("createIncome", obj([b](auto& r, auto&, auto&) { return r.createIncome(b); }), "POST",
            "/v1/income", R"({"k":"v"})");
        row("updateIncome", obj([b](auto& r, auto&, auto&) { return r.updateIncome("i1", b); }), "PUT",
            "/v1/income/i1", R"({"k":"v"})");
        row("deleteIncome", obj([](auto& r, auto&, auto&) { return r.deleteIncome("i1"); }), "DELETE",
            "/v1/income/i1", "");
        row("dashboard", obj([](auto& r, auto&, auto&) { return r.dashboard(); }), "GET",
            "/v1/dashboard/summary", "");
        // Without a patient the parameter is left out altogether, not sent empty. The next row
        // gives one with a blank in it, which arrives as %20.
        row("clinicalRecords all", obj([](auto& r, auto&, auto&) { return r.clinicalRecords(); }), "GET",
            "/v1/clinical-records", "");
        row("clinicalRecords of one",
            obj([](auto& r, auto&, auto&) { return r.clinicalRecords(QStringLiteral("p 1")); }), "GET",
            "/v1/clinical-records?patientId=p%201", "");
        row("createClinicalRecord", obj([b](auto& r, auto&, auto&) { return r.createClinicalRecord(b); }),
            "POST", "/v1/clinical-records", R"({"k":"v"})");
        row("updateClinicalRecord",
            obj([b](auto& r, auto&, auto&) { return r.updateClinicalRecord("c1", b); }), "PUT",
            "/v1/clinical-records/c1", R"({"k":"v"})");
        row("deleteClinicalRecord", obj([](auto& r, auto&, auto&) { return r.deleteClinicalRecord("c1"); }),
            "DELETE", "/v1/clinical-records/c1", "");
        row("getConfig", obj([](auto&, auto& bs, auto&) { return bs.getConfig(); }), "GET",
            "/v1/billing/config", "");
        row("updateConfig", obj([b](auto&, auto& bs, auto&) { return bs.updateConfig(b); }), "PUT",
            "/v1/billing/config", R"({"k":"v"})");
        row("invoices", obj([](auto&, auto& bs, auto&) { return bs.invoices(); }), "GET", "/v1/invoices", "");
        row("issueInvoice", obj([b](auto&, auto& bs, auto&) { return bs.issueInvoice(b); }), "POST",
            "/v1/invoices", R"({"k":"v"})");
        row("invoicePdf", obj([](auto&, auto& bs, auto&) { return bs.invoicePdf("f1"); }), "POST",
            "/v1/invoices/f1/pdf", "{}");
        row("lookupRuc", obj([](auto&, auto& bs, auto&) { return bs.lookupRuc("20123456789"); }), "GET",
            "/v1/ruc/20123456789", "");
        row("getClinic", obj([](auto&, auto&, auto& cs) { return cs.getClinic(); }), "GET", "/v1/clinic", "");
        row("updateClinic", obj([b](auto&, auto&, auto& cs) { return cs.updateClinic(b); }), "PUT",
            "/v1/clinic", R"({"k":"v"})");
        row("inviteMember", obj([b](auto&, auto&, auto& cs) { return cs.inviteMember(b); }), "POST",
            "/v1/clinic/members", R"({"k":"v"})");
        row("createLocation", obj([b](auto&, auto&, auto& cs) { return cs.createLocation(b); }), "POST",
            "/v1/clinic/locations", R"({"k":"v"})");
    }
    // The three services share the fixture's client, and each row uses one of them. Exactly one
    // request is allowed, so an operation that fetched something extra would fail here.
    void catalogue() {
        using Call = FacadeCall;
        QFETCH(Call, call);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, body);
        // The reply has to suit every row: "items" holds an object for operations that read a
        // list, and the whole is an object for the others.
        server->enqueueJson(200, R"({"items":[{"id":"1"}],"echo":true})");
        SanviraRepository repo(api.get());
        BillingService billing(api.get());
        ClinicService clinic(api.get());
        await(call(repo, billing, clinic));
        QCOMPARE(server->requests().size(), 1);
        const auto& req = server->requests().at(0);
        QCOMPARE(req.method, method);
        QCOMPARE(req.target, target);
        QCOMPARE(req.body, body);
        // The JSON content type is expected on GET and DELETE rows too, although they have no
        // body.
        QCOMPARE(req.header("Content-Type"), QByteArray("application/json"));
    }

    // 9007199254740993 is 2^53 + 1, which a double can't hold: it would come back ending in 992.
    // The id must survive as an integer, and "z" must stay before "a".
    void repliesPassThroughUnchanged() {
        server->enqueueJson(200, R"({"z":1,"a":{"b":[1.5,null]},"id":9007199254740993})");
        SanviraRepository repo(api.get());
        const Json obj = await(repo.dashboard());
        QCOMPARE(QString::fromStdString(obj.dump()),
                 QStringLiteral(R"({"z":1,"a":{"b":[1.5,null]},"id":9007199254740993})"));
    }

    // A hostile id stays inside its own path segment.
    void hostileIds_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("slash") << "1/../../clinic" << QByteArray("/v1/patients/1%2F..%2F..%2Fclinic");
        // Dots are harmful only when they are the whole segment, so this id goes through
        // untouched.
        QTest::newRow("dots inside a segment") << "a.." << QByteArray("/v1/patients/a..");
        QTest::newRow("query") << "1?admin=1" << QByteArray("/v1/patients/1%3Fadmin%3D1");
        QTest::newRow("fragment") << "1#x" << QByteArray("/v1/patients/1%23x");
        // The percent sign is itself encoded, giving %25. Left alone, "%2e%2e" would be read by
        // the receiver as "..".
        QTest::newRow("percent") << "%2e%2e" << QByteArray("/v1/patients/%252e%252e");
        QTest::newRow("blank and accent") << "José 1" << QByteArray("/v1/patients/Jos%C3%A9%201");
        QTest::newRow("plain digits unchanged") << "12345" << QByteArray("/v1/patients/12345");
        // Hyphen, underscore, dot and tilde need no encoding in a path, so ordinary ids reach the
        // server exactly as stored.
        QTest::newRow("uuid unchanged") << "9b2f-11ee_x.y~z" << QByteArray("/v1/patients/9b2f-11ee_x.y~z");
    }
    // Compares the target as sent, where the escapes are still visible. The id sits at the end of
    // the path, so an unescaped '/', '?' or '#' would change which resource the PUT addresses.
    void hostileIds() {
        QFETCH(QString, id);
        QFETCH(QByteArray, target);
        server->enqueueJson(200, "{}");
        SanviraRepository repo(api.get());
        await(repo.updatePatient(id, Json::object()));
        QCOMPARE(server->requests().at(0).target, target);
    }

    // Dot segments and the empty id would leave the record's path even when encoded: refused
    // before anything is sent.
    void refusedIds_data() {
        QTest::addColumn<QString>("id");
        QTest::newRow("empty") << "";
        QTest::newRow("dot") << ".";
        QTest::newRow("dot dot") << "..";
    }
    // Covers an id at the end of a path, one in the middle and one in another service. In the
    // middle, ".." would turn /v1/appointments/../remind into /v1/remind. The empty record at the
    // end shows that the refusal comes before sending.
    void refusedIds() {
        QFETCH(QString, id);
        SanviraRepository repo(api.get());
        BillingService billing(api.get());
        QCOMPARE(failureOf(repo.deletePatient(id)), QStringLiteral("Exception: Identificador no válido"));
        QCOMPARE(failureOf(repo.markReminderSent(id)), QStringLiteral("Exception: Identificador no válido"));
        QCOMPARE(failureOf(billing.lookupRuc(id)), QStringLiteral("Exception: Identificador no válido"));
        QVERIFY(server->requests().isEmpty());
    }

    // This value isn't made of dots alone, so it is sent and not refused; encoding its slash keeps
    // it under /v1/ruc/.
    void hostileRuc() {
        server->enqueueJson(200, "{}");
        BillingService billing(api.get());
        await(billing.lookupRuc("../clinic"));
        QCOMPARE(server->requests().at(0).target, QByteArray("/v1/ruc/..%2Fclinic"));
    }
    // A list comes back with a tag; asking again sends the tag, and a 304 gives the list held.
    void aListIsNotDownloadedAgainWhileItsTagHolds() {
        // Builds a list reply and adds the ETag header only when one is given, so an empty tag
        // means no header at all.
        auto tagged = [](int status, const QByteArray& body, const QByteArray& etag) {
            Reply r = Reply::json(status, body);
            if (!etag.isEmpty())
                r.headers.append(qMakePair(QByteArray("ETag"), etag));
            return r;
        };
        Reply notModified;
        notModified.status = 304;
        notModified.headers.append(qMakePair(QByteArray("ETag"), QByteArray("\"t1\"")));
        // The five replies are served in this order: a first list, "not modified", a changed list
        // with a new tag, a list without a tag, and an empty one. The calls below have to follow
        // the same sequence.
        server->enqueue(tagged(200, R"({"items": [{"id": "a"}]})", "\"t1\""));
        server->enqueue(notModified);
        server->enqueue(tagged(200, R"({"items": [{"id": "b"}, {"id": "c"}]})", "\"t2\""));
        server->enqueue(tagged(200, R"({"items": [{"id": "d"}]})", {}));
        server->enqueue(Reply::json(200, R"({"items": []})"));

        const QueryMap week{{"from", "2025-03-03"}};
        QCOMPARE(await(api->getList("/v1/appointments", week)).size(), 1u);
        // The 304 has no body, so "a" can only come from the list kept after the first call.
        const JsonList same = await(api->getList("/v1/appointments", week));
        QCOMPARE(same.size(), 1u);
        QCOMPARE(json::text(same.at(0), "id"), QStringLiteral("a"));
        const JsonList changed = await(api->getList("/v1/appointments", week));
        QCOMPARE(changed.size(), 2u);
        QCOMPARE(await(api->getList("/v1/appointments", week)).size(), 1u); // untagged: nothing held
        QVERIFY(await(api->getList("/v1/appointments", week)).empty());

        // Each request shows what was held before it. The third still sends t1, because a 304
        // leaves the held list in place; the fourth sends t2 from the changed list; the fifth
        // sends none, because the untagged reply dropped what was held.
        const auto& sent = server->requests();
        QCOMPARE(sent.size(), 5);
        QVERIFY(sent.at(0).header("If-None-Match").isEmpty());
        QCOMPARE(sent.at(1).header("If-None-Match"), QByteArray("\"t1\""));
        QCOMPARE(sent.at(2).header("If-None-Match"), QByteArray("\"t1\""));
        QCOMPARE(sent.at(3).header("If-None-Match"), QByteArray("\"t2\""));
        QVERIFY(sent.at(4).header("If-None-Match").isEmpty());
    }

    // Tags are per address: another week, another patient's history are lists of their own.
    void aTagIsOnlySentForTheListItCameWith() {
        Reply r = Reply::json(200, R"({"items": [{"id": "a"}]})");
        r.headers.append(qMakePair(QByteArray("ETag"), QByteArray("\"w1\"")));
        server->enqueue(r);
        server->enqueueJson(200, R"({"items": []})");
        Reply notModified;
        notModified.status = 304;
        server->enqueue(notModified);
        // Both calls use the same path and differ only in the "from" value, so a tag kept by path
        // alone would show up on the second request.
        await(api->getList("/v1/appointments", {{"from", "2025-03-03"}}));
        await(api->getList("/v1/appointments", {{"from", "2025-03-10"}}));
        QVERIFY(server->requests().at(1).header("If-None-Match").isEmpty());
        // A 304 for a list that was never held is an error, not an empty list.
        bool failed = false;
        // This address hasn't been asked for before, so the 304 has nothing to stand for. Giving
        // an empty list would tell the user there are no patients.
        try {
            await(api->getList("/v1/patients"));
        } catch (const ApiException&) {
            failed = true;
        }
        QVERIFY(failed);
    }


    // A reply that arrives after its client is gone (a screen's request outliving the services
    // it was made with) ends the request with an error and touches nothing of the client.
    void aReplyAfterTheClientIsGoneIsAnError_data() {
        QTest::addColumn<bool>("list");
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("tagged");
        QTest::newRow("object") << false << 1 << false;
        QTest::newRow("list") << true << 1 << false;
        QTest::newRow("tagged list") << true << 1 << true;
        // 3000 items make the list long enough to be decoded off the UI thread, a different route
        // to the point where the client is found gone.
        QTest::newRow("long tagged list") << true << 3000 << true;
    }
    void aReplyAfterTheClientIsGoneIsAnError() {
        QFETCH(bool, list);
        QFETCH(int, items);
        QFETCH(bool, tagged);
        Json array = Json::array();
        for (int i = 0; i < items; ++i)
            array.push_back(Json{{"id", "p" + std::to_string(i)}, {"nombre", "Paciente " + std::to_string(i)}});
        Reply r = Reply::json(200, QByteArray::fromStdString(Json{{"items", array}}.dump()));
        if (tagged)
            r.headers.append(qMakePair(QByteArray("ETag"), QByteArray("\"g1\"")));
        server->enqueue(r);
        // Turns the expected ApiException into true and a normal end into false; any other
        // exception passes through and fails the test. The task is taken by value, so this
        // coroutine owns it for as long as it runs.
        auto outlive = [](QCoro::Task<> t) -> QCoro::Task<bool> {
            try {
                co_await std::move(t);
            } catch (const ApiException&) {
                co_return true;
            }
            co_return false;
        };
        auto asList = [](ApiClient& api) -> QCoro::Task<> { co_await api.getList(QStringLiteral("/v1/patients")); };
        auto asObject = [](ApiClient& api) -> QCoro::Task<> { co_await api.get(QStringLiteral("/v1/profile")); };
        // A QCoro task starts running when it is created, so the request is made here and not at
        // the await below. Resetting the client first would leave nothing to send it with.
        QCoro::Task<bool> pending = outlive(list ? asList(*api) : asObject(*api));
        api.reset(); // the request is out; its reply has not been read yet
        // Only now does the event loop run and the reply get read, with the client already
        // destroyed.
        QVERIFY(await(std::move(pending)));
        QCOMPARE(server->requests().size(), 1);
    }

    // Long lists are decoded away from the UI thread: the same items, the same errors.
    void aLongListDecodesAsAShortOne_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("broken");
        QTest::newRow("short") << 3 << false;
        QTest::newRow("long") << 3000 << false;
        QTest::newRow("short, broken") << 3 << true;
        QTest::newRow("long, broken") << 3000 << true;
    }
    // Each row makes the same request twice against the same tag, with item counts on both sides
    // of the point where decoding moves to another thread. The short and long rows share every
    // check, so the two routes can't drift apart.
    void aLongListDecodesAsAShortOne() {
        QFETCH(int, count);
        QFETCH(bool, broken);
        Json items = Json::array();
        for (int i = 0; i < count; ++i)
            items.push_back(Json{{"id", "p" + std::to_string(i)}, {"nombre", "Paciente Núñez " + std::to_string(i)}});
        QByteArray body = QByteArray::fromStdString(Json{{"items", items}}.dump());
        // The body ends in "]}", and removing those two characters leaves the array and the object
        // open, which makes it malformed only at the very end, after all the items have been read.
        if (broken)
            body.chop(2);
        for (int round = 0; round < 2; ++round) { // the second answers 304 from what the first kept
            Reply r = Reply::json(200, body);
            r.headers.append(qMakePair(QByteArray("ETag"), QByteArray("\"v1\"")));
            // A broken body leaves no list to reuse, so those rows send the full 200 again and
            // must fail the same way both times.
            if (round == 1 && !broken) {
                r.status = 304;
                r.body.clear();
            }
            server->enqueue(r);
            try {
                const JsonList list = await(api->getList("/v1/patients"));
                // Reaching this point means the decoding succeeded, which a broken row must not
                // do; the handler below checks the opposite.
                QVERIFY(!broken);
                QCOMPARE(list.size(), std::size_t(count));
                // Looking at the last item, number 2999 in the long row, shows that the order, the
                // accents and the end of the list survived, in the second round from the kept
                // copy.
                QCOMPARE(json::text(list.back(), "nombre"), QStringLiteral("Paciente Núñez %1").arg(count - 1));
            } catch (const FormatException&) {
                QVERIFY(broken);
            }
        }
    }
};

// Gives the tests an application object and event loop, which the network calls need, without
// requiring a display.
QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_apiclient.moc"
