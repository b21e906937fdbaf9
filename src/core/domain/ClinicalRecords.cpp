/*
 * Turns clinical record JSON into form fields and display texts, and turns the edited form back
 * into JSON to be stored. An opened record passes through the ClinicalRecordForm constructor into
 * editable texts, validate() checks them, and submit() builds the payload once those checks pass
 * and a patient is set. The vitals helpers serve the checks, the index line on screen and the
 * stored index, so the three agree. The history and detail functions read stored records directly
 * and keep no state. Trimming is left to the checks and the payload, so the form's fields hold
 * what was typed.
 */
#include "domain/ClinicalRecords.h"

#include "domain/Formats.h"
#include "domain/Patients.h"
#include "net/Errors.h"

#include <QRegularExpression>
#include <QVariantMap>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The text form of a member, and whether the member is there at all (missing and null alike).
std::optional<QString> present(const Json& record, std::string_view key) {
    // Absence is tested before the text is taken because json::text gives "" for a missing member
    // too, and callers need to tell "not there" from "there but empty".
    if (json::isAbsent(record, key))
        return std::nullopt;
    return json::text(record, key);
}

// The newer key's text when it is there (even empty), else the older key's.
QString withFallback(const Json& record, std::string_view newer, std::string_view older) {
    // Presence decides, not content: with `plan` "" and `tratamiento` "reposo" the result is "",
    // so a newer field that was deliberately emptied does not bring the older text back.
    if (auto v = present(record, newer))
        return *v;
    return json::text(record, older);
}

bool isBlank(const QString& s) {
    return s.trimmed().isEmpty();
}

const QString kDash = QStringLiteral("—");

} // namespace

// ---- vitals

