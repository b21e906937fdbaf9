/*
 * Stores a clinic's billing settings, issues numbered receipts from them and serves both over
 * HTTP. Settings travel as a StoredConfig: loadConfig reads the row, saveConfig lays the body's
 * fields over it and writes it back, and configRecord turns it into the answer. Issuing needs a
 * configuration marked ready and set to an environment other than produccion, then takes the next
 * number of the series, stores the receipt and links it to its income. The password and
 * certificate columns hold sealed bytes, opened here only to test a certificate. Handlers read the
 * body and caller first, then do their database work inside one read or write callback.
 */
#include "rest/Billing.h"
#include "rest/Clock.h"
#include "rest/Errors.h"
#include "rest/Ids.h"
#include "rest/InvoicePdf.h"
#include "rest/Module.h"
#include "rest/Records.h"
#include "rest/Validation.h"
#include "store/Database.h"

#include "encoding/Base64.h"

#include "store/Sql.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace sanvira::server::rest {

namespace {

// Limit on the decoded certificate, not on the Base64 text that carries it; readCertificateInput
// derives the text limit from it.
constexpr std::size_t kMaxCertificateBytes = 1024 * 1024;

// Names the clinic and column a sealed value belongs to, for example "c1/sol_pass". Sealing and
// opening must pass the same field word, so renaming one here would part the code from values
// already stored.
std::string sealContext(const std::string& clinicId, const char* field) { return clinicId + "/" + field; }

// Keeps NULL apart from a stored value, which is what the has_value() tests on secrets depend on.
// The length is taken from the column because sealed bytes may contain zeros.
std::optional<std::string> blob(store::Statement& q, int col) {
    if (q.getColumn(col).isNull())
        return std::nullopt;
    const auto& c = q.getColumn(col);
    return std::string(static_cast<const char*>(c.getBlob()), static_cast<std::size_t>(c.getBytes()));
}

// One billing_configs row in memory. The initial values are what a clinic without a row is shown,
// and what its first save starts from. The three optional members hold sealed bytes, never plain
// text, and nullopt means nothing is stored.
struct StoredConfig {
    bool exists = false;
    std::string ruc, legalName, tradeName, address, ubigeo = "150101", environment = "beta", solUser;
    std::optional<std::string> solPass, certificate, certificatePassword;
    std::string receiptSeries = "B001", invoiceSeries = "F001";
    bool ready = false;
};

// A clinic with no row is not an error: it gets the defaults. The reads below go by position, so
// the SELECT list and the indexes 0 to 12 must change together.
StoredConfig loadConfig(store::Connection& db, const std::string& clinicId) {
    store::Statement q(db, "SELECT ruc, razon_social, nombre_comercial, direccion, ubigeo, environment, sol_user, "
                            "sol_pass, certificate, certificate_password, serie_boleta, serie_factura, ready "
                            "FROM billing_configs WHERE clinic_id = ?");
    q.bind(1, clinicId);
    StoredConfig c;
    if (!q.executeStep())
        return c;
    c.exists = true;
    c.ruc = str(q, 0);
    c.legalName = str(q, 1);
    c.tradeName = str(q, 2);
    c.address = str(q, 3);
    c.ubigeo = str(q, 4);
    c.environment = str(q, 5);
    c.solUser = str(q, 6);
    c.solPass = blob(q, 7);
    c.certificate = blob(q, 8);
    c.certificatePassword = blob(q, 9);
    c.receiptSeries = str(q, 10);
    c.invoiceSeries = str(q, 11);
    c.ready = q.getColumn(12).getInt() != 0;
    return c;
}

// The only way settings become JSON here. SOL credentials count as held only when both the user
// and the sealed password are there; one alone gives false.
Json configRecord(const StoredConfig& c) {
    // Secrets never leave the server: only whether they are held.
    return Json{{"ready", c.ready},
                {"ruc", c.ruc},
                {"razonSocial", c.legalName},
                {"nombreComercial", c.tradeName},
                {"direccion", c.address},
                {"ubigeo", c.ubigeo},
                {"environment", c.environment},
                {"solUser", c.solUser},
                {"series", Json{{"boleta", c.receiptSeries}, {"factura", c.invoiceSeries}}},
                {"hasSolCredentials", !c.solUser.empty() && c.solPass.has_value()},
                {"hasCertificate", c.certificate.has_value()}};
}

// The minimum for issuing: a well-formed RUC, a legal name and an address, where blanks alone
// count as empty. saveConfig uses it both to allow activation and to withdraw it.
bool provisionable(const StoredConfig& c) {
    return validate::isRuc(c.ruc) && !validate::trim(c.legalName).empty() && !validate::trim(c.address).empty();
}

// Rounds to cents, halves away from zero: 84.7457 becomes 8474.57, then 8475, then 84.75.
double round2(double v) { return std::round(v * 100.0) / 100.0; }

// Only "01" is told apart; every other code gets the boleta label. issueInvoice admits just "01"
// and "03", so its rows fit this.
const char* kindLabel(const std::string& documentType) {
    return documentType == "01" ? "Factura electrónica" : "Boleta de venta electrónica";
}

// Shared by findInvoice and listInvoices, and read by position in invoiceRecord: a column added or
// moved here shifts the indexes there.
constexpr const char* kInvoiceCols = "id, numero, tipo_doc, serie, correlativo, cliente_tipo_doc, cliente_num_doc, "
                                     "cliente_nombre, descripcion, monto, valor_venta, igv, fecha_emision, environment, "
                                     "sunat_accepted, income_id";

// Expects a statement already standing on a row selected with kInvoiceCols. The labels, the
// currency and the SUNAT sentence are made on each read from the kind and number; they are not
// stored columns.
Json invoiceRecord(store::Statement& q) {
    const std::string kind = str(q, 2);
    const std::string number = str(q, 1);
    const bool accepted = q.getColumn(14).getInt() != 0;
    return Json{{"id", str(q, 0)},
                {"numero", number},
                {"tipoDoc", kind},
                {"tipoLabel", kindLabel(kind)},
                {"serie", str(q, 3)},
                {"correlativo", i64(q, 4)},
                {"clienteTipoDoc", str(q, 5)},
                {"clienteNumDoc", str(q, 6)},
                {"clienteNombre", str(q, 7)},
                {"descripcion", str(q, 8)},
                {"monto", q.getColumn(9).getDouble()},
                {"valorVenta", q.getColumn(10).getDouble()},
                {"igv", q.getColumn(11).getDouble()},
                {"moneda", "PEN"},
                {"fechaEmision", str(q, 12)},
                {"environment", str(q, 13)},
                {"sunatAccepted", accepted},
                {"sunatDescripcion", std::string(kind == "01" ? "La Factura numero " : "La Boleta numero ") + number +
                                         ", ha sido aceptada"},
                {"incomeId", isNull(q, 15) ? Json(nullptr) : Json(str(q, 15))}};
}

// The clinic is part of the condition, so an id that belongs to another clinic gives nullopt just
// like an unknown one.
std::optional<Json> findInvoice(store::Connection& db, const std::string& clinicId, const std::string& id) {
    store::Statement q(db, std::string("SELECT ") + kInvoiceCols + " FROM invoices WHERE clinic_id = ? AND id = ?");
    q.bind(1, clinicId);
    q.bind(2, id);
    if (!q.executeStep())
        return std::nullopt;
    return invoiceRecord(q);
}

// Taxpayers the local server knows, standing in for SUNAT's register.
struct KnownTaxpayer {
    const char* ruc;
    const char* legalName;
    const char* tradeName;
    const char* address;
};
// The size is written out by hand. A count larger than the list would leave entries with null
// pointers, which lookupRuc would then compare as text.
constexpr std::array<KnownTaxpayer, 6> kTaxpayers{{
    {"20601234567", "CLÍNICA SOL S.A.C.", "Clínica Sol", "Av. José Larco 345, Miraflores, Lima"},
    {"20512345678", "INVERSIONES MÉDICAS ANDINAS S.A.C.", "Medandina", "Jr. Huallaga 410, Cercado de Lima, Lima"},
    {"20487654321", "SEGUROS DEL PACÍFICO SUR S.A.", "Pacífico Sur", "Av. Javier Prado Este 1200, San Isidro, Lima"},
    {"20123456789", "CONSTRUCTORA LOS ANDES E.I.R.L.", "-", "Calle Los Pinos 155, Surco, Lima"},
    {"20556677889", "LABORATORIO CLÍNICO VIDA S.A.C.", "Lab Vida", "Av. Arequipa 2450, Lince, Lima"},
    {"10456789012", "MENDOZA QUISPE LUCÍA", "-", "Calle Las Magnolias 220, Miraflores, Lima"},
}};

} // namespace

