#include "domain/ClinicalRecords.h"

#include "domain/Formats.h"

#include <QRegularExpression>
#include <QVariantMap>

#include <array>
#include <cmath>

namespace {

// A plain decimal number: optional sign, digits with at most one point, optional exponent. ASCII
// digits only, and no "inf" or "nan", which toDouble alone would accept.
std::optional<double> decimal(QString text) {
    static const QRegularExpression re(QStringLiteral(R"(^[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?$)"));
    text = text.replace(QLatin1Char(','), QLatin1Char('.')).trimmed();
    if (!re.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The text form of a member, and whether the member is there at all (missing and null alike).
std::optional<QString> present(const Json& record, std::string_view key) {
    if (json::isAbsent(record, key))
        return std::nullopt;
    return json::text(record, key);
}

// The newer key's text when it is there (even empty), else the older key's.
QString withFallback(const Json& record, std::string_view newer, std::string_view older) {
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

std::optional<double> bodyMassIndex(const QString& weightText, const QString& heightText) {
    const auto weight = decimal(weightText);
    const auto height = decimal(heightText);
    if (!weight || !height || *height <= 0)
        return std::nullopt;
    const double metres = *height / 100;
    const double index = *weight / (metres * metres);
    if (!std::isfinite(index))
        return std::nullopt;
    return index;
}

QString bodyMassIndexText(const QString& weightText, const QString& heightText) {
    const auto index = bodyMassIndex(weightText, heightText);
    if (!index)
        return {};
    // Qt's fixed-point conversion rounds the exact binary value, ties away from zero.
    QString text = QString::number(*index, 'f', 1);
    if (text == QLatin1String("-0.0"))
        text = QStringLiteral("0.0");
    return text;
}

std::optional<double> roundedBodyMassIndex(const QString& weightText, const QString& heightText) {
    const QString text = bodyMassIndexText(weightText, heightText);
    if (text.isEmpty())
        return std::nullopt;
    return text.toDouble();
}

QString bodyMassIndexLine(const QString& weightText, const QString& heightText) {
    const QString text = bodyMassIndexText(weightText, heightText);
    return text.isEmpty() ? QString() : QStringLiteral("IMC: ") + text + QStringLiteral(" kg/m²");
}

} // namespace vitals

// ---- record form

ClinicalRecordForm::ClinicalRecordForm(const std::optional<Json>& existing, const std::optional<QString>& patientId,
                                       bool patientChoice)
    : m_edit(existing.has_value()), m_patientChoice(patientChoice) {
    if (existing && !json::isAbsent(*existing, "pacienteId"))
        pacienteId = json::text(*existing, "pacienteId");
    else
        pacienteId = patientId;
    if (!existing)
        return;
    const Json& r = *existing;
    antecedentes = json::text(r, "antecedentes");
    subjetivo = withFallback(r, "subjetivo", "sintomas");
    objetivo = json::text(r, "objetivo");
    analisis = withFallback(r, "analisis", "diagnostico");
    plan = withFallback(r, "plan", "tratamiento");
    prescripcion = withFallback(r, "prescripcion", "tratamiento");
    indicaciones = json::text(r, "indicaciones");
    cie10 = json::text(r, "cie10");
    cie10Descripcion = json::text(r, "cie10Descripcion");
    // A stored `imc` is not read: the index follows weight and height. Vitals that are not an
    // object read as none.
    if (const Json* v = json::member(r, "vitals"); v && v->is_object()) {
        pesoKg = json::text(*v, "pesoKg");
        tallaCm = json::text(*v, "tallaCm");
        presionArterial = json::text(*v, "presionArterial");
        fc = json::text(*v, "fc");
        fr = json::text(*v, "fr");
        temperatura = json::text(*v, "temperatura");
        spo2 = json::text(*v, "spo2");
    }
}

QString ClinicalRecordForm::title() const {
    return m_edit ? QStringLiteral("Editar atención (SOAP)") : QStringLiteral("Nueva atención (SOAP)");
}

QString ClinicalRecordForm::submitLabel() const {
    return m_edit ? QStringLiteral("Actualizar") : QStringLiteral("Guardar");
}

ClinicalRecordFormErrors ClinicalRecordForm::validate() const {
    ClinicalRecordFormErrors errors;
    if (m_patientChoice && (!pacienteId || pacienteId->isEmpty()))
        errors.paciente = QStringLiteral("Seleccione paciente");
    if (isBlank(subjetivo))
        errors.subjetivo = QStringLiteral("Requerido");
    if (isBlank(analisis))
        errors.analisis = QStringLiteral("Requerido");
    return errors;
}

std::optional<Json> ClinicalRecordForm::submit() const {
    if (!validate().ok() || !pacienteId)
        return std::nullopt;
    return payload();
}

ClinicalRecordTab ClinicalRecordForm::tabAfterBlockedSave() const {
    const ClinicalRecordFormErrors errors = validate();
    return errors.subjetivo || errors.analisis ? ClinicalRecordTab::Soap : tab;
}

Json ClinicalRecordForm::vitalsPayload() const {
    Json out = Json::object();
    auto add = [&](const char* key, const QString& text) {
        const QString t = text.trimmed();
        if (!t.isEmpty())
            out[key] = json::toStd(t);
    };
    add("pesoKg", pesoKg);
    add("tallaCm", tallaCm);
    if (auto imc = vitals::roundedBodyMassIndex(pesoKg, tallaCm))
        out["imc"] = *imc;
    add("presionArterial", presionArterial);
    add("fc", fc);
    add("fr", fr);
    add("temperatura", temperatura);
    add("spo2", spo2);
    return out;
}

Json ClinicalRecordForm::payload() const {
    const std::string s = json::toStd(subjetivo.trimmed());
    const std::string a = json::toStd(analisis.trimmed());
    const std::string p = json::toStd(plan.trimmed());
    const std::string rp = json::toStd(prescripcion.trimmed());
    Json out = Json::object();
    out["pacienteId"] = json::toStd(pacienteId.value_or(QString()));
    out["templateType"] = "soap";
    out["antecedentes"] = json::toStd(antecedentes.trimmed());
    out["subjetivo"] = s;
    out["objetivo"] = json::toStd(objetivo.trimmed());
    out["analisis"] = a;
    out["plan"] = p;
    out["sintomas"] = s;
    out["diagnostico"] = a;
    out["tratamiento"] = p;
    out["prescripcion"] = rp.empty() ? p : rp;
    out["indicaciones"] = json::toStd(indicaciones.trimmed());
    out["cie10"] = json::toStd(cie10.trimmed());
    out["cie10Descripcion"] = json::toStd(cie10Descripcion.trimmed());
    out["vitals"] = vitalsPayload();
    return out;
}

QStringList ClinicalRecordForm::tabTitles() {
    return {QStringLiteral("SOAP"), QStringLiteral("Signos"), QStringLiteral("CIE-10"), QStringLiteral("Receta")};
}

QVariantList ClinicalRecordForm::patientOptions(const JsonList& patients) {
    QVariantList out;
    out.reserve(qsizetype(patients.size()));
    for (const Json& p : patients) {
        const QString nombre = json::text(p, "nombre");
        out.push_back(QVariantMap{{QStringLiteral("value"), json::text(p, "id")},
                                  {QStringLiteral("label"), json::isAbsent(p, "nombre") ? kDash : nombre}});
    }
    return out;
}

int ClinicalRecordForm::patientIndex(const JsonList& patients) const {
    if (!pacienteId)
        return -1;
    for (std::size_t i = 0; i < patients.size(); ++i)
        if (json::text(patients[i], "id") == *pacienteId)
            return int(i);
    return -1;
}

// ---- clinical history

namespace clinicalhistory {

QString emptyText() {
    return QStringLiteral("Sin registros clínicos.");
}

QString recordTitle(const Json& record) {
    return present(record, "diagnostico").value_or(QStringLiteral("Consulta"));
}

QString patientName(const Json& record, const JsonList& patients) {
    const auto id = present(record, "pacienteId");
    if (!id || id->isEmpty())
        return kDash;
    for (const Json& p : patients) {
        const Json* pid = json::member(p, "id");
        if (pid && pid->is_string() && json::text(*pid) == *id)
            return present(p, "nombre").value_or(*id);
    }
    if (auto own = present(record, "pacienteNombre"); own && !isBlank(*own))
        return *own;
    return *id;
}

QString dateText(const Json& record) {
    const auto fecha = present(record, "fecha");
    return fecha ? DateFormat::dayMonthYearAsWritten(*fecha) : QString();
}

QString recordSubtitle(const Json& record, const JsonList& patients) {
    return patientName(record, patients) + QStringLiteral(" · ") + dateText(record);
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

QString dateText(const Json& record) {
    const auto fecha = present(record, "fecha");
    return fecha ? DateFormat::dayMonthNameYearTimeAsWritten(*fecha) : kDash;
}

QString vitalsText(const Json& v) {
    if (!v.is_object())
        return {};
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
    for (const Piece& p : kPieces)
        if (json::member(v, p.key))
            pieces << QString::fromUtf8(p.before) + json::text(v, p.key) + QString::fromUtf8(p.after);
    return pieces.join(QStringLiteral(" · "));
}

QList<Section> sections(const Json& record) {
    QString cie10;
    if (const QString code = json::text(record, "cie10"); !code.isEmpty()) {
        cie10 = code;
        if (const QString desc = json::text(record, "cie10Descripcion"); !desc.isEmpty())
            cie10 += QStringLiteral(" — ") + desc;
    }
    const Json* v = json::member(record, "vitals");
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
    const QString name = pageName && !pageName->isEmpty() ? *pageName : QStringLiteral("Paciente");
    return Json{{"nombre", json::toStd(name)}};
}

} // namespace clinicaldetail
