/*
 * Answers the appointment routes: listing by date, listing what is due for a reminder, creating,
 * changing, deleting and marking as reminded. Creating and changing share readAppointment, which
 * lays the checked fields of the body over a base, blank for a new appointment and the stored one
 * for a change. Each appointment carries its own copy of the patient's name and phone. The time of
 * the last reminder ties three routes together: remind sets it, remindersPending skips
 * appointments that have it, and update clears it when the appointment moves.
 */
#include "rest/Clock.h"
#include "rest/Errors.h"
#include "rest/Module.h"
#include "rest/Records.h"
#include "rest/Validation.h"
#include "store/Database.h"

#include "store/Sql.h"

namespace sanvira::server::rest {

namespace {

// Name and phone are optional so that create can tell "not sent", which takes the patient's, from
// a value that was sent. The status set here is what a new appointment gets when the body names
// none.
struct AppointmentFields {
    std::string patientId;
    std::optional<std::string> patientName;
    std::optional<std::string> patientPhone;
    std::string date;
    std::string time;
    std::string reason;
    std::string status = "pendiente";
};

// Returns `base` with the fields found in the body replaced, each checked first. Patient, date and
// time are required only when creating; in a change a missing field keeps its stored value, so a
// body with just "hora" alters the time alone.
AppointmentFields readAppointment(const Json& body, AppointmentFields base, bool creating) {
    validate::Fields f(body);
    if (auto pid = f.id("pacienteId"))
        base.patientId = *pid;
    else if (creating)
        badRequest("Seleccione el paciente de la cita");
    if (auto v = f.name("pacienteNombre"))
        base.patientName = *v;
    if (auto v = f.text("pacienteTelefono")) {
        if (auto error = validate::phoneError(*v))
            badRequest(*error);
        // Trimmed because remindersPending takes any phone that is not empty, and one made of
        // blanks would otherwise count.
        base.patientPhone = validate::trim(*v);
    }
    if (auto v = f.text("fecha")) {
        validate::requireDate(*v, "fecha");
        base.date = *v;
    } else if (creating) {
        badRequest("La fecha de la cita es obligatoria");
    }
    if (auto v = f.text("hora")) {
        validate::requireTime(*v, "hora");
        base.time = *v;
    } else if (creating) {
        badRequest("La hora de la cita es obligatoria");
    }
    if (auto v = f.text("motivo", validate::limits::kReason))
        base.reason = *v;
    if (auto v = f.text("estado")) {
        if (!validate::isAppointmentStatus(*v))
            badRequest("Estado de cita no válido: " + *v);
        base.status = *v;
    }
    return base;
}

// The patient the appointment belongs to; the copied name and phone default to the patient's.
Json requirePatient(store::Connection& db, const std::string& clinicId, const std::string& patientId) {
    // The search is limited to the clinic, so a patient of another clinic gets the same answer as
    // one that does not exist. It is a 400 and not a 404 because the id came in the body, not in
    // the path.
    auto p = records::findPatient(db, clinicId, patientId);
    if (!p)
        badRequest("El paciente de la cita no existe");
    return *p;
}

void list(Call& call) {
    const auto from = call.query("from");
    const auto to = call.query("to");
    if (from)
        validate::requireDate(*from, "from");
    if (to)
        validate::requireDate(*to, "to");
    const Caller& who = call.caller();
    Json items = call.ctx.db->read([&](store::Connection& db) {
        store::Statement q(db, std::string("SELECT ") + records::kAppointmentCols +
                                    " FROM appointments WHERE clinic_id = ? AND fecha >= ? AND fecha <= ? "
                                    "ORDER BY fecha, hora, created_at, id");
        q.bind(1, who.clinicId);
        // Dates are compared as text, which works because year, month and day come in that order
        // with leading zeros. These defaults sort before and after every real date, so one
        // statement serves a range with both ends, one or none. Both ends are included.
        q.bind(2, from.value_or("0000-00-00"));
        q.bind(3, to.value_or("9999-99-99"));
        Json out = Json::array();
        while (q.executeStep())
            out.push_back(records::appointment(q));
        return out;
    });
    call.reply(Json{{"items", std::move(items)}});
}

// Due for a reminder: from now to the end of tomorrow, with a phone, still expected to happen,
// and not reminded yet.
void remindersPending(Call& call) {
    // The clock is read once, so today, tomorrow and the time agree even when midnight passes
    // during the request.
    const QDateTime now = clock::now();
    const std::string today = now.date().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    const std::string tomorrow = now.date().addDays(1).toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    const std::string time = now.time().toString(QStringLiteral("HH:mm")).toStdString();
    const Caller& who = call.caller();
    Json items = call.ctx.db->read([&](store::Connection& db) {
        // At 14:30 on 2026-03-05 this finds that day's appointments from "14:30" on and all of
        // 2026-03-06, but neither "09:15" of the same day nor anything on the 7th. Hours compare
        // correctly as text because they have two digits.
        store::Statement q(db, std::string("SELECT ") + records::kAppointmentCols +
                                    " FROM appointments WHERE clinic_id = ? AND reminder_sent_at IS NULL "
                                    "AND paciente_telefono <> '' "
                                    "AND estado NOT IN ('cancelada', 'completada', 'no_asistio') "
                                    "AND ((fecha = ? AND hora >= ?) OR fecha = ?) "
                                    "ORDER BY fecha, hora, id");
        q.bind(1, who.clinicId);
        q.bind(2, today);
        q.bind(3, time);
        q.bind(4, tomorrow);
        Json out = Json::array();
        while (q.executeStep())
            out.push_back(records::appointment(q));
        return out;
    });
    call.reply(Json{{"items", std::move(items)}});
}

void create(Call& call) {
    // The body is checked before the write starts, so a refused one never opens a transaction.
    const AppointmentFields a = readAppointment(call.body(), {}, true);
    const Caller& who = call.caller();
    Json created = call.ctx.db->write([&](store::Connection& db) {
        const Json patient = requirePatient(db, who.clinicId, a.patientId);
        records::NewAppointment n;
        n.patientId = a.patientId;
        // A name or phone that was sent wins over the patient's. The argument of value_or is
        // evaluated either way, so the patient's own fields must be texts even when they are not
        // used.
        n.patientName = a.patientName.value_or(patient["nombre"].get<std::string>());
        n.patientPhone = a.patientPhone.value_or(patient["telefono"].get<std::string>());
        n.date = a.date;
        n.time = a.time;
        n.reason = a.reason;
        n.status = a.status;
        return records::insertAppointment(db, who.clinicId, n);
    });
    call.reply(created, 201);
}

// Writes every column again, starting from `stored`. `base` is kept unchanged beside the result
// `a`, because comparing the two shows whether the patient, date or time changed.
void update(store::Connection& db, const Caller& who, const std::string& id, const Json& stored, const Json& body) {
    AppointmentFields base;
    base.patientId = stored["pacienteId"].get<std::string>();
    base.patientName = stored["pacienteNombre"].get<std::string>();
    base.patientPhone = stored["pacienteTelefono"].get<std::string>();
    base.date = stored["fecha"].get<std::string>();
    base.time = stored["hora"].get<std::string>();
    base.reason = stored["motivo"].get<std::string>();
    base.status = stored["estado"].get<std::string>();
    AppointmentFields a = readAppointment(body, base, false);
    // Another patient brings their own name and phone, or the reminder would go to the previous
    // patient's number. With the same patient nothing is looked up, and the copies in the
    // appointment stay as they are.
    if (a.patientId != base.patientId) {
        const Json patient = requirePatient(db, who.clinicId, a.patientId);
        // The body itself must be asked: a.patientName and a.patientPhone were filled from `base`,
        // so they hold a value whether or not one was sent.
        validate::Fields f(body);
        if (!f.has("pacienteNombre"))
            a.patientName = patient["nombre"].get<std::string>();
        if (!f.has("pacienteTelefono"))
            a.patientPhone = patient["telefono"].get<std::string>();
    }
    // A moved appointment needs a new reminder.
    const bool moved = a.date != base.date || a.time != base.time;
    // The CASE keeps the reminder mark unless `moved` is bound as 1. Changing only the reason
    // leaves it; going from 10:00 to 10:30 clears it, and remindersPending can list the
    // appointment again.
    store::Statement up(db, "UPDATE appointments SET patient_id = ?, paciente_nombre = ?, paciente_telefono = ?, "
                             "fecha = ?, hora = ?, motivo = ?, estado = ?, updated_at = ?, "
                             "reminder_sent_at = CASE WHEN ? THEN NULL ELSE reminder_sent_at END "
                             "WHERE clinic_id = ? AND id = ?");
    up.bind(1, a.patientId);
    // Both optionals hold a value here, since `base` sets them and nothing empties them.
    up.bind(2, *a.patientName);
    up.bind(3, *a.patientPhone);
    up.bind(4, a.date);
    up.bind(5, a.time);
    up.bind(6, a.reason);
    up.bind(7, a.status);
    up.bind(8, static_cast<std::int64_t>(clock::epochSeconds()));
    up.bind(9, moved ? 1 : 0);
    up.bind(10, who.clinicId);
    up.bind(11, id);
    up.exec();
}

// Sends nothing itself: it records that the reminder went out, which takes the appointment off the
// pending list. Calling it again just stores the newer time.
void remind(Call& call) {
    const std::string id = call.param(1);
    call.body(); // an empty object is expected; anything but an object is refused
    const Caller& who = call.caller();
    Json updated = call.ctx.db->write([&](store::Connection& db) {
        store::Statement up(db, "UPDATE appointments SET reminder_sent_at = ? WHERE clinic_id = ? AND id = ?");
        up.bind(1, static_cast<std::int64_t>(clock::epochSeconds()));
        up.bind(2, who.clinicId);
        up.bind(3, id);
        // No row changed means the id is unknown or belongs to another clinic. Stopping here also
        // guarantees that the search below finds the row it dereferences, in the same transaction.
        if (up.exec() == 0)
            notFound("Cita no encontrada");
        return *records::findAppointment(db, who.clinicId, id);
    });
    call.reply(updated);
}

} // namespace

void installAppointments(Router& router, Module&) {
    // The part matched by kId is the route's parameter 1, which remind reads.
    const std::string one = std::string("/v1/appointments/") + kId;
    router.authed("GET", "/v1/appointments", Area::appointments, list, {"appointments", "patients"});
    router.authed("POST", "/v1/appointments", Area::appointments, create);
    // Before the id routes, so this fixed path is never taken for an id.
    router.authed("GET", "/v1/appointments/reminders-pending", Area::appointments, remindersPending);
    router.authed("PUT", one, Area::appointments,
                  records::updateInClinic(records::findAppointment, "Cita no encontrada", update));
    router.authed("DELETE", one, Area::appointments,
                  records::eraseInClinic("DELETE FROM appointments WHERE clinic_id = ? AND id = ?", "Cita no encontrada"));
    router.authed("POST", one + "/remind", Area::appointments, remind);
}

} // namespace sanvira::server::rest
