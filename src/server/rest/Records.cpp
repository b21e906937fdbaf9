/*
 * Turns database rows into the JSON the client reads and holds the lookups, inserts and handler
 * builders that several resources share. A query selects a fixed column list and its converter
 * reads the row by position, so the list and the converter must change together. Lookups answer an
 * empty optional when no row matches and leave the refusal to the caller. The handler builders at
 * the end take the clinic from the signed-in caller and the id from the path, and do their work
 * inside one write.
 */
#include "rest/Records.h"
#include "rest/Clock.h"
#include "rest/Errors.h"
#include "rest/Ids.h"
#include "rest/Validation.h"
#include "store/Database.h"

#include <algorithm>

namespace sanvira::server::rest::records {

namespace {
// Columns count from 0, whereas bind counts from 1.
std::string s(store::Statement& q, int col) { return q.getColumn(col).getString(); }
} // namespace

Json patient(store::Statement& q) {
    return Json{{"id", s(q, 0)},
                {"nombre", s(q, 1)},
                {"documentType", s(q, 2)},
                {"documentNumber", s(q, 3)},
                {"telefono", s(q, 4)},
                {"origen", s(q, 5)},
                {"porConfirmar", q.getColumn(6).getInt() != 0}};
}

// Expects a row selected with kAppointmentCols. Of reminder_sent_at only its presence is passed
// on, not the time.
Json appointment(store::Statement& q) {
    Json out{{"id", s(q, 0)},
                {"pacienteId", s(q, 1)},
                {"pacienteNombre", s(q, 2)},
                {"pacienteTelefono", s(q, 3)},
                {"fecha", s(q, 4)},
                {"hora", s(q, 5)},
                {"motivo", s(q, 6)},
                {"estado", s(q, 7)},
                {"recordatorioEnviado", !q.getColumn(8).isNull()},
                {"noVerificado", q.getColumn(9).getInt() != 0}};
    // The typed contact is added only when it differs from the patient's; otherwise both keys are
    // absent rather than null.
    if (out["noVerificado"].get<bool>()) {
        out["solicitanteNombre"] = s(q, 10);
        out["solicitanteTelefono"] = s(q, 11);
    }
    return out;
}

Json clinicalRecord(store::Statement& q) {
    Json out = Json::object();
    out["id"] = s(q, 0);
    out["pacienteId"] = s(q, 1);
    // The last argument turns exceptions off: content that does not parse gives a value that is
    // not an object, and the record is still answered with its id, patient and date.
    Json content = Json::parse(s(q, 3), nullptr, false);
    if (content.is_object()) {
        // The row's own id, patient and date win over copies of them inside the content.
        for (auto& [key, value] : content.items())
            if (key != "id" && key != "pacienteId" && key != "fecha")
                out[key] = value;
    }
    out["fecha"] = s(q, 2);
    // The author comes from a LEFT JOIN, so a null id here means no member was found, and the
    // author keys are left out.
    if (!q.getColumn(4).isNull()) {
        const std::string name = s(q, 5);
        out["autorId"] = s(q, 4);
        out["autorNombre"] = name;
        out["autorCmp"] = s(q, 6);
        out["autorEspecialidad"] = s(q, 7);
        out["autorFirma"] = signatureName(name, q.getColumn(8).isNull() ? std::nullopt
                                                                           : std::optional<std::string>(s(q, 8)));
    }
    if (!q.getColumn(9).isNull()) {
        out["modificadoPor"] = s(q, 9);
        // modified_at holds epoch seconds; the client gets them as ISO text with the offset of
        // clock::zone().
        out["modificadoEn"] =
            clock::offsetIso(QDateTime::fromSecsSinceEpoch(q.getColumn(10).getInt64(), clock::zone()));
    }
    return out;
}

// Trimming only decides whether the signature is blank: "   " falls back to the name, while any
// other signature is returned as stored, outer spaces included.
std::string signatureName(const std::string& name, const std::optional<std::string>& signature) {
    if (signature && !validate::trim(*signature).empty())
        return *signature;
    return name;
}

Json income(store::Statement& q) {
    Json out{{"id", s(q, 0)},
             {"monto", q.getColumn(1).getDouble()},
             {"fecha", s(q, 2)},
             {"metodo", s(q, 3)},
             {"descripcion", s(q, 4)}};
    // The invoice number is omitted when there is none, while pacienteId is present in every reply
    // and null when the income has no patient.
    if (!q.getColumn(5).isNull())
        out["invoiceNumero"] = s(q, 5);
    out["pacienteId"] = q.getColumn(6).isNull() ? Json(nullptr) : Json(s(q, 6));
    return out;
}

// An archived patient, or one of another clinic, gives the same empty answer as an unknown id.
std::optional<Json> findPatient(store::Connection& db, const std::string& clinicId, const std::string& id) {
    store::Statement q(db, std::string("SELECT ") + kPatientCols +
                                " FROM patients WHERE clinic_id = ? AND id = ? AND archived_at IS NULL");
    q.bind(1, clinicId);
    q.bind(2, id);
    if (!q.executeStep())
        return std::nullopt;
    return patient(q);
}

// Does not look for an existing patient with the same document or phone; bookPublic does so before
// calling it.
std::string insertPatient(store::Connection& db, const std::string& clinicId, const std::string& name,
                          const std::string& documentType, const std::string& documentNumber,
                          const std::string& phone, const std::string& origin) {
    const std::string id = newId();
    const auto now = static_cast<std::int64_t>(clock::epochSeconds());
    store::Statement ins(db, "INSERT INTO patients(id, clinic_id, nombre, sort_key, document_type, document_number, "
                              "telefono, created_at, updated_at, origen, por_confirmar) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    ins.bind(1, id);
    ins.bind(2, clinicId);
    ins.bind(3, name);
    // The sort key is computed from the name, so the two must change together.
    ins.bind(4, validate::sortKey(name));
    ins.bind(5, documentType);
    ins.bind(6, documentNumber);
    ins.bind(7, phone);
    ins.bind(8, now);
    ins.bind(9, now);
    ins.bind(10, origin);
    // Only the exact text "online" sets the flag; the default "registro" leaves it at 0.
    ins.bind(11, origin == "online" ? 1 : 0);
    ins.exec();
    return id;
}

// Stores the appointment as given and reads it back, so the answer has the same shape as any other
// lookup.
Json insertAppointment(store::Connection& db, const std::string& clinicId, const NewAppointment& a) {
    const std::string id = newId();
    const auto now = static_cast<std::int64_t>(clock::epochSeconds());
    store::Statement ins(db, "INSERT INTO appointments(id, clinic_id, patient_id, paciente_nombre, paciente_telefono, "
                              "fecha, hora, motivo, estado, origen, created_at, updated_at, no_verificado, "
                              "solicitante_nombre, solicitante_telefono) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    int i = 1;
    // The order must follow the column list: these ten texts fill placeholders 1 to 10, the two
    // times 11 and 12, the flag 13 and the requester 14 and 15.
    for (const std::string* v : {&id, &clinicId, &a.patientId, &a.patientName, &a.patientPhone, &a.date,
                                 &a.time, &a.reason, &a.status, &a.origin})
        ins.bind(i++, *v);
    ins.bind(i++, now);
    ins.bind(i++, now);
    ins.bind(i++, a.unverified ? 1 : 0);
    ins.bind(i++, a.requesterName);
    ins.bind(i++, a.requesterPhone);
    ins.exec();
    // The dereference relies on the row just inserted being visible on this same connection under
    // the same clinic and id.
    return *findAppointment(db, clinicId, id);
}

std::optional<Json> findAppointment(store::Connection& db, const std::string& clinicId, const std::string& id) {
    store::Statement q(db, std::string("SELECT ") + kAppointmentCols +
                                " FROM appointments WHERE clinic_id = ? AND id = ?");
    q.bind(1, clinicId);
    q.bind(2, id);
    if (!q.executeStep())
        return std::nullopt;
    return appointment(q);
}

// Reads character by character and skips whatever is not a digit from 1 to 7, separators included:
// "6,1,1,9" gives 1 and 6.
std::vector<int> weekdaysFromText(const std::string& text) {
    std::vector<int> out;
    for (char c : text)
        if (c >= '1' && c <= '7' && std::find(out.begin(), out.end(), c - '0') == out.end())
            out.push_back(c - '0');
    std::sort(out.begin(), out.end());
    return out;
}

// Writes the days as they come, without sorting or checking them: 1, 3 and 6 give "1,3,6", and no
// days give empty text.
std::string weekdaysText(const std::vector<int>& days) {
    std::string out;
    for (int d : days) {
        if (!out.empty())
            out.push_back(',');
        out += std::to_string(d);
    }
    return out;
}

namespace {
// clinicFrom reads these by position, so a new column belongs at the end of both.
constexpr const char* kClinicCols = "id, name, slug, tagline, logo_data, logo_url, email, online_booking, "
                                    "booking_start, booking_end, dias_atencion, atiende_feriados";
Clinic clinicFrom(store::Statement& q) {
    Clinic c;
    c.id = s(q, 0);
    c.name = s(q, 1);
    c.slug = s(q, 2);
    c.tagline = s(q, 3);
    c.logoData = s(q, 4);
    c.logoUrl = s(q, 5);
    c.email = s(q, 6);
    c.onlineBooking = q.getColumn(7).getInt() != 0;
    c.bookingStart = s(q, 8);
    c.bookingEnd = s(q, 9);
    c.openDays = weekdaysFromText(s(q, 10));
    c.openOnHolidays = q.getColumn(11).getInt() != 0;
    return c;
}
} // namespace

std::optional<Clinic> findClinic(store::Connection& db, const std::string& clinicId) {
    store::Statement q(db, std::string("SELECT ") + kClinicCols + " FROM clinics WHERE id = ?");
    q.bind(1, clinicId);
    if (!q.executeStep())
        return std::nullopt;
    return clinicFrom(q);
}

// Finds the clinic whether or not it takes online bookings; requireClinic applies that rule for
// the public pages.
std::optional<Clinic> findClinicBySlug(store::Connection& db, const std::string& slug) {
    store::Statement q(db, std::string("SELECT ") + kClinicCols + " FROM clinics WHERE slug = ?");
    q.bind(1, slug);
    if (!q.executeStep())
        return std::nullopt;
    return clinicFrom(q);
}

// The handler keeps the message as a pointer, not a copy, so it must outlive the route, as a
// string literal does.
Handler updateInClinic(Finder find, const char* notFoundMessage, Change change) {
    return [find, notFoundMessage, change](Call& call) {
        const std::string id = call.param(1);
        // The body is parsed before the write opens, so malformed JSON is refused without a
        // transaction.
        const Json& body = call.body();
        const Caller& who = call.caller();
        Json updated = call.ctx.db->write([&](store::Connection& db) {
            const auto stored = find(db, who.clinicId, id);
            if (!stored)
                notFound(notFoundMessage);
            change(db, who, id, *stored, body);
            // Reads the record again with the same finder, so `change` must leave it findable:
            // with findPatient, archiving the patient would leave nothing to dereference.
            return *find(db, who.clinicId, id);
        });
        call.reply(updated);
    };
}

// The SQL must take the clinic first and the id second, the order bound below. Its text is kept as
// a pointer too.
Handler eraseInClinic(const char* deleteSql, const char* notFoundMessage) {
    return [deleteSql, notFoundMessage](Call& call) {
        const std::string id = call.param(1);
        const Caller& who = call.caller();
        call.ctx.db->write([&](store::Connection& db) {
            store::Statement del(db, deleteSql);
            del.bind(1, who.clinicId);
            del.bind(2, id);
            // exec answers the number of rows erased; zero covers an unknown id and one of another
            // clinic alike, and both get the same 404.
            if (del.exec() == 0)
                notFound(notFoundMessage);
        });
        call.noContent();
    };
}

} // namespace sanvira::server::rest::records
