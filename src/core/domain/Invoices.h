#pragma once

#include "domain/StatusTone.h"
#include "json/Json.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

// Electronic receipts (boletas and facturas): the receipts list's texts, the PDF bytes of a
// receipt and the emission dialog's rules. Nothing here calls the backend.

namespace invoices {

// One card of the receipts list.
struct InvoiceRow {
    QString id;            // text of `id`, for the PDF path
    QString title;         // `numero` · `tipoLabel`
    QString line1;         // `clienteNombre` · `monto` in soles (S/. 0,00 when missing)
    QString line2;         // formats::receiptDate of `fechaEmision`, empty when missing
    QString subtitle;      // line1 + "\n" + line2
    bool accepted = false; // only `sunatAccepted` true counts
    QString badge;         // statustone::success when accepted, statustone::warning otherwise

    static InvoiceRow from(const Json& invoice);
};

// The empty list's card.
QString emptyTitle(); // "Aún no hay comprobantes"
QString emptyText();  // "Los boletas y facturas que emita aparecerán aquí. …"

// The suggested file name of a receipt's PDF: its number with anything but letters, digits, "-"
// and "_" made "_", then ".pdf" ("B001-00000001.pdf"); "comprobante.pdf" without a number.
QString pdfFileName(const QString& number);

// The print job: its name and the page format offered first.
QString printJobName(); // "Document"

// The Base64 text of a PDF reply: `pdf`, or `data` when `pdf` is missing or null, or "".
QString pdfText(const Json& pdfReply);
// The document's bytes: pdfText without any white space, decoded as standard Base64.
// Throws ClientException "PDF no disponible" (shown "Exception: PDF no disponible") when there is
// no text or it holds no bytes, and FormatException with the decoder's message when the text is
// not Base64.
QByteArray pdfBytes(const Json& pdfReply);

} // namespace invoices

// A kind of receipt and what it implies for the client fields.
struct ReceiptKind {
    QString code;          // SUNAT document type: "03" boleta, "01" factura
    QString label;         // "Boleta", "Factura"
    QString clientDocCode; // SUNAT identity document: "1" DNI, "6" RUC
    QString documentLabel; // "DNI cliente", "RUC cliente"
    QString nameLabel;     // "Nombre cliente", "Razón social"
    bool rucLookup = false;
};
// Boleta, then Factura: the order of the segmented choice.
const QList<ReceiptKind>& receiptKinds();

// The values of the emission dialog: initial values, the kind switch, the checks on issuing,
// the issue request and the RUC look-up. The four texts are the dialog's fields as typed; a
// change of kind only relabels them.
class InvoiceEmitForm {
public:
    // The amount shows the text form of the income's `monto` (empty when missing), the
    // description its `descripcion` ("Consulta médica" when it has none, blank included), the
    // client fields are empty and the kind is boleta.
    explicit InvoiceEmitForm(Json income);

    // The client of a receipt for an income that names its patient (a Patient record): her name,
    // and her number when her document is a DNI, the one identity document a boleta's client
    // takes here (a CE or passport number would go to SUNAT as a DNI). The kind stays boleta.
    void startWithPatient(const Json& patient);

    QString amount;
    QString description;
    QString documentNumber;
    QString businessName;

    const QString& documentType() const { return m_documentType; }
    // "03" or "01"; any other code is ignored.
    void chooseKind(const QString& code);
    const ReceiptKind& kind() const;
    int kindIndex() const;
    QString documentLabel() const { return kind().documentLabel; }
    QString nameLabel() const { return kind().nameLabel; }
    bool offersRucLookup() const { return kind().rucLookup; }
    // [{code, label}] for the segmented choice.
    static QVariantList kindOptions();

    // The amount read by money::parseTyped; nothing when it does not read or is not above zero.
    static std::optional<double> parseAmount(const QString& text);
    // The first failing check of "Emitir": the amount's (money::parseTyped's error; "Monto
    // inválido" when blank or not above zero), then "Complete datos del cliente" (document or name
    // blank). The document's length is not checked.
    std::optional<QString> error() const;
    // What shows under the client fields when "Emitir" finds them blank: "Requerido".
    std::optional<QString> documentNumberError() const;
    std::optional<QString> businessNameError() const;
    // The issue request when every check passes. Keys in this order: tipoDoc, monto (real),
    // descripcion (trimmed), incomeId (the income's `id` as received, same JSON type; null when it
    // has none), patientId (null), cliente {tipoDoc "1"/"6", numDoc, rznSocial, both trimmed}.
    std::optional<Json> request() const;

    // The RUC to look up: the trimmed document text when it is exactly 11 characters long;
    // nothing otherwise (the look-up then does nothing, silently).
    std::optional<QString> rucToLookUp() const;
    // The name of a look-up reply: the first present of `razonSocial`, `nombre` and
    // `data`.`razonSocial`, as text. A present one ends the search, even when empty.
    static QString nameFromRucReply(const Json& reply);
    // Puts the reply's name into the name field when it is not empty; answers whether it did.
    bool applyRucReply(const Json& reply);

private:
    Json m_income;
    QString m_documentType;
};

// How long the dialog's two check messages stay.
constexpr int invoiceEmitMessageMs = 4000;
