// Billing configuration with encrypted secrets, receipts issued against the local SUNAT
// simulation, their PDF (read back with poppler) and the RUC look-up.

#include "RestHarness.h"
#include "documents/HaruDocument.h"
#include "documents/PdfText.h"
#include "encoding/Base64.h"
#include "rest/Ids.h"
#include "rest/InvoicePdf.h"
#include "seed/DemoLogo.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <jpeglib.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

using namespace resttest;
using sanvira::server::rest::clock::setFixedNow;

namespace {

// A self-signed certificate with its key in a PKCS#12 bundle sealed by `password`.
std::string makePkcs12(const std::string& password) {
    // Makes a fresh key on each call, so two bundles with the same password still differ in their
    // bytes. Callers must not expect one call to reproduce another's result.
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    // X.509 versions are stored counting from zero, so 2 means version 3.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // The validity starts at the real system time, not at the moment setFixedNow() sets, and lasts
    // 3600 seconds.
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("CLINICA PRUEBA"), -1, -1, 0);
    // Using the subject as issuer is what makes the certificate self-signed. It must be set before
    // X509_sign(), since the signature covers it.
    X509_set_issuer_name(cert, name);
    X509_sign(cert, key, EVP_sha256());
    // The zeros ask OpenSSL for its default algorithms and iteration counts, so the bundle looks
    // like one exported with usual settings.
    PKCS12* p12 = PKCS12_create(password.c_str(), "firma", key, cert, nullptr, 0, 0, 0, 0, 0);
    // With a null pointer i2d_PKCS12() allocates the buffer itself, which is why it is released
    // with OPENSSL_free(). The copy is made with an explicit length, because DER may contain zero
    // bytes.
    unsigned char* der = nullptr;
    const int n = i2d_PKCS12(p12, &der);
    std::string out(reinterpret_cast<char*>(der), static_cast<std::size_t>(n));
    OPENSSL_free(der);
    PKCS12_free(p12);
    X509_free(cert);
    EVP_PKEY_free(key);
    return out;
}

// The same bundle claiming `iterations` for its MAC, without spending them: the MAC no longer
// matches, but the count alone once kept a worker busy for minutes.
std::string withMacIterations(const std::string& der, long iterations) {
    // d2i_PKCS12() moves the pointer it is given past what it has read, so it gets a copy and
    // `der` itself stays untouched.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    PKCS12* p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(der.size()));
    const ASN1_INTEGER* count = nullptr;
    // The call hands out a pointer to the count inside `p12`, not a copy. Writing through it
    // changes the bundle that is encoded below, and it must not be freed on its own.
    PKCS12_get0_mac(nullptr, nullptr, nullptr, &count, p12);
    ASN1_INTEGER_set(const_cast<ASN1_INTEGER*>(count), iterations);
    unsigned char* out = nullptr;
    const int n = i2d_PKCS12(p12, &out);
    std::string bytes(reinterpret_cast<char*>(out), static_cast<std::size_t>(n));
    OPENSSL_free(out);
    PKCS12_free(p12);
    return bytes;
}

// Complete enough for `provision` to be accepted: RUC, legal name and address are all there. It
// has no SOL password and no certificate; tests about secrets add those, and receipts against the
// local simulation are issued without them.
Json readyConfig() {
    return Json{{"ruc", "20601234567"},
                {"razonSocial", "CLÍNICA PRUEBA S.A.C."},
                {"nombreComercial", "Clínica Prueba"},
                {"direccion", "Av. Larco 100, Miraflores"},
                {"ubigeo", "150122"},
                {"environment", "beta"},
                {"solUser", "USUARIO1"},
                {"series", Json{{"boleta", "B001"}, {"factura", "F001"}}},
                {"provision", true}};
}

// A boleta for a customer with a DNI. Pass nullptr as `incomeId` for a receipt not tied to an
// income; it becomes JSON null. With a real id the server links the two and refuses a second
// receipt for it.
Json receiptRequest(const Json& incomeId, double amountValue) {
    return Json{{"tipoDoc", "03"},
                {"monto", amountValue},
                {"descripcion", "Consulta médica"},
                {"incomeId", incomeId},
                {"patientId", nullptr},
                {"cliente", Json{{"tipoDoc", "1"}, {"numDoc", "45872136"}, {"rznSocial", "María Quispe Ñahui"}}}};
}

std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        // Works one bit at a time without a table. The term 0u - (crc & 1u) is all ones when the
        // low bit is set and zero otherwise, so the polynomial is mixed in only for a set bit. For
        // the text IEND alone the function gives AE426082, the last four bytes of an ordinary PNG.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Most significant byte first, as PNG stores its numbers: 24 becomes 00 00 00 18. Each cast keeps
// the low eight bits of the shifted value.
std::string be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// The length counts the data only, while the checksum covers the type and the data. A reader
// rejects the chunk if either is computed over the wrong part.
std::string pngChunk(const std::string& type, const std::string& data) {
    return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(crc32(type + data));
}

