/*
 * Serves a clinic's income entries and the summary figures of its dashboard. Creating and updating
 * share one path: the body is laid over a base set of fields, the named patient is checked, and
 * the result is written. The base is the defaults for a new entry and the stored row for an
 * existing one, which is how omitted fields survive an update. The queries here filter by the
 * caller's clinic, so an id from another clinic is simply not found.
 */
#include "rest/Clock.h"
#include "rest/Errors.h"
#include "rest/Ids.h"
#include "rest/Module.h"
#include "rest/Records.h"
#include "rest/Validation.h"
#include "store/Database.h"

#include "store/Sql.h"

#include <cmath>

namespace sanvira::server::rest {

namespace {

// The writable part of an entry, between the JSON body and the SQL. update() fills it by position,
// so the order of the members must match the initializer there.
struct IncomeFields {
    double amount = 0;
    std::string date;
    std::string method = "efectivo";
    std::string description;
    std::optional<std::string> patientId; // none: the income names no patient
};

// Lays the body over `base` and returns the result; a field the body omits keeps the base's value.
// With `creating` set, the amount and the date have no usable default and their absence is
// refused.
IncomeFields readIncome(const Json& body, IncomeFields base, bool creating) {
    validate::Fields f(body);
    // Zero and negative amounts are corrections the cash register allows.
    if (auto v = f.amount("monto")) {
        base.amount = *v;
    } else if (creating) {
        badRequest("El monto es obligatorio");
    }
    // Omitting the method leaves "efectivo" on a new entry and the stored method on an existing
    // one.
    if (auto v = f.text("metodo")) {
        if (!validate::isPaymentMethod(*v))
            badRequest("Método de pago no válido: use efectivo, yape, plin, tarjeta o transferencia");
        base.method = *v;
    }
    if (auto v = f.text("fecha")) {
        validate::requireDate(*v, "fecha");
        base.date = *v;
    } else if (creating) {
        badRequest("La fecha del ingreso es obligatoria");
    }
    if (auto v = f.text("descripcion", validate::limits::kReason))
        base.description = *v;
    // Absent keeps what is stored; null or blank unlinks.
    if (body.is_object() && body.contains("pacienteId")) {
        // Presence was tested on the body itself, since an empty optional alone could not tell an
        // omitted key from a cleared one. Trimming serves only the blank test; the id is kept as
        // it was read.
        const auto pid = f.id("pacienteId");
        base.patientId = pid && !validate::trim(*pid).empty() ? pid : std::nullopt;
    }
    return base;
}

// A named patient must be one of the caller's clinic; one the income already names may since have
// been archived and stays.
void requirePatient(store::Connection& db, const std::string& clinicId,
                    const std::optional<std::string>& patientId,
                    const std::optional<std::string>& stored = std::nullopt) {
    // create() passes no stored patient, so any named one is looked up. On an update, an unchanged
    // id equals `stored` and skips the lookup.
    if (!patientId || patientId == stored)
        return;
    if (!records::findPatient(db, clinicId, *patientId))
        badRequest("El paciente del ingreso no existe en esta clínica");
}

void bindPatient(store::Statement& q, int index, const std::optional<std::string>& patientId) {
    if (patientId)
        q.bind(index, *patientId);
    else
        q.bind(index);
}

// Reads one entry in the shape the API answers, or nullopt when the clinic has no such id.
std::optional<Json> find(store::Connection& db, const std::string& clinicId, const std::string& id) {
    store::Statement q(db, std::string("SELECT ") + records::kIncomeCols + " FROM income WHERE clinic_id = ? AND id = ?");
    q.bind(1, clinicId);
    q.bind(2, id);
    if (!q.executeStep())
        return std::nullopt;
    return records::income(q);
}

void list(Call& call) {
    const Caller& who = call.caller();
    Json items = call.ctx.db->read([&](store::Connection& db) {
        // Newest date first. created_at holds whole seconds, so rowid settles entries of the same
        // date and second and keeps the order fixed.
        store::Statement q(db, std::string("SELECT ") + records::kIncomeCols +
                                    " FROM income WHERE clinic_id = ? ORDER BY fecha DESC, created_at DESC, rowid DESC");
        q.bind(1, who.clinicId);
        Json out = Json::array();
        while (q.executeStep())
            out.push_back(records::income(q));
        return out;
    });
    call.reply(Json{{"items", std::move(items)}});
}

void create(Call& call) {
    // The body is read before the write begins, so a refused body never reaches the database.
    const IncomeFields in = readIncome(call.body(), {}, true);
    const Caller& who = call.caller();
    Json created = call.ctx.db->write([&](store::Connection& db) {
        requirePatient(db, who.clinicId, in.patientId);
        const std::string id = newId();
        // One reading serves both stamps, so a new entry has equal created_at and updated_at.
        const auto now = static_cast<std::int64_t>(clock::epochSeconds());
        store::Statement ins(
            db, "INSERT INTO income(id, clinic_id, monto, fecha, metodo, descripcion, created_at, "
                "updated_at, patient_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        ins.bind(1, id);
        ins.bind(2, who.clinicId);
        ins.bind(3, in.amount);
        ins.bind(4, in.date);
        ins.bind(5, in.method);
        ins.bind(6, in.description);
        ins.bind(7, now);
        ins.bind(8, now);
        bindPatient(ins, 9, in.patientId);
        ins.exec();
        // The row was just inserted under this clinic and id, so the optional holds a value.
        // Reading it back gives the reply the same shape as the list's items.
        return *find(db, who.clinicId, id);
    });
    call.reply(created, 201);
}

void update(store::Connection& db, const Caller& who, const std::string& id, const Json& stored, const Json& body) {
    std::optional<std::string> storedPatient;
    // An entry without a patient does not hold a string here, and get<std::string>() would throw
    // on a JSON null.
    if (stored["pacienteId"].is_string())
        storedPatient = stored["pacienteId"].get<std::string>();
    const IncomeFields base{stored["monto"].get<double>(), stored["fecha"].get<std::string>(),
                            stored["metodo"].get<std::string>(), stored["descripcion"].get<std::string>(),
                            storedPatient};
    const IncomeFields in = readIncome(body, base, false);
    // The stored patient goes along so that editing, say, only the amount does not fail over a
    // patient who can no longer be found.
    requirePatient(db, who.clinicId, in.patientId, storedPatient);
    store::Statement up(
        db, "UPDATE income SET monto = ?, fecha = ?, metodo = ?, descripcion = ?, updated_at = ?, "
            "patient_id = ? WHERE clinic_id = ? AND id = ?");
    up.bind(1, in.amount);
    up.bind(2, in.date);
    up.bind(3, in.method);
    up.bind(4, in.description);
    up.bind(5, static_cast<std::int64_t>(clock::epochSeconds()));
    bindPatient(up, 6, in.patientId);
    up.bind(7, who.clinicId);
    up.bind(8, id);
    up.exec();
}

void dashboard(Call& call) {
    // Date, month and time all come from this one reading, so they agree even when the request
    // crosses midnight. At 14:30 on 15 March 2024 they are "2024-03-15", "2024-03" and "14:30".
    const QDateTime now = clock::now();
    const std::string today = now.date().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    const std::string month = today.substr(0, 7);
    const std::string time = now.time().toString(QStringLiteral("HH:mm")).toStdString();
    const Caller& who = call.caller();
    // Reception does not see the cash register, so the month's income is left out for it.
    const bool showIncome = mayUse(who.role, Area::income);
    Json summary = call.ctx.db->read([&](store::Connection& db) {
        Json out = Json::object();
        store::Statement appointments(db, "SELECT COUNT(*) FROM appointments WHERE clinic_id = ? AND fecha = ? "
                                    "AND estado <> 'cancelada'");
        appointments.bind(1, who.clinicId);
        appointments.bind(2, today);
        appointments.executeStep();
        out["citasHoy"] = appointments.getColumn(0).getInt64();

        store::Statement patients(db, "SELECT COUNT(*) FROM patients WHERE clinic_id = ? AND archived_at IS NULL");
        patients.bind(1, who.clinicId);
        patients.executeStep();
        out["totalPacientes"] = patients.getColumn(0).getInt64();

        if (showIncome) {
            // SUM over no rows is NULL, which COALESCE turns into 0 for a month without income.
            // The month is matched on the first seven characters of the date, "2024-03" in
            // "2024-03-15".
            store::Statement monthIncome(db, "SELECT COALESCE(SUM(monto), 0) FROM income WHERE clinic_id = ? "
                                           "AND substr(fecha, 1, 7) = ?");
            monthIncome.bind(1, who.clinicId);
            monthIncome.bind(2, month);
            monthIncome.executeStep();
            // Adding doubles leaves residue: 0.1 + 0.2 gives 0.30000000000000004, which rounds
            // here to 0.3.
            out["ingresosMes"] = std::round(monthIncome.getColumn(0).getDouble() * 100.0) / 100.0;
        }

        // The earliest appointment from the current minute on: at 14:30, one at 14:30 today still
        // counts and one at 09:00 tomorrow does too, though its hour is smaller. Dates and hours
        // compare as text, which needs them zero-padded.
        store::Statement next(db, std::string("SELECT ") + records::kAppointmentCols +
                                       " FROM appointments WHERE clinic_id = ? AND estado <> 'cancelada' "
                                       "AND (fecha > ? OR (fecha = ? AND hora >= ?)) ORDER BY fecha, hora, id LIMIT 1");
        next.bind(1, who.clinicId);
        next.bind(2, today);
        next.bind(3, today);
        next.bind(4, time);
        // Null tells the client that nothing is coming up; the key is present either way.
        out["proximaCita"] = next.executeStep() ? records::appointment(next) : Json(nullptr);
        return out;
    });
    call.reply(summary);
}

} // namespace

void installIncome(Router& router, Module&) {
    const std::string one = std::string("/v1/income/") + kId;
    router.authed("GET", "/v1/income", Area::income, list, {"income", "patients"});
    router.authed("POST", "/v1/income", Area::income, create);
    router.authed("PUT", one, Area::income, records::updateInClinic(find, "Ingreso no encontrado", update));
    // An issued receipt stays in the receipts list; it only loses its link to the entry.
    router.authed("DELETE", one, Area::income,
                  records::eraseInClinic("DELETE FROM income WHERE clinic_id = ? AND id = ?", "Ingreso no encontrado"));
}

void installDashboard(Router& router, Module&) {
    // Registered under the dashboard's own area rather than the income one, so the handler itself
    // must decide whether the role sees the month's income.
    router.authed("GET", "/v1/dashboard/summary", Area::dashboard, dashboard);
}

} // namespace sanvira::server::rest
