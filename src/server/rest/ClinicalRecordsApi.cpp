#include "rest/Clock.h"
#include "rest/Errors.h"
#include "rest/Ids.h"
#include "rest/Module.h"
#include "rest/Records.h"
#include "rest/Validation.h"
#include "store/Database.h"

#include "store/Sql.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>
#include <cmath>

namespace sanvira::server::rest {

namespace {

// The text fields of a consultation, in the order they are stored and answered.
constexpr std::array<const char*, 13> kTextKeys{"templateType", "antecedentes", "subjetivo",   "objetivo", "analisis",
                                                "plan",         "sintomas",     "diagnostico", "tratamiento",
                                                "prescripcion", "indicaciones", "cie10",       "cie10Descripcion"};
// Secondary diagnoses: at most this many, each an ICD-10 code and its description.
constexpr std::size_t kMaxSecondary = 10;
constexpr std::size_t kMaxSecondaryCode = 10;
constexpr std::size_t kMaxSecondaryDescription = 300;
constexpr const char* kSecondaryKey = "cie10Secundarios";

constexpr std::array<const char*, 7> kVitalTextKeys{"pesoKg", "tallaCm", "presionArterial", "fc", "fr", "temperatura",
                                                    "spo2"};

Json readVitals(const Json& vitals) {
    validate::Fields f(vitals);
    Json out = Json::object();
    for (const char* key : {"pesoKg", "tallaCm"})
        if (auto v = f.text(key, validate::limits::kShortText))
            out[key] = *v;
    if (auto imc = f.number("imc")) {
        if (!std::isfinite(*imc))
            badRequest("El campo \"imc\" debe ser un número");
        out["imc"] = *imc;
    }
    for (std::size_t i = 2; i < kVitalTextKeys.size(); ++i)
        if (auto v = f.text(kVitalTextKeys[i], validate::limits::kShortText))
            out[kVitalTextKeys[i]] = *v;
    return out;
}

// A code as compared for repetition: blanks around and capitals aside ("e11.9 " is E11.9).
std::string codeKey(const std::string& code) {
    std::string key = validate::trim(code);
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return key;
}

// `cie10Secundarios` as given: an array of {codigo, descripcion}; each code a name-like text (no
// controls, line breaks or invisible characters), the description one line too. Answers the
// entries as stored: the code trimmed, unknown members dropped.
Json readSecondary(const Json& list) {
    const std::string field = kSecondaryKey;
    if (!list.is_array())
        badRequest("El campo \"" + field + "\" debe ser una lista");
    if (list.size() > kMaxSecondary)
        badRequest("El campo \"" + field + "\" admite hasta " + std::to_string(kMaxSecondary) + " diagnósticos");
    Json out = Json::array();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string where = field + "[" + std::to_string(i) + "]";
        const Json& entry = list[i];
        if (!entry.is_object())
            badRequest("El campo \"" + where + "\" debe ser un objeto con \"codigo\" y \"descripcion\"");
        validate::Fields f(entry);
        const std::string codeField = where + ".codigo";
        // The readers name the member; the messages name it within the list.
        std::optional<std::string> code, description;
        try {
            code = f.name("codigo", kMaxSecondaryCode);
            description = f.name("descripcion", kMaxSecondaryDescription);
        } catch (const ApiError& e) {
            std::string message = e.what();
            for (const char* member : {"codigo", "descripcion"}) {
                const std::string quoted = std::string("\"") + member + "\"";
                if (auto at = message.find(quoted); at != std::string::npos)
                    message.replace(at, quoted.size(), "\"" + where + "." + member + "\"");
            }
            badRequest(message);
        }
        if (!code || validate::trim(*code).empty())
            badRequest("El campo \"" + codeField + "\" es obligatorio");
        Json stored = Json::object();
        stored["codigo"] = validate::trim(*code);
        stored["descripcion"] = description.value_or("");
        out.push_back(std::move(stored));
    }
    return out;
}

// No secondary diagnosis repeats the principal code or another one.
void checkSecondary(const Json& content) {
    const auto it = content.find(kSecondaryKey);
    if (it == content.end())
        return;
    const std::string principal = content.contains("cie10") && content["cie10"].is_string()
                                      ? codeKey(content["cie10"].get<std::string>())
                                      : std::string();
    std::vector<std::string> seen;
    for (const Json& entry : *it) {
        const auto member = entry.is_object() ? entry.find("codigo") : entry.end();
        if (member == entry.end() || !member->is_string())
            continue;
        const std::string code = member->get<std::string>();
        const std::string key = codeKey(code);
        if (!principal.empty() && key == principal)
            badRequest("El campo \"" + std::string(kSecondaryKey) + "\" repite el diagnóstico principal " + code);
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            badRequest("El campo \"" + std::string(kSecondaryKey) + "\" repite el diagnóstico " + code);
        seen.push_back(key);
    }
}

// The stored content over `base`: known keys only, each of its own type; unknown keys are dropped.
Json readContent(const Json& body, Json base) {
    validate::Fields f(body);
    for (const char* key : kTextKeys)
        if (auto v = f.text(key))
            base[key] = *v;
    if (const Json* vitals = f.object("vitals"))
        base["vitals"] = readVitals(*vitals);
    else if (f.has("vitals"))
        badRequest("El campo \"vitals\" debe ser un objeto");
    // Absent or null keeps what is stored; an empty list clears it, and a consultation without
    // secondary diagnoses is stored without the key, as every older one is.
    if (f.has(kSecondaryKey)) {
        Json secondary = readSecondary(body[kSecondaryKey]);
        if (secondary.empty())
            base.erase(kSecondaryKey);
        else
            base[kSecondaryKey] = std::move(secondary);
    }
    if (!base.contains("templateType"))
        base["templateType"] = "soap";
    // Keep the documented order whatever order the body had.
    Json ordered = Json::object();
    for (const char* key : kTextKeys)
        if (base.contains(key))
            ordered[key] = base[key];
    if (base.contains(kSecondaryKey))
        ordered[kSecondaryKey] = base[kSecondaryKey];
    checkSecondary(ordered);
    ordered["vitals"] = base.contains("vitals") ? base["vitals"] : Json::object();
    return ordered;
}

// A record with its author and its patient's name. Archived patients are joined too: their
// consultations stay part of the clinic's medical record, and the patient list no longer names them.
const std::string kSelectWithPatient = std::string("SELECT ") + records::kClinicalRecordCols + ", p.nombre" +
                                       records::kClinicalRecordFrom +
                                       "JOIN patients p ON p.clinic_id = r.clinic_id AND p.id = r.patient_id ";

// `pacienteNombre` right after `pacienteId`.
Json withPatientName(store::Statement& q) {
    Json stored = records::clinicalRecord(q);
    Json out = Json::object();
    for (auto& [key, value] : stored.items()) {
        out[key] = std::move(value);
        if (key == "pacienteId")
            out["pacienteNombre"] = q.getColumn(records::kClinicalRecordColCount).getString();
    }
    return out;
}

std::optional<Json> find(store::Connection& db, const std::string& clinicId, const std::string& id) {
    store::Statement q(db, kSelectWithPatient + "WHERE r.clinic_id = ? AND r.id = ?");
    q.bind(1, clinicId);
    q.bind(2, id);
    if (!q.executeStep())
        return std::nullopt;
    return withPatientName(q);
}

void list(Call& call) {
    const auto patientId = call.query("patientId");
    const Caller& who = call.caller();
    Json items = call.ctx.db->read([&](store::Connection& db) {
        std::string sql = kSelectWithPatient + "WHERE r.clinic_id = ?";
        if (patientId)
            sql += " AND r.patient_id = ?";
        sql += " ORDER BY r.fecha DESC, r.created_at DESC, r.rowid DESC";
        store::Statement q(db, sql);
        q.bind(1, who.clinicId);
        if (patientId)
            q.bind(2, *patientId);
        Json out = Json::array();
        while (q.executeStep())
            out.push_back(withPatientName(q));
        return out;
    });
    call.reply(Json{{"items", std::move(items)}});
}

void create(Call& call) {
    const Json& body = call.body();
    validate::Fields f(body);
    const auto patientId = f.id("pacienteId");
    if (!patientId)
        badRequest("Seleccione el paciente de la consulta");
    call.aboutPatient(*patientId);
    const Json content = readContent(body, Json::object());
    const Caller& who = call.caller();
    Json created = call.ctx.db->write([&](store::Connection& db) {
        if (!records::findPatient(db, who.clinicId, *patientId))
            badRequest("El paciente de la consulta no existe");
        const std::string id = newId();
        const auto now = static_cast<std::int64_t>(clock::epochSeconds());
        store::Statement ins(db, "INSERT INTO clinical_records(id, clinic_id, patient_id, fecha, content, "
                                  "author_member_id, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        ins.bind(1, id);
        ins.bind(2, who.clinicId);
        ins.bind(3, *patientId);
        ins.bind(4, clock::localIso(clock::now()));
        ins.bind(5, content.dump());
        ins.bind(6, who.memberId);
        ins.bind(7, now);
        ins.bind(8, now);
        ins.exec();
        call.aboutRecord(id);
        call.recordAccess(db);
        return *find(db, who.clinicId, id);
    });
    call.reply(created, 201);
}

void update(store::Connection& db, const Caller& who, const std::string& id, const Json& stored, const Json& body) {
    std::string patientId = stored["pacienteId"].get<std::string>();
    validate::Fields f(body);
    if (auto pid = f.id("pacienteId"); pid && *pid != patientId) {
        if (!records::findPatient(db, who.clinicId, *pid))
            badRequest("El paciente de la consulta no existe");
        patientId = *pid;
    }
    Json base = stored;
    for (const char* key : {"id", "pacienteId", "pacienteNombre", "fecha"})
        base.erase(key);
    const Json content = readContent(body, base);
    // The author stays whoever wrote the consultation (the prescription is theirs); the editor is kept apart.
    const auto now = static_cast<std::int64_t>(clock::epochSeconds());
    store::Statement up(db, "UPDATE clinical_records SET patient_id = ?, content = ?, updated_at = ?, "
                             "modified_by_member_id = ?, modified_at = ? WHERE clinic_id = ? AND id = ?");
    up.bind(1, patientId);
    up.bind(2, content.dump());
    up.bind(3, now);
    up.bind(4, who.memberId);
    up.bind(5, now);
    up.bind(6, who.clinicId);
    up.bind(7, id);
    up.exec();
}

constexpr const char* kNotFound = "Registro clínico no encontrado";

// The update with its access entry, recorded under the patient the record now belongs to.
void updateOne(Call& call) {
    const std::string id = call.param(1);
    const Json& body = call.body();
    const Caller& who = call.caller();
    Json updated = call.ctx.db->write([&](store::Connection& db) {
        const auto stored = find(db, who.clinicId, id);
        if (!stored)
            notFound(kNotFound);
        call.aboutPatient((*stored)["pacienteId"].get<std::string>());
        update(db, who, id, *stored, body);
        Json now = *find(db, who.clinicId, id);
        call.aboutPatient(now["pacienteId"].get<std::string>());
        call.recordAccess(db);
        return now;
    });
    call.reply(updated);
}

void eraseOne(Call& call) {
    const std::string id = call.param(1);
    const Caller& who = call.caller();
    call.ctx.db->write([&](store::Connection& db) {
        store::Statement del(db, "DELETE FROM clinical_records WHERE clinic_id = ? AND id = ? RETURNING patient_id");
        del.bind(1, who.clinicId);
        del.bind(2, id);
        if (!del.executeStep())
            notFound(kNotFound);
        call.aboutPatient(str(del, 0));
        while (del.executeStep()) {
        }
        call.recordAccess(db);
    });
    call.noContent();
}

} // namespace

void installClinicalRecords(Router& router, Module&) {
    const std::string one = std::string("/v1/clinical-records/") + kId;
    // Every route keeps the access record (AccessLog.h); the list's is written by the router.
    router.authed("GET", "/v1/clinical-records", Area::clinicalRecords, list,
                  {"clinical_records", "patients", "members"}, accesslog::kList);
    router.authed("POST", "/v1/clinical-records", Area::clinicalRecords, create, {}, accesslog::kCreate);
    router.authed("PUT", one, Area::clinicalRecords, updateOne, {}, accesslog::kUpdate);
    router.authed("DELETE", one, Area::clinicalRecords, eraseOne, {}, accesslog::kDelete);
}

} // namespace sanvira::server::rest
