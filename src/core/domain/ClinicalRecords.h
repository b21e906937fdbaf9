#pragma once

#include <QHash>

#include "json/Json.h"
#include "services/Cie10Service.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

// Clinical records: the SOAP record form, vitals and body mass index, the clinical history list and
// a record's page. Every rule and text the screens show, without a window.

namespace vitals {

// The seven measured vitals by key, in the form's order: "pesoKg", "tallaCm", "presionArterial",
// "fc", "fr", "temperatura", "spo2".
const QStringList& keys();

// A measurement as typed: digits with at most one decimal separator, a comma or a point ("70,5",
// "36.8"); blanks around are ignored. Nothing for anything else (signs, units, exponents).
std::optional<double> reading(const QString& text);

// The check a save makes of one vital: nothing when the text is empty (or blank) or a plausible
// value, else the message under its field, which names the unit expected.
//   pesoKg           kg 0.5–400   "Peso en kilogramos, p. ej. 70,5"
//   tallaCm          cm 30–250    "Talla en centímetros, p. ej. 170" ("1.70" is refused)
//   temperatura      °C 30–45     "Temperatura en °C, p. ej. 36,8"
//   fc               lpm 20–250   "Frecuencia cardiaca en latidos por minuto, p. ej. 72"
//   fr               rpm 5–80     "Frecuencia respiratoria en respiraciones por minuto, p. ej. 16"
//   spo2             % 50–100     "Saturación de oxígeno en %, p. ej. 98"
//   presionArterial  "120/80": whole numbers, systolic 50–260 above diastolic 30–160,
//                    "Presión arterial como sistólica/diastólica, p. ej. 120/80"
// An unknown key has no rule.
std::optional<QString> problem(const QString& key, const QString& text);

// Weight in kg over height in cm, squared in metres. Nothing unless both texts are plausible
// values (problem() answers nothing and neither is empty).
std::optional<double> bodyMassIndex(const QString& weightText, const QString& heightText);
// The index with exactly one decimal and a point: "24.4" (a tie rounds away from zero). Empty
// without an index.
QString bodyMassIndexText(const QString& weightText, const QString& heightText);
// The number that text reads as: what `imc` stores.
std::optional<double> roundedBodyMassIndex(const QString& weightText, const QString& heightText);
// The line under Peso/Talla: "IMC: 24.4 kg/m²"; empty without an index.
QString bodyMassIndexLine(const QString& weightText, const QString& heightText);

} // namespace vitals

// The secondary diagnoses of a consultation: `cie10Secundarios`, [{"codigo", "descripcion"}] after
// the principal `cie10`. A record without the key has none (every record before the list).
struct SecondaryDiagnosis {
    QString code;
    QString description;
    // "E11.9 — Diabetes mellitus…"; the code alone without a description.
    QString text() const;
    bool operator==(const SecondaryDiagnosis&) const = default;
};

namespace secondarydiagnoses {

// At most this many on a consultation (the backend refuses more).
inline constexpr int kMax = 10;

// The record's list in its order: a key missing, null or not a list reads as none; an entry that
// is not an object or has no code text is left out.
QList<SecondaryDiagnosis> of(const Json& record);
// The list as the backend takes it: codes trimmed.
Json toJson(const QList<SecondaryDiagnosis>& list);
// Whether two codes are the same diagnosis: blanks around and capitals aside.
bool sameCode(const QString& a, const QString& b);
// The codes for a short line: "E11.9", "E11.9, E78.5", then "E11.9, E78.5 y 3 más"; empty for none.
QString shortCodes(const QList<SecondaryDiagnosis>& list);
// One text() a line.
QString lines(const QList<SecondaryDiagnosis>& list);

} // namespace secondarydiagnoses

// The four tabs of the record form, in their order.
enum class ClinicalRecordTab { Soap = 0, Vitals = 1, Cie10 = 2, Prescription = 3 };

struct ClinicalRecordFormErrors {
    std::optional<QString> patient;  // "Seleccione paciente"
    std::optional<QString> subjective; // "Requerido"
    std::optional<QString> assessment;  // "Requerido"
    std::optional<QString> cie10;     // "Código CIE-10 no encontrado", "Ya está entre los diagnósticos secundarios"
    // vitals::problem() of each vital that has one, by key.
    QMap<QString, QString> vitals;
    bool ok() const { return !patient && !subjective && !assessment && !cie10 && vitals.isEmpty(); }
};

// The values of the record form: sixteen texts, the patient and the tab shown. The texts keep what
// the user typed; trimming happens when the record is built. A copy of the form is the whole
// unsent record, so a failed save can open the form again with it.
class ClinicalRecordForm {
public:
    // Fills the fields from `existing` (edit mode) with the older keys as fall-backs, or leaves them
    // empty. The patient is `existing`'s `pacienteId`, else `fallbackPatientId`. `patientChoice`: the form
    // offers a patient drop-down (a non-empty patient list was given).
    ClinicalRecordForm(const std::optional<Json>& existing = std::nullopt,
                       const std::optional<QString>& fallbackPatientId = std::nullopt, bool patientChoice = false);

    QString history, subjective, objective, assessment, plan, prescription, instructions;
    QString cie10, cie10Description;
    // The secondary diagnoses, in the order added (picks of the ICD-10 picker, or as stored).
    QList<SecondaryDiagnosis> cie10Secondary;
    QString weightKg, heightCm, bloodPressure, heartRate, respiratoryRate, temperature, spo2;
    std::optional<QString> patientId;
    ClinicalRecordTab tab = ClinicalRecordTab::Soap;