Json billingConfig(store::Connection& db, const std::string& clinicId) { return configRecord(loadConfig(db, clinicId)); }

namespace {

// A new certificate or password in a body; an absent or empty value keeps what is stored.
struct CertificateInput {
    std::optional<std::string> certificate; // the file's bytes
    std::optional<std::string> password;
    bool any() const { return certificate || password; }
};

// Turns the body's two certificate fields into plain bytes and text without touching the database,
// so the PUT handler can call it before taking any lock and saveConfig can call it again on the
// same body.
CertificateInput readCertificateInput(const validate::Fields& f) {
    CertificateInput in;
    // Base64 needs 4 characters for every 3 bytes, so 1 MB takes 1,398,104 characters; the extra
    // 4096 leave room for line breaks, which the decoder ignores.
    const auto text = f.text("certificadoP12", (kMaxCertificateBytes + 2) / 3 * 4 + 4096);
    if (text && !validate::trim(*text).empty()) {
        std::string bytes = base64::decode(*text, base64::kStandardBlanksIgnored).bytes;
        if (bytes.empty())
            badRequest("El certificado no es un Base64 válido");
        // Still needed after the text limit: without line breaks, those 4096 spare characters
        // could carry about 3 KB beyond the maximum.
        if (bytes.size() > kMaxCertificateBytes)
            fail(413, "El certificado es demasiado grande (máximo 1 MB)");
        in.certificate = std::move(bytes);
    }
    // Taken as sent, without trimming, since blanks can be part of a password.
    const auto password = f.text("certificadoPassword", validate::limits::kName);
    if (password && !password->empty())
        in.password = *password;
    return in;
}

// The certificate and password the clinic will hold after the change must open together.
void requireCertificateOpens(const Secrets& secrets, const std::string& clinicId, const StoredConfig& stored,
                             const CertificateInput& in) {
    // A body that brings neither a certificate nor a password has nothing to test, so other
    // settings can be saved without opening the stored certificate.
    if (!in.any())
        return;
    std::string certificate;
    // A new value wins over the stored one, each on its own. Sending only a new password therefore
    // tests it against the stored certificate, and sending only a new certificate tests it with
    // the stored password.
    if (in.certificate) {
        certificate = *in.certificate;
    } else if (stored.certificate) {
        auto opened = secrets.open(*stored.certificate, sealContext(clinicId, "certificate"));
        if (!opened)
            fail(500, "No se pudo leer el certificado guardado");
        certificate = *opened;
    }
    // With no password sent or stored this stays empty, and the certificate is tried with an empty
    // password.
    std::string password;
    if (in.password) {
        password = *in.password;
    } else if (stored.certificatePassword) {
        auto opened = secrets.open(*stored.certificatePassword, sealContext(clinicId, "certificate_password"));
        if (!opened)
            fail(500, "No se pudo leer la contraseña guardada del certificado");
        password = *opened;
    }
    // A password that arrives before any certificate is accepted untested; it is tested once a
    // certificate is sent.
    if (certificate.empty())
        return;
    // A certificate that costs too much to open gets its own message, because the password may be
    // right and typing it again would not help.
    switch (checkCertificate(certificate, password)) {
    case CertificateCheck::opens: return;
    case CertificateCheck::tooCostly:
        badRequest("El certificado pide demasiadas iteraciones para abrirse. Expórtelo de nuevo con las opciones "
                   "habituales de su sistema.");
    case CertificateCheck::doesNotOpen: break;
    }
    badRequest("El certificado digital no se pudo abrir con la contraseña indicada");
}

// `checkedAgainst`: the stored configuration a certificate change was already found to open
// with; the check is repeated only when the stored values have changed since.
Json saveConfig(store::Connection& db, const Secrets& secrets, const std::string& clinicId, const Json& body,
                const StoredConfig* checkedAgainst) {
    validate::Fields f(body);
    // Starts from the stored row and replaces only the fields the body has, so a partial body
    // leaves the rest as it was. Each failed check throws before the single write below, so
    // nothing is half saved.
    StoredConfig c = loadConfig(db, clinicId);

    // An empty RUC is allowed and clears the stored one, which also ends readiness further down
    // because the configuration is no longer provisionable.
    if (auto v = f.text("ruc")) {
        const std::string ruc = validate::trim(*v);
        if (!ruc.empty() && !validate::isRuc(ruc))
            badRequest("El RUC debe tener 11 dígitos");
        c.ruc = ruc;
    }
    if (auto v = f.name("razonSocial"))
        c.legalName = validate::trim(*v);
    if (auto v = f.name("nombreComercial"))
        c.tradeName = validate::trim(*v);
    if (auto v = f.text("direccion", validate::limits::kAddress))
        c.address = validate::trim(*v);
    // Clearing the ubigeo returns it to the same default StoredConfig starts with, so a save never
    // leaves it blank.
    if (auto v = f.text("ubigeo")) {
        const std::string ubigeo = validate::trim(*v);
        if (!ubigeo.empty() && !validate::isUbigeo(ubigeo))
            badRequest("El ubigeo debe tener 6 dígitos");
        c.ubigeo = ubigeo.empty() ? "150101" : ubigeo;
    }
    if (auto v = f.text("environment")) {
        if (*v != "beta" && *v != "produccion")
            badRequest("Ambiente SUNAT no válido: use beta o produccion");
        c.environment = *v;
    }
    if (auto v = f.text("solUser", validate::limits::kShortText))
        c.solUser = validate::trim(*v);
    // The two series are independent and either may be missing. Unlike the RUC, an empty text is
    // refused, since receipts are numbered from these values.
    if (const Json* series = f.object("series")) {
        validate::Fields s(*series);
        if (auto b = s.text("boleta")) {
            if (!validate::isSeries(validate::trim(*b), 'B'))
                badRequest("La serie de boletas debe tener 4 caracteres y empezar con B (por ejemplo B001)");
            c.receiptSeries = validate::trim(*b);
        }
        if (auto fa = s.text("factura")) {
            if (!validate::isSeries(validate::trim(*fa), 'F'))
                badRequest("La serie de facturas debe tener 4 caracteres y empezar con F (por ejemplo F001)");
            c.invoiceSeries = validate::trim(*fa);
        }
    }

    // Secrets: an absent or empty value keeps what is stored.
    const auto solPass = f.text("solPass", validate::limits::kShortText);
    if (solPass && !solPass->empty())
        c.solPass = secrets.seal(*solPass, sealContext(clinicId, "sol_pass"));

    const CertificateInput certificate = readCertificateInput(f);
    // Compares sealed bytes, not plain values. If another request stored a different certificate
    // or password between the earlier read and this one, the result of the first test no longer
    // counts and the test runs again here. With no earlier test the pointer is null and it runs
    // too.
    if (!checkedAgainst || checkedAgainst->certificate != c.certificate ||
        checkedAgainst->certificatePassword != c.certificatePassword)
        requireCertificateOpens(secrets, clinicId, c, certificate);
    // Sealed only after the test, which expects new values in plain form and stored ones sealed.
    if (certificate.certificate)
        c.certificate = secrets.seal(*certificate.certificate, sealContext(clinicId, "certificate"));
    if (certificate.password)
        c.certificatePassword = secrets.seal(*certificate.password, sealContext(clinicId, "certificate_password"));

    const auto provision = f.boolean("provision");
    // Activation is explicit: complete data alone does not set ready. A missing or false flag
    // keeps the current state while the data stays complete, and drops it when, for instance, the
    // address is cleared.
    if (provision.value_or(false)) {
        if (!provisionable(c))
            badRequest("Para activar la facturación complete el RUC (11 dígitos), la razón social y la dirección fiscal");
        c.ready = true;
    } else if (!provisionable(c)) {
        c.ready = false;
    }

    // One statement covers the first save and later ones. Its conflict branch overwrites every
    // column, secrets included, which is right only because c was loaded first and still carries
    // the values the body left out.
    store::Statement up(db, "INSERT INTO billing_configs(clinic_id, ruc, razon_social, nombre_comercial, direccion, ubigeo, "
                             "environment, sol_user, sol_pass, certificate, certificate_password, serie_boleta, "
                             "serie_factura, ready, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                             "ON CONFLICT(clinic_id) DO UPDATE SET ruc = excluded.ruc, razon_social = excluded.razon_social, "
                             "nombre_comercial = excluded.nombre_comercial, direccion = excluded.direccion, "
                             "ubigeo = excluded.ubigeo, environment = excluded.environment, sol_user = excluded.sol_user, "
                             "sol_pass = excluded.sol_pass, certificate = excluded.certificate, "
                             "certificate_password = excluded.certificate_password, serie_boleta = excluded.serie_boleta, "
                             "serie_factura = excluded.serie_factura, ready = excluded.ready, updated_at = excluded.updated_at");
    // The running index ties the binds to the column list above: seven texts after the clinic,
    // three secrets, two series, the flag and the time. A new column must enter at the same place
    // in both.
    int i = 1;
    up.bind(i++, clinicId);
    for (const std::string* v : {&c.ruc, &c.legalName, &c.tradeName, &c.address, &c.ubigeo, &c.environment,
                                 &c.solUser})
        up.bind(i++, *v);
    // Data with a size binds a blob, an index alone binds NULL. Binding an empty blob in place of
    // NULL would make the next load report a secret that was never given.
    for (const auto* secret : {&c.solPass, &c.certificate, &c.certificatePassword}) {
        if (*secret)
            up.bind(i++, (*secret)->data(), static_cast<int>((*secret)->size()));
        else
            up.bind(i++);
        }
    up.bind(i++, c.receiptSeries);
    up.bind(i++, c.invoiceSeries);
    up.bind(i++, c.ready ? 1 : 0);
    up.bind(i++, static_cast<std::int64_t>(clock::epochSeconds()));
    up.exec();
    return configRecord(loadConfig(db, clinicId));
}

} // namespace

