/*
 * Serves the patient register: listing, creating, updating and removing the patients of the
 * caller's clinic. installPatients binds the handlers to their routes. Create and update both pass
 * the request body through readPatient, which lays it over a starting set of fields and validates
 * the result. Every statement here filters by the caller's clinic id, so a patient id from another
 * clinic matches nothing.
 */
#include "rest/Clock.h"
#include "rest/Errors.h"
#include "rest/JsonText.h"
#include "rest/Module.h"
#include "rest/Records.h"
#include "rest/Validation.h"
#include "store/Database.h"

#include "store/Sql.h"

#include <httplib.h>

#include <vector>

namespace sanvira::server::rest {

namespace {

// The editable fields in checked form. The initial values serve as the defaults on create, so a
// body without documentType is stored as "DNI".
struct PatientFields {
    std::string name;
    std::string documentType = "DNI";
    std::string documentNumber;
    std::string phone;
};

// Reads a patient body over `base` (the stored values on update, defaults on create).
PatientFields readPatient(const Json& body, PatientFields base, bool creating) {
    validate::Fields f(body);
    // On create the name is always demanded; on update it is checked only when sent, so leaving it
    // out keeps the stored one.
    if (creating || f.has("nombre"))
        base.name = f.requiredName("nombre", "El nombre del paciente es obligatorio");
    // A field missing from the body leaves base as it was. The code after each badRequest relies
    // on that call not returning.
    if (auto type = f.text("documentType")) {
        if (!validate::isDocumentType(*type))
            badRequest("Tipo de documento no válido: use DNI, CE, PAS, PTP u OTRO");
        base.documentType = *type;
    }
    if (auto number = f.text("documentNumber"))
        base.documentNumber = validate::trim(*number);
    // A patient booked online may have no document yet; a number given must fit its type.
    if (!base.documentNumber.empty()) {
        // Runs after both type and number are merged, so an update that sends only a new
        // documentType still has the stored number checked against it.
        if (auto error = validate::documentNumberError(base.documentNumber, base.documentType))
            badRequest(*error);
    }
    if (auto phone = f.text("telefono")) {
        if (auto error = validate::phoneError(*phone))
            badRequest(*error);
        base.phone = validate::trim(*phone);
    }
    return base;
}

// The list every screen loads (agenda, patients, clinical history) and the largest reply:
// rows are copied out under the lock and written straight to JSON text outside it.
void list(Call& call) {
    struct Row {
        std::string id, name, documentType, documentNumber, phone, origin;
        bool toConfirm = false;
    };
    const Caller& who = call.caller();
    const std::vector<Row> rows = call.ctx.db->read([&](store::Connection& db) {
        // The reads below go by position, 0 to 6, so the order of records::kPatientCols must match
        // the fields of Row.
        store::Statement q(db, std::string("SELECT ") + records::kPatientCols +
                                    " FROM patients WHERE clinic_id = ? AND archived_at IS NULL "
                                    "ORDER BY sort_key, nombre, id");
        q.bind(1, who.clinicId);
        std::vector<Row> out;
        while (q.executeStep())
            out.push_back(Row{str(q, 0), str(q, 1), str(q, 2), str(q, 3), str(q, 4), str(q, 5), q.getColumn(6).getInt() != 0});
        return out;
    });
    std::string body;
    // Reserves about 160 bytes a row to spare repeated growth; it is only an estimate, and a
    // longer list still fits.
    body.reserve(16 + rows.size() * 160);
    body += "{\"items\":[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        // Every item but the first is preceded by a comma; with no patients the body is
        // {"items":[]}.
        body += i ? ",{\"id\":" : "{\"id\":";
        appendJsonString(body, r.id);
        body += ",\"nombre\":";
        appendJsonString(body, r.name);
        body += ",\"documentType\":";
        appendJsonString(body, r.documentType);
        body += ",\"documentNumber\":";
        appendJsonString(body, r.documentNumber);
        body += ",\"telefono\":";
        appendJsonString(body, r.phone);
        body += ",\"origen\":";
        appendJsonString(body, r.origin);
        body += r.toConfirm ? ",\"porConfirmar\":true}" : ",\"porConfirmar\":false}";
    }
    body += "]}";
    call.res.status = 200;
    call.res.body = std::move(body); // no copy of the largest reply
    call.res.set_header("Content-Type", "application/json; charset=utf-8");
}

void create(Call& call) {
    // The body is validated before the write begins, so a bad request never reaches the database.
    const PatientFields p = readPatient(call.body(), {}, true);
    const Caller& who = call.caller();
    Json created = call.ctx.db->write([&](store::Connection& db) {
        const std::string id =
            records::insertPatient(db, who.clinicId, p.name, p.documentType, p.documentNumber, p.phone);
        // Reads the new row back within the same write, so the reply shows what was stored. The
        // result is dereferenced directly because the insert has just happened.
        return *records::findPatient(db, who.clinicId, id);
    });
    call.reply(created, 201);
}

// Runs through records::updateInClinic, which is given this function together with the patient
// lookup and the not-found message.
void update(store::Connection& db, const Caller& who, const std::string& id, const Json& stored, const Json& body) {
    // Starts from the stored values, so the UPDATE can write every column while fields missing
    // from the body keep their content.
    const PatientFields base{stored["nombre"], stored["documentType"], stored["documentNumber"], stored["telefono"]};
    const PatientFields p = readPatient(body, base, false);
    // Staff saving the patient's details confirms a patient registered by an online request.
    store::Statement up(db, "UPDATE patients SET nombre = ?, sort_key = ?, document_type = ?, document_number = ?, "
                             "telefono = ?, updated_at = ?, por_confirmar = 0 WHERE clinic_id = ? AND id = ?");
    up.bind(1, p.name);
    // The list is ordered by sort_key, so the key must be rebuilt with the name or a renamed
    // patient would stay in the old place.
    up.bind(2, validate::sortKey(p.name));
    up.bind(3, p.documentType);
    up.bind(4, p.documentNumber);
    up.bind(5, p.phone);
    up.bind(6, static_cast<std::int64_t>(clock::epochSeconds()));
    up.bind(7, who.clinicId);
    up.bind(8, id);
    up.exec();
}

// A patient with any history (consultations or appointments) is archived: hidden from lists,
// history kept. Only a patient with nothing attached is erased.
void remove(Call& call) {
    const std::string id = call.param(1);
    const Caller& who = call.caller();
    // The lookup, the history check and the change share one write, so the choice between
    // archiving and erasing is made on the data it acts on. The result tells the client which of
    // the two happened.
    const bool archived = call.ctx.db->write([&](store::Connection& db) {
        if (!records::findPatient(db, who.clinicId, id))
            notFound("Paciente no encontrado");
        // The numbered parameters ?1 and ?2 are each used twice, so two binds fill all four
        // places.
        store::Statement hist(db, "SELECT EXISTS(SELECT 1 FROM clinical_records WHERE clinic_id = ?1 AND patient_id = ?2) "
                                   "OR EXISTS(SELECT 1 FROM appointments WHERE clinic_id = ?1 AND patient_id = ?2)");
        hist.bind(1, who.clinicId);
        hist.bind(2, id);
        hist.executeStep();
        const bool hasHistory = hist.getColumn(0).getInt() != 0;
        if (hasHistory) {
            // Setting archived_at is what hides the patient: list selects only rows where it is
            // null.
            store::Statement arc(db, "UPDATE patients SET archived_at = ?, updated_at = ? WHERE clinic_id = ? AND id = ?");
            const auto now = static_cast<std::int64_t>(clock::epochSeconds());
            arc.bind(1, now);
            arc.bind(2, now);
            arc.bind(3, who.clinicId);
            arc.bind(4, id);
            arc.exec();
            // Links already handed out stop working with the patient gone from the register.
            store::Statement tokens(db, "DELETE FROM portal_tokens WHERE clinic_id = ? AND patient_id = ?");
            tokens.bind(1, who.clinicId);
            tokens.bind(2, id);
            tokens.exec();
        } else {
            store::Statement del(db, "DELETE FROM patients WHERE clinic_id = ? AND id = ?");
            del.bind(1, who.clinicId);
            del.bind(2, id);
            del.exec();
        }
        return hasHistory;
    });
    call.reply(Json{{"id", id}, {"archived", archived}});
}

} // namespace

void installPatients(Router& router, Module&) {
    // The id is the only capture group in the path, so remove reads it as param(1).
    const std::string one = std::string("/v1/patients/") + kId;
    router.authed("GET", "/v1/patients", Area::patients, list, {"patients"});
    router.authed("POST", "/v1/patients", Area::patients, create);
    router.authed("PUT", one, Area::patients,
                  records::updateInClinic(records::findPatient, "Paciente no encontrado", update));
    router.authed("DELETE", one, Area::patients, remove);
}

} // namespace sanvira::server::rest
