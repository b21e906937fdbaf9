#include "rest/Clock.h"
#include "rest/Errors.h"
#include "rest/Module.h"
#include "rest/Records.h"
#include "rest/Slots.h"
#include "rest/Validation.h"
#include "store/Database.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QDate>
#include <QLocale>

namespace sanvira::server::rest {

namespace {

records::Clinic requireClinic(SQLite::Database& db, const std::string& slug) {
    auto clinic = records::findClinicBySlug(db, slug);
    if (!clinic)
        notFound("Clínica no encontrada");
    if (!clinic->onlineBooking)
        fail(403, "Esta clínica no tiene reservas online habilitadas");
    return *clinic;
}

// Visitors type phones their own way: keep the digits, drop Peru's +51, then apply the phone rule.
std::string normalisePhone(const std::string& typed) {
    std::string digits;
    for (char c : typed)
        if (c >= '0' && c <= '9')
            digits.push_back(c);
    if (digits.size() == 11 && digits.rfind("51", 0) == 0)
        digits.erase(0, 2);
    if (digits.empty() || validate::phoneError(digits))
        badRequest("Ingrese un celular de 9 dígitos que empiece con 9");
    return digits;
}

void info(Call& call) {
    const std::string slug = call.param(1);
    Json out = call.ctx.db->read([&](SQLite::Database& db) {
        const records::Clinic c = requireClinic(db, slug);
        return Json{{"clinicName", c.name},
                    {"clinicTagline", c.tagline},
                    {"logoData", c.logoData},
                    {"logoUrl", c.logoUrl},
                    {"bookingHours", Json{{"start", c.bookingStart}, {"end", c.bookingEnd}}},
                    {"onlineBookingEnabled", c.onlineBooking}};
    });
    call.reply(out);
}

void publicSlots(Call& call) {
    const std::string slug = call.param(1);
    const std::string date = call.query("date").value_or("");
    Json out = call.ctx.db->read([&](SQLite::Database& db) {
        const records::Clinic c = requireClinic(db, slug);
        slots::requireBookableDate(date);
        return Json{{"date", date}, {"available", slots::freeTimes(db, c, date)}};
    });
    call.reply(out);
}

void bookPublic(Call& call) {
    const std::string slug = call.param(1);
    validate::Fields f(call.body());
    const std::string fecha = f.requiredText("fecha", "Elija la fecha de la cita");
    const std::string hora = f.requiredText("hora", "Elija la hora de la cita");
    const std::string nombre =
        validate::trim(f.requiredText("nombre", "Nombre y teléfono son obligatorios", validate::limits::kName));
    const std::string telefono = normalisePhone(f.requiredText("telefono", "Nombre y teléfono son obligatorios"));
    const std::string docType = f.text("documentType").value_or("DNI");
    if (!validate::isDocumentType(docType))
        badRequest("Tipo de documento no válido");
    const std::string docNumber = validate::trim(f.text("documentNumber").value_or(""));
    if (!docNumber.empty()) {
        if (auto error = validate::documentNumberError(docNumber, docType))
            badRequest(*error);
    }
    std::string motivo = validate::trim(f.text("motivo", validate::limits::kReason).value_or(""));
    if (motivo.empty())
        motivo = "Consulta online";

    Json appt = call.ctx.db->write([&](SQLite::Database& db) {
        const records::Clinic c = requireClinic(db, slug);
        // The same person booking again is found by document, else by phone; otherwise registered.
        std::string patientId;
        if (!docNumber.empty()) {
            SQLite::Statement q(db, "SELECT id FROM patients WHERE clinic_id = ? AND archived_at IS NULL "
                                    "AND document_type = ? AND document_number = ? ORDER BY created_at LIMIT 1");
            q.bind(1, c.id);
            q.bind(2, docType);
            q.bind(3, docNumber);
            if (q.executeStep())
                patientId = str(q, 0);
        }
        if (patientId.empty()) {
            SQLite::Statement q(db, "SELECT id FROM patients WHERE clinic_id = ? AND archived_at IS NULL "
                                    "AND telefono = ? ORDER BY created_at LIMIT 1");
            q.bind(1, c.id);
            q.bind(2, telefono);
            if (q.executeStep())
                patientId = str(q, 0);
        }
        if (patientId.empty()) {
            patientId = records::insertPatient(db, c.id, nombre, docType, docNumber, telefono);
        }
        return slots::book(db, c, patientId, nombre, telefono, fecha, hora, motivo, "online");
    });

    const QDate day = QDate::fromString(QString::fromStdString(fecha), QStringLiteral("yyyy-MM-dd"));
    const std::string dayText =
        QLocale(QLocale::Spanish, QLocale::Peru).toString(day, QStringLiteral("dddd d 'de' MMMM")).toStdString();
    call.reply(Json{{"message", "Su cita quedó registrada para el " + dayText + " a las " + hora +
                                    ". La clínica la confirmará por WhatsApp."},
                    {"fecha", appt["fecha"]},
                    {"hora", appt["hora"]},
                    {"estado", appt["estado"]}},
               201);
}

} // namespace

void installPublicBooking(Router& router, Module&) {
    const std::string clinic = std::string("/v1/public/booking/") + kId;
    router.open("GET", clinic, false, info);
    router.open("GET", clinic + "/slots", false, publicSlots);
    router.open("POST", clinic + "/appointments", true, bookPublic);
}

} // namespace sanvira::server::rest