// Without an earlier test to rely on, any certificate or password in the body is tested inside
// this call, on the caller's connection.
Json saveBillingConfig(store::Connection& db, const Secrets& secrets, const std::string& clinicId, const Json& body) {
    return saveConfig(db, secrets, clinicId, body, nullptr);
}

// Works in three stages: check the body, check the clinic's state, then write the counter, the
// receipt and the income link. The writes belong together, so the caller's transaction must cover
// all of them.
Json issueInvoice(store::Connection& db, const std::string& clinicId, const Json& body) {
    validate::Fields f(body);
    const std::string documentType = f.text("tipoDoc").value_or("");
    if (documentType != "01" && documentType != "03")
        badRequest("Tipo de comprobante no válido: use 03 (boleta) o 01 (factura)");
    // Every field is checked here, before a number of the series is spent.
    const auto amount = f.amount("monto");
    if (!amount)
        badRequest("El monto es obligatorio");
    // Tested after rounding, since the rounded value is what gets stored: 0.004 is above zero but
    // would become a receipt for 0.00.
    if (round2(*amount) <= 0)
        badRequest("Monto inválido: debe ser mayor que cero");
    const std::string description =
        validate::trim(f.text("descripcion", validate::limits::kReceiptDescription).value_or(""));
    const Json* client = f.object("cliente");
    if (!client)
        badRequest("Complete los datos del cliente");
    validate::Fields cf(*client);
    // A missing document type follows the receipt: "6", checked as a RUC, for a factura and "1",
    // checked as a DNI, for a boleta.
    const std::string clientType = cf.text("tipoDoc", 1).value_or(documentType == "01" ? "6" : "1");
    const std::string documentNumber = validate::trim(cf.text("numDoc", validate::limits::kReceiptDocument).value_or(""));
    const std::string name = validate::trim(cf.name("rznSocial", validate::limits::kReceiptClientName).value_or(""));
    if (documentNumber.empty() || name.empty())
        badRequest("Complete los datos del cliente");
    if (documentType == "01") {
        if (clientType != "6" || !validate::isRuc(documentNumber))
            badRequest("Para una factura indique el RUC del cliente (11 dígitos)");
    } else {
        if (clientType != "1" && clientType != "4" && clientType != "7" && clientType != "0")
            badRequest("Documento del cliente no válido para una boleta");
        // Only type "1" has a fixed shape. For "4", "7" and "0" a non-empty number is enough.
        if (clientType == "1" && (documentNumber.size() != 8 || !validate::isDigits(documentNumber)))
            badRequest("El DNI del cliente debe tener 8 dígitos");
    }
    const auto incomeId = f.id("incomeId");

    // Read on the same connection that will write, so the series and environment used below are
    // the ones in force in this transaction.
    const StoredConfig config = loadConfig(db, clinicId);
    if (!config.ready)
        fail(409, "La facturación electrónica no está activada. Configúrela en Clínica.");
    if (config.environment == "produccion")
        fail(503, "El servidor local no puede conectarse con SUNAT para emitir en producción. Use el ambiente beta.");

    // The income must belong to the clinic and have no receipt yet. The link written at the end
    // fills this same column, which is how a second request for the same income is refused.
    if (incomeId) {
        store::Statement inc(db, "SELECT invoice_numero FROM income WHERE clinic_id = ? AND id = ?");
        inc.bind(1, clinicId);
        inc.bind(2, *incomeId);
        if (!inc.executeStep())
            notFound("Ingreso no encontrado");
        if (!inc.getColumn(0).isNull())
            fail(409, "Este ingreso ya tiene el comprobante " + str(inc, 0));
    }

    const std::string series = documentType == "01" ? config.invoiceSeries : config.receiptSeries;
    // Takes the next number in one statement: the first receipt of a series inserts 1, later ones
    // add 1 and return the result. Counting is per clinic and series, so a newly chosen series
    // starts at 1 and going back to an old one continues where it stopped. If the transaction
    // rolls back, the increment goes with it.
    store::Statement counter(db, "INSERT INTO invoice_counters(clinic_id, serie, last_number) VALUES (?, ?, 1) "
                                  "ON CONFLICT(clinic_id, serie) DO UPDATE SET last_number = invoice_counters.last_number + 1 "
                                  "RETURNING last_number");
    counter.bind(1, clinicId);
    counter.bind(2, series);
    counter.executeStep();
    const long long sequence = counter.getColumn(0).getInt64();
    // Ends the counter statement, which is still standing on its returned row, before the other
    // writes begin.
    counter.reset();
    char number[32];
    // Pads to at least eight digits: series B001 and number 7 give "B001-00000007". Longer numbers
    // are not cut.
    std::snprintf(number, sizeof number, "%s-%08lld", series.c_str(), sequence);

    // Prices are with IGV (18 %) included.
    const double total = round2(*amount);
    // The tax is what remains after the net value, so both parts add up to the total. For 100.00,
    // 100 / 1.18 rounds to 84.75 and leaves 15.25.
    const double valorVenta = round2(total / 1.18);
    const double igv = round2(total - valorVenta);
    const std::string id = newId();
    // The accepted flag is the literal 1 in the VALUES list, not a parameter, so the binds go
    // straight from the environment to the creation time.
    store::Statement ins(db, "INSERT INTO invoices(id, clinic_id, income_id, tipo_doc, serie, correlativo, numero, "
                              "cliente_tipo_doc, cliente_num_doc, cliente_nombre, descripcion, monto, valor_venta, igv, "
                              "fecha_emision, environment, sunat_accepted, created_at) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?)");
    int i = 1;
    ins.bind(i++, id);
    ins.bind(i++, clinicId);
    if (incomeId)
        ins.bind(i++, *incomeId);
    else
        ins.bind(i++);
    ins.bind(i++, documentType);
    ins.bind(i++, series);
    ins.bind(i++, static_cast<std::int64_t>(sequence));
    ins.bind(i++, std::string(number));
    ins.bind(i++, clientType);
    ins.bind(i++, documentNumber);
    ins.bind(i++, name);
    ins.bind(i++, description);
    ins.bind(i++, total);
    ins.bind(i++, valorVenta);
    ins.bind(i++, igv);
    ins.bind(i++, clock::offsetIso(clock::now()));
    ins.bind(i++, config.environment);
    ins.bind(i++, static_cast<std::int64_t>(clock::epochSeconds()));
    ins.exec();

    if (incomeId) {
        store::Statement link(db, "UPDATE income SET invoice_numero = ?, updated_at = ? WHERE clinic_id = ? AND id = ?");
        link.bind(1, std::string(number));
        link.bind(2, static_cast<std::int64_t>(clock::epochSeconds()));
        link.bind(3, clinicId);
        link.bind(4, *incomeId);
        link.exec();
    }
    // Reading the row back gives the same record shape as the list. It can be dereferenced because
    // the insert above ran on this connection with this clinic and id.
    return *findInvoice(db, clinicId, id);
}

