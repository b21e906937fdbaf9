/*
 * Drives PortalApi and PublicBookingApi against a local HTTP server, checking the requests that
 * arrive and how replies become JSON values or failures. Clients are built on the server's base
 * URL, and each call is awaited before the next, so recorded requests can be indexed in call
 * order. The request tests compare exact targets and bodies, while the decoding test feeds a table
 * of replies through both clients. Successful answers come back through await and expected
 * failures as text through failureOf.
 */
#include "Await.h"
#include "TestHttpServer.h"
#include "net/Errors.h"
#include "net/PublicApi.h"

#include <QTest>

namespace {
using Reply = TestHttpServer::Reply;
} // namespace

class TestPublicApi : public QObject {
    Q_OBJECT
    TestHttpServer* server = nullptr;

private Q_SLOTS:
    // Qt Test calls init and cleanup around each test function and around each data row, so
    // request indexes start at zero every time. Cleanup also runs when a failed check returns
    // early from a test.
    void init() { server = new TestHttpServer(this); }
    void cleanup() { delete server; }

    void portalRequests() {
        PortalApi api(server->baseUrl());
        server->enqueueJson(200, R"({"patientName":"Ana"})");
        // The space and slash must be percent-encoded in the query: "tok en/1" travels as
        // tok%20en%2F1, with %20 and not a plus sign.
        const Json view = await(api.view("tok en/1"));
        QCOMPARE(json::text(view, "patientName"), QStringLiteral("Ana"));
        await(api.slots("abc", "2024-06-03"));
        // The body brings its own token, "spoof", to show that the "abc" argument wins. The later
        // comparison is byte for byte, so it also pins key order and compact spacing.
        await(api.requestAppointment(
            "abc",
            Json::parse(R"({"fecha":"2024-06-03","hora":"09:30","motivo":"Control","token":"spoof"})")));

        const auto& reqs = server->requests();
        QCOMPARE(reqs.size(), 3);
        QCOMPARE(reqs[0].method, QByteArray("GET"));
        QCOMPARE(reqs[0].target, QByteArray("/v1/portal/view?token=tok%20en%2F1"));
        QCOMPARE(reqs[1].target, QByteArray("/v1/portal/slots?token=abc&date=2024-06-03"));
        QCOMPARE(reqs[2].method, QByteArray("POST"));
        QCOMPARE(reqs[2].target, QByteArray("/v1/portal/appointments"));
        // The token is added last, replacing anything the request carried under that key.
        QCOMPARE(reqs[2].body,
                 QByteArray(R"({"fecha":"2024-06-03","hora":"09:30","motivo":"Control","token":"abc"})"));
        // These calls carry their token in the query or body, so no Authorization header may
        // appear. The JSON content type is expected even on the GET requests.
        for (const auto& r : reqs) {
            QVERIFY(r.header("Authorization").isEmpty());
            QVERIFY(r.header("Content-Type").startsWith("application/json"));
        }
        QCOMPARE(reqs[2].header("Content-Type"), QByteArray("application/json; charset=utf-8"));
    }

    void bookingRequests() {
        PublicBookingApi api(server->baseUrl());
        await(api.clinicInfo("clinica-sol"));
        await(api.slots("clinica-sol", "2024-06-03"));
        await(api.book("clinica-sol", Json::parse(R"({"fecha":"2024-06-03","nombre":"José"})")));
        // A hostile-looking identifier has to stay a single path segment: "/" becomes %2F, "?"
        // becomes %3F and "#" becomes %23, while the dots pass through unchanged.
        await(api.clinicInfo("a/../../v1/clinic?x#y"));
        const auto& reqs = server->requests();
        QCOMPARE(reqs[0].target, QByteArray("/v1/public/booking/clinica-sol"));
        QCOMPARE(reqs[1].target, QByteArray("/v1/public/booking/clinica-sol/slots?date=2024-06-03"));
        QCOMPARE(reqs[2].target, QByteArray("/v1/public/booking/clinica-sol/appointments"));
        QCOMPARE(reqs[2].body, QStringLiteral(R"({"fecha":"2024-06-03","nombre":"José"})").toUtf8());
        QCOMPARE(reqs[3].target, QByteArray("/v1/public/booking/a%2F..%2F..%2Fv1%2Fclinic%3Fx%23y"));
        // Encoding leaves dots alone, so ".." would survive as a parent-directory segment and has
        // to be rejected instead. The count staying at 4 shows that the refusal happens before
        // anything is sent.
        QCOMPARE(failureOf(api.clinicInfo("..")), QStringLiteral("Exception: Identificador no válido"));
        QCOMPARE(reqs.size(), 4);
    }

