// The patient pages served to a browser: the portal and booking pages, their style sheet and
// script, with the headers that keep them safe; and the portal's prescription download, checked
// against the link exactly like the view.

#include "RestHarness.h"
#include "TestKit.h"
#include "web/WebPages.h"

#include <QTcpSocket>
#include <QTest>

using namespace resttest;
using sanvira::server::rest::clock::setFixedNow;

namespace {
// The parts of a response a test looks at, copied out of the httplib result. The status stays 0
// when the request got no response, so a test's status comparison fails with a readable value.
struct Raw {
    int status = 0;
    std::string body;
    httplib::Headers headers;
    // An absent header and one with an empty value both give "", so callers compare directly
    // without a separate presence check. The key's case does not matter to httplib's header map.
    std::string header(const char* key) const {
        const auto it = headers.find(key);
        return it == headers.end() ? std::string() : it->second;
    }
};
} // namespace

// QtTest runs init() and cleanup() around each test function and each data row, so every row
// starts with its own server. Patients, links and clock changes of one row are gone in the next.
class TestWebPages : public QObject {
    Q_OBJECT

    std::unique_ptr<Server> s;
    // Signs the staff requests that prepare a case. The pages and the download themselves are
    // requested without a user.
    User owner{"sub-owner", "owner@example.pe"};

    // Sends no user, as a browser opening a link would, and copies the answer so that it does not
    // depend on the httplib result.
    Raw fetch(const std::string& path) {
        auto res = s->http->Get(path);
        Raw r;
        if (!res)
            return r;
        r.status = res->status;
        r.body = res->body;
        r.headers = res->headers;
        return r;
    }

    // A header as it travels: cpp-httplib's client decodes percent-escapes in header values.
    std::string wireHeader(const std::string& path, const std::string& name) {
        // The waitFor calls drive this socket by blocking, so no event loop is needed. A failed
        // connection gives "", which then fails the caller's comparison.
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(s->port));
        if (!socket.waitForConnected(5000))
            return {};
        // The empty line at the end closes the request head; without it the server would keep
        // waiting for more headers.
        const std::string request =
            "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(s->port) + "\r\nConnection: close\r\n\r\n";
        // This only queues the bytes; the waiting in the loop below sends them. The loop ends at
        // the blank line after the headers or when nothing arrives for five seconds, and part of
        // the body may come along.
        socket.write(request.data(), static_cast<qint64>(request.size()));
        QByteArray reply;
        while (!reply.contains("\r\n\r\n") && socket.waitForReadyRead(5000))
            reply += socket.readAll();
        const QByteArray head = reply.left(reply.indexOf("\r\n\r\n"));
        // Splitting at the line feed leaves a carriage return on each line, which trimmed()
        // removes. The status line has no colon and is skipped. Only the first colon separates, so
        // a value may contain others, and names are compared in lower case because HTTP ignores
        // their case.
        for (const QByteArray& line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == QByteArray::fromStdString(name).toLower())
                return line.mid(colon + 1).trimmed().toStdString();
        }
        return {};
    }

    // Creates a portal link for the patient and answers its token, or "" when the server refuses.
    // The maker matters: a link made by a reception member does not open the consultations, as the
    // "reception" row shows.
    std::string tokenFor(const std::string& patientId, const std::optional<User>& maker = std::nullopt) {
        const Reply r = s->post("/v1/portal/tokens", maker.value_or(owner), Json{{"patientId", patientId}});
        return r.status == 201 ? r.body["token"].get<std::string>() : std::string();
    }

    // Creates a consultation as the owner and answers its id, or "" on failure. The diagnosis is
    // fixed because the download test looks for it in the PDF.
    std::string record(const std::string& patientId, const std::string& prescription) {
        const Reply r = s->post("/v1/clinical-records", owner,
                                Json{{"pacienteId", patientId},
                                     {"diagnostico", "Faringitis aguda"},
                                     {"prescripcion", prescription}});
        return r.status == 201 ? r.body["id"].get<std::string>() : std::string();
    }

    // An empty token or id leaves its parameter in the query with no value, for example
    // "?token=&recordId=...". The "none" and "noRecord" rows send exactly that.
    static std::string prescriptionPath(const std::string& token, const std::string& recordId) {
        return "/v1/portal/prescription?token=" + seg(token) + "&recordId=" + seg(recordId);
    }

