/*
 * Serves the booking pages that visitors open without signing in: clinic details, the free times
 * of a date, and the appointment request. The slug in the path is resolved by requireClinic inside
 * the handler's own database call, so a clinic that is unknown or has online booking off is
 * refused before other data is read. A request is validated first; then one write checks the caps,
 * finds or registers the patient and hands the appointment to slots::book. Being open routes, they
 * are held back by the Router's rate limiter instead of a session.
 */
#include "rest/Clock.h"
#include "rest/Errors.h"
#include "rest/Module.h"
#include "rest/Records.h"
#include "rest/Slots.h"
#include "rest/Validation.h"
#include "store/Database.h"

#include "store/Sql.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QLocale>

#include <cctype>
#include <optional>
#include <vector>

namespace sanvira::server::rest {

namespace {

// Answers 404 for an unknown slug and 403 when online booking is off, so callers can use the
// returned clinic without testing it.
records::Clinic requireClinic(store::Connection& db, const std::string& slug) {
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
    // "+51 987 654 321" leaves 11 digits, 51987654321, and becomes 987654321. The length test
    // keeps a 9-digit number that merely starts with 51 whole.
    if (digits.size() == 11 && digits.rfind("51", 0) == 0)
        digits.erase(0, 2);
    // Text without a single digit is refused here whatever phoneError would say of it.
    if (digits.empty() || validate::phoneError(digits))
        badRequest("Ingrese un celular de 9 dígitos que empiece con 9");
    return digits;
}

void info(Call& call) {
    const std::string slug = call.param(1);
    Json out = call.ctx.db->read([&](store::Connection& db) {
        const records::Clinic c = requireClinic(db, slug);
        // onlineBookingEnabled can only be true in this reply, since requireClinic has refused the
        // other case.
        Json out{{"clinicName", c.name},
                 {"clinicTagline", c.tagline},
                 {"logoData", c.logoData},
                 {"logoUrl", c.logoUrl},
                 {"bookingHours", Json{{"start", c.bookingStart}, {"end", c.bookingEnd}}},
                 {"onlineBookingEnabled", c.onlineBooking}};
        slots::putOpeningDays(out, c);
        return out;
    });
    call.reply(out);
}

void publicSlots(Call& call) {
    const std::string slug = call.param(1);
    const std::string date = call.query("date").value_or("");
    Json out = call.ctx.db->read([&](store::Connection& db) {
        const records::Clinic c = requireClinic(db, slug);
        // Runs after the clinic check, so an unknown slug answers 404 whatever the date. A missing
        // date parameter arrives here as empty text.
        slots::requireBookableDate(date);
        return Json{{"date", date}, {"available", slots::freeTimes(db, c, date)}};
    });
    call.reply(out);
}

// What one visitor may leave waiting, and what the clinic takes in a day, from the public page.
// The per-address rate limit cannot tell visitors behind one address apart, nor one visitor
// using many addresses; these caps bound what a flood leaves in the agenda and the register.
constexpr int kPendingPerPhone = 2;
constexpr int kOnlinePerDay = 20;

// A name as a person would compare it: no case, accents or spaces.
std::string comparableName(const std::string& name) {
    std::string out;
    // sortKey does the folding and this loop only drops whitespace. The cast is needed because
    // isspace is undefined for negative values, which the bytes of accented UTF-8 letters are
    // where char is signed.
    for (char c : validate::sortKey(name))
        if (!std::isspace(static_cast<unsigned char>(c)))
            out.push_back(c);
    return out;
}

// Lets bookPublic compare phones without their spaces and dashes. Unlike normalisePhone it refuses
// nothing: text without digits gives an empty string.
std::string digitsOf(const std::string& phone) {
    std::string out;
    for (char c : phone)
        if (c >= '0' && c <= '9')
            out.push_back(c);
    return out;
}

// Called before the patient is looked up or inserted, so a request over a cap registers nobody.
void requireRoomForRequest(store::Connection& db, const records::Clinic& c, const std::string& phone) {
    const QDateTime now = clock::now();
    // Midnight in clock::zone() as epoch seconds, the unit insertAppointment stores in created_at.
    const std::int64_t dayStart = QDateTime(now.date(), QTime(0, 0), clock::zone()).toSecsSinceEpoch();
    // Counts by the day the request was made, not the day of the appointment, and whatever its
    // estado is now: a request that is no longer pending still uses its place.
    store::Statement day(db, "SELECT COUNT(*) FROM appointments WHERE clinic_id = ? AND origen = 'online' "
                              "AND created_at >= ?");
    day.bind(1, c.id);
    day.bind(2, static_cast<std::int64_t>(dayStart));
    day.executeStep();
    // With 19 stored today the request passes and becomes the 20th; the next one is refused.
    if (day.getColumn(0).getInt() >= kOnlinePerDay)
        fail(429, "La clínica ya recibió hoy todas las solicitudes de cita online que puede atender. "
                  "Intente mañana o comuníquese con recepción.");
    // Only appointments still ahead count: at 15:30, one for today at 15:00 is out, while today at
    // 15:30 and tomorrow at 09:00 are in. The phone compared is the one the visitor typed, stored
    // in normalised form.
    store::Statement pending(db, "SELECT COUNT(*) FROM appointments WHERE clinic_id = ? AND origen = 'online' "
                                  "AND estado = 'pendiente' AND solicitante_telefono = ? "
                                  "AND (fecha > ? OR (fecha = ? AND hora >= ?))");
    // Dates and times are compared as text, which follows time order only because both formats are
    // zero-padded, largest unit first.
    const std::string today = now.date().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    pending.bind(1, c.id);
    pending.bind(2, phone);
    pending.bind(3, today);
    pending.bind(4, today);
    pending.bind(5, now.time().toString(QStringLiteral("HH:mm")).toStdString());
    pending.executeStep();
    if (pending.getColumn(0).getInt() >= kPendingPerPhone)
        fail(429, "Este celular ya tiene " + std::to_string(kPendingPerPhone) +
                      " solicitudes de cita pendientes. Espere la confirmación de la clínica o comuníquese con "
                      "recepción.");
}

// Reads and checks the form before the write opens, so a malformed request is refused without
// starting a transaction.
void bookPublic(Call& call) {
    const std::string slug = call.param(1);
    validate::Fields f(call.body());
    const std::string date = f.requiredText("fecha", "Elija la fecha de la cita");
    const std::string time = f.requiredText("hora", "Elija la hora de la cita");
    const std::string name = validate::trim(f.requiredName("nombre", "Nombre y teléfono son obligatorios"));
    const std::string phone = normalisePhone(f.requiredText("telefono", "Nombre y teléfono son obligatorios"));
    const std::string docType = f.text("documentType").value_or("DNI");
    if (!validate::isDocumentType(docType))
        badRequest("Tipo de documento no válido");
    const std::string docNumber = validate::trim(f.text("documentNumber").value_or(""));
    // The document is optional: its number is checked against the rule of its type only when one
    // was typed.
    if (!docNumber.empty()) {
        if (auto error = validate::documentNumberError(docNumber, docType))
            badRequest(*error);
    }
    std::string reason = validate::trim(f.text("motivo", validate::limits::kReason).value_or(""));
    if (reason.empty())
        reason = "Consulta online";

    // The caps, the patient and the booking share one write, so a refusal from slots::book also
    // undoes a patient inserted just before.
    Json appt = call.ctx.db->write([&](store::Connection& db) {
        const records::Clinic c = requireClinic(db, slug);
        requireRoomForRequest(db, c, phone);
        // The same person booking again is found by document, else by phone; otherwise registered.
        std::optional<Json> patient;
        // The condition is pasted into the SQL, so it must stay a literal from this function; what
        // the visitor typed goes through bind. Placeholder 1 is the clinic, hence values start at
        // 2. When several patients match, such as a family sharing a phone, the earliest
        // registered is taken.
        auto findBy = [&](const char* where, const std::vector<std::string>& values) {
            store::Statement q(db, std::string("SELECT ") + records::kPatientCols +
                                        " FROM patients WHERE clinic_id = ? AND archived_at IS NULL AND " + where +
                                        " ORDER BY created_at LIMIT 1");
            q.bind(1, c.id);
            int i = 2;
            for (const std::string& v : values)
                q.bind(i++, v);
            if (q.executeStep())
                patient = records::patient(q);
        };
        // Patients registered without a document are stored with an empty number, so searching for
        // an empty one could pick any of them.
        if (!docNumber.empty())
            findBy("document_type = ? AND document_number = ?", {docType, docNumber});
        if (!patient)
            findBy("telefono = ?", {phone});

        // The status stays at its default, "pendiente", which the per-phone cap counts. The typed
        // name and phone go along even when they agree with the patient's; records::appointment
        // shows them only for an unverified one.
        records::NewAppointment a;
        a.date = date;
        a.time = time;
        a.reason = reason;
        a.origin = "online";
        a.requesterName = name;
        a.requesterPhone = phone;
        if (patient) {
            // Anyone may type a known document or phone: the appointment keeps the patient's own
            // name and phone (what reminders use), and is marked when the visitor's differ.
            a.patientId = (*patient)["id"].get<std::string>();
            a.patientName = (*patient)["nombre"].get<std::string>();
            a.patientPhone = (*patient)["telefono"].get<std::string>();
            // One difference is enough: a patient found by document who types a new phone is
            // marked, as is a relative booking from the patient's phone under another name.
            a.unverified = comparableName(name) != comparableName(a.patientName) ||
                             digitsOf(phone) != digitsOf(a.patientPhone);
        } else {
            // The origin "online" makes insertPatient mark the new patient as waiting for
            // confirmation.
            a.patientId = records::insertPatient(db, c.id, name, docType, docNumber, phone, "online");
            a.patientName = name;
            a.patientPhone = phone;
        }
        return slots::book(db, c, std::move(a));
    });

    // The locale is set explicitly so the text does not depend on the server's own. The quotes
    // keep "de" literal, since a bare d would print the day again: "lunes 3 de marzo".
    const QDate day = QDate::fromString(QString::fromStdString(date), QStringLiteral("yyyy-MM-dd"));
    const std::string dayText =
        QLocale(QLocale::Spanish, QLocale::Peru).toString(day, QStringLiteral("dddd d 'de' MMMM")).toStdString();
    call.reply(Json{{"message", "Su cita quedó registrada para el " + dayText + " a las " + time +
                                    ". La clínica la confirmará por WhatsApp."},
                    {"fecha", appt["fecha"]},
                    {"hora", appt["hora"]},
                    {"estado", appt["estado"]}},
               201);
}

} // namespace

void installPublicBooking(Router& router, Module&) {
    // kId brings the capture group that the handlers read as param(1).
    const std::string clinic = std::string("/v1/public/booking/") + kId;
    router.open("GET", clinic, false, info);
    router.open("GET", clinic + "/slots", false, publicSlots);
    // The true marks a write, which also spends from the smaller budget: 10 at once, then one a
    // minute.
    router.open("POST", clinic + "/appointments", true, bookPublic);
}

} // namespace sanvira::server::rest