    void decode_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected"); // the answer's dump, or "!" + failure text
        // An empty successful body counts as an empty object, not as a parse error.
        QTest::newRow("empty body") << 200 << QByteArray() << QByteArray() << "{}";
        QTest::newRow("object") << 200 << QByteArray("application/json") << QByteArray(R"({"a":1})")
                                << R"({"a":1})";
        QTest::newRow("201 object") << 201 << QByteArray("application/json")
                                    << QByteArray(R"({"message":"ok"})") << R"({"message":"ok"})";
        QTest::newRow("error text") << 404 << QByteArray("application/json")
                                    << QByteArray(R"({"error":"Clínica no encontrada"})")
                                    << "!Exception: Clínica no encontrada";
        // Only the "error" member supplies failure text; "message" is ignored and the generic
        // wording is used.
        QTest::newRow("error without member") << 403 << QByteArray("application/json")
                                              << QByteArray(R"({"message":"x"})") << "!Exception: Error";
        // The body parses but has no members to look up, so the text falls back to the status, 500
        // giving "Error 500".
        QTest::newRow("error body not an object")
            << 500 << QByteArray("application/json") << QByteArray("[1]") << "!Exception: Error 500";
        QTest::newRow("error empty body") << 503 << QByteArray() << QByteArray() << "!Exception: Error";
        // In Latin-1 the "é" is one byte that is not valid UTF-8 here, and the content type names
        // no charset, yet the text must come out intact.
        QTest::newRow("Latin-1 error") << 400 << QByteArray("text/plain")
                                       << QStringLiteral(R"({"error":"Teléfono inválido"})").toLatin1()
                                       << "!Exception: Teléfono inválido";
        QTest::newRow("not JSON") << 200 << QByteArray("text/html") << QByteArray("<html>")
                                  << "!FormatException:";
        // The syntax is valid JSON, but the exponent exceeds what a double can hold, so it must
        // fail instead of becoming infinity.
        QTest::newRow("number beyond a double")
            << 200 << QByteArray("application/json") << QByteArray("88888888e88888888888888888880888888888884")
            << "!FormatException:";
        // Parsing fails before the "error" member can be used, so the format failure wins over
        // both "x" and the 400 status.
        QTest::newRow("error with a number beyond a double")
            << 400 << QByteArray("application/json") << QByteArray(R"({"error":"x","n":1e400})")
            << "!FormatException:";
        QTest::newRow("success not an object")
            << 200 << QByteArray("application/json") << QByteArray("[1]") << "!FormatException:";
    }
    void decode() {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        // Each row runs once per client, with the reply queued afresh for each pass, so both must
        // decode identically.
        for (int which = 0; which < 2; ++which) {
            server->clear();
            server->enqueue(Reply::json(status, body, contentType));
            PortalApi portal(server->baseUrl());
            PublicBookingApi booking(server->baseUrl());
            // Only the chosen branch is evaluated, so a single request is made for the one queued
            // reply.
            auto task = which == 0 ? portal.view("t") : booking.clinicInfo("s");
            if (expected.startsWith('!')) {
                const QString text = failureOf(std::move(task));
                // Matching by prefix lets a row such as "!FormatException:" name the kind of
                // failure without fixing the parser's own wording.
                QVERIFY2(text.startsWith(expected.mid(1)), qPrintable(text));
            } else {
                QCOMPARE(QString::fromStdString(await(std::move(task)).dump()), expected);
            }
        }
    }
};

// No display is needed, but the core application object this creates supports the event-driven
// networking. The moc include below is required because the Q_OBJECT class is declared in a source
// file.
QTEST_GUILESS_MAIN(TestPublicApi)
#include "tst_publicapi.moc"