namespace {

void getConfig(Call& call) {
    const Caller& who = call.caller();
    call.reply(call.ctx.db->read([&](store::Connection& db) { return billingConfig(db, who.clinicId); }));
}

void listInvoices(Call& call) {
    const Caller& who = call.caller();
    Json items = call.ctx.db->read([&](store::Connection& db) {
        // Creation time is kept in whole seconds; rowid puts the later of two receipts from the
        // same second first.
        store::Statement q(db, std::string("SELECT ") + kInvoiceCols +
                                    " FROM invoices WHERE clinic_id = ? ORDER BY created_at DESC, rowid DESC");
        q.bind(1, who.clinicId);
        Json out = Json::array();
        while (q.executeStep())
            out.push_back(invoiceRecord(q));
        return out;
    });
    call.reply(Json{{"items", std::move(items)}});
}

// The write callback is the transaction issueInvoice relies on. The reply, with status 201, is
// sent only once that callback has returned.
void issue(Call& call) {
    const Json& body = call.body();
    const Caller& who = call.caller();
    call.reply(call.ctx.db->write([&](store::Connection& db) { return issueInvoice(db, who.clinicId, body); }), 201);
}

void invoicePdf(Call& call) {
    const std::string id = call.param(1);
    call.body();
    const Caller& who = call.caller();
    // Copies all it needs into a plain document, so drawing the PDF happens after the read has
    // ended. Client and amounts come from the receipt row, the issuer's data from the current
    // configuration; the LEFT JOIN still finds the receipt when that row is absent.
    InvoiceDocument doc = call.ctx.db->read([&](store::Connection& db) {
        store::Statement q(db, "SELECT i.tipo_doc, i.numero, i.fecha_emision, i.cliente_tipo_doc, i.cliente_num_doc, "
                                "i.cliente_nombre, i.descripcion, i.valor_venta, i.igv, i.monto, i.environment, "
                                "b.razon_social, b.nombre_comercial, b.ruc, b.direccion, c.logo_data "
                                "FROM invoices i JOIN clinics c ON c.id = i.clinic_id "
                                "LEFT JOIN billing_configs b ON b.clinic_id = i.clinic_id "
                                "WHERE i.clinic_id = ? AND i.id = ?");
        q.bind(1, who.clinicId);
        q.bind(2, id);
        if (!q.executeStep())
            notFound("Comprobante no encontrado");
        InvoiceDocument d;
        d.documentType = str(q, 0);
        d.number = str(q, 1);
        const QDateTime at = QDateTime::fromString(QString::fromStdString(str(q, 2)), Qt::ISODate);
        // Shown in the server's configured zone as day, month, year and time. A stored date that
        // does not parse is printed as it stands instead of failing the request.
        d.issueDate = at.isValid() ? at.toTimeZone(clock::zone()).toString(QStringLiteral("dd/MM/yyyy HH:mm")).toStdString()
                                      : str(q, 2);
        d.clientDocumentType = str(q, 3);
        d.clientDocumentNumber = str(q, 4);
        d.clientName = str(q, 5);
        d.description = str(q, 6);
        d.valorVenta = q.getColumn(7).getDouble();
        d.igv = q.getColumn(8).getDouble();
        d.total = q.getColumn(9).getDouble();
        d.beta = str(q, 10) != "produccion";
        d.issuerLegalName = str(q, 11);
        d.issuerTradeName = str(q, 12);
        d.issuerRuc = str(q, 13);
        d.issuerAddress = str(q, 14);
        d.logoDataUri = str(q, 15);
        return d;
    });
    const std::string pdf = renderInvoicePdf(doc);
    // JSON cannot carry raw bytes, so the PDF goes as Base64 with the name and type the client
    // needs to save it.
    call.reply(Json{{"pdf", base64::encode(pdf)}, {"filename", doc.number + ".pdf"}, {"contentType", "application/pdf"}});
}

// Searches only the fixed table above, so a well-formed RUC that is not in it gives not found.
// Status and condition are the same for every entry.
void lookupRuc(Call& call) {
    const std::string ruc = call.param(1);
    if (!validate::isRuc(ruc))
        badRequest("El RUC debe tener 11 dígitos");
    for (const KnownTaxpayer& t : kTaxpayers) {
        if (ruc == t.ruc) {
            call.reply(Json{{"ruc", t.ruc},
                            {"razonSocial", t.legalName},
                            {"nombreComercial", t.tradeName},
                            {"direccion", t.address},
                            {"estado", "ACTIVO"},
                            {"condicion", "HABIDO"}});
            return;
        }
    }
    notFound("RUC no encontrado");
}

} // namespace

