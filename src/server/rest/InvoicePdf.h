#pragma once

#include <string>

namespace sanvira::server::rest {

// What the printed receipt shows.
struct InvoiceDocument {
    std::string documentType; // "01" factura, "03" boleta
    std::string number;
    std::string issueDate; // as shown
    std::string issuerLegalName;
    std::string issuerTradeName;
    std::string issuerRuc;
    std::string issuerAddress;
    std::string clientDocumentType; // SUNAT identity code: "1" DNI, "6" RUC, …
    std::string clientDocumentNumber;
    std::string clientName;
    std::string description;
    double valorVenta = 0;
    double igv = 0;
    double total = 0;
    std::string logoDataUri; // drawn when it decodes as a PNG or JPEG
    bool beta = true;
};

// The printed form of an electronic receipt: one A4 page in Helvetica (WinAnsi); a text beyond
// WinAnsi (a name in another script) in an embedded Unicode font (documents/PdfText). Throws on failure.
std::string renderInvoicePdf(const InvoiceDocument& doc);

// "CIENTO CINCUENTA Y 00/100 SOLES": the legend every Peruvian receipt carries.
std::string amountInWords(double amount);

} // namespace sanvira::server::rest
