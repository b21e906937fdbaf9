/*
 * Holds the state of the income dialog, from a stored entry or blank defaults to the JSON body
 * that is sent. The constructor fills the fields, the choose and set methods change them under
 * their own fallback rules, and submit reads them all at the end. The option lists and the index
 * methods work as pairs: an index is a position in the matching list, so the order of both must
 * agree.
 */
#include "domain/Income.h"

#include "domain/Formats.h"
#include "domain/Patients.h"

#include <QRegularExpression>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace {

// Has to be one of the codes in incomeMethods, or a new form would open with methodIndex at -1.
const QString kDefaultMethod = QStringLiteral("efectivo");

} // namespace

const QList<IncomeMethod>& incomeMethods() {
    static const QList<IncomeMethod> methods{
        {QStringLiteral("efectivo"), QStringLiteral("Efectivo")},
        {QStringLiteral("yape"), QStringLiteral("Yape")},
        {QStringLiteral("plin"), QStringLiteral("Plin")},
        {QStringLiteral("tarjeta"), QStringLiteral("Tarjeta")},
        {QStringLiteral("transferencia"), QStringLiteral("Transferencia")},
    };
    return methods;
}

QString dayMonthYear(const QDate& date) {
    return formats::shortDate(date);
}

std::optional<QDate> parseDayMonthYear(const QString& text) {
    static const QRegularExpression re(QStringLiteral(R"(^([0-9]{1,2})/([0-9]{1,2})/([0-9]{4})$)"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // QDate takes year, month, day, the reverse of the text. "31/2/2025" fits the pattern but is
    // refused as no such day.
    const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// The defaults are set first and stored values laid over them, so a field that cannot be used
// keeps its default. The stored entry is read from m_existing because the parameter has already
// been moved from.
IncomeForm::IncomeForm(std::optional<Json> existing, const QDate& today)
    : m_existing(std::move(existing)), m_method(kDefaultMethod), m_date(today) {
    if (!m_existing)
        return;
    const Json& e = *m_existing;
    amount = json::text(e, "monto");
    description = json::text(e, "descripcion");
    chooseMethod(json::text(e, "metodo"));
    if (const auto parsed = DateFormat::parseIso(json::text(e, "fecha")))
        m_date = parsed->date;
    choosePatient(json::text(e, "pacienteId"));
}

// An id of blanks counts as none. Any other is kept untrimmed, since patientIndex compares it
// exactly.
void IncomeForm::choosePatient(const QString& id) {
    if (id.trimmed().isEmpty())
        m_patientId.reset();
    else
        m_patientId = id;
}

QString IncomeForm::noPatientLabel() {
    return QStringLiteral("Sin paciente");
}

// The leading "Sin paciente" row shifts the patients by one, which patientIndex makes up for. That
// method also relies on the rows following in the order of the list.
QVariantList IncomeForm::patientOptions(const JsonList& patients) {
    QVariantList out{QVariantMap{{QStringLiteral("value"), QString()},
                                 {QStringLiteral("label"), noPatientLabel()},
                                 {QStringLiteral("detail"), QString()}}};
    out.append(patientChoiceOptions(patients));
    return out;
}

int IncomeForm::patientIndex(const JsonList& patients) const {
    if (!m_patientId)
        return 0;
    for (std::size_t i = 0; i < patients.size(); ++i)
        if (json::text(patients[i], "id") == *m_patientId)
            return int(i) + 1;
    return -1;
}

QString IncomeForm::title() const {
    return isNew() ? QStringLiteral("Registrar ingreso") : QStringLiteral("Editar ingreso");
}

QString IncomeForm::submitLabel() const {
    return isNew() ? QStringLiteral("Guardar") : QStringLiteral("Actualizar");
}

void IncomeForm::chooseMethod(const QString& code) {
    m_method = code.isEmpty() ? kDefaultMethod : code;
}

int IncomeForm::methodIndex() const {
    const auto& methods = incomeMethods();
    for (int i = 0; i < methods.size(); ++i)
        if (methods[i].code == m_method)
            return i;
    return -1;
}

QVariantList IncomeForm::methodOptions() {
    QVariantList out;
    for (const auto& m : incomeMethods())
        out.push_back(QVariantMap{{QStringLiteral("code"), m.code}, {QStringLiteral("label"), m.label}});
    return out;
}

void IncomeForm::setDate(const QDate& date) {
    if (date.isValid())
        m_date = date;
}

// Worked out from the current m_date at each call: a stored 15 June 2018 opens the range there,
// and once a day in 2024 is picked it starts in 2020 again.
QDate IncomeForm::firstPickableDate() const {
    return std::min(QDate(2020, 1, 1), m_date);
}

QDate IncomeForm::lastPickableDate() const {
    return std::max(QDate(2035, 1, 1), m_date);
}

// Uses the same parser on the same text as submit, so an error here means submit gives nothing,
// and no error means it gives a body.
std::optional<QString> IncomeForm::amountError() const {
    const money::TypedAmount typed = money::parseTyped(amount);
    if (!typed.ok())
        return typed.error;
    return std::nullopt;
}

// Changes nothing in the form, so it can be called again after a correction. The body is built
// from the form's fields alone; the identity of an edited entry is not in it.
std::optional<Json> IncomeForm::submit() const {
    const money::TypedAmount typed = money::parseTyped(amount);
    if (!typed.ok())
        return std::nullopt;
    Json body = Json::object();
    body["monto"] = typed.value; // a double: always a JSON real, 150 included
    body["metodo"] = json::toStd(m_method);
    body["descripcion"] = json::toStd(description.trimmed());
    body["fecha"] = json::toStd(DateFormat::isoDate(m_date));
    body["pacienteId"] = m_patientId ? Json(json::toStd(*m_patientId)) : Json(nullptr);
    return body;
}
