#include "rest/Clock.h"
#include "rest/Errors.h"
#include "rest/Ids.h"
#include "rest/Module.h"
#include "rest/Records.h"
#include "rest/Slots.h"
#include "rest/Validation.h"
#include "store/Database.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace sanvira::server::rest {

namespace {

constexpr std::int64_t kPortalLifetime = 90LL * 24 * 3600;

// The patient a portal link opens, when the link is known, unexpired and its patient still listed.
struct PortalAccess {
    std::string clinicId;
    std::string patientId;
    std::string issuerMemberId;
};

PortalAccess requireAccess(SQLite::Database& db, const std::optional<std::string>& token) {
    if (!token || token->empty())
        badRequest("Falta el código de acceso. Solicite el enlace a su médico.");
    SQLite::Statement q(db, "SELECT t.clinic_id, t.patient_id, t.issuer_member_id, t.expires_at FROM portal_tokens t "
                            "JOIN patients p ON p.clinic_id = t.clinic_id AND p.id = t.patient_id "
                            "WHERE t.token_hash = ? AND p.archived_at IS NULL");
    q.bind(1, sha256Hex(*token));
    if (!q.executeStep())
        notFound("Enlace no válido. Solicite un nuevo enlace a su médico.");
    if (i64(q, 3) <= clock::epochSeconds())
        fail(410, "El enlace venció. Solicite un nuevo enlace a su médico.");
    return PortalAccess{str(q, 0), str(q, 1), str(q, 2)};
}

records::Clinic requireBookingClinic(SQLite::Database& db, const std::string& clinicId) {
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
    const std::int64_t now = clock::epochSeconds();
    const std::int64_t expires = now + kPortalLifetime;
    call.ctx.db->write([&](SQLite::Database& db) {
        if (!records::findPatient(db, who.clinicId, *patientId))
            notFound("Paciente no encontrado");
        SQLite::Statement ins(db, "INSERT INTO portal_tokens(token_hash, clinic_id, patient_id, issuer_member_id, "
                                  "created_at, expires_at) VALUES (?, ?, ?, ?, ?, ?)");
        ins.bind(1, sha256Hex(token));
        ins.bind(2, who.clinicId);
        ins.bind(3, *patientId);
        ins.bind(4, who.memberId);
        ins.bind(5, static_cast<std::int64_t>(now));
        ins.bind(6, static_cast<std::int64_t>(expires));
        ins.exec();
        // Expired links are of no use to anyone; clear them while here.
        SQLite::Statement purge(db, "DELETE FROM portal_tokens WHERE clinic_id = ? AND expires_at <= ?");
        purge.bind(1, who.clinicId);
        purge.bind(2, static_cast<std::int64_t>(now));
        purge.exec();
    });
    std::string base = call.ctx.publicUrl();
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    const QDateTime expiresAt = QDateTime::fromSecsSinceEpoch(expires, Qt::UTC);
    call.reply(Json{{"url", base + "/patient/view?token=" + token}, // base64url needs no escaping
                    {"token", token},
                    {"expiresAt", expiresAt.toString(Qt::ISODate).toStdString()}},
               201);
}

void view(Call& call) {
    const auto token = call.query("token");
    Json out = call.ctx.db->read([&](SQLite::Database& db) {
        const PortalAccess access = requireAccess(db, token);
        const auto patient = records::findPatient(db, access.clinicId, access.patientId);
        const auto clinic = records::findClinic(db, access.clinicId);
        Json v = Json::object();
        v["patientName"] = (*patient)["nombre"];
        SQLite::Statement doc(db, "SELECT nombre, cmp, especialidad FROM members WHERE clinic_id = ? AND id = ?");
        doc.bind(1, access.clinicId);
        doc.bind(2, access.issuerMemberId);
        if (doc.executeStep()) {
            v["doctorName"] = str(doc, 0);
            v["doctorCmp"] = str(doc, 1);
            v["doctorSpecialty"] = str(doc, 2);
        }
        v["clinicName"] = clinic->name;
        v["clinicTagline"] = clinic->tagline;
        v["logoData"] = clinic->logoData;
        v["logoUrl"] = clinic->logoUrl;
        v["onlineBookingEnabled"] = clinic->onlineBooking;

        Json recs = Json::array();
        SQLite::Statement r(db, std::string("SELECT ") + records::kClinicalRecordCols +
                                    " FROM clinical_records WHERE clinic_id = ? AND patient_id = ? "
                                    "ORDER BY fecha DESC, created_at DESC, rowid DESC");
        r.bind(1, access.clinicId);
        r.bind(2, access.patientId);
        while (r.executeStep())
            recs.push_back(records::clinicalRecord(r));
        v["records"] = std::move(recs);

        // Latest first: upcoming appointments lead, past ones follow.
        Json appts = Json::array();
        SQLite::Statement a(db, std::string("SELECT ") + records::kAppointmentCols +
                                    " FROM appointments WHERE clinic_id = ? AND patient_id = ? "
                                    "ORDER BY fecha DESC, hora DESC, id");
        a.bind(1, access.clinicId);
        a.bind(2, access.patientId);
        while (a.executeStep()) {
            Json appt = records::appointment(a);
            // The patient's own page: no staff-side fields.
            appt.erase("pacienteTelefono");
            appt.erase("recordatorioEnviado");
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
    Json out = call.ctx.db->read([&](SQLite::Database& db) {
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
    const std::string fecha = f.requiredText("fecha", "Elija la fecha de la cita");
    const std::string hora = f.requiredText("hora", "Elija la hora de la cita");
    std::string motivo = validate::trim(f.text("motivo", validate::limits::kReason).value_or(""));
    if (motivo.empty())
        motivo = "Consulta";
    Json appt = call.ctx.db->write([&](SQLite::Database& db) {
        const PortalAccess access = requireAccess(db, token);
        const records::Clinic clinic = requireBookingClinic(db, access.clinicId);
        const auto patient = records::findPatient(db, access.clinicId, access.patientId);
        return slots::book(db, clinic, access.patientId, (*patient)["nombre"].get<std::string>(),
                           (*patient)["telefono"].get<std::string>(), fecha, hora, motivo, "portal");
    });
    call.reply(Json{{"message", "Cita solicitada. Pendiente de confirmación."},
                    {"fecha", appt["fecha"]},
                    {"hora", appt["hora"]},
                    {"estado", appt["estado"]}},
               201);
}

} // namespace

void installPortal(Router& router, Module&) {
    router.authed("POST", "/v1/portal/tokens", Area::portalLinks, createToken);
    router.open("GET", "/v1/portal/view", false, view);
    router.open("GET", "/v1/portal/slots", false, portalSlots);
    router.open("POST", "/v1/portal/appointments", true, portalRequest);
}

} // namespace sanvira::server::rest
