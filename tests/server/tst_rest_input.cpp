// Bad and hostile input: malformed bodies, wrong types, oversized payloads, strings meant to
// break queries or paths. Each is stored verbatim or refused with a JSON error, never executed.

#include "RestHarness.h"

#include <QTest>
#include <QTime>

using namespace resttest;
using sanvira::server::rest::clock::setFixedNow;

// Sends bodies, names, amounts, ids and routes that the REST server should refuse or store
// unchanged, and checks the status, the JSON error and what a later read returns. QtTest runs
// init() and cleanup() around every table row, so a row normally gets a fresh in-memory server in
// s with the clock held at a fixed moment. Three tables hand one server from row to row through
// shared instead, which means their checks must allow for data left by earlier rows. Requests that
// need exact bytes go through send() as raw text; the others build a Json value.
class TestRestInput : public QObject {
    Q_OBJECT

    std::unique_ptr<Server> s;
    User owner{"sub-owner", "owner@a.pe"};
    // The name and free-text tables run their many rows against one server behind a proxy at
    // 127.0.0.1, each row booking as a visitor of its own.
    std::unique_ptr<Server> shared;
    // Counts the rows run on the shared server, across its three tables. The booking check derives
    // its time, phone and forwarded address from it, so it must keep rising and must not restart
    // per table.
    int row = 0;

    // The choice goes by the slot's name as text. Renaming one of these slots without changing
    // this list silently moves it to a fresh server per row, without the trusted proxy.
    bool usesSharedServer() const {
        const QByteArray f(QTest::currentTestFunction());
        return f == "namesHoldOnlyVisibleText" || f == "everyNameFollowsTheRule" || f == "freeTextKeepsLineBreaksOnly";
    }

private Q_SLOTS:
    void init() {
        setFixedNow(kFixedNow); // bookings below are for tomorrow
        if (!usesSharedServer()) {
            s = std::make_unique<Server>();
            return;
        }
        // Created on the first row that needs it and kept until cleanupTestCase(). The trusted
        // proxy makes the server take the visitor's address from X-Forwarded-For.
        if (!shared) {
            auto options = Server::memory();
            options.trustedProxy = "127.0.0.1";
            shared = std::make_unique<Server>(options);
        }
        // Ownership moves into s for the length of the row, so test bodies use s in both modes.
        // Here shared becomes null until cleanup() gives the server back.
        s.reset(shared.release());
        ++row;
    }
    void cleanup() {
        // The server must go back before s.reset(), which would otherwise destroy it along with
        // the data and counters the next row continues from. After the release, s is null and the
        // reset does nothing.
        if (usesSharedServer())
            shared.reset(s.release());
        s.reset();
        setFixedNow(std::nullopt);
    }
    void cleanupTestCase() { shared.reset(); }