// An 8-bit RGB PNG that declares `width` × `height` but whose image data holds `rows` rows (a
// filter byte, then the pixels; the middle row's filter is `filter`): damaged on purpose when
// rows < height or the filter is not 0 to 4.
std::string png(int width, int height, int rows, char filter) {
    std::string raw;
    for (int y = 0; y < rows; ++y) {
        // The odd filter goes to row rows / 2: row 8 of 16, or row 2 of 5. The other rows use 0,
        // so their pixels stand as they are.
        raw += y == rows / 2 ? filter : '\0';
        for (int x = 0; x < width; ++x)
            raw += std::string{static_cast<char>(x * 20), static_cast<char>(y * 20), '\x60'};
    }
    // 13 bytes in all: width, height, then 8 bits per sample, colour type 2 (RGB) and zeros for
    // compression, filter method and no interlacing. These declare the full height whatever `rows`
    // is.
    const std::string ihdr = be32(static_cast<std::uint32_t>(width)) + be32(static_cast<std::uint32_t>(height)) +
                             std::string{8, 2, 0, 0, 0};
    // A zlib stream: qCompress puts the length in front of one.
    const QByteArray deflated = qCompress(QByteArray::fromStdString(raw)).mid(4);
    // The checksums are computed over whatever data was built, so a picture with a bad filter or
    // too few rows still has well-formed chunks. Its damage shows only when the pixels are
    // decoded.
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", deflated.toStdString()) +
           pngChunk("IEND", "");
}

std::string jpeg(int width, int height) {
    jpeg_compress_struct c;
    jpeg_error_mgr errors;
    // The error handler has to be in place before jpeg_create_compress(), which may already report
    // through it.
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the memory behind `out` and may replace it as the picture grows, so `out`
    // and `size` are meaningful only after jpeg_finish_compress().
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // Must follow the colour space, since the defaults are derived from it, and must come before
    // jpeg_start_compress().
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    // jpeg_write_scanlines() advances next_scanline by the rows it takes, so the loop has no
    // counter of its own and one row buffer serves them all.
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < width; ++x) {
            row[static_cast<std::size_t>(x) * 3] = static_cast<unsigned char>(x * 7);
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<unsigned char>(c.next_scanline * 5);
            row[static_cast<std::size_t>(x) * 3 + 2] = 0x80;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // Destroying the compressor does not release the output buffer; the caller owns it. It is
    // copied first and then given back with free(), matching libjpeg's use of malloc().
    std::string bytes(reinterpret_cast<char*>(out), size);
    free(out);
    return bytes;
}

std::string dataUri(const char* type, const std::string& bytes) {
    return std::string("data:image/") + type + ";base64," + base64::encode(bytes);
}

// Damaged logos: each once crashed the server when a receipt was drawn with it.
void brokenLogoRows() {
    // Shared by two tests: the profile must refuse these pictures, and a receipt must still be
    // drawn if one is already stored. A new row is therefore tried in both places.
    QTest::addColumn<QString>("logo");
    const std::string good = png(24, 16, 16, '\0');
    QTest::newRow("signature only") << "data:image/png;base64,iVBORw0KGgo=";
    QTest::newRow("cut in half") << qs(dataUri("png", good.substr(0, good.size() / 2)));
    // Filter types run from 0 to 4, so 9 in the middle row is invalid while everything around it
    // is well formed.
    QTest::newRow("bad filter byte") << qs(dataUri("png", png(24, 16, 16, '\x09')));
    // Declares 16 rows but holds 9. A row takes 1 + 24 × 3 = 73 bytes, so there are 657 bytes
    // where a decoder expects 1168.
    QTest::newRow("short image data") << qs(dataUri("png", png(24, 16, 9, '\0')));
    const std::string photo = jpeg(40, 24);
    QTest::newRow("jpeg cut short") << qs(dataUri("jpeg", photo.substr(0, photo.size() * 2 / 3)));
}

// Returns what the program printed on standard output, or an empty string if it could not be
// started or took longer than 30 seconds. The exit code is not looked at, so callers judge by the
// text.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestRestBilling : public QObject {
    Q_OBJECT

    std::unique_ptr<Server> s;
    // Lives as long as the test object and so is shared by all the tests; init() removes the
    // database left by the previous one.
    QTemporaryDir dir;
    User owner{"sub-owner", "owner@example.pe"};

    // A fixed path, so that a second server can be started on the same data and the files can be
    // read directly.
    std::string dbPath() const { return dir.filePath(QStringLiteral("billing.db")).toStdString(); }

    // The receipt's PDF as the server answers it, saved in the test's folder; empty on failure.
    QString receiptPdf(const std::string& id) {
        const Reply r = s->post("/v1/invoices/" + id + "/pdf", owner, Json::object());
        if (r.status != 200)
            return {};
        // The answer is JSON, so the PDF travels as Base64 text. The check for "%PDF-" below then
        // keeps an answer that decodes to something else from reaching the poppler tools.
        const std::string pdf = base64::decode(r.body["pdf"].get<std::string>(), base64::kStandardBlanksIgnored).bytes;
        if (pdf.rfind("%PDF-", 0) != 0)
            return {};
        // The same name is used each time, so a path returned earlier shows the newest receipt
        // after another call.
        const QString path = dir.filePath(QStringLiteral("receipt.pdf"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        // The file is closed when `f` goes out of scope on return, so its contents are written out
        // before the caller starts another program on it.
        f.write(pdf.data(), static_cast<qint64>(pdf.size()));
        return path;
    }

    // How many pictures the PDF draws.
    static int pictures(const QString& path) {
        const QStringList lines = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path}).split('\n', Qt::SkipEmptyParts);
        // A listing of three lines means one picture. If the tool printed nothing the subtraction
        // would give -2, which is raised to 0.
        return std::max(0, static_cast<int>(lines.size()) - 2); // two header lines
    }

