/*
 * Turns receipt, income and patient JSON into list texts, PDF bytes and the request that issues a
 * receipt. InvoiceEmitForm starts from an income, may then be filled from a patient or a RUC
 * reply, and is edited through its public text fields. request() yields JSON only when error()
 * finds nothing, and both read the amount with parseAmount. The receipt kind also decides the
 * client's document code, so the two cannot disagree within one request. PDF replies go through
 * pdfText and then pdfBytes, which throws rather than return an empty document.
 */
#include "domain/Invoices.h"

#include "domain/Base64.h"
#include "domain/Cash.h"
#include "domain/Formats.h"
#include "domain/Money.h"
#include "domain/Income.h"
#include "domain/Patients.h"
#include "net/Errors.h"

#include <QVariantMap>

namespace {

const QString kSeparator = QStringLiteral(" · ");

QString withoutWhiteSpace(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!c.isSpace())
            out += c;
    return out;
}

} // namespace

namespace invoices {

InvoiceRow InvoiceRow::from(const Json& invoice) {
    InvoiceRow row;
    row.id = json::text(invoice, "id");
    // The separator is written even when one side is empty, so an invoice without `numero` has a
    // title that begins with " · ".
    row.title = json::text(invoice, "numero") + kSeparator + json::text(invoice, "tipoLabel");
    row.line1 = json::text(invoice, "clienteNombre") + kSeparator + MoneyFormat::pen(money::amountOf(invoice, "monto"));
    row.line2 = formats::receiptDate(json::text(invoice, "fechaEmision"));
    row.subtitle = row.line1 + QLatin1Char('\n') + row.line2;
    const Json* accepted = json::member(invoice, "sunatAccepted");
    // The type is tested before get<bool>(), which throws on any other JSON type; a text "true" or
    // the number 1 leaves the row not accepted.
    row.accepted = accepted && accepted->is_boolean() && accepted->get<bool>();
    row.badge = row.accepted ? statustone::success : statustone::warning;
    return row;
}

QString emptyTitle() {
    return QStringLiteral("Aún no hay comprobantes");
}

QString emptyText() {
    return QStringLiteral(
        "Los boletas y facturas que emita aparecerán aquí. Primero configure la facturación en "
        "Clínica y luego emita desde Caja.");
}

QString pdfFileName(const QString& number) {
    QString name;
    // Trimming comes first, so a blank number reaches the fallback name instead of turning into
    // underscores. The ranges are ASCII only, so accented letters are replaced too: "B001/Ñ 5"
    // gives "B001___5.pdf", one underscore for each replaced character.
    for (QChar c : number.trimmed()) {
        const bool safe = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                          (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                          (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
                          c == QLatin1Char('_');
        name += safe ? c : QLatin1Char('_');
    }
    return (name.isEmpty() ? QStringLiteral("comprobante") : name) + QStringLiteral(".pdf");
}

QString printJobName() {
    return QStringLiteral("Document");
}

QString pdfText(const Json& pdfReply) {
    // A `pdf` that is present but empty still wins over `data`, and pdfBytes then throws.
    if (!json::isAbsent(pdfReply, "pdf"))
        return json::text(pdfReply, "pdf");
    return json::text(pdfReply, "data");
}

QByteArray pdfBytes(const Json& pdfReply) {
    const QString text = pdfText(pdfReply);
    if (text.isEmpty())
        throw ClientException(QStringLiteral("PDF no disponible"));
    // Line breaks inside the text are removed before decoding, so Base64 wrapped into lines reads
    // like unwrapped text.
    QByteArray bytes = base64::decode(withoutWhiteSpace(text));
    // White space alone decodes to nothing, which no print dialog can show.
    if (bytes.isEmpty())
        throw ClientException(QStringLiteral("PDF no disponible"));
    return bytes;
}

} // namespace invoices

const QList<ReceiptKind>& receiptKinds() {
    // The order is tied to kindIndex(), which answers 0 for boleta and 1 for factura and is used
    // as a position here. The list is static, so the references handed out by kind() stay valid.
    static const QList<ReceiptKind> kinds{
        {QStringLiteral("03"), QStringLiteral("Boleta"), QStringLiteral("1"), QStringLiteral("DNI cliente"),
         QStringLiteral("Nombre cliente"), false},
        {QStringLiteral("01"), QStringLiteral("Factura"), QStringLiteral("6"), QStringLiteral("RUC cliente"),
         QStringLiteral("Razón social"), true},
    };
    return kinds;
}

// The income is kept whole because request() later takes its id from it.
InvoiceEmitForm::InvoiceEmitForm(Json income) : m_income(std::move(income)), m_documentType(QStringLiteral("03")) {
    amount = json::text(m_income, "monto");
    description = json::text(m_income, "descripcion");
    if (description.trimmed().isEmpty())
        description = QStringLiteral("Consulta médica");
}

void InvoiceEmitForm::startWithPatient(const Json& patient) {
    businessName = json::text(patient, "nombre").trimmed();
    // The lookup answers DNI for a patient without a document type, so that number is filled in as
    // well. For other listed types documentNumber keeps its earlier value.
    if (patientDocumentTypeByCode(json::text(patient, "documentType")).code == QLatin1String("DNI"))
        documentNumber = json::text(patient, "documentNumber").trimmed();
}

std::optional<QString> InvoiceEmitForm::documentNumberError() const {
    if (documentNumber.trimmed().isEmpty())
        return QStringLiteral("Requerido");
    return std::nullopt;
}

std::optional<QString> InvoiceEmitForm::businessNameError() const {
    if (businessName.trimmed().isEmpty())
        return QStringLiteral("Requerido");
    return std::nullopt;
}

// An unlisted code leaves the previous kind in place, so m_documentType holds nothing but codes
// from receiptKinds().
void InvoiceEmitForm::chooseKind(const QString& code) {
    for (const auto& k : receiptKinds())
        if (k.code == code)
            m_documentType = code;
}

const ReceiptKind& InvoiceEmitForm::kind() const {
    return receiptKinds().at(kindIndex());
}

int InvoiceEmitForm::kindIndex() const {
    return m_documentType == QLatin1String("01") ? 1 : 0;
}

QVariantList InvoiceEmitForm::kindOptions() {
    QVariantList out;
    for (const auto& k : receiptKinds())
        out.push_back(QVariantMap{{QStringLiteral("code"), k.code}, {QStringLiteral("label"), k.label}});
    return out;
}

std::optional<double> InvoiceEmitForm::parseAmount(const QString& text) {
    const money::TypedAmount typed = money::parseTyped(text);
    if (!typed.ok() || typed.value <= 0)
        return std::nullopt;
    return typed.value;
}

std::optional<QString> InvoiceEmitForm::error() const {
    // A blank amount in a message bar needs more than "Requerido".
    if (const money::TypedAmount typed = money::parseTyped(amount); !typed.ok() && !amount.trimmed().isEmpty())
        return typed.error;
    if (!parseAmount(amount))
        return QStringLiteral("Monto inválido");
    if (documentNumber.trimmed().isEmpty() || businessName.trimmed().isEmpty())
        return QStringLiteral("Complete datos del cliente");
    return std::nullopt;
}

std::optional<Json> InvoiceEmitForm::request() const {
    if (error())
        return std::nullopt;
    Json body = Json::object();
    body["tipoDoc"] = json::toStd(m_documentType);
    // The optional cannot be empty here: error() has already rejected every text for which
    // parseAmount gives nothing.
    body["monto"] = *parseAmount(amount);
    body["descripcion"] = json::toStd(description.trimmed());
    const Json* id = json::member(m_income, "id");
    // The key is present even without an id, then as an explicit null.
    body["incomeId"] = id ? *id : Json(nullptr);
    body["patientId"] = nullptr;
    Json client = Json::object();
    // This `tipoDoc` is the client's identity document, not the receipt's type above: receipt "03"
    // sends "1" and "01" sends "6", whichever document the number came from.
    client["tipoDoc"] = json::toStd(kind().clientDocCode);
    client["numDoc"] = json::toStd(documentNumber.trimmed());
    client["rznSocial"] = json::toStd(businessName.trimmed());
    body["cliente"] = std::move(client);
    return body;
}

std::optional<QString> InvoiceEmitForm::rucToLookUp() const {
    const QString ruc = documentNumber.trimmed();
    if (ruc.size() != 11)
        return std::nullopt;
    return ruc;
}

QString InvoiceEmitForm::nameFromRucReply(const Json& reply) {
    if (!json::isAbsent(reply, "razonSocial"))
        return json::text(reply, "razonSocial");
    if (!json::isAbsent(reply, "nombre"))
        return json::text(reply, "nombre");
    const Json* data = json::member(reply, "data");
    return data ? json::text(*data, "razonSocial") : QString();
}

bool InvoiceEmitForm::applyRucReply(const Json& reply) {
    const QString name = nameFromRucReply(reply);
    if (name.isEmpty())
        return false;
    // The found name replaces whatever the field held, typed or taken from the patient.
    businessName = name;
    return true;
}