private Q_SLOTS:
    void init() {
        // The clock is fixed before the server exists, so whatever the server dates from its start
        // on uses the same day.
        setFixedNow(kFixedNow); // Wednesday 2025-03-05 10:00 in Lima
        s = std::make_unique<Server>();
        s->get("/v1/clinic", owner); // the owner's clinic
    }
    void cleanup() {
        // The server goes first, while the clock is still fixed, so it does not see the time jump
        // to the real one. Releasing the clock also undoes the shift of the expired row.
        s.reset();
        setFixedNow(std::nullopt);
    }

    void pagesAnswerHtmlWithTheirHeaders_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("cache");
        // No link is created in this test, so "abc" is a token the server did not issue, and the
        // page still answers 200. The portal must not be stored at all, while the booking page may
        // be stored but has to be revalidated.
        QTest::newRow("portal") << "/patient/view?token=abc" << "Portal del paciente" << "no-store";
        QTest::newRow("portal without token") << "/patient/view" << "Portal del paciente" << "no-store";
        QTest::newRow("booking") << "/reservar/clinica-sol" << "Reservar cita" << "no-cache";
        // The page does not tell a clinic that exists from one that does not: its script asks.
        QTest::newRow("booking, unknown slug") << "/reservar/no-existe" << "Reservar cita" << "no-cache";
    }
    void pagesAnswerHtmlWithTheirHeaders() {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QFETCH(QString, cache);
        const Raw r = fetch(path.toStdString());
        QCOMPARE(r.status, 200);
        QCOMPARE(qs(r.header("Content-Type")), QStringLiteral("text/html; charset=utf-8"));
        // Compared with the server's own constant: this proves that the policy is sent, and a
        // change of its text needs no change here.
        QCOMPARE(qs(r.header("Content-Security-Policy")), QString::fromUtf8(sanvira::server::web::kContentSecurityPolicy));
        QCOMPARE(qs(r.header("X-Content-Type-Options")), QStringLiteral("nosniff"));
        QCOMPARE(qs(r.header("Referrer-Policy")), QStringLiteral("no-referrer"));
        QCOMPARE(qs(r.header("Cache-Control")), cache);
        QVERIFY(r.header("Set-Cookie").empty());
        const QString html = qs(r.body);
        QVERIFY(html.contains(QStringLiteral("<html lang=\"es\">")));
        QVERIFY(html.contains(QStringLiteral("<title>") + title + QStringLiteral("</title>")));
        QVERIFY(html.contains(QStringLiteral("name=\"viewport\"")));
        // No inline script or style: the policy would refuse them.
        QCOMPARE(html.count(QStringLiteral("<script")), 1);
        // Together with the count of one above, this makes the versioned external file the page's
        // only script element.
        QVERIFY(html.contains(QStringLiteral("<script src=\"/web/sanvira.js?v=")));
        QVERIFY(!html.contains(QStringLiteral("<style")));
        QVERIFY(!html.contains(QStringLiteral("style=")));
        QVERIFY(!html.contains(QStringLiteral("://"))); // nothing from another host
    }

    void pageAddressesThatAreNotPages_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("booking without slug") << "/reservar/";
        QTest::newRow("booking, two segments") << "/reservar/clinica-sol/otra";
        QTest::newRow("unknown asset") << "/web/otro.js";
        // The answer must be 404 whether the path is taken literally or resolved to /main.cpp.
        QTest::newRow("asset outside the folder") << "/web/../main.cpp";
        QTest::newRow("portal below its path") << "/patient/view/x";
    }
    void pageAddressesThatAreNotPages() {
        QFETCH(QString, path);
        const Raw r = fetch(path.toStdString());
        QCOMPARE(r.status, 404);
    }

    void assetsAreServedWithTheirTypeAndKeptByVersion() {
        // The addresses are read from a served page, so the test follows the version the server
        // writes there and needs no edit when an asset changes.
        const QString html = qs(fetch("/patient/view").body);
        for (const auto& [name, type] : {std::pair{"sanvira.js", "text/javascript; charset=utf-8"},
                                         std::pair{"sanvira.css", "text/css; charset=utf-8"}}) {
            const QString prefix = QStringLiteral("/web/") + QString::fromLatin1(name) + QStringLiteral("?v=");
            const qsizetype at = html.indexOf(prefix);
            QVERIFY2(at >= 0, name);
            // Takes the text from the prefix up to the closing quote of the attribute, which
            // includes the version. The check above is needed first, since a position of -1 would
            // cut the wrong text.
            const QString address = html.mid(at, html.indexOf(QLatin1Char('"'), at) - at);
            const Raw current = fetch(address.toStdString());
            QCOMPARE(current.status, 200);
            QCOMPARE(qs(current.header("Content-Type")), QString::fromLatin1(type));
            QCOMPARE(qs(current.header("X-Content-Type-Options")), QStringLiteral("nosniff"));
            // 31536000 seconds are 365 days. Such a long life suits only an address that carries
            // its version.
            QCOMPARE(qs(current.header("Cache-Control")), QStringLiteral("public, max-age=31536000, immutable"));
            // A rough lower bound that rules out an empty or token answer; the exact size does not
            // matter.
            QVERIFY(current.body.size() > 1000);
            // Another version of the address is not kept for good.
            const Raw other = fetch("/web/" + std::string(name) + "?v=0");
            // The version decides only how long the answer may be kept: the content is the same.
            // This relies on "0" not being the current version.
            QCOMPARE(other.status, 200);
            QCOMPARE(qs(other.header("Cache-Control")), QStringLiteral("no-cache"));
            QCOMPARE(other.body, current.body);
        }
    }

    // The script builds every text with textContent: no HTML parsing of anything it inserts.
    void scriptInsertsNoMarkup() {
        const QString js = qs(fetch("/web/sanvira.js").body);
        // A plain text search, so a mention in a comment or string of the script fails it too.
        for (const char* sink : {"innerHTML", "outerHTML", "insertAdjacentHTML", "document.write", "eval(",
                                 "new Function", "localStorage.", "sessionStorage.", "document.cookie"})
            QVERIFY2(!js.contains(QString::fromLatin1(sink)), sink);
        // Also guards the loop above: an empty body or an error page would contain none of the
        // forbidden names and pass it.
        QVERIFY(js.contains(QStringLiteral("textContent")));
    }

    void prescriptionDownloadsAsAnAttachment() {
        // The third argument is the document number that the PDF prints after "DNI:".
        const std::string p = s->createPatient(owner, "Lucía Pérez", "12345678");
        const std::string id = record(p, "Amoxicilina 500 mg cada 8 horas");
        QVERIFY(!id.empty());
        const std::string token = tokenFor(p);
        const Raw r = fetch(prescriptionPath(token, id));
        QCOMPARE(r.status, 200);
        QCOMPARE(qs(r.header("Content-Type")), QStringLiteral("application/pdf"));
        QCOMPARE(qs(r.header("Cache-Control")), QStringLiteral("no-store"));
        QCOMPARE(qs(r.header("X-Content-Type-Options")), QStringLiteral("nosniff"));
        QCOMPARE(qs(r.header("Referrer-Policy")), QStringLiteral("no-referrer"));
        // The client's file name rule, with the print date (the server's today), in both forms.
        QCOMPARE(qs(wireHeader(prescriptionPath(token, id), "Content-Disposition")),
                 QStringLiteral("attachment; filename=\"receta_Lucia_Perez_20250305.pdf\"; "
                                "filename*=UTF-8''receta_Luc%C3%ADa_P%C3%A9rez_20250305.pdf"));
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        QVERIFY(r.body.rfind("%PDF-", 0) == 0);
        const QString text = pdfText(QByteArray::fromStdString(r.body), false);
        QVERIFY2(text.contains(QStringLiteral("RECETA MÉDICA")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Lucía Pérez")));
        QVERIFY(text.contains(QStringLiteral("DNI: 12345678")));
        QVERIFY(text.contains(QStringLiteral("Amoxicilina 500 mg cada 8 horas")));
        QVERIFY(text.contains(QStringLiteral("Faringitis aguda")));
        QVERIFY(text.contains(QStringLiteral("5/3/2025"))); // the consultation's date, the server's today
    }

    // Checked exactly like the view, and only for a consultation the view shows.
    void prescriptionRefusals_data() {
        // The kind selects the one thing the test changes in an otherwise valid request.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("no token") << "none" << 400 << "Falta el código de acceso. Solicite el enlace a su médico.";
        QTest::newRow("unknown token") << "unknown" << 404 << "Enlace no válido. Solicite un nuevo enlace a su médico.";
        // Same status and text as an unknown token, so the answer does not tell that the link once
        // existed.
        QTest::newRow("revoked link") << "revoked" << 404 << "Enlace no válido. Solicite un nuevo enlace a su médico.";
        // The clock moves 91 days, 91 × 86400 = 7862400 seconds, after the link was made.
        QTest::newRow("expired link") << "expired" << 410 << "El enlace venció. Solicite un nuevo enlace a su médico.";
        // The three record refusals share one answer, so a link holder cannot learn that another
        // patient's record exists.
        QTest::newRow("another patient's record") << "other" << 404 << "Consulta no encontrada";
        QTest::newRow("no record id") << "noRecord" << 404 << "Consulta no encontrada";
        QTest::newRow("link without history") << "reception" << 404 << "Consulta no encontrada";
    }
    void prescriptionRefusals() {
        QFETCH(QString, kind);
        QFETCH(int, status);
        QFETCH(QString, error);
        // Both patients, both records and a working link are created for each row, so a refusal
        // comes from the changed part and not from missing data.
        const std::string p = s->createPatient(owner, "Lucía Pérez");
        const std::string other = s->createPatient(owner, "Otro Paciente");
        const std::string mine = record(p, "Paracetamol");
        const std::string theirs = record(other, "Ibuprofeno");
        std::string token = tokenFor(p);
        std::string recordId = mine;
        if (kind == QLatin1String("none"))
            token.clear();
        else if (kind == QLatin1String("unknown"))
            token = "no-existe";
        else if (kind == QLatin1String("revoked")) {
            // The server is new for this row and one link was made for this patient, so the first
            // item is that link.
            const Json links = s->get("/v1/portal/tokens?patientId=" + seg(p), owner).items();
            QCOMPARE(s->del("/v1/portal/tokens/" + links[0]["id"].get<std::string>(), owner).status, 204);
        } else if (kind == QLatin1String("expired"))
            setFixedNow(kFixedNow + 91LL * 24 * 3600);
        else if (kind == QLatin1String("other"))
            recordId = theirs;
        else if (kind == QLatin1String("noRecord"))
            recordId.clear();
        else if (kind == QLatin1String("reception"))
            token = tokenFor(p, s->member(owner, "rosa", "recepcion"));
        const Reply r = s->get(prescriptionPath(token, recordId), std::nullopt);
        QCOMPARE(r.status, status);
        QCOMPARE(qs(r.error()), error);
        // A refusal must not carry any document along with its error.
        QVERIFY(r.raw.find("%PDF") == std::string::npos);
    }
};

// A core application is enough, as the tests open no window.
QTEST_GUILESS_MAIN(TestWebPages)
#include "tst_web_pages.moc"
