// Bad and hostile input: malformed bodies, wrong types, oversized payloads, strings meant to
// break queries or paths. Each is stored verbatim or refused with a JSON error, never executed.

#include "RestHarness.h"

#include <QTest>

using namespace resttest;

class TestRestInput : public QObject {
    Q_OBJECT

    std::unique_ptr<Server> s;
    User owner{"sub-owner", "owner@a.pe"};

private Q_SLOTS:
    void init() { s = std::make_unique<Server>(); }
    void cleanup() { s.reset(); }

    void malformedBodies_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("truncated") << QByteArray(R"({"nombre":)") << 400 << "El cuerpo de la solicitud no es un JSON válido";
        QTest::newRow("array") << QByteArray("[]") << 400 << "El cuerpo de la solicitud debe ser un objeto JSON";
        QTest::newRow("string") << QByteArray(R"("nombre")") << 400 << "El cuerpo de la solicitud debe ser un objeto JSON";
        QTest::newRow("trailing garbage") << QByteArray(R"({"nombre":"A"} x)") << 400 << "El cuerpo de la solicitud no es un JSON válido";
        QTest::newRow("invalid utf-8") << QByteArray("{\"nombre\":\"\xff\xfe\"}") << 400 << "El cuerpo de la solicitud no es un JSON válido";
        QTest::newRow("nested deep") << QByteArray(200000, '[') << 400 << "El cuerpo de la solicitud no es un JSON válido";
        QTest::newRow("name is array") << QByteArray(R"({"nombre":["A"]})") << 400 << "El campo \"nombre\" debe ser texto";
        QTest::newRow("phone is number") << QByteArray(R"({"nombre":"A","telefono":987654321})") << 400 << "El campo \"telefono\" debe ser texto";
        QTest::newRow("null name") << QByteArray(R"({"nombre":null})") << 400 << "El nombre del paciente es obligatorio";
        QTest::newRow("over the limit") << QByteArray(3 * 1024 * 1024, ' ') << 413 << "El contenido enviado es demasiado grande";
    }
    void malformedBodies() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, error);
        const Reply r = s->send("POST", "/v1/patients", owner, body.toStdString());
        QCOMPARE(r.status, status);
        QCOMPARE(qs(r.error()), error);
        QCOMPARE(s->get("/v1/patients", owner).items().size(), 0u);
    }

    void largeButAllowedBodyIsAccepted() {
        // A certificate of about 1 MB travels in Base64 (≈1.4 MB) and must get through the limit.
        const std::string padding(1400 * 1024, 'a');
        const Reply r = s->post("/v1/patients", owner, Json{{"nombre", "Con nota larga"}, {"ignorada", padding}});
        QCOMPARE(r.status, 201);
    }

    void hostileTextIsStoredExactly_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("quotes") << R"(O'Brien "el Toro")";
        QTest::newRow("sql") << "Robert'); DROP TABLE patients;--";
        QTest::newRow("sql like") << "%' OR '1'='1";
        QTest::newRow("path") << "../../etc/passwd";
        QTest::newRow("html") << "<script>alert(1)</script>";
        QTest::newRow("unicode") << "Ñandú 🩺 \u202Eevil";
        QTest::newRow("control") << QString::fromUtf8("línea1\nlínea2\ttab");
    }
    void hostileTextIsStoredExactly() {
        QFETCH(QString, text);
        const std::string t = text.toStdString();
        const Reply created = s->post("/v1/patients", owner, Json{{"nombre", t}});
        QCOMPARE(created.status, 201);
        QCOMPARE(qs(created.body["nombre"]), text);
        const std::string id = created.body["id"].get<std::string>();
        const Reply appt = s->post("/v1/appointments", owner,
                                   Json{{"pacienteId", id}, {"fecha", "2030-01-02"}, {"hora", "10:00"}, {"motivo", t}});
        QCOMPARE(qs(appt.body["motivo"]), text);
        const Reply list = s->get("/v1/patients", owner);
        QCOMPARE(list.items().size(), 1u);
        QCOMPARE(qs(list.items()[0]["nombre"]), text);
        // Hostile text in a query parameter is only a value.
        QCOMPARE(s->get("/v1/clinical-records?patientId=" + seg(t), owner).items().size(), 0u);
    }

    void embeddedNulSurvives() {
        const Reply r = s->send("POST", "/v1/patients", owner, std::string(R"({"nombre":"antes\u0000después"})"));
        QCOMPARE(r.status, 201);
        QCOMPARE(r.body["nombre"].get<std::string>(), std::string("antes\0después", 14));
        QCOMPARE(s->get("/v1/patients", owner).items()[0]["nombre"].get<std::string>().size(), 14u);
    }

    // Every stored text has a limit in characters (not bytes: "ñ" counts one), checked before
    // anything is written.
    void storedTextsHaveLimits_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body"); // TEXT stands for the long value, PATIENT for a patient's id
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("limit");
        QTest::newRow("patient name") << "POST" << "/v1/patients" << R"({"nombre":"TEXT"})" << "nombre" << 200;
        QTest::newRow("appointment reason")
            << "POST" << "/v1/appointments" << R"({"pacienteId":"PATIENT","fecha":"2030-01-02","hora":"10:00","motivo":"TEXT"})"
            << "motivo" << 500;
        QTest::newRow("income description")
            << "POST" << "/v1/income" << R"({"monto":10,"fecha":"2025-03-01","descripcion":"TEXT"})" << "descripcion" << 500;
        QTest::newRow("clinical note")
            << "POST" << "/v1/clinical-records" << R"({"pacienteId":"PATIENT","subjetivo":"TEXT"})" << "subjetivo" << 20000;
        QTest::newRow("vital sign")
            << "POST" << "/v1/clinical-records" << R"({"pacienteId":"PATIENT","vitals":{"fc":"TEXT"}})" << "fc" << 100;
        QTest::newRow("location") << "POST" << "/v1/clinic/locations" << R"({"nombre":"TEXT"})" << "nombre" << 200;
        QTest::newRow("profile name") << "PUT" << "/v1/profile" << R"({"nombre":"TEXT"})" << "nombre" << 200;
        QTest::newRow("clinic tagline") << "PUT" << "/v1/clinic" << R"({"tagline":"TEXT"})" << "tagline" << 200;
        QTest::newRow("billing address") << "PUT" << "/v1/billing/config" << R"({"direccion":"TEXT"})" << "direccion" << 300;
    }
    void storedTextsHaveLimits() {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, body);
        QFETCH(QString, field);
        QFETCH(int, limit);
        const QString patient = qs(s->createPatient(owner, "Paciente"));
        auto send = [&](int length) {
            QString text = body;
            text.replace(QStringLiteral("PATIENT"), patient).replace(QStringLiteral("TEXT"), QString(length, QChar(u'ñ')));
            return s->send(method.toStdString(), path.toStdString(), owner, text.toStdString());
        };
        // What the resource reads back: its list, or the record a PUT changes.
        const std::string readBack = path.startsWith("/v1/clinic/") ? "/v1/clinic" : path.toStdString();
        const std::string before = s->get(readBack, owner).raw;
        const Reply over = send(limit + 1);
        QCOMPARE(over.status, 400);
        QCOMPARE(qs(over.error()), QStringLiteral("El campo \"%1\" admite hasta %2 caracteres").arg(field).arg(limit));
        QCOMPARE(s->get(readBack, owner).raw, before);
        const Reply at = send(limit);
        QCOMPARE(at.status, method == "PUT" ? 200 : 201);
    }

    // Amounts are finite and within ten million soles; income may be zero or negative (corrections).
    void amountsHaveARange_data() {
        QTest::addColumn<QString>("monto");
        QTest::addColumn<int>("status");
        QTest::newRow("huge") << "1e308" << 400;
        QTest::newRow("past ten million") << "10000000.01" << 400;
        QTest::newRow("past minus ten million") << "-10000000.01" << 400;
        QTest::newRow("ten million") << "10000000" << 201;
        QTest::newRow("zero") << "0" << 201;
        QTest::newRow("negative") << "-35.5" << 201;
    }
    void amountsHaveARange() {
        QFETCH(QString, monto);
        QFETCH(int, status);
        const Reply r = s->send("POST", "/v1/income", owner,
                                R"({"fecha":"2025-03-01","monto":)" + monto.toStdString() + "}");
        QCOMPARE(r.status, status);
        QCOMPARE(s->get("/v1/income", owner).items().size(), status == 201 ? 1u : 0u);
        if (status == 400)
            QCOMPARE(qs(r.error()), QStringLiteral("El campo \"monto\" debe ser un monto de hasta 10,000,000.00"));
    }

    void hostileIdsInPaths_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("status");
        QTest::newRow("sql") << "' OR 1=1 --" << 404;
        QTest::newRow("slash") << "a/b" << 404;
        QTest::newRow("dots") << ".." << 404;
        QTest::newRow("unicode") << "ñ🩺" << 404;
        QTest::newRow("number") << "12345" << 404;
    }
    void hostileIdsInPaths() {
        QFETCH(QString, id);
        QFETCH(int, status);
        s->createPatient(owner, "Alguien");
        const std::string path = "/v1/patients/" + seg(id.toStdString());
        const Reply put = s->put(path, owner, Json{{"nombre", "Cambiado"}});
        QCOMPARE(put.status, status);
        QVERIFY(!put.error().empty());
        QCOMPARE(s->del(path, owner).status, status);
        QCOMPARE(qs(s->get("/v1/patients", owner).items()[0]["nombre"]), QStringLiteral("Alguien"));
    }

    void unknownRoutesAndMethods_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("unknown") << "GET" << "/v1/nada" << 404;
        QTest::newRow("root") << "GET" << "/v1" << 404;
        QTest::newRow("unknown nested") << "GET" << "/v1/patients/x/y" << 404;
        QTest::newRow("outside v1") << "GET" << "/v2/patients" << 404;
        QTest::newRow("patch list") << "PATCH" << "/v1/patients" << 405;
        QTest::newRow("delete list") << "DELETE" << "/v1/patients" << 405;
        QTest::newRow("post summary") << "POST" << "/v1/dashboard/summary" << 405;
        QTest::newRow("get one") << "GET" << "/v1/patients/abc" << 405;
        QTest::newRow("delete reminders") << "DELETE" << "/v1/appointments/reminders-pending" << 404;
    }
    void unknownRoutesAndMethods() {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        // Without a token too: the route is decided before the caller.
        const Reply anonymous = s->send(method.toStdString(), path.toStdString(), std::nullopt);
        QCOMPARE(anonymous.status, status == 404 && path.contains("reminders") ? 401 : status);
        const Reply r = s->send(method.toStdString(), path.toStdString(), owner);
        QCOMPARE(r.status, status);
        if (status == 404 && !path.contains("reminders"))
            QCOMPARE(qs(r.error()), QStringLiteral("Ruta no encontrada"));
        else
            QVERIFY(!r.error().empty());
    }
};

QTEST_GUILESS_MAIN(TestRestInput)
#include "tst_rest_input.moc"