    bool isEdit() const { return m_edit; }
    bool hasPatientChoice() const { return m_patientChoice; }
    QString title() const;       // "Editar atención (SOAP)" / "Nueva atención (SOAP)"
    QString submitLabel() const; // "Actualizar" / "Guardar"

    // The BMI line of the "Signos" tab, following the typed weight and height.
    QString bodyMassIndexLine() const { return vitals::bodyMassIndexLine(weightKg, heightCm); }

    // The code field typed by hand: a code of the catalogue (capitals aside) takes the catalogue's
    // spelling and description; anything else leaves the text as typed and clears the description.
    void setCie10(const QString& typed);
    // A pick of the ICD-10 picker: both replaced.
    void chooseCie10(const Cie10Entry& entry);
    // A pick of the picker for the secondary diagnoses, added at the end. Refused, with the message
    // to show, when its code is the principal one or already listed (capitals aside): "Ese
    // diagnóstico ya está en la consulta"; or when the list is full: "Se admiten hasta 10
    // diagnósticos secundarios".
    std::optional<QString> addSecondary(const Cie10Entry& entry);
    // Out of range: nothing happens.
    void removeSecondary(int index);

    // The checks of a save, whichever tab shows: the patient when the drop-down shows, S and A,
    // a non-empty code that is not in the catalogue or that is also a secondary diagnosis, and
    // each vital (vitals::problem).
    ClinicalRecordFormErrors validate() const;
    // The record when every check passes and there is a patient; nothing keeps the form open.
    std::optional<Json> submit() const;
    // The tab to show after a save that did not close: the first tab holding a message ("SOAP"
    // for S or A, "Signos" for a vital, "CIE-10" for the code), else the tab that was showing.
    ClinicalRecordTab tabAfterBlockedSave() const;

    // The fifteen keys in their order; every text trimmed; S, A and P also under `sintomas`,
    // `diagnostico` and `tratamiento`; `prescripcion` falls back to P when empty. A code of the
    // catalogue is written with the catalogue's spelling and description; no code, no description.
    // `cie10Secundarios` follows `cie10Descripcion` when the list has entries, or when the record
    // opened had the key (so removing the last one clears it); a record from before the list, left
    // without any, is written as it always was.
    Json payload() const;
    // Only the filled vitals, trimmed, with `imc` as a number when it can be computed.
    Json vitalsPayload() const;

    // ["SOAP", "Signos", "CIE-10", "Receta"].
    static QStringList tabTitles();
    // The patient drop-down: [{value: id text, label: nombre or "—"}] in list order.
    static QVariantList patientOptions(const JsonList& patients);
    // Position of the chosen patient in the list, -1 when none is chosen or it is not listed.
    int patientIndex(const JsonList& patients) const;

private:
    bool m_edit = false;
    bool m_patientChoice = false;
    bool m_hadSecondary = false; // the record opened carried `cie10Secundarios`
};

// The clinical history section.
namespace clinicalhistory {

QString emptyText(); // "Sin registros clínicos."
// `diagnostico`, "Consulta" when absent; with secondary diagnoses, " + " and their codes
// (secondarydiagnoses::shortCodes): "Hipertensión esencial + E11.9".
QString recordTitle(const Json& record);
// The name for the record's patient: "—" without `pacienteId` (or with an empty one); the `nombre`
// of the first listed patient whose `id` is that text (a numeric `id` matches nothing); else the
// record's own `pacienteNombre` (an archived patient is no longer listed); else the id text.
QString patientName(const Json& record, const JsonList& patients);
// The names patientName finds, by patient id, made once for a whole list of records (looking each
// record's patient up in the list is quadratic: seconds for a big clinic's history).
using PatientNames = QHash<QString, QString>;
PatientNames patientNames(const JsonList& patients);
QString patientName(const Json& record, const PatientNames& names);
// "d/M/y" of `fecha` as written; empty without one; unreadable text as it is.
QString dateText(const Json& record);
// patientName + " · " + dateText.
QString recordSubtitle(const Json& record, const JsonList& patients);
QString recordSubtitle(const Json& record, const PatientNames& names);

} // namespace clinicalhistory

// A record's page.
namespace clinicaldetail {

struct Section {
    QString title;
    QString body;
    bool operator==(const Section&) const = default;
};

QString pageTitle();          // "Detalle de consulta"
QString pdfActionTooltip();   // "Receta PDF"
QString editActionTooltip();  // "Editar"
QString deleteActionTooltip(); // "Eliminar"
QString deleteTitle();        // "Eliminar consulta"
QString deleteMessage();      // "¿Eliminar este registro clínico?"
QString updatedMessage();     // "Consulta actualizada"

// formats::longDateAsWritten of `fecha` ("domingo 13 de diciembre de 2026, 09:20"); "—" without one;
// unreadable text as it is.
QString dateText(const Json& record);
// "Peso: 70,5 kg · Talla: 170 cm · IMC: 24.4 · …": the keys with a value in order, values as
// stored; a key missing, null or blank is left out alike. Empty for anything but an object holding
// at least one of them.
QString vitalsText(const Json& vitals);
// The sections shown, in order; a section whose body is empty or blank is left out. The secondary
// diagnoses follow "CIE-10" as "Diagnósticos secundarios", one a line.
QList<Section> sections(const Json& record);

// The patient printed on the prescription: the first listed patient whose `id` text is the
// record's `pacienteId` text; else {"nombre": pageName, or "Paciente" without one}.
Json prescriptionPatient(const Json& record, const JsonList& patients, const std::optional<QString>& pageName);

} // namespace clinicaldetail