    // Each row pairs a raw body with the status and the exact message expected. Text that does not
    // parse, valid JSON that is not an object, and a field of the wrong type get different
    // messages.
    void malformedBodies_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("truncated") << QByteArray(R"({"nombre":)") << 400 << "El cuerpo de la solicitud no es un JSON válido";
        QTest::newRow("array") << QByteArray("[]") << 400 << "El cuerpo de la solicitud debe ser un objeto JSON";
        QTest::newRow("string") << QByteArray(R"("nombre")") << 400 << "El cuerpo de la solicitud debe ser un objeto JSON";
        QTest::newRow("trailing garbage") << QByteArray(R"({"nombre":"A"} x)") << 400 << "El cuerpo de la solicitud no es un JSON válido";
        // The bytes 0xFF and 0xFE cannot occur in UTF-8, so the body is refused as invalid JSON
        // although its brackets and quotes are balanced.
        QTest::newRow("invalid utf-8") << QByteArray("{\"nombre\":\"\xff\xfe\"}") << 400 << "El cuerpo de la solicitud no es un JSON válido";
        // At 200,000 bytes this is far below the size limit, so the refusal has to come from
        // parsing and the nesting must not exhaust the stack.
        QTest::newRow("nested deep") << QByteArray(200000, '[') << 400 << "El cuerpo de la solicitud no es un JSON válido";
        QTest::newRow("name is array") << QByteArray(R"({"nombre":["A"]})") << 400 << "El campo \"nombre\" debe ser texto";
        QTest::newRow("phone is number") << QByteArray(R"({"nombre":"A","telefono":987654321})") << 400 << "El campo \"telefono\" debe ser texto";
        // A null counts as a missing name, not as a value of the wrong type, hence the message
        // about a required field.
        QTest::newRow("null name") << QByteArray(R"({"nombre":null})") << 400 << "El nombre del paciente es obligatorio";
        // 3 MiB of spaces is not JSON either, but the expected 413 shows that size is judged
        // before the content is parsed.
        QTest::newRow("over the limit") << QByteArray(3 * 1024 * 1024, ' ') << 413 << "El contenido enviado es demasiado grande";
    }
    void malformedBodies() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, error);
        // Goes through send() with the raw bytes, since a Json value could not hold the truncated
        // or badly encoded rows.
        const Reply r = s->send("POST", "/v1/patients", owner, body.toStdString());
        QCOMPARE(r.status, status);
        QCOMPARE(qs(r.error()), error);
        QCOMPARE(s->get("/v1/patients", owner).items().size(), 0u);
    }

    void largeButAllowedBodyIsAccepted() {
        // A certificate of about 1 MB travels in Base64 (≈1.4 MB) and must get through the limit.
        const std::string padding(1400 * 1024, 'a');
        // The padding is 1400 * 1024 = 1,433,600 characters under a key the patient does not need.
        // It makes the body large without meeting the limit on the name, and the extra key must
        // not stop the creation.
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
        QTest::newRow("unicode") << "Ñandú 🩺 王小明 مريم";
    }
    void hostileTextIsStoredExactly() {
        QFETCH(QString, text);
        const std::string t = text.toStdString();
        // The same text is stored twice, as a patient's name here and as an appointment's reason
        // below, and compared character by character after each reply.
        const Reply created = s->post("/v1/patients", owner, Json{{"nombre", t}});
        QCOMPARE(created.status, 201);
        QCOMPARE(qs(created.body["nombre"]), text);
        const std::string id = created.body["id"].get<std::string>();
        const Reply appt = s->post("/v1/appointments", owner,
                                   Json{{"pacienteId", id}, {"fecha", "2030-01-02"}, {"hora", "10:00"}, {"motivo", t}});
        QCOMPARE(qs(appt.body["motivo"]), text);
        const Reply list = s->get("/v1/patients", owner);
        // Exactly one patient must come back, which also shows that the table survived the row
        // that tries to drop it.
        QCOMPARE(list.items().size(), 1u);
        QCOMPARE(qs(list.items()[0]["nombre"]), text);
        // Hostile text in a query parameter is only a value.
        QCOMPARE(s->get("/v1/clinical-records?patientId=" + seg(t), owner).items().size(), 0u);
    }

    // A NUL escaped in the JSON would cut the text short wherever it is read as C text: refused.
    void embeddedNulIsRefused() {
        const Reply r = s->send("POST", "/v1/patients", owner, std::string(R"({"nombre":"antes\u0000después"})"));
        QCOMPARE(r.status, 400);
        QVERIFY(r.error().find("\"nombre\"") != std::string::npos);
        QCOMPARE(s->get("/v1/patients", owner).items().size(), 0u);
    }

    // Names show as what they hold: no controls, line breaks, invisible or direction-changing
    // characters, and not only blanks. The patient register and the public booking share the rule.
    void namesHoldOnlyVisibleText_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accents and apostrophe") << QStringLiteral("María José Ñahui-O'Brien") << true;
        QTest::newRow("chinese") << QStringLiteral("王小明") << true;
        QTest::newRow("arabic") << QStringLiteral("مريم الحسن") << true;
        // Here the accents are separate U+0301 characters. The row is accepted and the reply
        // compared exactly, so the server must not merge them into the composed letters.
        QTest::newRow("combining accent") << QStringLiteral("Jose\u0301 Pe\u0301rez") << true;
        QTest::newRow("right-to-left override") << QStringLiteral("Ana \u202Egnp.exe") << false;
        QTest::newRow("left-to-right embedding") << QStringLiteral("\u202AAna") << false;
        QTest::newRow("isolate") << QStringLiteral("Ana \u2067Ruiz\u2069") << false;
        QTest::newRow("right-to-left mark") << QStringLiteral("Ana\u200F") << false;
        QTest::newRow("arabic letter mark") << QStringLiteral("Ana\u061C") << false;
        QTest::newRow("zero-width space") << QStringLiteral("An\u200Ba") << false;
        QTest::newRow("zero-width joiner") << QStringLiteral("Ana\u200DRuiz") << false;
        QTest::newRow("only zero-width") << QStringLiteral("\u200B\u200C") << false;
        QTest::newRow("word joiner") << QStringLiteral("Ana\u2060") << false;
        QTest::newRow("byte order mark") << QStringLiteral("\uFEFFAna") << false;
        // The length is given because fromUtf8 would otherwise stop at the NUL: 3 bytes, the NUL
        // and 4 more make 8.
        QTest::newRow("nul") << QString::fromUtf8("Ana\0Ruiz", 8) << false;
        QTest::newRow("line break") << QStringLiteral("Ana\nRuiz") << false;
        QTest::newRow("carriage return") << QStringLiteral("Ana\rRuiz") << false;
        QTest::newRow("tab") << QStringLiteral("Ana\tRuiz") << false;
        QTest::newRow("escape") << QStringLiteral("Ana\x1b[31m") << false;
        QTest::newRow("c1 next line") << QStringLiteral("Ana\u0085Ruiz") << false;
        QTest::newRow("line separator") << QStringLiteral("Ana\u2028Ruiz") << false;
        // Both characters are spaces and could stand inside a name; it is a name made of nothing
        // else that is refused.
        QTest::newRow("no-break spaces only") << QStringLiteral("\u00A0\u3000") << false;
        // U+3164 is classed as a letter in Unicode but draws as a blank, so a check for spaces
        // alone would let it through.
        QTest::newRow("hangul filler only") << QStringLiteral("\u3164") << false;
    }
    void namesHoldOnlyVisibleText() {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        // Earlier rows leave their patients on the shared server, so the final count is compared
        // with this starting value and not with a fixed number.
        const std::size_t before = s->get("/v1/patients", owner).items().size();
        const std::string n = name.toStdString();
        const Reply patient = s->post("/v1/patients", owner, Json{{"nombre", n}});
        QCOMPARE(patient.status, accepted ? 201 : 400);
        // An accepted name must return unchanged, and a refusal must quote the JSON field, so a
        // 400 for some other reason does not pass.
        if (accepted)
            QCOMPARE(qs(patient.body["nombre"]), name);
        else
            QVERIFY2(patient.error().find("\"nombre\"") != std::string::npos, patient.error().c_str());
        // A patient's name can be changed into a bad one neither.
        const std::string id = s->createPatient(owner, "Paciente");
        const Reply renamed = s->put("/v1/patients/" + id, owner, Json{{"nombre", n}});
        QCOMPARE(renamed.status, accepted ? 200 : 400);
        // The name on an appointment.
        const Reply appt = s->post("/v1/appointments", owner,
                                   Json{{"pacienteId", id}, {"pacienteNombre", n}, {"fecha", "2030-01-02"}, {"hora", "10:00"}});
        // Accepted rows all use 10:00 on the same day on one server and still expect 201, so
        // appointments made by staff may share a time, unlike public bookings.
        QCOMPARE(appt.status, accepted ? 201 : 400);
        if (!accepted)
            QVERIFY(appt.error().find("\"pacienteNombre\"") != std::string::npos);

        const std::string slug = s->get("/v1/clinic", owner).body["meta"]["slug"].get<std::string>();
        // Row 1 gives 09:30, row 15 gives 16:30 and row 16 is back at 09:00. Rows 17 to 20 fall on
        // the times booked by rows 1 to 4, so their 400 also requires the name to be checked
        // before the clash of times. Separate phones keep the limit per phone out of the way.
        const Json booking{{"fecha", "2025-03-06"},
                           {"hora", QTime(9, 0).addSecs((row % 16) * 30 * 60).toString(QStringLiteral("HH:mm")).toStdString()},
                           {"nombre", n},
                           {"telefono", std::to_string(912345600 + row)}};
        // Sent without a user, as a visitor would. The address ends in the row number, so every
        // row has a request budget of its own; row must stay below 256 for it to remain a valid
        // address.
        const Reply booked = s->send("POST", "/v1/public/booking/" + slug + "/appointments", std::nullopt, booking.dump(), {},
                                     {{"X-Forwarded-For", "203.0.113." + std::to_string(row)}});
        QCOMPARE(booked.status, accepted ? 201 : 400);
        if (!accepted)
            QVERIFY2(booked.error().find("\"nombre\"") != std::string::npos, booked.error().c_str());
        // An accepted name adds three patients: the one posted, "Paciente", and the one the
        // booking registers for its new phone. A refused name leaves only "Paciente".
        QCOMPARE(s->get("/v1/patients", owner).items().size(), before + (accepted ? 3u : 1u));
    }

    // Other names of the clinic: its own, its team's, its places', the receipt's customer.
    void everyNameFollowsTheRule_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body"); // NAME stands for the name
        QTest::addColumn<QString>("field");
        QTest::newRow("clinic") << "PUT" << "/v1/clinic" << R"({"name":"NAME"})" << "name";
        QTest::newRow("profile") << "PUT" << "/v1/profile" << R"({"nombre":"NAME"})" << "nombre";
        QTest::newRow("profile clinic") << "PUT" << "/v1/profile" << R"({"clinicName":"NAME"})" << "clinicName";
        QTest::newRow("member") << "POST" << "/v1/clinic/members" << R"({"email":"m@x.pe","nombre":"NAME"})" << "nombre";
        QTest::newRow("location") << "POST" << "/v1/clinic/locations" << R"({"nombre":"NAME"})" << "nombre";
        QTest::newRow("trade name") << "PUT" << "/v1/billing/config" << R"({"nombreComercial":"NAME"})" << "nombreComercial";
        // The name sits inside the nested customer object, and the error is expected to quote the
        // inner field, not "cliente".
        QTest::newRow("receipt customer")
            << "POST" << "/v1/invoices"
            << R"({"tipoDoc":"03","monto":10,"cliente":{"tipoDoc":"1","numDoc":"45872136","rznSocial":"NAME"}})"
            << "rznSocial";
    }
    void everyNameFollowsTheRule() {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, body);
        QFETCH(QString, field);
        QString text = body;
        // The doubled backslashes put JSON escapes in the body, which the server decodes to í and
        // U+202E. The í is acceptable, so the refusal rests on U+202E. The replacement is case
        // sensitive and leaves keys such as "name" and "clinicName" alone.
        text.replace(QStringLiteral("NAME"), QStringLiteral("Cl\\u00EDnica \\u202Efdp.exe"));
        const Reply r = s->send(method.toStdString(), path.toStdString(), owner, text.toStdString());
        QCOMPARE(r.status, 400);
        QVERIFY2(r.error().find("\"" + field.toStdString() + "\"") != std::string::npos, r.error().c_str());
    }

    // Free text (reasons, descriptions, notes) keeps its line breaks, but not NUL or the
    // characters that turn text around.
    void freeTextKeepsLineBreaksOnly_data() {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("lines and tab") << QStringLiteral("Dolor de cabeza\ndesde ayer\r\n\tcon náuseas") << true;
        // Accepted here although the same mark is refused in a name: free text bars overrides and
        // isolates but allows a plain direction mark.
        QTest::newRow("right-to-left mark") << QStringLiteral("Control \u200F") << true;
        QTest::newRow("override") << QStringLiteral("Control \u202Eodal") << false;
        QTest::newRow("isolate") << QStringLiteral("Control \u2066x\u2069") << false;
        // Seven letters and the NUL make 8 bytes; without the length the NUL would be lost and the
        // row would test an ordinary word.
        QTest::newRow("nul") << QString::fromUtf8("Control\0", 8) << false;
    }
    void freeTextKeepsLineBreaksOnly() {
        QFETCH(QString, reason);
        QFETCH(bool, accepted);
        const std::string m = reason.toStdString();
        const std::string id = s->createPatient(owner, "Paciente");
        const Reply appt = s->post("/v1/appointments", owner,
                                   Json{{"pacienteId", id}, {"fecha", "2030-01-02"}, {"hora", "10:00"}, {"motivo", m}});
        QCOMPARE(appt.status, accepted ? 201 : 400);
        // The exact comparison means that \r\n and the tab come back as sent, not normalised to
        // plain line breaks.
        if (accepted)
            QCOMPARE(qs(appt.body["motivo"]), reason);
        else
            QVERIFY(appt.error().find("\"motivo\"") != std::string::npos);
        // The same text goes to a clinical note and an income entry, so the three kinds of free
        // text are held to one rule.
        const Reply note = s->post("/v1/clinical-records", owner, Json{{"pacienteId", id}, {"subjetivo", m}});
        QCOMPARE(note.status, accepted ? 201 : 400);
        const Reply income = s->post("/v1/income", owner, Json{{"monto", 10}, {"metodo", "yape"}, {"fecha", "2025-03-01"}, {"descripcion", m}});
        QCOMPARE(income.status, accepted ? 201 : 400);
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
        // The limit applies to a value nested under "vitals", and the message names the inner key
        // "fc".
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
        // Builds the body with a text of the given length. Each ñ takes two bytes in UTF-8, so 200
        // of them are 400 bytes, and a limit counted in bytes would refuse the text that must
        // pass.
        auto send = [&](int length) {
            QString text = body;
            text.replace(QStringLiteral("PATIENT"), patient).replace(QStringLiteral("TEXT"), QString(length, QChar(u'ñ')));
            return s->send(method.toStdString(), path.toStdString(), owner, text.toStdString());
        };
        // What the resource reads back: its list, or the record a PUT changes.
        const std::string readBack = path.startsWith("/v1/clinic/") ? "/v1/clinic" : path.toStdString();
        // The whole reply is kept as text, so a partial write anywhere in it would show. Locations
        // are read back through the clinic; the slash in the prefix keeps /v1/clinical-records
        // from matching it.
        const std::string before = s->get(readBack, owner).raw;
        const Reply over = send(limit + 1);
        QCOMPARE(over.status, 400);
        QCOMPARE(qs(over.error()), QStringLiteral("El campo \"%1\" admite hasta %2 caracteres").arg(field).arg(limit));
        QCOMPARE(s->get(readBack, owner).raw, before);
        // Sent after the comparison above because this one does write. Exactly the limit passes,
        // one character more does not: 200 is accepted and 201 refused for a patient's name.
        const Reply at = send(limit);
        QCOMPARE(at.status, method == "PUT" ? 200 : 201);
    }

    // Amounts are finite and within ten million soles; income may be zero or negative (corrections).
    void amountsHaveARange_data() {
        QTest::addColumn<QString>("amountValue");
        QTest::addColumn<int>("status");
        QTest::newRow("huge") << "1e308" << 400;
        // One céntimo past the bound, while the row with exactly 10000000 is accepted: the bound
        // itself belongs to the range.
        QTest::newRow("past ten million") << "10000000.01" << 400;
        QTest::newRow("past minus ten million") << "-10000000.01" << 400;
        QTest::newRow("ten million") << "10000000" << 201;
        QTest::newRow("zero") << "0" << 201;
        QTest::newRow("negative") << "-35.5" << 201;
    }
    void amountsHaveARange() {
        QFETCH(QString, amountValue);
        QFETCH(int, status);
        // The amount is pasted in as text so that the number reaches the parser as written in the
        // table, 1e308 included.
        const Reply r = s->send("POST", "/v1/income", owner,
                                R"({"fecha":"2025-03-01","monto":)" + amountValue.toStdString() + "}");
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
        // The id is passed through seg() so that "a/b" and ".." are looked up as one id. A patient
        // exists beforehand, so a request that reached the wrong record would show in the last
        // check.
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
        // The path is known, since PUT and DELETE serve it, so a GET is refused for its method and
        // not as an unknown route.
        QTest::newRow("get one") << "GET" << "/v1/patients/abc" << 405;
        // Without a user this path answers 401, so a route does accept it; the 404 for the owner
        // comes after that. The checks below therefore treat it apart.
        QTest::newRow("delete reminders") << "DELETE" << "/v1/appointments/reminders-pending" << 404;
    }
    void unknownRoutesAndMethods() {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        // Without a token too: the route is decided before the caller.
        const Reply anonymous = s->send(method.toStdString(), path.toStdString(), std::nullopt);
        // The conditional applies to the whole test before it: 401 for the reminders row, the
        // table's own status for the rest.
        QCOMPARE(anonymous.status, status == 404 && path.contains("reminders") ? 401 : status);
        const Reply r = s->send(method.toStdString(), path.toStdString(), owner);
        QCOMPARE(r.status, status);
        if (status == 404 && !path.contains("reminders"))
            QCOMPARE(qs(r.error()), QStringLiteral("Ruta no encontrada"));
        else
            QVERIFY(!r.error().empty());
    }
};

// Runs the slots under QCoreApplication, without a display. The .moc include after it is needed
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestRestInput)
#include "tst_rest_input.moc"