// The PUT handler keeps a reference to the module, which must therefore outlive the router's
// handlers.
void installBilling(Router& router, Module& m) {
    router.authed("GET", "/v1/billing/config", Area::billingConfig, getConfig);
    router.authed("PUT", "/v1/billing/config", Area::billingConfig, [&m](Call& call) {
        const Json& body = call.body();
        const Caller& who = call.caller();
        // Opening a certificate takes time by design: it is done before the write lock, against
        // the stored values as they are now.
        std::optional<StoredConfig> checked;
        const CertificateInput certificate = readCertificateInput(validate::Fields(body));
        // Without certificate fields the extra read is skipped and checked stays empty. saveConfig
        // then receives a null pointer, and its own test returns at once for the same reason.
        if (certificate.any()) {
            checked = call.ctx.db->read([&](store::Connection& db) { return loadConfig(db, who.clinicId); });
            requireCertificateOpens(m.secrets, who.clinicId, *checked, certificate);
        }
        call.reply(call.ctx.db->write([&](store::Connection& db) {
            return saveConfig(db, m.secrets, who.clinicId, body, checked ? &*checked : nullptr);
        }));
    });
    router.authed("GET", "/v1/invoices", Area::receipts, listInvoices, {"invoices"});
    router.authed("POST", "/v1/invoices", Area::receipts, issue);
    router.authed("POST", std::string("/v1/invoices/") + kId + "/pdf", Area::receipts, invoicePdf);
    router.authed("GET", std::string("/v1/ruc/") + kId, Area::receipts, lookupRuc);
}

} // namespace sanvira::server::rest
