/*
 * Keeps the billing settings card in step with the stored configuration and builds the body that
 * saves it. applyLoaded() replaces the kept record but fills only the fields the user has not
 * edited, so the status texts follow the record while the inputs may hold newer typing. Edits are
 * tracked as bits, which keep later loads off those fields until clearEdits() runs. body() leaves
 * out secrets that were not entered, and clearSecrets() drops them at the end.
 */
#include "domain/BillingConfig.h"

#include "domain/Base64.h"

#include <QVariantMap>

namespace {

const QString kBeta = QStringLiteral("beta");

// The fallback covers an absent key only; a value stored as empty text is returned empty.
QString textOr(const Json& record, std::string_view key, const QString& fallback) {
    return json::isAbsent(record, key) ? fallback : json::text(record, key);
}

bool isTrue(const Json& record, std::string_view key) {
    const Json* v = json::member(record, key);
    return v && v->is_boolean() && v->get<bool>();
}

} // namespace

void BillingConfigForm::applyLoaded(const Json& config) {
    m_loaded = config;
    auto fill = [this](Field field, QString& value, const QString& loaded) {
        // Assigns the member directly without marking it edited, so the next load can replace it
        // again.
        if (!isEdited(field))
            value = loaded;
    };
    fill(Field::ruc, ruc, json::text(config, "ruc"));
    fill(Field::legalName, legalName, json::text(config, "razonSocial"));
    fill(Field::tradeName, tradeName, json::text(config, "nombreComercial"));
    fill(Field::address, address, json::text(config, "direccion"));
    // ubigeo has no entry in Field, so every load overwrites it.
    ubigeo = textOr(config, "ubigeo", QStringLiteral("150101"));
    // The series are nested one level down. Without that object an empty one is read instead, and
    // both series take their defaults.
    const Json* series = json::member(config, "series");
    const Json none = Json::object();
    fill(Field::receiptSeries, receiptSeries, textOr(series ? *series : none, "boleta", QStringLiteral("B001")));
    fill(Field::invoiceSeries, invoiceSeries, textOr(series ? *series : none, "factura", QStringLiteral("F001")));
    fill(Field::environment, m_environment, textOr(config, "environment", kBeta));
}

bool BillingConfigForm::ready() const {
    return m_loaded && isTrue(*m_loaded, "ready");
}

QString BillingConfigForm::statusText() const {
    // ready() is true only when a record is loaded, so m_loaded can be dereferenced here. The RUC
    // shown is the loaded one, even while another is being typed.
    if (ready())
        return QStringLiteral("Lista · RUC ") + json::text(*m_loaded, "ruc");
    return QStringLiteral("Complete datos fiscales de su clínica");
}

QString BillingConfigForm::statusTone() const {
    return ready() ? statustone::success : statustone::warning;
}

QString BillingConfigForm::solPassLabel() const {
    if (m_loaded && isTrue(*m_loaded, "hasSolCredentials"))
        return QStringLiteral("Clave SOL (dejar vacío para no cambiar)");
    return QStringLiteral("Clave SOL");
}

// Marks the field even when the same code is chosen again, so a later load leaves the choice
// alone.
void BillingConfigForm::chooseEnvironment(const QString& code) {
    m_environment = code.isEmpty() ? kBeta : code;
    markEdited(Field::environment);
}

int BillingConfigForm::environmentIndex() const {
    if (m_environment == kBeta)
        return 0;
    if (m_environment == QLatin1String("produccion"))
        return 1;
    return -1;
}

QVariantList BillingConfigForm::environmentOptions() {
    return {QVariantMap{{QStringLiteral("code"), kBeta},
                        {QStringLiteral("label"), QStringLiteral("Beta (pruebas)")}},
            QVariantMap{{QStringLiteral("code"), QStringLiteral("produccion")},
                        {QStringLiteral("label"), QStringLiteral("Producción")}}};
}

QStringList BillingConfigForm::certificateExtensions() {
    return {QStringLiteral("p12"), QStringLiteral("pfx"), QStringLiteral("pem")};
}

// An empty file leaves an earlier choice in place. Name and content are set together because
// body() uses the name as the sign that there is content to send.
bool BillingConfigForm::chooseCertificate(const QString& fileName, const QByteArray& bytes) {
    if (bytes.isEmpty())
        return false;
    m_certificateName = fileName;
    m_certificateBase64 = base64::encode(bytes);
    return true;
}

QString BillingConfigForm::certificateButtonLabel() const {
    return m_certificateName.value_or(QStringLiteral("Subir certificado"));
}

// Counts characters after trimming, so " 20123456789 " passes. body() does not run this check; the
// caller has to do so before saving.
std::optional<QString> BillingConfigForm::rucError() const {
    if (ruc.trimmed().size() != 11)
        return QStringLiteral("Ingrese el RUC de la clínica (11 dígitos)");
    return std::nullopt;
}

Json BillingConfigForm::body() const {
    Json body = Json::object();
    body["ruc"] = json::toStd(ruc.trimmed());
    body["razonSocial"] = json::toStd(legalName.trimmed());
    body["nombreComercial"] = json::toStd(tradeName.trimmed());
    body["direccion"] = json::toStd(address.trimmed());
    body["ubigeo"] = json::toStd(ubigeo.trimmed());
    body["environment"] = json::toStd(m_environment);
    body["solUser"] = json::toStd(solUser.trimmed());
    // An empty password field means "keep what the backend holds": the key stays out.
    if (!solPass.isEmpty())
        body["solPass"] = json::toStd(solPass.trimmed());
    // Tests the name, not the content; clearSecrets() resets the name so that an emptied
    // certificate is not sent.
    if (m_certificateName)
        body["certificadoP12"] = json::toStd(m_certificateBase64);
    if (!certificatePassword.isEmpty())
        body["certificadoPassword"] = json::toStd(certificatePassword.trimmed());
    Json series = Json::object();
    series["boleta"] = json::toStd(receiptSeries.trimmed());
    series["factura"] = json::toStd(invoiceSeries.trimmed());
    body["series"] = std::move(series);
    body["provision"] = true;
    return body;
}

namespace {
void wipe(QString& text) {
    // Filling a shared string would first detach it and overwrite a fresh copy, leaving the
    // original characters in memory. The fill therefore runs only when this string is the sole
    // owner; clear() alone would release the memory without overwriting it.
    if (text.isDetached())
        text.fill(QChar(0));
    text.clear();
}
} // namespace

void BillingConfigForm::clearSecrets() {
    wipe(solPass);
    wipe(certificatePassword);
    wipe(m_certificateBase64);
    m_certificateName.reset();
}

QString billingConfigSavedMessage() {
    return QStringLiteral("Clínica registrada en ApisPeru con su RUC");
}
