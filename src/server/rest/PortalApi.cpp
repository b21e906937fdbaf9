#include "rest/Clock.h"
#include "rest/Errors.h"
#include "rest/Ids.h"
#include "rest/Module.h"
#include "rest/Records.h"
#include "rest/Slots.h"
#include "rest/Validation.h"
#include "store/Database.h"
#include "documents/PrescriptionPdfService.h"

#include "store/Sql.h"

#include <httplib.h>

#include <QUrl>

namespace sanvira::server::rest {

namespace {

constexpr std::int64_t kPortalLifetime = 90LL * 24 * 3600;

// The patient a portal link opens, when the link is known, unexpired and its patient still listed.
// A revoked link is gone from the table, so it answers as an unknown one.
struct PortalAccess {
    std::string clinicId;
    std::string patientId;
    bool history = false; // made by someone who may read clinical records
};

PortalAccess requireAccess(store::Connection& db, const std::optional<std::string>& token) {
    if (!token || token->empty())
        badRequest("Falta el código de acceso. Solicite el enlace a su médico.");
    store::Statement q(db, "SELECT t.clinic_id, t.patient_id, t.expires_at, t.historial "
                            "FROM portal_tokens t "
                            "JOIN patients p ON p.clinic_id = t.clinic_id AND p.id = t.patient_id "
                            "WHERE t.token_hash = ? AND p.archived_at IS NULL");
    q.bind(1, sha256Hex(*token));
    if (!q.executeStep())
        notFound("Enlace no válido. Solicite un nuevo enlace a su médico.");
    if (i64(q, 2) <= clock::epochSeconds())
        fail(410, "El enlace venció. Solicite un nuevo enlace a su médico.");
    return PortalAccess{str(q, 0), str(q, 1), q.getColumn(3).getInt() != 0};
}

// What the patient's page shows of a consultation and what its prescription prints: the
// diagnosis, treatment, indications, prescription, vitals and ICD-10 codes. The history taken
// (antecedentes, subjective and objective notes) stays with the clinic.
Json portalRecord(const Json& stored) {
    static constexpr const char* kShown[] = {"id",           "fecha",       "diagnostico", "analisis",
                                             "tratamiento",  "plan",        "indicaciones", "prescripcion",
                                             "vitals",       "cie10",       "cie10Descripcion", "cie10Secundarios",
                                             "autorId",      "autorNombre", "autorCmp",    "autorEspecialidad",
                                             "autorFirma"};
    Json out = Json::object();
    for (const char* key : kShown)
        if (auto it = stored.find(key); it != stored.end())
            out[key] = *it;
    return out;
}

// The physician the patient's page names and whose prescription it prints: the author of the
// patient's latest consultation that has one, else the clinic's owner. Never the link's maker,
// who may be reception. A name is not clinical data, so a link without the history names them too.
void putDoctor(store::Connection& db, const PortalAccess& access, Json& v) {
    store::Statement doc(db, "SELECT a.nombre, a.cmp, a.especialidad, a.firma_medico FROM clinical_records r "
                              "JOIN members a ON a.clinic_id = r.clinic_id AND a.id = r.author_member_id "
                              "WHERE r.clinic_id = ? AND r.patient_id = ? "
                              "ORDER BY r.fecha DESC, r.created_at DESC, r.rowid DESC LIMIT 1");
    doc.bind(1, access.clinicId);
    doc.bind(2, access.patientId);
    store::Statement owner(db, "SELECT nombre, cmp, especialidad, firma_medico FROM members "
                                "WHERE clinic_id = ? AND role = 'owner' ORDER BY created_at, rowid LIMIT 1");
    owner.bind(1, access.clinicId);
    store::Statement* found = doc.executeStep() ? &doc : (owner.executeStep() ? &owner : nullptr);
    if (!found)
        return;
    store::Statement& q = *found;
    v["doctorName"] = str(q, 0);
    v["doctorCmp"] = str(q, 1);
    v["doctorSpecialty"] = str(q, 2);
    v["doctorFirma"] =
        records::signatureName(str(q, 0), isNull(q, 3) ? std::nullopt : std::optional<std::string>(str(q, 3)));
}

// Links of a patient still usable: unexpired (revoked ones are deleted).
constexpr const char* kActiveLinks = "FROM portal_tokens WHERE clinic_id = ? AND patient_id = ? AND expires_at > ?";

records::Clinic requireBookingClinic(store::Connection& db, const std::string& clinicId) {
    auto clinic = records::findClinic(db, clinicId);
    if (!clinic)
        notFound("Clínica no encontrada");
    if (!clinic->onlineBooking)
        fail(403, "La clínica no tiene solicitud de citas online habilitada. Contacte recepción.");
    return *clinic;
}

void createToken(Call& call) {
    validate::Fields f(call.body());
    const auto patientId = f.id("patientId");
    if (!patientId)
        badRequest("Indique el paciente del enlace");
    const Caller& who = call.caller();
    const std::string token = newSecretToken();
    const std::string id = newId();
    // The link opens the clinical history only when its maker may read it: reception hands out
    // links to appointments and booking, never a way round its own limits.
    const bool history = mayUse(who.role, Area::clinicalRecords);
    const std::int64_t now = clock::epochSeconds();
    const std::int64_t expires = now + kPortalLifetime;
    const int othersActive = call.ctx.db->write([&](store::Connection& db) {
        if (!records::findPatient(db, who.clinicId, *patientId))
            notFound("Paciente no encontrado");
        store::Statement others(db, std::string("SELECT COUNT(*) ") + kActiveLinks);
        others.bind(1, who.clinicId);
        others.bind(2, *patientId);
        others.bind(3, static_cast<std::int64_t>(now));
        others.executeStep();
        const int count = others.getColumn(0).getInt();
        store::Statement ins(db, "INSERT INTO portal_tokens(token_hash, clinic_id, patient_id, issuer_member_id, "
                                  "created_at, expires_at, id, historial) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        ins.bind(1, sha256Hex(token));
        ins.bind(2, who.clinicId);
        ins.bind(3, *patientId);
        ins.bind(4, who.memberId);
        ins.bind(5, static_cast<std::int64_t>(now));
        ins.bind(6, static_cast<std::int64_t>(expires));
        ins.bind(7, id);
        ins.bind(8, history ? 1 : 0);
        ins.exec();
        // Expired links are of no use to anyone; clear them while here.
        store::Statement purge(db, "DELETE FROM portal_tokens WHERE clinic_id = ? AND expires_at <= ?");
        purge.bind(1, who.clinicId);
        purge.bind(2, static_cast<std::int64_t>(now));
        purge.exec();
        return count;
    });
    std::string base = call.ctx.publicUrl();
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    const QDateTime expiresAt = QDateTime::fromSecsSinceEpoch(expires, Qt::UTC);
    call.reply(Json{{"url", base + "/patient/view?token=" + token}, // base64url needs no escaping
                    {"token", token},
                    {"expiresAt", expiresAt.toString(Qt::ISODate).toStdString()},
                    {"id", id},
                    {"historial", history},
                    {"anterioresActivos", othersActive}},
               201);
}

// The patient's usable links, newest first. The token itself is never answered: only its hash is kept.
void listTokens(Call& call) {
    const auto patientId = call.query("patientId");
    if (!patientId || patientId->empty())
        badRequest("Indique el paciente de los enlaces");
    const Caller& who = call.caller();
    Json items = call.ctx.db->read([&](store::Connection& db) {
        if (!records::findPatient(db, who.clinicId, *patientId))
            notFound("Paciente no encontrado");
        store::Statement q(db, "SELECT t.id, t.created_at, t.expires_at, t.historial, "
                                "COALESCE(NULLIF(m.nombre, ''), m.email, '') FROM portal_tokens t "
                                "LEFT JOIN members m ON m.clinic_id = t.clinic_id AND m.id = t.issuer_member_id "
                                "WHERE t.clinic_id = ? AND t.patient_id = ? AND t.expires_at > ? "
                                "ORDER BY t.created_at DESC, t.rowid DESC");
        q.bind(1, who.clinicId);
        q.bind(2, *patientId);
        q.bind(3, static_cast<std::int64_t>(clock::epochSeconds()));
        Json out = Json::array();
        const QTimeZone zone = clock::zone();
        while (q.executeStep()) {
            out.push_back(Json{{"id", str(q, 0)},
                               {"creado", clock::offsetIso(QDateTime::fromSecsSinceEpoch(i64(q, 1), zone))},
                               {"expira", clock::offsetIso(QDateTime::fromSecsSinceEpoch(i64(q, 2), zone))},
                               {"historial", q.getColumn(3).getInt() != 0},
                               {"creadoPorNombre", str(q, 4)}});
        }
        return out;
    });
    call.reply(Json{{"items", std::move(items)}});
}

// Revoking deletes the link: its page then answers like a link never made.
void revokeToken(Call& call) {
    const std::string id = call.param(1);
    const Caller& who = call.caller();
    call.ctx.db->write([&](store::Connection& db) {
        store::Statement del(db, "DELETE FROM portal_tokens WHERE clinic_id = ? AND id = ?");
        del.bind(1, who.clinicId);
        del.bind(2, id);
        if (del.exec() == 0)
            notFound("Enlace no encontrado");
    });
    call.noContent();
}

// A write: a view that shows the history records it (AccessLog.h) in the same transaction.
void view(Call& call) {
    const auto token = call.query("token");
    Json out = call.ctx.db->write([&](store::Connection& db) {
        const PortalAccess access = requireAccess(db, token);
        call.setPortalActor(access.clinicId, access.patientId);
        call.aboutPatient(access.patientId);
        const auto patient = records::findPatient(db, access.clinicId, access.patientId);
        const auto clinic = records::findClinic(db, access.clinicId);
        Json v = Json::object();
        v["patientName"] = (*patient)["nombre"];
        // The prescription prints the patient's document ("DNI: …").
        v["patientDocumentType"] = (*patient)["documentType"];
        v["patientDocumentNumber"] = (*patient)["documentNumber"];
        putDoctor(db, access, v);
        v["clinicName"] = clinic->name;
        v["clinicTagline"] = clinic->tagline;
        v["logoData"] = clinic->logoData;
        v["logoUrl"] = clinic->logoUrl;
        v["onlineBookingEnabled"] = clinic->onlineBooking;
        slots::putOpeningDays(v, *clinic);

        Json recs = Json::array();
        if (access.history) {
            store::Statement r(db, std::string("SELECT ") + records::kClinicalRecordCols +
                                        records::kClinicalRecordFrom +
                                        "WHERE r.clinic_id = ? AND r.patient_id = ? "
                                        "ORDER BY r.fecha DESC, r.created_at DESC, r.rowid DESC");
            r.bind(1, access.clinicId);
            r.bind(2, access.patientId);
            while (r.executeStep())
                recs.push_back(portalRecord(records::clinicalRecord(r)));
            call.recordAccess(db);
        }
        v["historial"] = access.history;
        v["records"] = std::move(recs);

        // Latest first: upcoming appointments lead, past ones follow.
        Json appts = Json::array();
        store::Statement a(db, std::string("SELECT ") + records::kAppointmentCols +
                                    " FROM appointments WHERE clinic_id = ? AND patient_id = ? "
                                    "ORDER BY fecha DESC, hora DESC, id");
        a.bind(1, access.clinicId);
        a.bind(2, access.patientId);
        while (a.executeStep()) {
            Json appt = records::appointment(a);
            // The patient's own page: no staff-side fields.
            for (const char* key : {"pacienteTelefono", "recordatorioEnviado", "noVerificado", "solicitanteNombre",
                                    "solicitanteTelefono"})
                appt.erase(key);
            appts.push_back(std::move(appt));
        }
        v["appointments"] = std::move(appts);
        return v;
    });
    call.reply(out);
}

void portalSlots(Call& call) {
    const auto token = call.query("token");
    const std::string date = call.query("date").value_or("");
    Json out = call.ctx.db->read([&](store::Connection& db) {
        const PortalAccess access = requireAccess(db, token);
        const records::Clinic clinic = requireBookingClinic(db, access.clinicId);
        slots::requireBookableDate(date);
        return Json{{"date", date}, {"available", slots::freeTimes(db, clinic, date)}};
    });
    call.reply(out);
}

void portalRequest(Call& call) {
    validate::Fields f(call.body());
    const auto token = f.text("token");
    const std::string date = f.requiredText("fecha", "Elija la fecha de la cita");
    const std::string time = f.requiredText("hora", "Elija la hora de la cita");
    std::string reason = validate::trim(f.text("motivo", validate::limits::kReason).value_or(""));
    if (reason.empty())
        reason = "Consulta";
    Json appt = call.ctx.db->write([&](store::Connection& db) {
        const PortalAccess access = requireAccess(db, token);
        const records::Clinic clinic = requireBookingClinic(db, access.clinicId);
        const auto patient = records::findPatient(db, access.clinicId, access.patientId);
        records::NewAppointment a;
        a.patientId = access.patientId;
        a.patientName = (*patient)["nombre"].get<std::string>();
        a.patientPhone = (*patient)["telefono"].get<std::string>();
        a.date = date;
        a.time = time;
        a.reason = reason;
        a.origin = "portal";
        return slots::book(db, clinic, std::move(a));
    });
    call.reply(Json{{"message", "Cita solicitada. Pendiente de confirmación."},
                    {"fecha", appt["fecha"]},
                    {"hora", appt["hora"]},
                    {"estado", appt["estado"]}},
               201);
}

// What the prescription of one consultation is drawn from: the view's patient, doctor and clinic,
// and the record as the view shows it. The same inputs the desktop portal gives the builder.
struct PrescriptionInputs {
    std::optional<QString> clinicName;
    Json patient;
    Json doctor;
    Json record;
};

// A file name for the Content-Disposition fallback, for clients that do not read filename*:
// accents dropped, anything else outside printable ASCII (and quotes, backslashes) as "_".
std::string asciiFileName(const QString& name) {
    std::string out;
    for (const QChar c : name.normalized(QString::NormalizationForm_D)) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        const char16_t u = c.unicode();
        out.push_back(u >= 0x20 && u < 0x7f && u != '"' && u != '\\' ? static_cast<char>(u) : '_');
    }
    return out;
}

// The prescription of a consultation the portal view shows, as the desktop portal prints it. Only
// a link that opens the history has consultations, so only such a link gets a prescription.
void prescription(Call& call) {
    const auto token = call.query("token");
    const std::string recordId = call.query("recordId").value_or("");
    PrescriptionInputs in = call.ctx.db->write([&](store::Connection& db) {
        const PortalAccess access = requireAccess(db, token);
        call.setPortalActor(access.clinicId, access.patientId);
        call.aboutPatient(access.patientId);
        if (!recordId.empty())
            call.aboutRecord(recordId);
        if (!access.history || recordId.empty())
            notFound("Consulta no encontrada");
        store::Statement r(db, std::string("SELECT ") + records::kClinicalRecordCols + records::kClinicalRecordFrom +
                                    "WHERE r.clinic_id = ? AND r.patient_id = ? AND r.id = ?");
        r.bind(1, access.clinicId);
        r.bind(2, access.patientId);
        r.bind(3, recordId);
        if (!r.executeStep())
            notFound("Consulta no encontrada");
        call.recordAccess(db);
        PrescriptionInputs out;
        out.record = portalRecord(records::clinicalRecord(r));
        const auto patient = records::findPatient(db, access.clinicId, access.patientId);
        const auto clinic = records::findClinic(db, access.clinicId);
        Json view = Json::object();
        putDoctor(db, access, view);
        auto text = [&](const char* key) {
            const auto it = view.find(key);
            return it != view.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        out.patient = Json{{"nombre", (*patient)["nombre"]},
                           {"documentType", (*patient)["documentType"]},
                           {"documentNumber", (*patient)["documentNumber"]}};
        out.doctor = Json{{"nombre", view.contains("doctorName") ? text("doctorName") : std::string("Médico")},
                          {"cmp", text("doctorCmp")},
                          {"especialidad", text("doctorSpecialty")},
                          {"clinicName", clinic->name}};
        if (const std::string signature = text("doctorFirma"); !signature.empty())
            out.doctor["firmaMedico"] = signature;
        out.clinicName = QString::fromStdString(clinic->name);
        return out;
    });
    // Drawn outside the database lock.
    PrescriptionPdf pdf;
    try {
        pdf = PrescriptionPdfService::build(in.clinicName, in.patient, in.doctor, in.record, clock::now());
    } catch (const std::exception&) {
        fail(500, "No se pudo generar la receta. Intente de nuevo.");
    }
    const std::string utf8 = QUrl::toPercentEncoding(pdf.fileName).toStdString();
    call.res.status = 200;
    call.res.set_header("Content-Disposition",
                        "attachment; filename=\"" + asciiFileName(pdf.fileName) + "\"; filename*=UTF-8''" + utf8);
    call.res.set_header("Cache-Control", "no-store");
    call.res.set_header("X-Content-Type-Options", "nosniff");
    call.res.set_header("Referrer-Policy", "no-referrer");
    call.res.set_header("Content-Security-Policy", "default-src 'none'; frame-ancestors 'none'");
    call.res.set_content(std::string(pdf.bytes.constData(), static_cast<std::size_t>(pdf.bytes.size())),
                         "application/pdf");
}

} // namespace

void installPortal(Router& router, Module&) {
    router.authed("POST", "/v1/portal/tokens", Area::portalLinks, createToken);
    router.authed("GET", "/v1/portal/tokens", Area::portalLinks, listTokens);
    router.authed("DELETE", std::string("/v1/portal/tokens/") + kId, Area::portalLinks, revokeToken);
    router.open("GET", "/v1/portal/view", false, view, accesslog::kPortalView);
    router.open("GET", "/v1/portal/slots", false, portalSlots);
    router.open("GET", "/v1/portal/prescription", false, prescription, accesslog::kPrescription);
    router.open("POST", "/v1/portal/appointments", true, portalRequest);
}

} // namespace sanvira::server::rest
