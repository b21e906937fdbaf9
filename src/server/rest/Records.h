#pragma once

#include "http/ServerContext.h"
#include "rest/Router.h"

#include "store/Sql.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Stored rows as the JSON records the client reads, and the record operations that more than
// one resource needs. Every query names the clinic: a record of another clinic does not exist here.
namespace sanvira::server::rest::records {

// Column lists to SELECT, in the order the converters read them.
inline constexpr const char* kPatientCols =
    "id, nombre, document_type, document_number, telefono, origen, por_confirmar";
inline constexpr const char* kAppointmentCols =
    "id, patient_id, paciente_nombre, paciente_telefono, fecha, hora, motivo, estado, reminder_sent_at, "
    "no_verificado, solicitante_nombre, solicitante_telefono";
// A clinical record is read as `r` with its author's profile as `a` (see kClinicalRecordFrom).
inline constexpr const char* kClinicalRecordCols =
    "r.id, r.patient_id, r.fecha, r.content, a.id, a.nombre, a.cmp, a.especialidad, a.firma_medico, "
    "r.modified_by_member_id, r.modified_at";
inline constexpr int kClinicalRecordColCount = 11;
// The author is joined, not required: a record from before authors were kept has none.
inline constexpr const char* kClinicalRecordFrom =
    " FROM clinical_records r LEFT JOIN members a ON a.clinic_id = r.clinic_id AND a.id = r.author_member_id ";
inline constexpr const char* kIncomeCols =
    "id, monto, fecha, metodo, descripcion, invoice_numero, patient_id";

Json patient(store::Statement& q);
Json appointment(store::Statement& q);
// The stored content plus, when the record has an author, `autorId`, `autorNombre`, `autorCmp`,
// `autorEspecialidad` and `autorFirma`; when it was edited, `modificadoPor` and `modificadoEn`.
Json clinicalRecord(store::Statement& q);
Json income(store::Statement& q);

// What a prescription prints under the signature line: the member's own signature name when set
// (not blank), else their name.
std::string signatureName(const std::string& name, const std::optional<std::string>& signature);

// A patient of the clinic that is not archived.
std::optional<Json> findPatient(store::Connection& db, const std::string& clinicId, const std::string& id);

// Registers a patient; answers its id. `origen` "online": registered from an online request,
// waiting for staff to confirm who it is (`porConfirmar`).
std::string insertPatient(store::Connection& db, const std::string& clinicId, const std::string& name,
                          const std::string& documentType, const std::string& documentNumber,
                          const std::string& phone, const std::string& origin = "registro");

struct NewAppointment {
    std::string patientId;
    std::string patientName;
    std::string patientPhone;
    std::string date;
    std::string time;
    std::string reason;
    std::string status = "pendiente";
    std::string origin = "agenda";
    // An online request matched to a patient whose name or phone differ from what was typed:
    // the appointment carries the patient's contact, and the typed one apart.
    bool unverified = false;
    std::string requesterName;
    std::string requesterPhone;
};
Json insertAppointment(store::Connection& db, const std::string& clinicId, const NewAppointment& a);
std::optional<Json> findAppointment(store::Connection& db, const std::string& clinicId, const std::string& id);

// The clinic's branding and booking settings.
struct Clinic {
    std::string id;
    std::string name;
    std::string slug;
    std::string tagline;
    std::string logoData;
    std::string logoUrl;
    std::string email;
    bool onlineBooking = true;
    std::string bookingStart;
    std::string bookingEnd;
    // ISO weekdays the clinic opens (1 = Monday … 7 = Sunday), ascending.
    std::vector<int> openDays;
    bool openOnHolidays = false;
};
std::optional<Clinic> findClinic(store::Connection& db, const std::string& clinicId);
// The stored form of the opening days ("1,2,3,4,5,6") and back; the reader keeps 1..7 only,
// once each, ascending.
std::vector<int> weekdaysFromText(const std::string& text);
std::string weekdaysText(const std::vector<int>& days);
std::optional<Clinic> findClinicBySlug(store::Connection& db, const std::string& slug);

// The DELETE handler of a resource whose rows are simply erased: `deleteSql` takes the clinic
// and the id ("DELETE FROM … WHERE clinic_id = ? AND id = ?"); 404 with `notFoundMessage` when
// the clinic has no such row, 204 otherwise.
Handler eraseInClinic(const char* deleteSql, const char* notFoundMessage);

// Finds one record of the clinic by id.
using Finder = std::optional<Json> (*)(store::Connection& db, const std::string& clinicId, const std::string& id);
// Writes a PUT body over the stored record (validating it; a refusal rolls everything back).
using Change = void (*)(store::Connection& db, const Caller& who, const std::string& id, const Json& stored,
                        const Json& body);

// The PUT handler of a resource: in one transaction, `find` the clinic's record (404 with
// `notFoundMessage` when there is none), `change` it with the body, and answer it as now stored.
Handler updateInClinic(Finder find, const char* notFoundMessage, Change change);

} // namespace sanvira::server::rest::records