private Q_SLOTS:
    void init() {
        setFixedNow(kFixedNow);
        auto options = Server::memory();
        // The secrets key goes together with the database, so each test starts with neither old
        // rows nor an old key.
        QFile::remove(QString::fromStdString(dbPath()));
        QFile::remove(QString::fromStdString(dbPath() + ".secrets.key"));
        // The final `true` is passed only here. The restart in
        // secretsAreEncryptedAtRestAndNeverReturned() leaves it out and expects to find the data
        // stored before.
        testdb::named(options, dbPath(), true);
        s = std::make_unique<Server>(options);
    }
    // The server goes before the next init() deletes its database, and before the clock returns to
    // real time.
    void cleanup() {
        s.reset();
        setFixedNow(std::nullopt);
    }

    // Nothing has been saved yet, so these values come from the server itself: the test
    // environment and the first series are preset, but the clinic is not ready to issue.
    void newClinicHasDefaults() {
        const Reply r = s->get("/v1/billing/config", owner);
        QCOMPARE(r.status, 200);
        QCOMPARE(js(r.body["ready"]), js(Json(false)));
        QCOMPARE(qs(r.body["ubigeo"]), QStringLiteral("150101"));
        QCOMPARE(qs(r.body["environment"]), QStringLiteral("beta"));
        QCOMPARE(js(r.body["series"]), js(Json{{"boleta", "B001"}, {"factura", "F001"}}));
        QCOMPARE(js(r.body["hasSolCredentials"]), js(Json(false)));
    }

    void secretsAreEncryptedAtRestAndNeverReturned() {
        Json cfg = readyConfig();
        cfg["solPass"] = "ClaveSolSecreta123";
        const std::string p12 = makePkcs12("cert-pass-456");
        cfg["certificadoP12"] = base64::encode(p12);
        cfg["certificadoPassword"] = "cert-pass-456";
        const Reply r = s->put("/v1/billing/config", owner, cfg);
        QCOMPARE(r.status, 200);
        QCOMPARE(js(r.body["ready"]), js(Json(true)));
        QCOMPARE(js(r.body["hasSolCredentials"]), js(Json(true)));
        // The keys must be absent altogether, not merely blank. The search in the raw text that
        // follows would also find a secret placed under some other name.
        for (const char* key : {"solPass", "certificadoP12", "certificadoPassword"})
            QVERIFY(!r.body.contains(key));
        QVERIFY(r.raw.find("ClaveSolSecreta123") == std::string::npos);
        QVERIFY(s->get("/v1/billing/config", owner).raw.find("cert-pass") == std::string::npos);
        // Saving the billing settings also puts the RUC in the clinic's own data, so the two
        // screens agree.
        QCOMPARE(qs(s->get("/v1/clinic", owner).body["meta"]["ruc"]), QStringLiteral("20601234567"));

        // Nothing of the secrets in the database files; the key file sits beside, owner-only.
        s.reset();
        // Recent writes may still be in SQLite's write-ahead log, so that is searched as well. It
        // may be gone after a clean shutdown, and a file that cannot be opened is passed over.
        for (const std::string& suffix : {std::string(), std::string("-wal")}) {
            QFile f(QString::fromStdString(dbPath() + suffix));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = f.readAll();
            QVERIFY(!bytes.contains("ClaveSolSecreta123"));
            QVERIFY(!bytes.contains("cert-pass-456"));
            // The first 64 bytes of the bundle stand for the whole: they would show up if the
            // certificate had been stored in its original binary form.
            QVERIFY(!bytes.contains(QByteArray::fromStdString(p12.substr(0, 64))));
        }
        const QFileInfo key(QString::fromStdString(dbPath() + ".secrets.key"));
        QVERIFY(key.exists());
        // Masks out the owner's own bits and expects nothing to be left, that is, no read or write
        // permission for group or others.
        QCOMPARE(key.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFileDevice::Permissions());

        // After a restart the stored certificate still opens: a new password is checked against it.
        auto options = Server::memory();
        testdb::named(options, dbPath());
        s = std::make_unique<Server>(options);
        // The body holds a password and no certificate, so the only thing to test it on is the
        // stored bundle. Getting 400 for one password and 200 for the other shows that the bundle
        // was decrypted with the key file after the restart.
        QCOMPARE(s->put("/v1/billing/config", owner, Json{{"certificadoPassword", "wrong"}}).status, 400);
        QCOMPARE(s->put("/v1/billing/config", owner, Json{{"certificadoPassword", "cert-pass-456"}}).status, 200);
        QCOMPARE(js(s->get("/v1/billing/config", owner).body["hasSolCredentials"]), js(Json(true)));
    }

    void configValidation_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("ruc 10") << R"({"ruc":"2060123456"})" << "El RUC debe tener 11 dígitos";
        QTest::newRow("ruc letters") << R"({"ruc":"2060123456A"})" << "El RUC debe tener 11 dígitos";
        QTest::newRow("environment") << R"({"environment":"prod"})" << "Ambiente SUNAT no válido: use beta o produccion";
        // F001 would be fine for facturas; boletas need a series that starts with B.
        QTest::newRow("series") << R"({"series":{"boleta":"F001"}})"
                                << "La serie de boletas debe tener 4 caracteres y empezar con B (por ejemplo B001)";
        QTest::newRow("ubigeo") << R"({"ubigeo":"1501"})" << "El ubigeo debe tener 6 dígitos";
        // The RUC is good, but the legal name and the address are missing, so the request to
        // activate is refused as a whole.
        QTest::newRow("provision incomplete") << R"({"ruc":"20601234567","provision":true})"
                                              << "Para activar la facturación complete el RUC (11 dígitos), la razón social y la dirección fiscal";
        // These characters are outside the Base64 alphabet. The next row decodes properly but is
        // no certificate bundle, so it gets as far as being opened and has another message.
        QTest::newRow("cert not base64") << R"({"certificadoP12":"@@@","certificadoPassword":"x"})"
                                         << "El certificado no es un Base64 válido";
        QTest::newRow("cert garbage") << R"({"certificadoP12":"aGVsbG8gd29ybGQ=","certificadoPassword":"x"})"
                                      << "El certificado digital no se pudo abrir con la contraseña indicada";
        // The text "true" is not accepted in place of the boolean.
        QTest::newRow("provision type") << R"({"provision":"true"})" << "El campo \"provision\" debe ser verdadero o falso";
    }
    void configValidation() {
        QFETCH(QString, body);
        QFETCH(QString, error);
        // Sent as raw text, so the server receives exactly the JSON written in the table.
        const Reply r = s->send("PUT", "/v1/billing/config", owner, body.toStdString());
        QCOMPARE(r.status, 400);
        QCOMPARE(qs(r.error()), error);
        QCOMPARE(js(s->get("/v1/billing/config", owner).body["ready"]), js(Json(false)));
    }

    void costlyCertificateIsRefusedUnopened() {
        Json cfg = readyConfig();
        // 0x7FFFFFFF is 2,147,483,647 iterations. The request must be refused from the declared
        // count; a server that first tried the password would be busy for minutes and the test
        // would hang.
        cfg["certificadoP12"] = base64::encode(withMacIterations(makePkcs12("clave"), 0x7FFFFFFF));
        cfg["certificadoPassword"] = "clave";
        const Reply r = s->put("/v1/billing/config", owner, cfg);
        QCOMPARE(r.status, 400);
        QCOMPARE(qs(r.error()), QStringLiteral("El certificado pide demasiadas iteraciones para abrirse. Expórtelo de "
                                               "nuevo con las opciones habituales de su sistema."));
        // The rest of the configuration was valid, yet no certificate may remain behind after the
        // refusal.
        QCOMPARE(js(s->get("/v1/billing/config", owner).body["hasCertificate"]), js(Json(false)));
        // Just past the limit is refused too; a usual count opens.
        cfg["certificadoP12"] = base64::encode(withMacIterations(makePkcs12("clave"), 1'000'001));
        QCOMPARE(s->put("/v1/billing/config", owner, cfg).status, 400);
        cfg["certificadoP12"] = base64::encode(makePkcs12("clave"));
        QCOMPARE(s->put("/v1/billing/config", owner, cfg).status, 200);
    }

    void wrongCertificatePasswordIsRefused() {
        Json cfg = readyConfig();
        // A sound bundle with the wrong password gets the same message as one that is not a bundle
        // at all ("cert garbage" in the table above).
        cfg["certificadoP12"] = base64::encode(makePkcs12("right"));
        cfg["certificadoPassword"] = "wrong";
        const Reply r = s->put("/v1/billing/config", owner, cfg);
        QCOMPARE(r.status, 400);
        QCOMPARE(qs(r.error()), QStringLiteral("El certificado digital no se pudo abrir con la contraseña indicada"));
    }

    void issuingNeedsAReadyConfiguration() {
        // The receipt itself is valid, so the 409 can only come from the clinic not being
        // configured.
        const Reply r = s->post("/v1/invoices", owner, receiptRequest(nullptr, 100));
        QCOMPARE(r.status, 409);
        QVERIFY(!r.error().empty());
    }

    void receiptsAreNumberedPerSeriesWithIgvIncluded() {
        QCOMPARE(s->put("/v1/billing/config", owner, readyConfig()).status, 200);
        const Reply income = s->post("/v1/income", owner, Json{{"monto", 118.0}, {"metodo", "yape"}, {"fecha", "2025-03-05"}});
        const Json incomeId = income.body["id"];

        const Reply b1 = s->post("/v1/invoices", owner, receiptRequest(incomeId, 118));
        QCOMPARE(b1.status, 201);
        QCOMPARE(qs(b1.body["numero"]), QStringLiteral("B001-00000001"));
        QCOMPARE(js(b1.body["sunatAccepted"]), js(Json(true)));
        // The amount charged already includes the 18% tax: 118 / 1.18 = 100 net, and the remaining
        // 18 is IGV. `monto` stays what the customer pays.
        QCOMPARE(b1.body["valorVenta"].get<double>(), 100.0);
        QCOMPARE(b1.body["igv"].get<double>(), 18.0);
        QCOMPARE(b1.body["monto"].get<double>(), 118.0);
        // Issuing also writes the receipt's number on the income. That link is what makes the
        // second attempt fail, and the error message quotes the number.
        QCOMPARE(qs(s->get("/v1/income", owner).items()[0]["invoiceNumero"]), QStringLiteral("B001-00000001"));

        // The same income is not billed twice.
        const Reply again = s->post("/v1/invoices", owner, receiptRequest(incomeId, 118));
        QCOMPARE(again.status, 409);
        QCOMPARE(qs(again.error()), QStringLiteral("Este ingreso ya tiene el comprobante B001-00000001"));

        // The number goes from 1 to 2, so the refused second attempt did not use one up.
        QCOMPARE(qs(s->post("/v1/invoices", owner, receiptRequest(nullptr, 50)).body["numero"]), QStringLiteral("B001-00000002"));
        // A factura goes to a company: document type 6 with an 11-digit RUC, in place of type 1
        // with a DNI.
        Json invoiceRequest{{"tipoDoc", "01"},
                     {"monto", 12.5},
                     {"descripcion", "Chequeo"},
                     {"incomeId", nullptr},
                     {"patientId", nullptr},
                     {"cliente", Json{{"tipoDoc", "6"}, {"numDoc", "20512345678"}, {"rznSocial", "INVERSIONES"}}}};
        const Reply f1 = s->post("/v1/invoices", owner, invoiceRequest);
        QCOMPARE(f1.status, 201);
        // Each series counts for itself, so this is number 1 although two boletas have been issued
        // already.
        QCOMPARE(qs(f1.body["numero"]), QStringLiteral("F001-00000001"));
        // 12.50 / 1.18 is 10.593…, which does not fall on a cent; rounded, it would be 10.59 net
        // and 1.91 tax. The test asks that the two parts still add up to the amount paid. QCOMPARE
        // allows for the tiny error of adding doubles.
        QCOMPARE(f1.body["valorVenta"].get<double>() + f1.body["igv"].get<double>(), 12.5);

        const Reply list = s->get("/v1/invoices", owner);
        QCOMPARE(list.items().size(), 3u);
        // Newest first: the factura was issued last.
        QCOMPARE(qs(list.items()[0]["numero"]), QStringLiteral("F001-00000001"));
        for (const char* key : {"id", "numero", "tipoLabel", "clienteNombre", "monto", "fechaEmision", "sunatAccepted"})
            QVERIFY2(list.items()[0].contains(key), key);
    }

    void issueValidation_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        // 07 is neither a boleta (03) nor a factura (01), the two kinds the other tests issue.
        QTest::newRow("kind") << R"({"tipoDoc":"07","monto":10,"cliente":{"tipoDoc":"1","numDoc":"12345678","rznSocial":"A"}})" << 400;
        QTest::newRow("zero") << R"({"tipoDoc":"03","monto":0,"cliente":{"tipoDoc":"1","numDoc":"12345678","rznSocial":"A"}})" << 400;
        QTest::newRow("text amount") << R"({"tipoDoc":"03","monto":"10","cliente":{"tipoDoc":"1","numDoc":"12345678","rznSocial":"A"}})" << 400;
        QTest::newRow("no client") << R"({"tipoDoc":"03","monto":10})" << 400;
        // A single space counts as empty, so a blank document number cannot get through by being
        // present.
        QTest::newRow("client blank") << R"({"tipoDoc":"03","monto":10,"cliente":{"tipoDoc":"1","numDoc":" ","rznSocial":"A"}})" << 400;
        QTest::newRow("factura dni") << R"({"tipoDoc":"01","monto":10,"cliente":{"tipoDoc":"1","numDoc":"12345678","rznSocial":"A"}})" << 400;
        QTest::newRow("boleta bad dni") << R"({"tipoDoc":"03","monto":10,"cliente":{"tipoDoc":"1","numDoc":"1234","rznSocial":"A"}})" << 400;
        // The only 404 in the table: the request is well formed but points to an income that does
        // not exist.
        QTest::newRow("unknown income") << R"({"tipoDoc":"03","monto":10,"incomeId":"nope","cliente":{"tipoDoc":"1","numDoc":"12345678","rznSocial":"A"}})" << 404;
        QTest::newRow("huge amount") << R"({"tipoDoc":"03","monto":1e308,"cliente":{"tipoDoc":"1","numDoc":"12345678","rznSocial":"A"}})" << 400;
        // One cent above ten million is refused; receiptAtTheFieldLimits() shows 9,999,999.99
        // being accepted.
        QTest::newRow("past ten million") << R"({"tipoDoc":"03","monto":10000000.01,"cliente":{"tipoDoc":"1","numDoc":"12345678","rznSocial":"A"}})" << 400;
        // Ñ takes two bytes in UTF-8, so 101 of them are 202 bytes. The limits test accepts 100 of
        // them, or 200 bytes, which shows that the limit of 100 counts characters and not bytes.
        const QString longName = QString(101, QChar(u'Ñ'));
        QTest::newRow("client name past 100")
            << QStringLiteral(R"({"tipoDoc":"03","monto":10,"cliente":{"tipoDoc":"1","numDoc":"12345678","rznSocial":"%1"}})").arg(longName) << 400;
        QTest::newRow("description past 500")
            << QStringLiteral(R"({"tipoDoc":"03","monto":10,"descripcion":"%1","cliente":{"tipoDoc":"1","numDoc":"12345678","rznSocial":"A"}})")
                   .arg(QString(501, QChar(u'x'))) << 400;
        QTest::newRow("document past 15")
            << QStringLiteral(R"({"tipoDoc":"03","monto":10,"cliente":{"tipoDoc":"0","numDoc":"%1","rznSocial":"A"}})")
                   .arg(QString(16, QChar(u'1'))) << 400;
    }
    void issueValidation() {
        QFETCH(QString, body);
        QFETCH(int, status);
        // The configuration is made ready first; otherwise the 409 for an unconfigured clinic
        // could hide the reason being tested.
        QCOMPARE(s->put("/v1/billing/config", owner, readyConfig()).status, 200);
        const Reply r = s->send("POST", "/v1/invoices", owner, body.toStdString());
        QCOMPARE(r.status, status);
        QVERIFY(!r.error().empty());
        QCOMPARE(s->get("/v1/invoices", owner).items().size(), 0u);
        // Refused before a number of the series was spent.
        QCOMPARE(qs(s->post("/v1/invoices", owner, receiptRequest(nullptr, 10)).body["numero"]), QStringLiteral("B001-00000001"));
    }

    // At the limits the receipt is issued and drawn.
    void receiptAtTheFieldLimits() {
        QCOMPARE(s->put("/v1/billing/config", owner, readyConfig()).status, 200);
        // Largest amount and longest texts together, because the drawing has to find room for all
        // of them on one receipt, including the amount written out in words.
        Json body = receiptRequest(nullptr, 9'999'999.99);
        body["descripcion"] = std::string(500, 'x');
        body["cliente"]["rznSocial"] = QString(100, QChar(u'Ñ')).toStdString();
        const Reply r = s->post("/v1/invoices", owner, body);
        QCOMPARE(r.status, 201);
        QVERIFY(!receiptPdf(r.body["id"].get<std::string>()).isEmpty());
    }

    void productionIsOutOfReachLocally() {
        // Choosing production can be saved without trouble; it is the issuing that fails, with 503
        // and a message that names SUNAT. So a local run cannot send a real receipt.
        Json cfg = readyConfig();
        cfg["environment"] = "produccion";
        QCOMPARE(s->put("/v1/billing/config", owner, cfg).status, 200);
        const Reply r = s->post("/v1/invoices", owner, receiptRequest(nullptr, 10));
        QCOMPARE(r.status, 503);
        QVERIFY(r.error().find("SUNAT") != std::string::npos);
    }

    void receiptPdfReadsBack() {
        // The other poppler programs used below come in the same package, so looking for one of
        // them is enough.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("poppler-utils is not installed");
        QCOMPARE(s->put("/v1/billing/config", owner, readyConfig()).status, 200);
        // With the clinic's logo drawn at the top.
        QCOMPARE(s->put("/v1/profile", owner, Json{{"logoData", sanvira::server::seed::kDemoLogoDataUri}}).status, 200);
        const std::string id = s->post("/v1/invoices", owner, receiptRequest(nullptr, 1234.5)).body["id"].get<std::string>();
        const QString path = receiptPdf(id);
        QVERIFY(!path.isEmpty());
        // The logo is the only picture on the receipt, so one is expected; zero would mean it had
        // been dropped.
        QCOMPARE(pictures(path), 1);
        // -layout keeps the columns of the page together, and "-" makes the tool write to standard
        // output, where run() picks it up.
        const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        // The amount 1234.5 has to appear twice in different forms: as 1,234.50 and in words
        // ending in 50/100. The accented names check that letters beyond ASCII survive the font's
        // encoding.
        for (const char* expected : {"BOLETA DE VENTA ELECTRÓNICA", "B001-00000001", "R.U.C. N° 20601234567",
                                     "María Quispe Ñahui", "45872136", "1,234.50", "MIL DOSCIENTOS TREINTA Y CUATRO Y 50/100 SOLES",
                                     "IGV (18%)", "Representación impresa"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        const QString fonts = run(QStringLiteral("pdffonts"), {path});
        QVERIFY(fonts.contains(QStringLiteral("Helvetica")));
        QVERIFY(run(QStringLiteral("pdfinfo"), {path}).contains(QStringLiteral("A4")));

        QCOMPARE(s->post("/v1/invoices/unknown/pdf", owner, Json::object()).status, 404);
    }

    // A customer's name outside WinAnsi is drawn in the embedded Unicode font and reads back as
    // itself; a Spanish one keeps Helvetica and embeds nothing.
    void receiptPrintsNamesInAnyScript_data() {
        // The second column tells whether the name needs the embedded font. Ñ and í belong to
        // WinAnsi, so the Spanish row must do without it.
        QTest::addColumn<QString>("client");
        QTest::addColumn<bool>("unicodeFont");
        QTest::newRow("chinese") << QStringLiteral("王小明") << true;
        QTest::newRow("spanish") << QStringLiteral("Ñandú Ortíz") << false;
        QTest::newRow("greek and cyrillic") << QStringLiteral("Ελένη Иванова") << true;
    }
    void receiptPrintsNamesInAnyScript() {
        QFETCH(QString, client);
        QFETCH(bool, unicodeFont);
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("poppler-utils is not installed");
        // Without the font file the server would fall back to question marks, and the rows that
        // need it would fail because of the machine rather than the code.
        if (!QFile::exists(pdftext::FontFiles::system().regular))
            QSKIP("fonts-dejavu-core is not installed");
        QCOMPARE(s->put("/v1/billing/config", owner, readyConfig()).status, 200);
        Json body = receiptRequest(nullptr, 80);
        body["cliente"]["rznSocial"] = client.toStdString();
        const Reply r = s->post("/v1/invoices", owner, body);
        QCOMPARE(r.status, 201);
        const QString path = receiptPdf(r.body["id"].get<std::string>());
        QVERIFY(!path.isEmpty());
        const QString text = run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        // Prints the extracted text on failure, which shows what the name turned into.
        QVERIFY2(text.contains(client), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("BOLETA DE VENTA ELECTRÓNICA")));
        const QString fonts = run(QStringLiteral("pdffonts"), {path});
        QVERIFY(fonts.contains(QStringLiteral("Helvetica")));
        // Checked in both directions: the font must be present for the rows that need it and
        // absent for the Spanish one, so an ordinary receipt does not grow by an embedded font.
        QCOMPARE(fonts.contains(QStringLiteral("DejaVuSans")), unicodeFont);
    }

    // Without the Unicode font the text falls back to WinAnsi, as before, and the document stays sound.
    void missingUnicodeFontFallsBackToWinAnsi() {
        QVERIFY(pdftext::fitsWinAnsi(QStringLiteral("Ñandú Ortíz – “cita” €")));
        QVERIFY(!pdftext::fitsWinAnsi(QStringLiteral("王小明")));
        HaruDocument pdf;
        QVERIFY(pdf.get());
        // Neither file exists, which stands for a machine without the font, whatever is installed
        // where the test runs.
        pdftext::Fonts missing(pdf, {QStringLiteral("/nonexistent/Unicode.ttf"), QStringLiteral("/nonexistent/Unicode-Bold.ttf")});
        const pdftext::Encoded chinese = missing.encode(QStringLiteral("王小明"));
        QCOMPARE(QString::fromLatin1(HPDF_Font_GetFontName(missing.font(chinese, true))), QStringLiteral("Helvetica-Bold"));
        // One question mark for each of the three characters that WinAnsi lacks, so the length of
        // the text is kept.
        QCOMPARE(chinese.bytes, QByteArray("???"));
        // Ñ is D1 and ú is FA in WinAnsi. The literal is split after \xD1 because the letter a
        // that follows is also a hexadecimal digit and would be read as part of the escape.
        QCOMPARE(missing.encode(QStringLiteral("Ñandú")).bytes, QByteArray("\xD1" "and\xFA"));
        // libharu remembers an error on the document and refuses further work until it is reset,
        // so the failed font must not leave one behind.
        QCOMPARE(HPDF_GetError(pdf.get()), static_cast<HPDF_STATUS>(HPDF_OK));
    }

    void brokenLogosAreRefused_data() { brokenLogoRows(); }
    void brokenLogosAreRefused() {
        QFETCH(QString, logo);
        const Json before = s->get("/v1/profile", owner).body;
        // A valid name is sent along with the bad logo. The comparison at the end then shows that
        // the profile is saved whole or not at all: the name must not have changed either.
        const Reply r = s->put("/v1/profile", owner, Json{{"nombre", "Dra. Ana"}, {"logoData", logo.toStdString()}});
        QCOMPARE(r.status, 400);
        QCOMPARE(qs(r.error()), QStringLiteral("El logo no se pudo leer: use una imagen PNG o JPG que no esté dañada"));
        QCOMPARE(js(s->get("/v1/profile", owner).body), js(before));
    }

    void soundLogosAreStored_data() {
        QTest::addColumn<QString>("logo");
        QTest::newRow("png") << qs(dataUri("png", png(24, 16, 16, '\0')));
        // Filter 4 is the highest valid type and sits in row 2 of 5, so the check must accept real
        // filters and not just rows with 0.
        QTest::newRow("png with filters") << qs(dataUri("png", png(3, 5, 5, '\x04')));
        QTest::newRow("jpeg") << qs(dataUri("jpeg", jpeg(40, 24)));
        QTest::newRow("demo") << sanvira::server::seed::kDemoLogoDataUri;
    }
    void soundLogosAreStored() {
        QFETCH(QString, logo);
        QCOMPARE(s->put("/v1/profile", owner, Json{{"logoData", logo.toStdString()}}).status, 200);
        // The logo must come back character for character, so it was stored as sent and not
        // encoded anew.
        QCOMPARE(qs(s->get("/v1/profile", owner).body["logoData"]), logo);
        // Sent back unchanged with the rest of the profile, as the screen does.
        QCOMPARE(s->put("/v1/profile", owner, Json{{"nombre", "Dr. Luis"}, {"logoData", logo.toStdString()}}).status, 200);
    }

    // A logo stored before logos were checked: the receipt is still drawn, without it.
    void receiptDrawnPastABrokenStoredLogo_data() { brokenLogoRows(); }
    void receiptDrawnPastABrokenStoredLogo() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty())
            QSKIP("poppler-utils is not installed");
        QFETCH(QString, logo);
        QCOMPARE(s->put("/v1/billing/config", owner, readyConfig()).status, 200);
        // The receipt is issued while the clinic still has no logo; the bad one is added
        // afterwards and matters only when the PDF is drawn.
        const std::string id = s->post("/v1/invoices", owner, receiptRequest(nullptr, 80)).body["id"].get<std::string>();
        // Written straight to the database because the profile route refuses such a logo, as
        // brokenLogosAreRefused() shows. The update has no WHERE, and the check for one changed
        // row confirms that only this clinic exists.
        s->server.context().db->write([&](sanvira::server::store::Connection& db) {
            sanvira::server::store::Statement up(db, "UPDATE clinics SET logo_data = ?");
            up.bind(1, logo.toStdString());
            QCOMPARE(up.exec(), 1);
        });
        // The same clinic's later receipts too.
        for (int i = 0; i < 2; ++i) {
            const QString path = receiptPdf(id);
            QVERIFY(!path.isEmpty());
            QVERIFY(run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).contains(QStringLiteral("B001-00000001")));
            // The receipt number is readable and no picture was drawn: the logo is left out, and
            // the rest of the document is not lost with it.
            QCOMPARE(pictures(path), 0);
        }
        // Saving the profile with that stored logo sent back still works.
        QCOMPARE(s->put("/v1/profile", owner, Json{{"nombre", "Dr. Luis"}, {"logoData", logo.toStdString()}}).status, 200);
    }

    void rucLookup_data() {
        QTest::addColumn<QString>("ruc");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("known") << "20512345678" << 200 << "INVERSIONES MÉDICAS ANDINAS S.A.C.";
        QTest::newRow("unknown") << "20999999999" << 404 << "RUC no encontrado";
        // Ten digits, refused for its form with 400. The 11-digit "unknown" row gets past that
        // check and ends in 404.
        QTest::newRow("short") << "2051234567" << 400 << "El RUC debe tener 11 dígitos";
    }
    void rucLookup() {
        QFETCH(QString, ruc);
        QFETCH(int, status);
        QFETCH(QString, text);
        const Reply r = s->get("/v1/ruc/" + ruc.toStdString(), owner);
        QCOMPARE(r.status, status);
        // The text column means the company's name for a 200 and the error message otherwise, so
        // one table covers both.
        QCOMPARE(qs(status == 200 ? r.body["razonSocial"].get<std::string>() : r.error()), text);
    }

    void amountsInWords_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("words");
        QTest::newRow("0") << 0.0 << "CERO Y 00/100 SOLES";
        // At the end of the number the word is UNO, but before MIL or MILLÓN it is shortened, as
        // in VEINTIÚN MIL and UN MILLÓN below.
        QTest::newRow("1") << 1.0 << "UNO Y 00/100 SOLES";
        // Exactly one hundred is CIEN; with anything after it the word becomes CIENTO, as the next
        // row shows.
        QTest::newRow("100") << 100.0 << "CIEN Y 00/100 SOLES";
        QTest::newRow("150.5") << 150.5 << "CIENTO CINCUENTA Y 50/100 SOLES";
        QTest::newRow("21000") << 21000.0 << "VEINTIÚN MIL Y 00/100 SOLES";
        // One million and one thousand: a single thousand is just MIL, without UN, and the empty
        // last group adds no word.
        QTest::newRow("1001000") << 1001000.0 << "UN MILLÓN MIL Y 00/100 SOLES";
        // Splits into 2 | 345 | 678 and 99 cents, so the groups for millions, thousands and units
        // are all in use, with MILLONES in the plural.
        QTest::newRow("2345678.99") << 2345678.99 << "DOS MILLONES TRESCIENTOS CUARENTA Y CINCO MIL SEISCIENTOS SETENTA Y OCHO Y 99/100 SOLES";
    }
    void amountsInWords() {
        QFETCH(double, amount);
        QFETCH(QString, words);
        QCOMPARE(qs(sanvira::server::rest::amountInWords(amount)), words);
    }
};

// Runs without a display, which the PDF checks do not need because poppler's tools are separate
// programs. The .moc include that follows belongs to the Q_OBJECT class defined above.
QTEST_GUILESS_MAIN(TestRestBilling)
#include "tst_rest_billing.moc"
