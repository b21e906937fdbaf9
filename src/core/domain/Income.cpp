#include "domain/Income.h"

#include "domain/Formats.h"

#include <QRegularExpression>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace {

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
    if (!date.isValid())
        return {};
    return QString::number(date.day()) + QLatin1Char('/') + QString::number(date.month()) + QLatin1Char('/') +
           QString::number(date.year());
}

std::optional<QDate> parseDayMonthYear(const QString& text) {
    static const QRegularExpression re(QStringLiteral(R"(^([0-9]{1,2})/([0-9]{1,2})/([0-9]{4})$)"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

IncomeForm::IncomeForm(std::optional<Json> existing, const QDate& today)
    : m_existing(std::move(existing)), m_metodo(kDefaultMethod), m_fecha(today) {
    if (!m_existing)
        return;
    const Json& e = *m_existing;
    amount = json::text(e, "monto");
    descripcion = json::text(e, "descripcion");
    chooseMethod(json::text(e, "metodo"));
    if (const auto parsed = DateFormat::parseIso(json::text(e, "fecha")))
        m_fecha = parsed->date;
}

QString IncomeForm::title() const {
    return isNew() ? QStringLiteral("Registrar ingreso") : QStringLiteral("Editar ingreso");
}

QString IncomeForm::submitLabel() const {
    return isNew() ? QStringLiteral("Guardar") : QStringLiteral("Actualizar");
}

void IncomeForm::chooseMethod(const QString& code) {
    m_metodo = code.isEmpty() ? kDefaultMethod : code;
}

int IncomeForm::methodIndex() const {
    const auto& methods = incomeMethods();
    for (int i = 0; i < methods.size(); ++i)
        if (methods[i].code == m_metodo)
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
        m_fecha = date;
}

QDate IncomeForm::firstPickableDate() const {
    return std::min(QDate(2020, 1, 1), m_fecha);
}

QDate IncomeForm::lastPickableDate() const {
    return std::max(QDate(2035, 1, 1), m_fecha);
}

std::optional<QString> IncomeForm::amountError() const {
    const money::TypedAmount typed = money::parseTyped(amount);
    if (!typed.ok())
        return typed.error;
    return std::nullopt;
}

std::optional<Json> IncomeForm::submit() const {
    const money::TypedAmount monto = money::parseTyped(amount);
    if (!monto.ok())
        return std::nullopt;
    Json body = Json::object();
    body["monto"] = monto.value; // a double: always a JSON real, 150 included
    body["metodo"] = json::toStd(m_metodo);
    body["descripcion"] = json::toStd(descripcion.trimmed());
    body["fecha"] = json::toStd(DateFormat::isoDate(m_fecha));
    return body;
}