namespace vitals {

namespace {

// One row of the limits table. Both limits are inclusive, and `key` must match an entry of keys()
// exactly, since problem() finds its row by comparing the two. A key without a row passes
// unchecked.
struct Range {
    const char* key;
    double min, max;
    const char* message;
};
// The plausible range of each single-number vital, and the message naming its unit.
constexpr Range kRanges[] = {
    {"pesoKg", 0.5, 400, "Peso en kilogramos, p. ej. 70,5"},
    {"tallaCm", 30, 250, "Talla en centímetros, p. ej. 170"},
    {"fc", 20, 250, "Frecuencia cardiaca en latidos por minuto, p. ej. 72"},
    {"fr", 5, 80, "Frecuencia respiratoria en respiraciones por minuto, p. ej. 16"},
    {"temperatura", 30, 45, "Temperatura en °C, p. ej. 36,8"},
    {"spo2", 50, 100, "Saturación de oxígeno en %, p. ej. 98"},
};

// Expects text already trimmed, as problem() passes it, because the pattern is anchored at both
// ends and allows blanks only around the slash.
bool plausibleBloodPressure(const QString& text) {
    static const QRegularExpression re(QStringLiteral(R"(^([0-9]{1,3})\s*/\s*([0-9]{1,3})$)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    // At most three digits were captured on each side, so neither conversion can overflow.
    const int systolic = m.captured(1).toInt();
    const int diastolic = m.captured(2).toInt();
    // Each number has its own range, and the order is checked as well: "100/120" has both numbers
    // in range but is refused because 100 is not above 120. Equal values are refused too.
    return systolic >= 50 && systolic <= 260 && diastolic >= 30 && diastolic <= 160 && systolic > diastolic;
}

} // namespace

// The order matters beyond display: ClinicalRecordForm::validate() pairs these keys with its
// fields by position. A key added or moved here needs the same change there.
const QStringList& keys() {
    static const QStringList all{QStringLiteral("pesoKg"), QStringLiteral("tallaCm"),
                                 QStringLiteral("presionArterial"), QStringLiteral("fc"),
                                 QStringLiteral("fr"), QStringLiteral("temperatura"), QStringLiteral("spo2")};
    return all;
}

std::optional<double> reading(const QString& text) {
    // Digits are required on both sides of the separator, so "70," and ",5" are refused along with
    // signs and exponents.
    static const QRegularExpression re(QStringLiteral(R"(^[0-9]+(?:[.,][0-9]+)?$)"));
    QString t = text.trimmed();
    if (!re.match(t).hasMatch())
        return std::nullopt;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = t.toDouble(&ok);
    // The pattern sets no limit on length, so a run of several hundred digits gets this far and
    // exceeds what a double holds. It counts as no reading rather than as infinity.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Blank text is no problem because every vital is optional. Callers that need a number must
// therefore check for a reading as well, as bodyMassIndex() does.
std::optional<QString> problem(const QString& key, const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Blood pressure is handled before the table because it is a pair of numbers, which reading()
    // cannot parse.
    if (key == QLatin1String("presionArterial")) {
        if (plausibleBloodPressure(t))
            return std::nullopt;
        return QStringLiteral("Presión arterial como sistólica/diastólica, p. ej. 120/80");
    }
    for (const Range& r : kRanges) {
        if (key != QLatin1String(r.key))
            continue;
        // Unreadable text and an implausible number share one message. For `tallaCm`, "1.70" reads
        // as 1.7, falls below 30 and gets the message that asks for centimetres.
        const auto value = reading(t);
        if (value && *value >= r.min && *value <= r.max)
            return std::nullopt;
        // The messages hold accents and the degree sign as UTF-8 bytes, hence the explicit
        // conversion.
        return QString::fromUtf8(r.message);
    }
    return std::nullopt;
}

std::optional<double> bodyMassIndex(const QString& weightText, const QString& heightText) {
    const QString weightKey = QStringLiteral("pesoKg"), heightKey = QStringLiteral("tallaCm");
    if (problem(weightKey, weightText) || problem(heightKey, heightText))
        return std::nullopt;
    const auto weight = reading(weightText);
    const auto height = reading(heightText);
    // This is not a repeat of the check above: a blank text has no problem but no reading either,
    // and it must not reach the division. Past this point the height is at least 30 cm, so the
    // divisor cannot be zero.
    if (!weight || !height)
        return std::nullopt;
    // For "70,5" and "170": 1.7 m squared is 2.89, and 70.5 / 2.89 is 24.39…, which
    // bodyMassIndexText() shows as "24.4".
    const double metres = *height / 100;
    return *weight / (metres * metres);
}

QString bodyMassIndexText(const QString& weightText, const QString& heightText) {
    const auto index = bodyMassIndex(weightText, heightText);
    if (!index)
        return {};
    // Qt's fixed-point conversion rounds the exact binary value, ties away from zero.
    return QString::number(*index, 'f', 1);
}

std::optional<double> roundedBodyMassIndex(const QString& weightText, const QString& heightText) {
    const QString text = bodyMassIndexText(weightText, heightText);
    if (text.isEmpty())
        return std::nullopt;
    // The number is read back from the displayed text instead of being rounded separately, so the
    // stored `imc` cannot differ from the figure on screen.
    return text.toDouble();
}

QString bodyMassIndexLine(const QString& weightText, const QString& heightText) {
    const QString text = bodyMassIndexText(weightText, heightText);
    return text.isEmpty() ? QString() : QStringLiteral("IMC: ") + text + QStringLiteral(" kg/m²");
}

} // namespace vitals

// ---- secondary diagnoses

QString SecondaryDiagnosis::text() const {
    return description.isEmpty() ? code : code + QStringLiteral(" — ") + description;
}

namespace secondarydiagnoses {

QList<SecondaryDiagnosis> of(const Json& record) {
    QList<SecondaryDiagnosis> out;
    const Json* list = json::member(record, "cie10Secundarios");
    if (!list || !list->is_array())
        return out;
    for (const Json& entry : *list) {
        if (!entry.is_object())
            continue;
        // The code is trimmed before the emptiness test, so a code made of blanks drops its entry.
        // The description is kept as stored.
        SecondaryDiagnosis d{json::text(entry, "codigo").trimmed(), json::text(entry, "descripcion")};
        if (!d.code.isEmpty())
            out.push_back(std::move(d));
    }
    return out;
}

Json toJson(const QList<SecondaryDiagnosis>& list) {
    Json out = Json::array();
    for (const SecondaryDiagnosis& d : list) {
        Json entry = Json::object();
        // Trimmed again here because the list is a public field of the form and may hold codes
        // that did not come through of().
        entry["codigo"] = json::toStd(d.code.trimmed());
        entry["descripcion"] = json::toStd(d.description);
        out.push_back(std::move(entry));
    }
    return out;
}

bool sameCode(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

QString shortCodes(const QList<SecondaryDiagnosis>& list) {
    constexpr qsizetype kNamed = 2;
    QStringList codes;
    for (qsizetype i = 0; i < list.size() && i < kNamed; ++i)
        codes << list[i].code;
    QString out = codes.join(QStringLiteral(", "));
    // The count covers what was not named: five diagnoses give two codes followed by "y 3 más".
    // With exactly two, nothing is appended.
    if (list.size() > kNamed)
        out += QStringLiteral(" y %1 más").arg(list.size() - kNamed);
    return out;
}

QString lines(const QList<SecondaryDiagnosis>& list) {
    QStringList out;
    for (const SecondaryDiagnosis& d : list)
        out << d.text();
    return out.join(QLatin1Char('\n'));
}

} // namespace secondarydiagnoses

// ---- record form

ClinicalRecordForm::ClinicalRecordForm(const std::optional<Json>& existing, const std::optional<QString>& fallbackPatientId,
                                       bool patientChoice)
    : m_edit(existing.has_value()), m_patientChoice(patientChoice) {
    // The fallback applies only when `pacienteId` is missing or null. One that is present but
    // empty is kept as it is.
    if (existing && !json::isAbsent(*existing, "pacienteId"))
        patientId = json::text(*existing, "pacienteId");
    else
        patientId = fallbackPatientId;
    if (!existing)
        return;
    const Json& r = *existing;
    history = json::text(r, "antecedentes");
    subjective = withFallback(r, "subjetivo", "sintomas");
    objective = json::text(r, "objetivo");
    assessment = withFallback(r, "analisis", "diagnostico");
    plan = withFallback(r, "plan", "tratamiento");
    prescription = withFallback(r, "prescripcion", "tratamiento");
    instructions = json::text(r, "indicaciones");
    cie10 = json::text(r, "cie10");
    cie10Description = json::text(r, "cie10Descripcion");
    cie10Secondary = secondarydiagnoses::of(r);
    // Remembers that the key was there even if its list is empty or unusable, because payload()
    // must then write the key again. A null counts as not there.
    m_hadSecondary = !json::isAbsent(r, "cie10Secundarios");
    // A stored `imc` is not read: the index follows weight and height. Vitals that are not an
    // object read as none.
    if (const Json* v = json::member(r, "vitals"); v && v->is_object()) {
        weightKg = json::text(*v, "pesoKg");
        heightCm = json::text(*v, "tallaCm");
        bloodPressure = json::text(*v, "presionArterial");
        heartRate = json::text(*v, "fc");
        respiratoryRate = json::text(*v, "fr");
        temperature = json::text(*v, "temperatura");
        spo2 = json::text(*v, "spo2");
    }
}

QString ClinicalRecordForm::title() const {
    return m_edit ? QStringLiteral("Editar atención (SOAP)") : QStringLiteral("Nueva atención (SOAP)");
}

QString ClinicalRecordForm::submitLabel() const {
    return m_edit ? QStringLiteral("Actualizar") : QStringLiteral("Guardar");
}

// Meant for typed text. A recognised code goes through chooseCie10(), which replaces what was
// typed with the catalogue's spelling; otherwise the description is cleared so that it cannot stay
// beside a code it does not describe.
void ClinicalRecordForm::setCie10(const QString& typed) {
    std::optional<Cie10Entry> known;
    try {
        known = Cie10Service::instance().exact(typed);
    } catch (const ClientException&) {
        // An unreadable catalogue knows no code: the save says so.
    }
    if (known) {
        chooseCie10(*known);
        return;
    }
    cie10 = typed;
    cie10Description.clear();
}

void ClinicalRecordForm::chooseCie10(const Cie10Entry& entry) {
    cie10 = entry.code();
    cie10Description = entry.description();
}

std::optional<QString> ClinicalRecordForm::addSecondary(const Cie10Entry& entry) {
    const auto repeated = [&](const QString& code) { return secondarydiagnoses::sameCode(code, entry.code()); };
    // The repeat check comes before the limit, so picking a listed code again while the list is
    // full reports the repeat and not the limit.
    if (repeated(cie10) ||
        std::any_of(cie10Secondary.cbegin(), cie10Secondary.cend(),
                    [&](const SecondaryDiagnosis& d) { return repeated(d.code); }))
        return QStringLiteral("Ese diagnóstico ya está en la consulta");
    // The limit is inclusive: with kMax at 10, the tenth diagnosis is accepted and an eleventh is
    // refused.
    if (cie10Secondary.size() >= secondarydiagnoses::kMax)
        return QStringLiteral("Se admiten hasta %1 diagnósticos secundarios").arg(secondarydiagnoses::kMax);
    cie10Secondary.push_back(SecondaryDiagnosis{entry.code(), entry.description()});
    return std::nullopt;
}

void ClinicalRecordForm::removeSecondary(int index) {
    if (index >= 0 && index < cie10Secondary.size())
        cie10Secondary.removeAt(index);
}

namespace {

// The catalogue's entry for the form's code; nothing for an empty code, an unknown one, or a
// catalogue that cannot be read.
std::optional<Cie10Entry> catalogueEntry(const QString& code) {
    // A catalogue that cannot be read looks the same to callers as an unknown code. validate()
    // then reports a non-blank code as not found, while payload() falls back to the typed text.
    try {
        return Cie10Service::instance().exact(code);
    } catch (const ClientException&) {
        return std::nullopt;
    }
}

} // namespace

ClinicalRecordFormErrors ClinicalRecordForm::validate() const {
    ClinicalRecordFormErrors errors;
    // A missing patient is reported only when the form offers the drop-down, since otherwise the
    // user has no way to choose one. submit() still refuses a form whose patient is not set.
    if (m_patientChoice && (!patientId || patientId->isEmpty()))
        errors.patient = QStringLiteral("Seleccione paciente");
    if (isBlank(subjective))
        errors.subjective = QStringLiteral("Requerido");
    if (isBlank(assessment))
        errors.assessment = QStringLiteral("Requerido");
    // Both code checks write to the same message, so the clash with a secondary diagnosis is
    // looked for only once the code is known to the catalogue. An empty code passes because the
    // diagnosis code is optional.
    if (!isBlank(cie10) && !catalogueEntry(cie10))
        errors.cie10 = QStringLiteral("Código CIE-10 no encontrado");
    else if (!isBlank(cie10) && std::any_of(cie10Secondary.cbegin(), cie10Secondary.cend(), [&](const auto& d) {
                 return secondarydiagnoses::sameCode(d.code, cie10);
             }))
        errors.cie10 = QStringLiteral("Ya está entre los diagnósticos secundarios");
    // Must list the fields in the order of vitals::keys(), with one for each key: the loop below
    // indexes both together. A swap would check one vital against another's range, and a shorter
    // array would be read past its end.
    const QString* texts[] = {&weightKg, &heightCm, &bloodPressure, &heartRate, &respiratoryRate, &temperature, &spo2};
    for (qsizetype i = 0; i < vitals::keys().size(); ++i)
        if (auto message = vitals::problem(vitals::keys()[i], *texts[i]))
            errors.vitals.insert(vitals::keys()[i], *message);
    return errors;
}

std::optional<Json> ClinicalRecordForm::submit() const {
    // The patient test is needed besides validate(), which says nothing about the patient when
    // there is no drop-down. In that case the save is held back without any field message.
    if (!validate().ok() || !patientId)
        return std::nullopt;
    return payload();
}

ClinicalRecordTab ClinicalRecordForm::tabAfterBlockedSave() const {
    const ClinicalRecordFormErrors errors = validate();
    // The tests follow the tab order, so with errors in both a vital and the code the user lands
    // on the vitals first. A missing patient alone leaves the current tab showing.
    if (errors.subjective || errors.assessment)
        return ClinicalRecordTab::Soap;
    if (!errors.vitals.isEmpty())
        return ClinicalRecordTab::Vitals;
    if (errors.cie10)
        return ClinicalRecordTab::Cie10;
    return tab;
}

// Vitals are stored as the trimmed text that was typed, comma included, and only the index is a
// number: "70,5" and "170" give `pesoKg` "70,5", `tallaCm` "170" and `imc` 24.4.
Json ClinicalRecordForm::vitalsPayload() const {
    Json out = Json::object();
    auto add = [&](const char* key, const QString& text) {
        const QString t = text.trimmed();
        if (!t.isEmpty())
            out[key] = json::toStd(t);
    };
    add("pesoKg", weightKg);
    add("tallaCm", heightCm);
    // Computed afresh at each build, so it follows the current weight and height, and it is left
    // out when either is blank or implausible.
    if (auto imc = vitals::roundedBodyMassIndex(weightKg, heightCm))
        out["imc"] = *imc;
    add("presionArterial", bloodPressure);
    add("fc", heartRate);
    add("fr", respiratoryRate);
    add("temperatura", temperature);
    add("spo2", spo2);
    return out;
}

// Builds the record without checking it, so an unset patient becomes an empty `pacienteId`.
// submit() is the path that validates first.
Json ClinicalRecordForm::payload() const {
    const std::string s = json::toStd(subjective.trimmed());
    const std::string a = json::toStd(assessment.trimmed());
    const std::string p = json::toStd(plan.trimmed());
    const std::string rp = json::toStd(prescription.trimmed());
    Json out = Json::object();
    out["pacienteId"] = json::toStd(patientId.value_or(QString()));
    out["templateType"] = "soap";
    out["antecedentes"] = json::toStd(history.trimmed());
    out["subjetivo"] = s;
    out["objetivo"] = json::toStd(objective.trimmed());
    out["analisis"] = a;
    out["plan"] = p;
    // The older keys repeat the same three texts, so a reader that knows only those still finds
    // them. The constructor reads them in turn when a newer key is absent.
    out["sintomas"] = s;
    out["diagnostico"] = a;
    out["tratamiento"] = p;
    // An empty prescription is stored as the plan's text, so opening the record again shows that
    // text in the prescription field.
    out["prescripcion"] = rp.empty() ? p : rp;
    out["indicaciones"] = json::toStd(instructions.trimmed());
    // The catalogue is asked again here, and the form's own cie10Description is not written. A
    // code the catalogue does not know is stored as typed, with an empty description.
    const std::optional<Cie10Entry> code = catalogueEntry(cie10);
    out["cie10"] = json::toStd(code ? code->code() : cie10.trimmed());
    out["cie10Descripcion"] = json::toStd(code ? code->description() : QString());
    // An emptied list is written as [] when the opened record had the key, which is what clears
    // the stored diagnoses. Without the second condition, removing the last one would leave the
    // key out of the payload.
    if (!cie10Secondary.isEmpty() || m_hadSecondary)
        out["cie10Secundarios"] = secondarydiagnoses::toJson(cie10Secondary);
    out["vitals"] = vitalsPayload();
    return out;
}

QStringList ClinicalRecordForm::tabTitles() {
    return {QStringLiteral("SOAP"), QStringLiteral("Signos"), QStringLiteral("CIE-10"), QStringLiteral("Receta")};
}

QVariantList ClinicalRecordForm::patientOptions(const JsonList& patients) {
    return patientChoiceOptions(patients);
}

int ClinicalRecordForm::patientIndex(const JsonList& patients) const {
    if (!patientId)
        return -1;
    // Compares text forms and stops at the first match, so with duplicate ids the earlier position
    // is the one returned.
    for (std::size_t i = 0; i < patients.size(); ++i)
        if (json::text(patients[i], "id") == *patientId)
            return int(i);
    return -1;
}

// ---- clinical history

namespace clinicalhistory {

QString emptyText() {
    return QStringLiteral("Sin registros clínicos.");
}

QString recordTitle(const Json& record) {
    const QString title = present(record, "diagnostico").value_or(QStringLiteral("Consulta"));
    const QString codes = secondarydiagnoses::shortCodes(secondarydiagnoses::of(record));
    return codes.isEmpty() ? title : title + QStringLiteral(" + ") + codes;
}

QString patientName(const Json& record, const JsonList& patients) {
    // Indexes the whole list to answer for one record. When going through many records, build the
    // index once with patientNames() and call the other overload.
    return patientName(record, patientNames(patients));
}

PatientNames patientNames(const JsonList& patients) {
    PatientNames names;
    names.reserve(qsizetype(patients.size()));
    for (const Json& p : patients) {
        // Only string ids are indexed; patients with a numeric or missing id are passed over.
        const Json* pid = json::member(p, "id");
        if (!pid || !pid->is_string())
            continue;
        const QString id = json::text(*pid);
        if (!names.contains(id)) // the first listed wins, as in the list
            names.insert(id, present(p, "nombre").value_or(id));
    }
    return names;
}

QString patientName(const Json& record, const PatientNames& names) {
    const auto id = present(record, "pacienteId");
    if (!id || id->isEmpty())
        return kDash;
    if (auto it = names.constFind(*id); it != names.constEnd())
        return *it;
    // Reached when the patient is not in the index. A blank stored name is skipped so that the
    // line shows the id instead of nothing.
    if (auto own = present(record, "pacienteNombre"); own && !isBlank(*own))
        return *own;
    return *id;
}

QString dateText(const Json& record) {
    const auto written = present(record, "fecha");
    return written ? DateFormat::dayMonthYearAsWritten(*written) : QString();
}

QString recordSubtitle(const Json& record, const JsonList& patients) {
    return recordSubtitle(record, patientNames(patients));
}

QString recordSubtitle(const Json& record, const PatientNames& names) {
    return patientName(record, names) + QStringLiteral(" · ") + dateText(record);
}

} // namespace clinicalhistory

// ---- record page

namespace clinicaldetail {

QString pageTitle() {
    return QStringLiteral("Detalle de consulta");
}
QString pdfActionTooltip() {
    return QStringLiteral("Receta PDF");
}
QString editActionTooltip() {
    return QStringLiteral("Editar");
}
QString deleteActionTooltip() {
    return QStringLiteral("Eliminar");
}
QString deleteTitle() {
    return QStringLiteral("Eliminar consulta");
}
QString deleteMessage() {
    return QStringLiteral("¿Eliminar este registro clínico?");
}
QString updatedMessage() {
    return QStringLiteral("Consulta actualizada");
}

// Unlike the history list's dateText(), which gives empty text, a record without `fecha` shows a
// dash here.
QString dateText(const Json& record) {
    const auto written = present(record, "fecha");
    return written ? formats::longDateAsWritten(*written) : kDash;
}

QString vitalsText(const Json& v) {
    if (!v.is_object())
        return {};
    // A stored key with the label and unit printed around its value. The row order below is the
    // printed order.
    struct Piece {
        const char* key;
        const char* before;
        const char* after;
    };
    static constexpr std::array<Piece, 8> kPieces{{{"pesoKg", "Peso: ", " kg"},
                                                   {"tallaCm", "Talla: ", " cm"},
                                                   {"imc", "IMC: ", ""},
                                                   {"presionArterial", "PA: ", ""},
                                                   {"fc", "FC: ", " lpm"},
                                                   {"fr", "FR: ", " rpm"},
                                                   {"temperatura", "Temp: ", " °C"},
                                                   {"spo2", "SpO₂: ", "%"}}};
    QStringList pieces;
    for (const Piece& p : kPieces) {
        const QString value = json::text(v, p.key); // missing and null alike give ""
        // Skipping blank values here keeps a label or unit from standing alone and leaves no
        // doubled separators in the joined line.
        if (!isBlank(value))
            pieces << QString::fromUtf8(p.before) + value + QString::fromUtf8(p.after);
    }
    return pieces.join(QStringLiteral(" · "));
}

QList<Section> sections(const Json& record) {
    QString cie10;
    // The description is looked at only when there is a code, so a description stored alone does
    // not produce a section.
    if (const QString code = json::text(record, "cie10"); !code.isEmpty()) {
        cie10 = code;
        if (const QString desc = json::text(record, "cie10Descripcion"); !desc.isEmpty())
            cie10 += QStringLiteral(" — ") + desc;
    }
    const Json* v = json::member(record, "vitals");
    // All sections are built first, empty ones included, and filtered afterwards, which keeps the
    // display order in this one table. `prescripcion` is read without the fall-back to
    // `tratamiento` that the form applies.
    const QList<Section> all{
        {QStringLiteral("Antecedentes"), json::text(record, "antecedentes")},
        {QStringLiteral("S — Subjetivo"), withFallback(record, "subjetivo", "sintomas")},
        {QStringLiteral("O — Objetivo"), json::text(record, "objetivo")},
        {QStringLiteral("A — Análisis"), withFallback(record, "analisis", "diagnostico")},
        {QStringLiteral("P — Plan"), withFallback(record, "plan", "tratamiento")},
        {QStringLiteral("Signos vitales"), v ? vitalsText(*v) : QString()},
        {QStringLiteral("Prescripción"), json::text(record, "prescripcion")},
        {QStringLiteral("Indicaciones"), json::text(record, "indicaciones")},
        {QStringLiteral("CIE-10"), cie10},
        {QStringLiteral("Diagnósticos secundarios"), secondarydiagnoses::lines(secondarydiagnoses::of(record))},
    };
    QList<Section> shown;
    for (const Section& s : all)
        if (!isBlank(s.body))
            shown.push_back(s);
    return shown;
}

Json prescriptionPatient(const Json& record, const JsonList& patients, const std::optional<QString>& pageName) {
    const QString id = json::text(record, "pacienteId");
    for (const Json& p : patients)
        if (!id.isEmpty() && json::text(p, "id") == id)
            return p;
    // A page name that is set but empty is treated like one not given, so the printed name is not
    // blank on that account.
    const QString name = pageName && !pageName->isEmpty() ? *pageName : QStringLiteral("Paciente");
    return Json{{"nombre", json::toStd(name)}};
}

} // namespace clinicaldetail
